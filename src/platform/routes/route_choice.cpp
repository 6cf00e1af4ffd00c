#include "platform/routes/route_choice.h"

#include <cstdlib>
#include <string_view>

#include "platform/escaped_text.h"

namespace platform::routes {

namespace {

constexpr InputRoute kForcible[] = {InputRoute::X11, InputRoute::Wlroots, InputRoute::Portal};

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

RouteChoice ChooseRoutes(const SessionFacts& facts) {
  RouteChoice choice;
  if (!facts.forced.empty()) {
    for (InputRoute route : kForcible) {
      if (facts.forced == InputRouteName(route)) {
        choice.candidates = {route};
        choice.reason = "as CLICKCHAIN_INPUT asks";
        return choice;
      }
    }
    choice.error = "CLICKCHAIN_INPUT='" + EscapeControlBytes(facts.forced) +
                   "' names no input route; use x11, wlroots or portal, or leave it unset.";
    return choice;
  }
  if (facts.wayland_session) {
    // The X server of a Wayland session reaches X windows only; the
    // compositor reaches every window. wlroots compositors offer a protocol
    // for it; GNOME and KDE Plasma only the portal.
    choice.candidates = {InputRoute::Wlroots, InputRoute::Portal};
    choice.reason = "on a Wayland session";
    return choice;
  }
  choice.candidates = {InputRoute::X11};
  return choice;
}

SessionFacts ThisSession() {
  SessionFacts facts;
  facts.forced = EnvironmentValue("CLICKCHAIN_INPUT");
  facts.wayland_session = !EnvironmentValue("WAYLAND_DISPLAY").empty() ||
                          std::string_view(EnvironmentValue("XDG_SESSION_TYPE")) == "wayland";
  return facts;
}

}  // namespace platform::routes
