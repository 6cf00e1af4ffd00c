// The X11 back end's own Display connection for pointer and button work,
// apart from Qt's: opened once, its failed requests logged with their calls.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace platform::x11 {

// Opens the display if it is not open yet; false with a sentence for the
// user in *error when there is none.
bool ConnectDisplay(std::string* error);

// The display for a call, connecting on first use (once; a failure is
// printed once); null when there is none.
Display* UseDisplay();

// Whether the open display offers XTEST.
bool DisplayHasXTest();

// Why the X11 route cannot move or press on this display.
std::string LacksXTest();

// Names the next request sent on the display, so an X error that comes back
// for it can say which call failed and with what.
[[gnu::format(printf, 2, 3)]] void RememberRequest(Display* display, const char* format, ...);

}  // namespace platform::x11
