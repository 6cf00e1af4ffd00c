// Recording back end of platform/input.h and platform/window_key.h for tests:
// keeps every pointer move, button call and window colour key, and reports a
// pointer position and a colour-key answer the test chooses.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/input.h"
#include "platform/window_key.h"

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

// Clears the calls of both interfaces, puts the pointer back to (0, 0), lets
// GetCursorPos succeed again and SetWindowColourKey answer false again.
void Reset();

// What GetCursorPos reports; SetCursorPos also sets it, unclamped.
void SetPointer(int32_t x, int32_t y);
TPoint Pointer();

// While set, GetCursorPos returns false and leaves its point untouched.
void SetGetCursorPosFails(bool fails);

struct WindowKeyCall {
  NativeWindow window = 0;
  bool on = false;
  uint32_t key = 0;
};

// SetWindowColourKey calls in order.
const std::vector<WindowKeyCall>& WindowKeyCalls();

// What SetWindowColourKey answers: false, as on X11, until a test says the
// desktop keys the colour itself.
void SetDesktopKeysColours(bool keys);

// The colour-key half of Reset().
void ResetWindowKeys();

}  // namespace platform::recording
