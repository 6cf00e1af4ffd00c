// X11 back end of the one-instance lock: a selection named after the screen,
// owned by an unmapped window on a connection of its own. The server drops a
// selection when its owner's connection closes, so a crashed instance leaves
// no lock behind, as a lock file would.
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/escaped_text.h"
#include "platform/instance_lock.h"
#include "platform/x11/x_resources.h"

namespace platform {
namespace {

using x11::DisplayPtr;
using x11::ErrorTrap;

// How long a second start waits for the running instance to say that it has
// shown its windows: that one may be busy in a handler for a while.
constexpr auto kAnswerPatience = std::chrono::milliseconds(3000);

struct Atoms {
  Atom selection;
  Atom show;   // a later start asks the instance to show its windows
  Atom shown;  // the instance answers that it has
};

void SendMessage(Display* display, Window to, Atom type, Window about) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = to;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(about);
  // An empty mask delivers the event to the client that made the window.
  XSendEvent(display, to, False, NoEventMask, &event);
}

bool IsMessage(const XEvent& event, Atom type) {
  return event.type == ClientMessage && event.xclient.message_type == type &&
         event.xclient.format == 32;
}

class X11InstanceLock : public InstanceLock {
 public:
  X11InstanceLock(DisplayPtr display, Window window, Atoms atoms)
      : display_(std::move(display)), window_(window), atoms_(atoms) {}

  int FileDescriptor() const override { return ConnectionNumber(display_.get()); }

  void ServeShowRequests(const std::function<void()>& show) override {
    Display* display = display_.get();
    // The answers' round trip may read further requests into Xlib's queue,
    // where the caller's descriptor watch would not see them.
    for (;;) {
      std::vector<Window> askers;
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (IsMessage(event, atoms_.show)) askers.push_back(Window(event.xclient.data.l[0]));
      }
      if (askers.empty()) return;
      show();
      ErrorTrap trap(display);
      for (Window asker : askers) SendMessage(display, asker, atoms_.shown, window_);
      trap.Failed();
    }
  }

 private:
  DisplayPtr display_;
  Window window_;
  Atoms atoms_;
};

// Waits for the running instance's answer on the asker's window.
bool AnswerArrives(Display* display, Atom shown) {
  const auto deadline = std::chrono::steady_clock::now() + kAnswerPatience;
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (IsMessage(event, shown)) return true;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{ConnectionNumber(display), POLLIN, 0};
    poll(&readable, 1, int(left.count()));
  }
}

}  // namespace

InstanceClaim ClaimInstance() {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) {
    return {.outcome = InstanceClaim::Outcome::Unavailable,
            .lock = nullptr,
            .message = "cannot open the X display to hold the one-instance lock"};
  }
  Display* d = display.get();
  // As DISPLAY names it, for the messages.
  const std::string where = EscapeControlBytes(DisplayString(d));
  // Named after the screen, as the window manager's WM_S<n> selection is.
  const std::string selection_name = "_CLICKCHAIN_INSTANCE_S" + std::to_string(DefaultScreen(d));
  // One round trip for the three: each is a wait for the server at start.
  char* names[] = {const_cast<char*>(selection_name.c_str()),
                   const_cast<char*>("_CLICKCHAIN_SHOW_WINDOWS"),
                   const_cast<char*>("_CLICKCHAIN_WINDOWS_SHOWN")};
  Atom interned[3] = {};
  XInternAtoms(d, names, 3, False, interned);
  const Atoms atoms{interned[0], interned[1], interned[2]};
  XSetWindowAttributes attributes{};
  const Window window = XCreateWindow(d, DefaultRootWindow(d), -1, -1, 1, 1, 0, CopyFromParent,
                                      InputOnly, CopyFromParent, 0, &attributes);
  XStoreName(d, window, "clickchain instance lock");

  // The owner that went away between our look and our message (it ended
  // just then) leaves the selection free for another try.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Setting a selection takes it from any owner, so the look and the
    // take are one step under a server grab: of two starts, one takes it.
    XGrabServer(d);
    Window owner = XGetSelectionOwner(d, atoms.selection);
    if (owner == None) {
      XSetSelectionOwner(d, atoms.selection, window, CurrentTime);
      owner = XGetSelectionOwner(d, atoms.selection);
    }
    XUngrabServer(d);
    XFlush(d);
    if (owner == window) {
      return {.outcome = InstanceClaim::Outcome::Claimed,
              .lock = std::make_unique<X11InstanceLock>(std::move(display), window, atoms),
              .message = {}};
    }
    if (owner == None) break;
    {
      ErrorTrap trap(d);
      SendMessage(d, owner, atoms.show, window);
      if (trap.Failed()) continue;
    }
    if (AnswerArrives(d, atoms.shown)) {
      return {.outcome = InstanceClaim::Outcome::HeldByAnother,
              .lock = nullptr,
              .message = "already running on display " + where + "; its windows were raised."};
    }
    return {.outcome = InstanceClaim::Outcome::HeldByAnother,
            .lock = nullptr,
            .message = "already running on display " + where +
                       ", but it did not answer the request to show its windows."};
  }
  return {.outcome = InstanceClaim::Outcome::Unavailable,
          .lock = nullptr,
          .message = "the X server on " + where + " would not hand out the one-instance lock"};
}

}  // namespace platform
