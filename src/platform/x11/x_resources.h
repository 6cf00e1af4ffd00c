// What the X11 back ends share: a connection closed with its owner, and a
// trap for the X errors of a few requests, which Xlib's own handler would
// turn into the end of the program.
#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace platform::x11 {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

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
