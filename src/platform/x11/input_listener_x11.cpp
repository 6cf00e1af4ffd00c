// X11 back end of the input listener: XInput 2 raw events on the root window
// over an Xlib connection of its own, and looks at the pointer timed by the
// server over a second, XCB connection.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>
// xcb_poll_for_reply: a reply taken without blocking.
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>

#include "platform/input_listener.h"
#include "platform/x11/x_resources.h"

namespace platform {
namespace {

using x11::DisplayPtr;
using x11::ReplyPtr;
using x11::XcbPtr;

// Xlib's default handler ends the program on any error.
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}

// Raw events, selected for the master devices only: one event per motion
// or press, which still names the slave device that made it.
class RawEvents {
 public:
  static std::unique_ptr<RawEvents> Open(std::string* why_not) {
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
      *why_not = "cannot open the X display for input events";
      return nullptr;
    }
    int opcode = 0, event_base = 0, error_base = 0;
    if (!XQueryExtension(display.get(), "XInputExtension", &opcode, &event_base, &error_base)) {
      *why_not = "the X server lacks the XInputExtension";
      return nullptr;
    }
    // From 2.1 on raw events reach the root window whatever grabs are active.
    int major = 2, minor = 2;
    if (XIQueryVersion(display.get(), &major, &minor) != Success || major * 100 + minor < 202) {
      *why_not = "the X server's XInput is older than 2.2";
      return nullptr;
    }
    unsigned char raw_bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(raw_bits, XI_RawMotion);
    XISetMask(raw_bits, XI_RawButtonPress);
    // A device id may be given to another device after a hot-plug: what is
    // known of each source device is forgotten when the devices change.
    unsigned char hierarchy_bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(hierarchy_bits, XI_HierarchyChanged);
    XIEventMask masks[] = {{XIAllMasterDevices, int(sizeof raw_bits), raw_bits},
                           {XIAllDevices, int(sizeof hierarchy_bits), hierarchy_bits}};
    XISelectEvents(display.get(), DefaultRootWindow(display.get()), masks, 2);
    XFlush(display.get());
    return std::unique_ptr<RawEvents>(new RawEvents(std::move(display), opcode));
  }

  int FileDescriptor() const { return ConnectionNumber(display_.get()); }

  // XPending reads whatever the socket holds, so that no event waits in
  // Xlib's queue while the socket looks idle to the caller's event loop.
  void Read(std::vector<InputEvent>* events) {
    while (XPending(display_.get()) > 0) {
      XEvent event;
      XNextEvent(display_.get(), &event);
      XGenericEventCookie* cookie = &event.xcookie;
      if (cookie->type != GenericEvent || cookie->extension != xi_opcode_ ||
          !XGetEventData(display_.get(), cookie)) {
        continue;
      }
      if (cookie->evtype == XI_RawMotion || cookie->evtype == XI_RawButtonPress) {
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        events->push_back({.kind = cookie->evtype == XI_RawMotion ? InputEventKind::RawMotion
                                                                  : InputEventKind::RawButtonPress,
                           .source_device = raw->sourceid,
                           .from_physical_device = IsPhysical(raw->sourceid),
                           .position = {}});
      } else if (cookie->evtype == XI_HierarchyChanged) {
        physical_.clear();
      }
      XFreeEventData(display_.get(), cookie);
    }
  }

 private:
  RawEvents(DisplayPtr display, int xi_opcode)
      : display_(std::move(display)), xi_opcode_(xi_opcode) {}

  // XTest's input comes from slave devices that the server makes for it,
  // one pair per master. They are told apart by the "XTEST Device" property
  // the server puts on exactly those devices: not by id, which depends on
  // the order devices were added, nor by name, which is only a convention
  // ("... XTEST pointer") that a real device's driver could also match.
  // Asked once per device, as the answer costs a round trip.
  bool IsPhysical(int device) {
    const auto known = physical_.find(device);
    if (known != physical_.end()) return known->second;
    // Asked with the first device's question, not at the start, where each
    // round trip holds up the windows.
    if (xtest_device_ == None) xtest_device_ = XInternAtom(display_.get(), "XTEST Device", False);
    int count = 0;
    // A device unplugged since its event answers with an error, and no
    // list: it was a machine's device, as XTest's devices are never
    // unplugged. The call waits for its answer, so the handler is ours
    // for no longer than that.
    const XErrorHandler previous = XSetErrorHandler(IgnoreError);
    Atom* properties = XIListProperties(display_.get(), device, &count);
    XSetErrorHandler(previous);
    bool xtest = false;
    for (int i = 0; i < count; ++i) xtest = xtest || properties[i] == xtest_device_;
    if (properties != nullptr) XFree(properties);
    return physical_[device] = !xtest;
  }

