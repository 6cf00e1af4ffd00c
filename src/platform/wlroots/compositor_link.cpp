/*
 * Opens a Wayland connection, binds the globals a virtual pointer needs and keeps the list of
 * outputs current from the compositor's events. The registry listener fills State and the output
 * listeners fill each Output; these callbacks run while Pump dispatches. Flush sends queued
 * requests, and RoundTrip alternates Flush and Pump until a sync is answered or its time is up.
 * Errors in these three end in Fail, which stores one sentence in State::failure; from then on
 * they return false without touching the connection again.
 */
#include "platform/wlroots/compositor_link.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/wlroots/compositor_socket.h"
#include "virtual_pointer_v1-client.h"
#include "xdg_output_v1-client.h"

namespace platform::wlroots {

namespace {

// libwayland reports a protocol error or a broken socket on standard error
// itself; the program says it once in its own words instead, quoting this.
std::string& LastLibraryMessage() {
  // One message for the whole process, since libwayland's log handler is given no pointer to tell
  // connections apart. Fail empties it once quoted.
  static std::string message;
  return message;
}

// Text beyond 511 characters is cut. Trailing newlines and spaces are dropped because Fail puts
// the message in parentheses in the middle of a sentence.
void KeepLibraryMessage(const char* format, va_list args) {
  char text[512] = {};
  std::vsnprintf(text, sizeof text, format, args);
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  LastLibraryMessage() = message;
}

}  // namespace

// Owns the raw Wayland pointers and releases them in its destructor. Listeners hold the address of
// the State or of an Output as their data, so neither may move while its proxies live; that is why
// each Output has its own allocation, which stays put when the vector grows.
struct CompositorLink::State {
  struct Output {
    // The registry's number for this global, by which global_remove later refers to it.
    uint32_t name = 0;
    wl_output* output = nullptr;
    // Null until AskLogicalPlace has run with a logical output manager at hand.
    zxdg_output_v1* logical = nullptr;
    // As the compositor's logical layout has it, when it says so.
    bool has_logical_size = false;
    LayoutRect layout;
    // What wl_output alone tells, for compositors without logical outputs.
    int32_t x = 0, y = 0, mode_width = 0, mode_height = 0, scale = 1;
  };

  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* manager = nullptr;
  zxdg_output_manager_v1* logical_outputs = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;
  std::string failure;

