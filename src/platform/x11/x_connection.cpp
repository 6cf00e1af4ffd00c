// One Display connection for the pointer and button services, opened lazily
// so that a missing server costs one attempt and one log line, not one per
// pointer poll.
#include "platform/x11/x_connection.h"

#include <X11/extensions/XTest.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/escaped_text.h"
#include "platform/routes/route_choice.h"
#include "platform/x11/x_resources.h"

namespace platform::x11 {
namespace {

struct Connection {
  std::unique_ptr<Display, DisplayCloser> display;
  bool has_xtest = false;
  bool tried = false;
};

Connection& TheConnection() {
  static Connection connection;
  return connection;
}

// X errors arrive asynchronously, tagged only with the request's serial
// number; the last few requests are kept so the log can name the failed call
// with its arguments.
struct SentRequest {
  unsigned long serial = 0;
  char call[96] = {};
};
std::array<SentRequest, 16> sent_requests;
size_t next_sent_request = 0;

const char* CallOfSerial(unsigned long serial) {
  for (const SentRequest& request : sent_requests) {
    if (request.serial == serial && request.call[0] != '\0') return request.call;
  }
  return "an earlier request";
}

XErrorHandler previous_error_handler = nullptr;

int LogXError(Display* display, XErrorEvent* event) {
  if (display != TheConnection().display.get()) {
    // The handler is process-wide; errors of Qt's own Xlib display stay Qt's.
    return previous_error_handler != nullptr ? previous_error_handler(display, event) : 0;
  }
  char text[160] = {};
  XGetErrorText(display, event->error_code, text, sizeof text);
  std::fprintf(stderr, "clickchain: X error in %s: %s (request %d.%d)\n",
               CallOfSerial(event->serial), text, event->request_code, event->minor_code);
  return 0;
}

// Xlib's default handler exits the program, and Qt installs its own one when
// it opens its display, possibly after ours; reclaiming the slot on each use
// keeps our errors logged whichever came first.
void KeepErrorHandler() {
  XErrorHandler previous = XSetErrorHandler(LogXError);
  if (previous != LogXError) previous_error_handler = previous;
}

// DISPLAY as the messages echo it.
std::string DisplayName() {
  const char* name = std::getenv("DISPLAY");
  return name != nullptr ? EscapeControlBytes(name) : "";
}

}  // namespace

// A missing XTEST is noted, not an error, since only the X11 route needs it.
bool ConnectDisplay(std::string* error) {
  Connection& connection = TheConnection();
  if (connection.display) return true;
  connection.tried = true;
  const std::string name = DisplayName();
  connection.display.reset(XOpenDisplay(nullptr));
  if (!connection.display) {
    *error = name.empty() ? "Cannot open an X display: DISPLAY is not set."
                          : "Cannot open X display '" + name + "' (named by DISPLAY).";
    // The windows are X windows on a Wayland session too.
    if (routes::ThisSession().wayland_session)
      *error += " This Wayland session offers no XWayland.";
    return false;
  }
  KeepErrorHandler();
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  connection.has_xtest =
      XTestQueryExtension(connection.display.get(), &event_base, &error_base, &major, &minor);
  return true;
}

Display* UseDisplay() {
  Connection& connection = TheConnection();
  if (!connection.display && !connection.tried) {
    std::string error;
    if (!ConnectDisplay(&error)) {
      std::fprintf(stderr, "clickchain: %s\n", error.c_str());
    } else if (!connection.has_xtest) {
      std::fprintf(stderr, "clickchain: %s\n", LacksXTest().c_str());
    }
  }
  if (connection.display) KeepErrorHandler();
  return connection.display.get();
}

bool DisplayHasXTest() {
  return TheConnection().has_xtest;
}

std::string LacksXTest() {
  return "X display '" + DisplayName() +
         "' lacks the XTEST extension, which is needed to move the pointer and press buttons.";
}

void RememberRequest(Display* display, const char* format, ...) {
  SentRequest& request = sent_requests[next_sent_request++ % sent_requests.size()];
  request.serial = NextRequest(display);
  va_list args;
  va_start(args, format);
  std::vsnprintf(request.call, sizeof request.call, format, args);
  va_end(args);
}

}  // namespace platform::x11
