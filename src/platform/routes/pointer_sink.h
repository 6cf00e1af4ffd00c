// One way of delivering synthetic pointer moves and button presses, behind
// the pointer and button services of platform/input.h: the X11 back end hands
// every move and press to the sink of the route it chose.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform::routes {

enum class PointerButton { Left, Right };

class PointerSink {
 public:
  virtual ~PointerSink() = default;

  // Moves the pointer to (x, y) in the X screen's pixels (the coordinates of
  // the read-out and the step table), already clamped to the X screen.
  virtual bool MoveTo(int32_t x, int32_t y) = 0;

  // Presses or releases a button where the pointer is.
  virtual bool SetButton(PointerButton button, bool pressed) = 0;

  // See platform::StartInputRoute.
  virtual void Start(std::uintptr_t /*parent_window*/ = 0) {}

  // See platform::InputRouteReady.
  virtual bool Ready(std::string* why_not) = 0;
};

// XTest on the X11 back end's own connection.
std::unique_ptr<PointerSink> OpenXTestPointer();

// The compositor's virtual pointer on a wlroots-based Wayland session. Null,
// and a sentence for the user in *error, when there is no Wayland socket or
// the compositor does not offer the protocol.
std::unique_ptr<PointerSink> OpenWlrootsPointer(std::string* error);

// The RemoteDesktop portal on the session bus. The session is asked for in
// Start(), once the event loop runs; null, and a sentence for the user in
// *error, only when the portal cannot even be tried.
std::unique_ptr<PointerSink> OpenPortalPointer(std::string* error);

}  // namespace platform::routes