  void AskLogicalPlace(Output& output);
  void AddOutput(uint32_t name, uint32_t version);
  void RemoveOutput(uint32_t name);
  ~State();
};

namespace {

using Output = CompositorLink::State::Output;

// AddOutput binds version 3 at most, so name and description, which came with version 4, have
// nothing to do. The scale is kept at 1 or more because Layout divides by it.
const wl_output_listener kOutputListener = {
    .geometry =
        [](void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
           const char*, int32_t) {
          auto* output = static_cast<Output*>(data);
          output->x = x;
          output->y = y;
        },
    .mode =
        [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
          // A compositor may list modes that are not in use; only the current one gives the
          // output's size.
          if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
          auto* output = static_cast<Output*>(data);
          output->mode_width = width;
          output->mode_height = height;
        },
    .done = [](void*, wl_output*) {},
    .scale = [](void* data, wl_output*,
                int32_t scale) { static_cast<Output*>(data)->scale = std::max(scale, 1); },
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener kLogicalOutputListener = {
    .logical_position =
        [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
          auto* output = static_cast<Output*>(data);
          output->layout.x = x;
          output->layout.y = y;
        },
    .logical_size =
        [](void* data, zxdg_output_v1*, int32_t width, int32_t height) {
          auto* output = static_cast<Output*>(data);
          output->layout.width = width;
          output->layout.height = height;
          // Switches Layout from the wl_output values to this rectangle; a logical position alone
          // does not.
          output->has_logical_size = true;
        },
    .done = [](void*, zxdg_output_v1*) {},
    .name = [](void*, zxdg_output_v1*, const char*) {},
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

// Globals may be announced in any order. The first seat and the first of each manager are kept and
// later ones ignored, while each wl_output is added.
const wl_registry_listener kRegistryListener = {
    .global =
        [](void* data, wl_registry* registry, uint32_t name, const char* interface,
           uint32_t version) {
          auto* state = static_cast<CompositorLink::State*>(data);
          const std::string_view offered = interface;
          if (offered == wl_seat_interface.name && state->seat == nullptr) {
            state->seat =
                static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
          } else if (offered == zwlr_virtual_pointer_manager_v1_interface.name &&
                     state->manager == nullptr) {
            state->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
          } else if (offered == zxdg_output_manager_v1_interface.name &&
                     state->logical_outputs == nullptr) {
            state->logical_outputs = static_cast<zxdg_output_manager_v1*>(
                wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 1));
            // Outputs announced before this manager could not be asked for their logical place;
            // those that come later are asked by AddOutput.
            for (auto& output : state->outputs) state->AskLogicalPlace(*output);
          } else if (offered == wl_output_interface.name) {
            state->AddOutput(name, version);
          }
        },
    .global_remove =
        [](void* data, wl_registry*, uint32_t name) {
          static_cast<CompositorLink::State*>(data)->RemoveOutput(name);
        },
};

// The logical output is made from the wl_output, so it goes first. The release request exists from
// version 3 on; with an older bind only the client's own proxy can be destroyed.
void DestroyOutput(Output& output) {
  if (output.logical != nullptr) zxdg_output_v1_destroy(output.logical);
  if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release(output.output);
  } else {
    wl_output_destroy(output.output);
  }
}

}  // namespace

void CompositorLink::State::AskLogicalPlace(Output& output) {
  // Called both when an output and when the manager appears, so it does nothing until both are
  // there, and never asks twice for the same output.
  if (logical_outputs == nullptr || output.logical != nullptr) return;
  output.logical = zxdg_output_manager_v1_get_xdg_output(logical_outputs, output.output);
  zxdg_output_v1_add_listener(output.logical, &kLogicalOutputListener, &output);
}

void CompositorLink::State::AddOutput(uint32_t name, uint32_t version) {
  auto output = std::make_unique<Output>();
  output->name = name;
  // Never binds above what is offered: an offer of 4 is bound as 3, an offer of 2 as 2.
  output->output = static_cast<wl_output*>(
      wl_registry_bind(registry, name, &wl_output_interface, std::min<uint32_t>(version, 3)));
  wl_output_add_listener(output->output, &kOutputListener, output.get());
  AskLogicalPlace(*output);
  outputs.push_back(std::move(output));
}

void CompositorLink::State::RemoveOutput(uint32_t name) {
  auto gone = std::find_if(outputs.begin(), outputs.end(),
                           [name](const auto& output) { return output->name == name; });
  // The registry reports the removal of globals of other kinds too; those match no output.
  if (gone == outputs.end()) return;
  DestroyOutput(**gone);
  outputs.erase(gone);
}

// Without a display no proxy was ever made. Otherwise the proxies must go before the disconnect,
// which frees the display they belong to.
CompositorLink::State::~State() {
  if (display == nullptr) return;
  for (auto& output : outputs) DestroyOutput(*output);
  if (logical_outputs != nullptr) zxdg_output_manager_v1_destroy(logical_outputs);
  if (manager != nullptr) zwlr_virtual_pointer_manager_v1_destroy(manager);
  if (seat != nullptr) wl_seat_destroy(seat);
  if (registry != nullptr) wl_registry_destroy(registry);
  wl_display_disconnect(display);
}

std::unique_ptr<CompositorLink> CompositorLink::Open(std::string* error) {
  // Set before connecting, so that messages from the set-up are kept as well.
  wl_log_set_handler_client(KeepLibraryMessage);
  const int fd = ConnectCompositorSocket(error);
  if (fd < 0) return nullptr;
  auto state = std::make_unique<State>();
  state->display = wl_display_connect_to_fd(fd);
  // libwayland closes the socket itself when this fails.
  if (state->display == nullptr) {
    *error = "The Wayland compositor's connection could not be set up: " +
             std::string(std::strerror(errno)) + ".";
    return nullptr;
  }
  state->registry = wl_display_get_registry(state->display);
  wl_registry_add_listener(state->registry, &kRegistryListener, state.get());
  // The constructor is private, so std::make_unique cannot call it. From here on the link's
  // destructor cleans up on the early returns.
  std::unique_ptr<CompositorLink> link(new CompositorLink(std::move(state)));
  // The answer to the sync follows the announcements of the globals, so the manager is known
  // afterwards if there is one. Binds made while handling those announcements go out after the
  // sync; the outputs' details need another round trip, which OpenWlrootsPointer makes.
  if (!link->RoundTrip(kAnswerPatienceMs)) {
    *error = link->failure();
    return nullptr;
  }
  if (link->manager() == nullptr) {
    *error =
        "The Wayland compositor offers no virtual pointer (zwlr_virtual_pointer_manager_v1); set "
        "CLICKCHAIN_INPUT=portal on GNOME or KDE Plasma, or log in to an X11 session.";
    return nullptr;
  }
  return link;
}

CompositorLink::CompositorLink(std::unique_ptr<State> state) : state_(std::move(state)) {}
CompositorLink::~CompositorLink() = default;

wl_display* CompositorLink::display() const {
  return state_->display;
}
wl_seat* CompositorLink::seat() const {
  return state_->seat;
}
zwlr_virtual_pointer_manager_v1* CompositorLink::manager() const {
  return state_->manager;
}
const std::string& CompositorLink::failure() const {
  return state_->failure;
}

// Returns false in each case so that callers can return its result directly. The first failure
// stays; later calls leave its sentence alone.
bool CompositorLink::Fail() {
  if (!state_->failure.empty()) return false;
  const int code = wl_display_get_error(state_->display);
  // With no error recorded by libwayland the cause is errno, so callers must not disturb errno
  // before calling; Flush and RoundTrip set ETIMEDOUT there themselves.
  const int cause = code != 0 ? code : errno;
  std::string& library = LastLibraryMessage();
  if (code == EPROTO) {
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    const uint32_t protocol_error = wl_display_get_protocol_error(state_->display, &interface, &id);
    // libwayland's own line names the object and quotes the compositor.
    const std::string what = !library.empty()
                                 ? library
                                 : std::string(interface != nullptr ? interface->name : "unknown") +
                                       " error " + std::to_string(protocol_error);
    state_->failure =
        "The Wayland compositor ended clickchain's connection for a protocol error (" + what +
        "), so moves and presses cannot reach it any more; restart clickchain, or "
        "set CLICKCHAIN_INPUT=portal on GNOME or KDE Plasma.";
  } else if (cause == ETIMEDOUT) {
    state_->failure =
        "The Wayland compositor did not answer clickchain within " +
        std::to_string(kAnswerPatienceMs / 1000) +
        " s, so moves and presses cannot reach it; restart clickchain within the Wayland session.";
  } else {
    state_->failure = "The Wayland compositor closed clickchain's connection (" +
                      std::string(std::strerror(cause)) +
                      "), so moves and presses cannot reach it any more; restart clickchain "
                      "within the running Wayland session.";
  }
  library.clear();
  return false;
}

bool CompositorLink::Flush() {
  if (!state_->failure.empty()) return false;
  while (wl_display_flush(state_->display) < 0) {
    if (errno != EAGAIN) return Fail();
    // The socket is full: the compositor is behind. Wait a while for room
    // rather than drop a press.
    pollfd ready{wl_display_get_fd(state_->display), POLLOUT, 0};
    if (poll(&ready, 1, kAnswerPatienceMs) <= 0) {
      errno = ETIMEDOUT;
      return Fail();
    }
  }
  return true;
}

// Events already queued are dispatched first, because wl_display_prepare_read refuses while the
// queue holds any. Once it succeeds, the read must be either carried out or cancelled.
bool CompositorLink::Pump() {
  if (!state_->failure.empty()) return false;
  wl_display* display = state_->display;
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) return Fail();
  }
  pollfd ready{wl_display_get_fd(display), POLLIN, 0};
  // A timeout of 0 only looks and does not wait. A hang-up also counts as ready, so the read is
  // what discovers a closed connection.
  if (poll(&ready, 1, 0) > 0) {
    if (wl_display_read_events(display) < 0) return Fail();
  } else {
    wl_display_cancel_read(display);
  }
  // Reading only queues the events; the listeners run here.
  if (wl_display_dispatch_pending(display) < 0) return Fail();
  return true;
}

