// Win32 back end of the pointer and button services: the system's own calls.
#include "platform/input.h"

// After our header; below this point MOUSEEVENTF_* are the system's macros.
#include "platform/win32/windows_api.h"

namespace platform {

bool OpenInput(std::string* error) {
  if (error != nullptr) error->clear();
  return true;
}

bool GetCursorPos(TPoint* point) {
  POINT position{};
  if (!::GetCursorPos(&position)) return false;
  point->x = position.x;
  point->y = position.y;
  return true;
}

bool SetCursorPos(int32_t x, int32_t y) {
  return ::SetCursorPos(x, y) != FALSE;
}

void mouse_event(uint32_t flags, uint32_t dx, uint32_t dy, uint32_t data, uintptr_t extra_info) {
  // One system call per bit, so the order is ours rather than the input
  // stack's, and bits outside the four (a move, an absolute position) never
  // reach the system.
  static constexpr DWORD kOrder[] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP,
                                     MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP};
  for (DWORD flag : kOrder) {
    if ((flags & flag) != 0) ::mouse_event(flag, dx, dy, data, extra_info);
  }
}

}  // namespace platform
