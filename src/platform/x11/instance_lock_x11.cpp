// X11 back end of the one-instance lock: a selection named after the screen,
// owned by an unmapped window on a connection of its own. The server drops a
// selection when its owner's connection closes, so a crashed instance leaves
// no lock behind, as a lock file would. A plain XCB connection: it is made
// before the windows, and Xlib's takes three times as long to open.
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/escaped_text.h"
#include "platform/instance_lock.h"
#include "platform/x11/x_resources.h"

namespace platform {
namespace {

using x11::ReplyPtr;
using x11::XcbPtr;

// How long a second start waits for the running instance to say that it has
// shown its windows: that one may be busy in a handler for a while.
constexpr auto kAnswerPatience = std::chrono::milliseconds(3000);

struct Atoms {
  xcb_atom_t selection;
  xcb_atom_t show;   // a later start asks the instance to show its windows
  xcb_atom_t shown;  // the instance answers that it has
};

// An empty event mask delivers the event to the client that made the
// window. Checked, for the one sender that needs to know the window is gone.
xcb_void_cookie_t SendMessage(xcb_connection_t* connection, xcb_window_t to, xcb_atom_t type,
                              xcb_window_t about) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = to;
  event.type = type;
  event.data.data32[0] = about;
  return xcb_send_event_checked(connection, 0, to, XCB_EVENT_MASK_NO_EVENT,
                                reinterpret_cast<const char*>(&event));
}

// The event as a message of that type, or null.
const xcb_client_message_event_t* MessageOf(const xcb_generic_event_t* event, xcb_atom_t type) {
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return nullptr;
  const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
  return message->type == type && message->format == 32 ? message : nullptr;
}

class X11InstanceLock : public InstanceLock {
 public:
  X11InstanceLock(XcbPtr connection, xcb_window_t window, Atoms atoms)
      : connection_(std::move(connection)), window_(window), atoms_(atoms) {}

  int FileDescriptor() const override { return xcb_get_file_descriptor(connection_.get()); }

  // Nothing here waits for a reply, so what the socket holds is all read by
  // the polls; errors for askers that went away meanwhile come as events
  // too and are passed over with everything else.
  void ServeShowRequests(const std::function<void()>& show) override {
    xcb_connection_t* connection = connection_.get();
    std::vector<xcb_window_t> askers;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      if (const auto* request = MessageOf(event, atoms_.show)) {
        askers.push_back(request->data.data32[0]);
      }
      std::free(event);
    }
    if (askers.empty()) return;
    show();
    for (xcb_window_t asker : askers) {
      xcb_discard_reply(connection, SendMessage(connection, asker, atoms_.shown, window_).sequence);
    }
    xcb_flush(connection);
  }

 private:
  XcbPtr connection_;
  xcb_window_t window_;
  Atoms atoms_;
};

// Waits for the running instance's answer on the asker's window.
bool AnswerArrives(xcb_connection_t* connection, xcb_atom_t shown) {
  const auto deadline = std::chrono::steady_clock::now() + kAnswerPatience;
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      const bool answer = MessageOf(event, shown) != nullptr;
      std::free(event);
      if (answer) return true;
    }
    if (xcb_connection_has_error(connection)) return false;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
    poll(&readable, 1, int(left.count()));
  }
}

xcb_window_t OwnerOf(xcb_connection_t* connection, xcb_atom_t selection) {
  const ReplyPtr<xcb_get_selection_owner_reply_t> reply(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection),
                                    nullptr),
      &std::free);
  return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

// DISPLAY as the messages echo it.
std::string DisplayName() {
  const char* name = std::getenv("DISPLAY");
  return name != nullptr ? EscapeControlBytes(name) : "";
}

}  // namespace

InstanceClaim ClaimInstance() {
  int screen_number = 0;
  XcbPtr connection(xcb_connect(nullptr, &screen_number));
  xcb_connection_t* c = connection.get();
  if (xcb_connection_has_error(c)) {
    return {.outcome = InstanceClaim::Outcome::Unavailable,
            .lock = nullptr,
            .message = "cannot open the X display to hold the one-instance lock"};
  }
  const std::string where = DisplayName();
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number && screens.rem > 1; ++i) xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;
  // Named after the screen, as the window manager's WM_S<n> selection is.
  const std::string selection_name = "_CLICKCHAIN_INSTANCE_S" + std::to_string(screen_number);
  // Asked together: one round trip for the three, each a wait for the
  // server at start.
  const char* names[] = {selection_name.c_str(), "_CLICKCHAIN_SHOW_WINDOWS",
                         "_CLICKCHAIN_WINDOWS_SHOWN"};
  xcb_intern_atom_cookie_t asked[3];
  for (int i = 0; i < 3; ++i) {
    asked[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[i])), names[i]);
  }
  xcb_atom_t interned[3] = {};
  for (int i = 0; i < 3; ++i) {
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, asked[i], nullptr),
                                                  &std::free);
    interned[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  }
  const Atoms atoms{interned[0], interned[1], interned[2]};
  const xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  const char title[] = "clickchain instance lock";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      uint32_t(std::strlen(title)), title);

  // The owner that went away between our look and our message (it ended
  // just then) leaves the selection free for another try.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Setting a selection takes it from any owner, so the look and the
    // take are one step under a server grab: of two starts, one takes it.
    xcb_grab_server(c);
    xcb_window_t owner = OwnerOf(c, atoms.selection);
    if (owner == XCB_WINDOW_NONE) {
      xcb_set_selection_owner(c, window, atoms.selection, XCB_CURRENT_TIME);
      owner = OwnerOf(c, atoms.selection);
    }
    xcb_ungrab_server(c);
    xcb_flush(c);
    if (owner == window) {
      return {.outcome = InstanceClaim::Outcome::Claimed,
              .lock = std::make_unique<X11InstanceLock>(std::move(connection), window, atoms),
              .message = {}};
    }
    if (owner == XCB_WINDOW_NONE) break;
    if (xcb_generic_error_t* error =
            xcb_request_check(c, SendMessage(c, owner, atoms.show, window))) {
      std::free(error);
      continue;
    }
    if (AnswerArrives(c, atoms.shown)) {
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