// Sends a sync request, whose callback sets done once the compositor has got that far. Flush and
// Pump come before each wait, as the request must have left and the answer may already be here.
bool CompositorLink::RoundTrip(int timeout_ms) {
  static const wl_callback_listener kDone = {
      .done = [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
  if (!state_->failure.empty()) return false;
  wl_display* display = state_->display;
  bool done = false;
  wl_callback* callback = wl_display_sync(display);
  wl_callback_add_listener(callback, &kDone, &done);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done && Flush() && Pump() && !done) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Sleeps until something arrives, for no longer than what is left of the whole timeout, so
    // unrelated events do not extend it.
    pollfd ready{wl_display_get_fd(display), POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) {
      errno = ETIMEDOUT;
      // Records the failure, which makes Flush return false and so ends the loop.
      Fail();
    }
  }
  // The callback points at the local variable done, so it must not outlive this call.
  wl_callback_destroy(callback);
  return done && state_->failure.empty();
}

std::vector<LayoutRect> CompositorLink::Layout() const {
  std::vector<LayoutRect> layout;
  for (const auto& output : state_->outputs) {
    if (output->has_logical_size) {
      layout.push_back(output->layout);
    } else {
      // Mode sizes are in physical pixels: a width of 3840 at scale 2 gives 1920. An output that
      // has not reported a mode yet comes out as 0 by 0, which ToAbsoluteMotion skips.
      layout.push_back({output->x, output->y, output->mode_width / output->scale,
                        output->mode_height / output->scale});
    }
  }
  return layout;
}

}  // namespace platform::wlroots
