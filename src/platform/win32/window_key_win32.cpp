// Win32 back end of the window colour key: a layered window keyed by colour.
#include "platform/window_key.h"

#include "platform/win32/windows_api.h"

namespace platform {
namespace {

using SetLayeredWindowAttributesCall = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);

// Looked up by name rather than imported, so the program still starts on a
// system without it, where the key then has no effect.
SetLayeredWindowAttributesCall LayeredWindowAttributes() {
  static const SetLayeredWindowAttributesCall call = [] {
    HMODULE user32 = ::GetModuleHandleA("User32.dll");
    if (user32 == nullptr) user32 = ::LoadLibraryA("User32.dll");
    if (user32 == nullptr) return SetLayeredWindowAttributesCall{};
    // Through void (*)(), the one function type GCC lets any other be cast
    // from and to without -Wcast-function-type.
    return reinterpret_cast<SetLayeredWindowAttributesCall>(
        reinterpret_cast<void (*)()>(::GetProcAddress(user32, "SetLayeredWindowAttributes")));
  }();
  return call;
}

}  // namespace

bool SetWindowColourKey(NativeWindow window, bool on, uint32_t key) {
  const HWND hwnd = reinterpret_cast<HWND>(window);
  const LONG style = ::GetWindowLongA(hwnd, GWL_EXSTYLE);
  if (on) {
    const SetLayeredWindowAttributesCall set_attributes = LayeredWindowAttributes();
    // A layered window whose attributes were never set is not drawn at all.
    if (set_attributes == nullptr) return true;
    if ((style & WS_EX_LAYERED) == 0) ::SetWindowLongA(hwnd, GWL_EXSTYLE, style | WS_EX_LAYERED);
    // The key is a COLORREF as it stands; the alpha of 255 is unused, as
    // LWA_ALPHA is not passed.
    set_attributes(hwnd, COLORREF{key}, 255, LWA_COLORKEY);
    return true;
  }
  ::SetWindowLongA(hwnd, GWL_EXSTYLE, style & ~LONG{WS_EX_LAYERED});
  // Microsoft's notes on layered windows ask for a repaint once the style is
  // cleared; the frame and the child windows were keyed as well.
  ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  return true;
}

}  // namespace platform
