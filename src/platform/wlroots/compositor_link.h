// One connection to a wlroots compositor: the globals the virtual pointer
// needs, the outputs' layout as the compositor reports it, and the
// connection's failure once it has one. Reads the compositor's events only
// when asked (Pump), never blocking, so it needs no thread or event loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/wlroots/layout_mapping.h"

struct wl_display;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;

namespace platform::wlroots {

class CompositorLink {
 public:
  // Connects and learns what the compositor offers; null, with a sentence for
  // the user in *error, when it cannot be reached or offers no virtual
  // pointer. Quiet on standard error either way.
  static std::unique_ptr<CompositorLink> Open(std::string* error);
  ~CompositorLink();
  CompositorLink(const CompositorLink&) = delete;
  CompositorLink& operator=(const CompositorLink&) = delete;

  wl_display* display() const;
  wl_seat* seat() const;
  zwlr_virtual_pointer_manager_v1* manager() const;

  // Handles what the compositor sent so far (output changes, an error, the
  // socket's end). False once the connection has failed.
  bool Pump();
  // Sends what is queued now. False once the connection has failed.
  bool Flush();
  // Waits up to timeout_ms for the compositor to have handled all requests
  // sent so far. False when it failed meanwhile or did not answer in time.
  bool RoundTrip(int timeout_ms);

  // The outputs' places in the layout, as last reported.
  std::vector<LayoutRect> Layout() const;

  // Empty while the connection works; afterwards a sentence for the user.
  const std::string& failure() const;

  // How long the compositor may take to answer while the link opens.
  static constexpr int kAnswerPatienceMs = 2000;

  // The connection's parts, only known to its own file.
  struct State;

 private:
  explicit CompositorLink(std::unique_ptr<State> state);
  bool Fail();
  std::unique_ptr<State> state_;
};

}  // namespace platform::wlroots
