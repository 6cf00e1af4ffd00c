// X11 back end of the pointer and button services: Xlib and XTest over the
// program's own Display connection, apart from Qt's.
#include "platform/input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/escaped_text.h"
#include "platform/input_route.h"
#include "platform/routes/input_routes.h"
#include "platform/routes/route_choice.h"
#include "platform/x11/x_resources.h"

namespace platform {
namespace {

using x11::DisplayCloser;

struct Connection {
  std::unique_ptr<Display, DisplayCloser> display;
  bool has_xtest = false;
  // The lazy path tries once, so a missing server does not cost a connect
  // attempt and a log line on every 10 ms pointer poll.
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

[[gnu::format(printf, 2, 3)]] void RememberRequest(Display* display, const char* format, ...) {
  SentRequest& request = sent_requests[next_sent_request++ % sent_requests.size()];
  request.serial = NextRequest(display);
  va_list args;
  va_start(args, format);
  std::vsnprintf(request.call, sizeof request.call, format, args);
  va_end(args);
}

const char* CallOfSerial(unsigned long serial) {
  for (const SentRequest& request : sent_requests) {
    if (request.serial == serial && request.call[0] != '\0') return request.call;
  }
  return "an earlier request";
}

XErrorHandler previous_error_handler = nullptr;

int LogXError(Display* display, XErrorEvent* event) {
  Connection& connection = TheConnection();
  if (display != connection.display.get()) {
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

// Opens the display; a missing XTEST is noted, not an error, since only the
// X11 route needs it.
bool Connect(std::string* error) {
  Connection& connection = TheConnection();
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

std::string LacksXTest() {
  return "X display '" + DisplayName() +
         "' lacks the XTEST extension, which is needed to move the pointer and press buttons.";
}

// The display for a call, connecting on first use; null when there is none.
Display* Use() {
  Connection& connection = TheConnection();
  if (!connection.display && !connection.tried) {
    std::string error;
    if (!Connect(&error)) {
      std::fprintf(stderr, "clickchain: %s\n", error.c_str());
    } else if (!connection.has_xtest) {
      std::fprintf(stderr, "clickchain: %s\n", LacksXTest().c_str());
    }
  }
  if (connection.display) KeepErrorHandler();
  return connection.display.get();
}

Display* UseXTest() {
  Display* display = Use();
  return display != nullptr && TheConnection().has_xtest ? display : nullptr;
}

}  // namespace

bool OpenInput(std::string* error) {
  Connection& connection = TheConnection();
  std::string message;
  bool ok = connection.display != nullptr || Connect(&message);
  // The route is chosen once the display is known: without one the program
  // has no windows to run in, whatever the route.
  if (ok) ok = routes::OpenChosenRoute(&message);
  if (ok && ChosenInputRoute() == InputRoute::X11 && !connection.has_xtest) {
    message = LacksXTest();
    ok = false;
  }
  if (error != nullptr) *error = ok ? std::string() : message;
  return ok;
}

bool GetCursorPos(TPoint* point) {
  Display* display = Use();
  if (display == nullptr) return false;
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned int mask = 0;
  RememberRequest(display, "XQueryPointer(root)");
  // False also means "pointer on another screen" with valid coordinates;
  // only a failed reply leaves root unset.
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &window_x,
                &window_y, &mask);
  if (root == 0) {
    std::fprintf(stderr, "clickchain: XQueryPointer(root) failed\n");
    return false;
  }
  point->x = root_x;
  point->y = root_y;
  return true;
}

bool SetCursorPos(int32_t x, int32_t y) {
  // Another route still clamps to the X screen: its coordinates are those of
  // the read-out and the step table.
  routes::PointerSink* sink = routes::ActiveSink();
  Display* display = sink != nullptr ? Use() : UseXTest();
  if (display == nullptr) return false;
  // The root's current size, not the one cached at connection time: RandR
  // resizes the root window without telling a client that does not ask.
  Window root = 0;
  int origin_x = 0, origin_y = 0;
  unsigned int width = 1, height = 1, border = 0, depth = 0;
  if (!XGetGeometry(display, DefaultRootWindow(display), &root, &origin_x, &origin_y, &width,
                    &height, &border, &depth)) {
    width = DisplayWidth(display, DefaultScreen(display));
    height = DisplayHeight(display, DefaultScreen(display));
  }
  // Coordinates are INT16 on the wire and the server clamps only after the
  // cut: 100000 arrives as -31072 and lands on 0, not on the far edge.
  const int clamped_x = std::clamp<int32_t>(x, 0, static_cast<int32_t>(width) - 1);
  const int clamped_y = std::clamp<int32_t>(y, 0, static_cast<int32_t>(height) - 1);
  if (sink != nullptr) return sink->MoveTo(clamped_x, clamped_y);
  RememberRequest(display, "XTestFakeMotionEvent(%d, %d) for SetCursorPos(%d, %d)", clamped_x,
                  clamped_y, static_cast<int>(x), static_cast<int>(y));
  const bool sent =
      XTestFakeMotionEvent(display, DefaultScreen(display), clamped_x, clamped_y, CurrentTime);
  XFlush(display);
  if (!sent) {
    std::fprintf(stderr, "clickchain: XTestFakeMotionEvent(%d, %d) failed\n", clamped_x, clamped_y);
  }
  return sent;
}

void mouse_event(uint32_t flags, uint32_t /*dx*/, uint32_t /*dy*/, uint32_t /*data*/,
                 uintptr_t /*extra_info*/) {
  struct ButtonBit {
    uint32_t flag;
    unsigned int button;
    routes::PointerButton sink_button;
    bool press;
  };
  static constexpr ButtonBit kOrder[] = {
      {MOUSEEVENTF_LEFTDOWN, Button1, routes::PointerButton::Left, true},
      {MOUSEEVENTF_LEFTUP, Button1, routes::PointerButton::Left, false},
      {MOUSEEVENTF_RIGHTDOWN, Button3, routes::PointerButton::Right, true},
      {MOUSEEVENTF_RIGHTUP, Button3, routes::PointerButton::Right, false},
  };
  if ((flags & (MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP | MOUSEEVENTF_RIGHTDOWN |
                MOUSEEVENTF_RIGHTUP)) == 0) {
    return;
  }
  if (routes::PointerSink* sink = routes::ActiveSink()) {
    for (const ButtonBit& bit : kOrder) {
      if ((flags & bit.flag) != 0) sink->SetButton(bit.sink_button, bit.press);
    }
    return;
  }
  Display* display = UseXTest();
  if (display == nullptr) return;
  for (const ButtonBit& bit : kOrder) {
    if ((flags & bit.flag) == 0) continue;
    RememberRequest(display, "XTestFakeButtonEvent(button %u, %s) for mouse_event(0x%x)",
                    bit.button, bit.press ? "press" : "release", static_cast<unsigned>(flags));
    const bool sent = XTestFakeButtonEvent(display, bit.button, bit.press, CurrentTime);
    XFlush(display);
    if (!sent) {
      std::fprintf(stderr, "clickchain: XTestFakeButtonEvent(button %u, %s) failed\n", bit.button,
                   bit.press ? "press" : "release");
    }
  }
}

}  // namespace platform
