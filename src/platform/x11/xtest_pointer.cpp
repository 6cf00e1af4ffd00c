// The X11 route's pointer sink: XTest fake events on the back end's own
// connection, flushed at once so a press never waits in Xlib's buffer.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

#include "platform/routes/pointer_sink.h"
#include "platform/x11/x_connection.h"

namespace platform::routes {
namespace {

// Keeps no state of its own: the display and its XTEST flag belong to the shared connection, so
// each call asks for them again through UseXTest.
class XTestPointer final : public PointerSink {
 public:
  bool MoveTo(int32_t x, int32_t y) override {
    Display* display = UseXTest();
    if (display == nullptr) return false;
    // Must come right before the fake event, because it files the text under the serial number the
    // next request will get.
    x11::RememberRequest(display, "XTestFakeMotionEvent(%d, %d)", static_cast<int>(x),
                         static_cast<int>(y));
    // CurrentTime is 0, here a delay of no milliseconds. True means only that Xlib took the
    // request; a refusal by the server arrives later, in the connection's error handler.
    const bool sent = XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XFlush(display);
    if (!sent) {
      std::fprintf(stderr, "clickchain: XTestFakeMotionEvent(%d, %d) failed\n", static_cast<int>(x),
                   static_cast<int>(y));
    }
    return sent;
  }

  bool SetButton(PointerButton button, bool pressed) override {
    Display* display = UseXTest();
    if (display == nullptr) return false;
    // X counts the middle button as 2, so the right one is 3; any value but Left ends up there.
    const unsigned int number = button == PointerButton::Left ? Button1 : Button3;
    const char* what = pressed ? "press" : "release";
    x11::RememberRequest(display, "XTestFakeButtonEvent(button %u, %s)", number, what);
    const bool sent = XTestFakeButtonEvent(display, number, pressed, CurrentTime);
    XFlush(display);
    if (!sent) {
      std::fprintf(stderr, "clickchain: XTestFakeButtonEvent(button %u, %s) failed\n", number,
                   what);
    }
    return sent;
  }

  bool Ready(std::string* why_not) override {
    if (UseXTest() != nullptr) {
      if (why_not != nullptr) why_not->clear();
      return true;
    }
    // A display without XTEST and no display at all both give null above, so the display is asked
    // for again to tell them apart.
    if (why_not != nullptr) {
      *why_not = x11::UseDisplay() != nullptr ? x11::LacksXTest() : "No X display is open.";
    }
    return false;
  }

 private:
  // UseDisplay has to run first: connecting is what sets the flag DisplayHasXTest reads.
  static Display* UseXTest() {
    Display* display = x11::UseDisplay();
    return display != nullptr && x11::DisplayHasXTest() ? display : nullptr;
  }
};

}  // namespace

// Connects to nothing yet; the first call on the sink does.
std::unique_ptr<PointerSink> OpenXTestPointer() {
  return std::make_unique<XTestPointer>();
}

}  // namespace platform::routes
