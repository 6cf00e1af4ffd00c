// The desktop's own colour key for a top-level window: pixels of one colour
// are not drawn and what lies behind shows through. Each back end (X11,
// Win32, recording) implements exactly this interface in one file.
#pragma once

#include <cstdint>

namespace platform {

// The system's handle of a created native window (an X window id, an HWND).
using NativeWindow = std::uintptr_t;

// Keys the window's pixels of colour `key` (0x00BBGGRR, red in the low byte)
// away while `on`, and draws the whole window again while not. Returns true
// when the desktop is in charge of the window's colour key, false where it has
// none of its own and the caller must cut the key colour away itself.
bool SetWindowColourKey(NativeWindow window, bool on, uint32_t key);

}  // namespace platform
