// The X11 back end's own Display connection for pointer and button work,
// apart from Qt's: opened once, its failed requests logged with their calls.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace platform::x11 {

// Makes sure there is a display, and asks whether it offers XTEST, over a
// plain XCB connection of a moment; false with a sentence for the user in
// *error when there is none. The back end's own Display then opens on a
// thread of its own, beside the caller's further start, until its first
// use.
bool ConnectDisplay(std::string* error);

// The display for a call, connecting on first use (once; a failure is
// printed once), or waiting for the one ConnectDisplay set opening; null
// when there is none.
Display* UseDisplay();

// Whether the open display offers XTEST.
bool DisplayHasXTest();

// Why the X11 route cannot move or press on this display.
std::string LacksXTest();

// Names the next request sent on the display, so an X error that comes back
// for it can say which call failed and with what.
[[gnu::format(printf, 2, 3)]] void RememberRequest(Display* display, const char* format, ...);

}  // namespace platform::x11
