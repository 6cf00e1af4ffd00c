// What the X11 back ends share: connections closed with their owner, and a
// trap for the X errors of a few requests, which Xlib's own handler would
// turn into the end of the program.
#pragma once

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform::x11 {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// xcb_disconnect only shuts the socket: it does not wait, as XCloseDisplay
// would, for a request the server is still holding back.
struct XcbCloser {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XcbPtr = std::unique_ptr<xcb_connection_t, XcbCloser>;

// What an XCB call hands back to be freed.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Catches the errors of the requests sent while it lives (the handler is
// process-wide, so one trap at a time, on the one GUI thread).
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    first_error_ = Success;
    previous_ = XSetErrorHandler(Note);
  }
  ~ErrorTrap() { XSetErrorHandler(previous_); }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits for the requests sent so far; the code of the first error among
  // them (BadAccess, BadWindow, ...), Success when none failed.
  int FirstError() {
    XSync(display_, False);
    return first_error_;
  }
  bool Failed() { return FirstError() != Success; }

 private:
  static int Note(Display*, XErrorEvent* error) {
    if (first_error_ == Success) first_error_ = error->error_code;
    return 0;
  }
  static inline int first_error_ = Success;
  Display* display_;
  XErrorHandler previous_ = nullptr;
};

}  // namespace platform::x11
