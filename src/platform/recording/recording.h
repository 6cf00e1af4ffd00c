// Recording back end of platform/input.h for tests: keeps every pointer move
// and button call, and reports a pointer position the test chooses.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/input.h"

namespace platform::recording {

struct Call {
  enum class Kind { SetCursorPos, MouseEvent } kind;
  int32_t x = 0, y = 0;
  uint32_t flags = 0, dx = 0, dy = 0, data = 0;
  uintptr_t extra = 0;
};

// SetCursorPos and mouse_event calls in order; GetCursorPos is polled every
// 10 ms and is not recorded.
const std::vector<Call>& Calls();

// Clears the calls, puts the pointer back to (0, 0) and lets GetCursorPos
// succeed again.
void Reset();

// What GetCursorPos reports; SetCursorPos also sets it, unclamped.
void SetPointer(int32_t x, int32_t y);
TPoint Pointer();

// While set, GetCursorPos returns false and leaves its point untouched.
void SetGetCursorPosFails(bool fails);

}  // namespace platform::recording
