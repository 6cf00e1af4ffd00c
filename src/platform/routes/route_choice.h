// Which input routes to try, in order, from what the session says of itself.
#pragma once

#include <string>
#include <vector>

#include "platform/input_route.h"

namespace platform::routes {

struct SessionFacts {
  // CLICKCHAIN_INPUT, forcing one route for diagnosis; empty: choose.
  std::string forced;
  // WAYLAND_DISPLAY is set, or XDG_SESSION_TYPE is "wayland".
  bool wayland_session = false;
};

struct RouteChoice {
  // Routes to try in this order; the first that opens is taken.
  std::vector<InputRoute> candidates;
  // Why these, for the start-up line; empty on a plain X11 session.
  std::string reason;
  // Set, with no candidates, when CLICKCHAIN_INPUT names no route.
  std::string error;
};

RouteChoice ChooseRoutes(const SessionFacts& facts);

// The facts of this process's environment.
SessionFacts ThisSession();

}  // namespace platform::routes