  DisplayPtr display_;
  int xi_opcode_;
  Atom xtest_device_ = None;
  std::map<int, bool> physical_;
};

// The server holds the connection's next request back until its clock has
// advanced by the period (SYNC Await on the SERVERTIME counter), and only
// then answers the QueryPointer queued behind it: the answer itself wakes
// the caller, fresh, once per look, where a local timer and a round trip
// would wake it twice. Looks are queued four seconds' worth at a time,
// each waiting out its period after the one before, so that the caller
// writes to the server (and wakes it, and is often put aside by it) once
// per batch rather than once per look: a batch of one second's looks cost
// the idle program 0.8 more wake-ups a second (bench/idle_cpu). A new
// period holds once the looks queued before it are answered, as they
// cannot be taken back.
class PointerCheck {
 public:
  static std::unique_ptr<PointerCheck> Open(uint32_t period_ms, std::string* why_not) {
    XcbPtr connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get())) {
      *why_not = "cannot open the X display for looks at the pointer";
      return nullptr;
    }
    xcb_connection_t* c = connection.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Where the pointer is now, so that the first look already tells of a
    // warp made before it. Asked before the server's clock is looked for,
    // and the answers read after: the requests go out together, and the
    // start waits for the server once rather than at each.
    const xcb_query_pointer_cookie_t now_asked = xcb_query_pointer(c, root);
    const std::optional<xcb_sync_counter_t> clock = ServerClock(c);
    ReplyPtr<xcb_query_pointer_reply_t> now(xcb_query_pointer_reply(c, now_asked, nullptr),
                                            &std::free);
    if (!clock) {
      *why_not = "the X server has no SYNC SERVERTIME counter";
      return nullptr;
    }
    auto check = std::unique_ptr<PointerCheck>(
        new PointerCheck(std::move(connection), *clock, root, period_ms));
    if (now) check->last_ = TPoint{now->root_x, now->root_y};
    check->Arm();
    return check;
  }

  int FileDescriptor() const { return xcb_get_file_descriptor(connection_.get()); }

  // Takes effect with the next batch.
  void SetPeriod(uint32_t period_ms) { period_ms_ = std::max<uint32_t>(period_ms, 1); }

  void Read(std::vector<InputEvent>* events) {
    xcb_connection_t* connection = connection_.get();
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // An answer left unread would sit in XCB's buffer with the socket idle.
    while (!pending_.empty() &&
           xcb_poll_for_reply(connection, pending_.front().sequence, &reply, &error) != 0) {
      pending_.pop_front();
      ReplyPtr<void> answer(reply, &std::free);
      std::free(error);
      if (answer) Compare(static_cast<const xcb_query_pointer_reply_t*>(answer.get()), events);
      if (pending_.empty()) Arm();
      reply = nullptr;
      error = nullptr;
    }
    // Nothing is selected here; errors of a failed wait would queue up.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) std::free(event);
  }

 private:
  PointerCheck(XcbPtr connection, xcb_sync_counter_t clock, xcb_window_t root, uint32_t period_ms)
      : connection_(std::move(connection)), clock_(clock), root_(root), period_ms_(period_ms) {}

  static std::optional<xcb_sync_counter_t> ServerClock(xcb_connection_t* connection) {
    // The version and the list go out together; without SYNC there is no
    // answer to either.
    const xcb_query_extension_reply_t* sync = xcb_get_extension_data(connection, &xcb_sync_id);
    if (sync == nullptr || !sync->present) return std::nullopt;
    const xcb_sync_initialize_cookie_t version_asked = xcb_sync_initialize(connection, 3, 1);
    const xcb_sync_list_system_counters_cookie_t list_asked =
        xcb_sync_list_system_counters(connection);
    ReplyPtr<xcb_sync_initialize_reply_t> version(
        xcb_sync_initialize_reply(connection, version_asked, nullptr), &std::free);
    ReplyPtr<xcb_sync_list_system_counters_reply_t> list(
        xcb_sync_list_system_counters_reply(connection, list_asked, nullptr), &std::free);
    if (!version || !list) return std::nullopt;
    // Walked by hand: on the wire an entry is 14 bytes before its name,
    // padded to 4 bytes in all, while XCB's struct and its name() and
    // next() count 16 (libxcb 1.15), which shifts names and strides.
    const auto* entry = reinterpret_cast<const uint8_t*>(
        xcb_sync_list_system_counters_counters_iterator(list.get()).data);
    for (uint32_t i = 0; i < list->counters_len; ++i) {
      xcb_sync_counter_t counter = 0;
      uint16_t length = 0;
      std::memcpy(&counter, entry, sizeof counter);
      std::memcpy(&length, entry + 12, sizeof length);
      if (length == 10 && std::memcmp(entry + 14, "SERVERTIME", 10) == 0) return counter;
      entry += (14 + length + 3) & ~3u;
    }
    return std::nullopt;
  }

  void Arm() {
    const uint32_t looks = std::clamp<uint32_t>(kBatchMs / period_ms_, 1, kMostLooksQueued);
    for (uint32_t i = 0; i < looks; ++i) Queue();
    xcb_flush(connection_.get());
  }

  void Queue() {
    xcb_sync_waitcondition_t wait{};
    wait.trigger.counter = clock_;
    wait.trigger.wait_type = XCB_SYNC_VALUETYPE_RELATIVE;
    wait.trigger.wait_value = {.hi = 0, .lo = period_ms_};
    wait.trigger.test_type = XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON;
    // No CounterNotify event when the wait ends: the answer says enough.
    wait.event_threshold = {.hi = 0x7FFFFFFF, .lo = 0xFFFFFFFF};
    xcb_sync_await(connection_.get(), 1, &wait);
    pending_.push_back(xcb_query_pointer(connection_.get(), root_));
  }

  void Compare(const xcb_query_pointer_reply_t* answer, std::vector<InputEvent>* events) {
    const TPoint position{answer->root_x, answer->root_y};
    if (last_ && (last_->x != position.x || last_->y != position.y)) {
      events->push_back({.kind = InputEventKind::PointerMoved,
                         .source_device = -1,
                         .from_physical_device = false,
                         .position = position});
    }
    last_ = position;
  }

  XcbPtr connection_;
  xcb_sync_counter_t clock_;
  xcb_window_t root_;
  uint32_t period_ms_;
  static constexpr uint32_t kBatchMs = 4000;
  static constexpr uint32_t kMostLooksQueued = 16;
  std::deque<xcb_query_pointer_cookie_t> pending_;
  std::optional<TPoint> last_;
};

