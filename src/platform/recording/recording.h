// Recording back end of platform/input.h, platform/input_route.h, platform/input_listener.h,
// platform/window_key.h and platform/global_keys.h for tests: keeps every pointer move, button call
// and window colour key, reports a pointer position and a colour-key answer the test chooses, and
// delivers the input events and key presses the test sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/global_keys.h"
#include "platform/input.h"
#include "platform/input_listener.h"
#include "platform/input_route.h"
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

// Clears the calls of all interfaces, puts the pointer back to (0, 0), lets
// GetCursorPos succeed again, SetWindowColourKey answer false again and
// takes the input listener and the global keys away again.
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

// Whether OpenInputListener gives a listener: not until a test asks for one,
// so that callers poll as on a desktop without one.
void SetListenerAvailable(bool available);
// The options of the last listener opened; nothing before the first.
std::optional<InputListenerOptions> ListenerOptions();
bool ListenerOpen();
// Hands the open listener an event, which makes its descriptor readable;
// false when no listener is open.
bool SendInputEvent(const InputEvent& event);

// The input-listener half of Reset().
void ResetListener();

// Whether OpenGlobalKeys gives keys: not until a test asks for them.
void SetGlobalKeysAvailable(bool available);
// What the keys say of `key` when they are next taken: Grabbed until set.
void SetKeyHold(GlobalKey key, KeyHold hold);
// Whether the open keys are taken now; false when none are open.
bool GlobalKeysTaken();
// A press of `key`: on taken keys it makes their descriptor readable;
// otherwise the focused program gets it, and the answer is false.
bool PressGlobalKey(GlobalKey key);

// The global-keys half of Reset().
void ResetGlobalKeys();

// What ChosenInputRoute and DescribeInputRoute report: X11 and nothing to
// say until set.
void SetInputRoute(InputRoute route, std::string description);
// While not empty, InputRouteReady answers false with this sentence.
void SetInputRouteRefusal(std::string why_not);
// How often StartInputRoute was called.
int InputRouteStarts();

// The input-route half of Reset().
void ResetInputRoute();

}  // namespace platform::recording