class X11InputListener : public InputListener {
 public:
  X11InputListener(std::unique_ptr<RawEvents> raw, std::unique_ptr<PointerCheck> check)
      : raw_(std::move(raw)), check_(std::move(check)) {}

  std::vector<int> FileDescriptors() const override {
    std::vector<int> descriptors{raw_->FileDescriptor()};
    if (check_) descriptors.push_back(check_->FileDescriptor());
    return descriptors;
  }

  void ReadEvents(std::vector<InputEvent>* events) override {
    raw_->Read(events);
    if (check_) check_->Read(events);
  }

  void SetPointerCheckInterval(uint32_t milliseconds) override {
    if (check_) check_->SetPeriod(milliseconds);
  }

 private:
  std::unique_ptr<RawEvents> raw_;
  std::unique_ptr<PointerCheck> check_;
};

}  // namespace

std::unique_ptr<InputListener> OpenInputListener(const InputListenerOptions& options,
                                                 std::string* why_not) {
  std::string reason;
  std::unique_ptr<RawEvents> raw = RawEvents::Open(&reason);
  std::unique_ptr<PointerCheck> check;
  if (raw && options.pointer_check_ms > 0)
    check = PointerCheck::Open(options.pointer_check_ms, &reason);
  if (!raw || (options.pointer_check_ms > 0 && !check)) {
    if (why_not != nullptr) *why_not = reason;
    return nullptr;
  }
  if (why_not != nullptr) why_not->clear();
  return std::make_unique<X11InputListener>(std::move(raw), std::move(check));
}

}  // namespace platform
