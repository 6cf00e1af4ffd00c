// Opens the first route of the session's choice that can be had; when none
// can, keeps the reasons so that Start can say them.
#include "platform/routes/input_routes.h"

#include <memory>

#include "platform/input_route.h"
#include "platform/routes/route_choice.h"

namespace platform::routes {

namespace {

// Stands in for a route that could not be opened: nothing goes out, and
// Start is told why.
class UnavailableRoute final : public PointerSink {
 public:
  explicit UnavailableRoute(std::string why) : why_(std::move(why)) {}
  bool MoveTo(int32_t, int32_t) override { return false; }
  bool SetButton(PointerButton, bool) override { return false; }
  bool Ready(std::string* why_not) override {
    if (why_not != nullptr) *why_not = why_;
    return false;
  }

 private:
  std::string why_;
};

struct Chosen {
  bool opened = false;
  InputRoute route = InputRoute::X11;
  std::string reason;
  // Set when the chosen route could not be opened.
  std::string failure;
  std::unique_ptr<PointerSink> sink;
};

Chosen& TheChosen() {
  static Chosen chosen;
  return chosen;
}

std::unique_ptr<PointerSink> Open(InputRoute route, std::string* error) {
  switch (route) {
    case InputRoute::Wlroots:
      return OpenWlrootsPointer(error);
    case InputRoute::Portal:
      return OpenPortalPointer(error);
    case InputRoute::X11:
      return OpenXTestPointer();
    case InputRoute::Win32:
      break;
  }
  return nullptr;
}

}  // namespace

bool OpenChosenRoute(std::string* error) {
  Chosen& chosen = TheChosen();
  if (chosen.opened) return true;
  const RouteChoice choice = ChooseRoutes(ThisSession());
  if (!choice.error.empty()) {
    if (error != nullptr) *error = choice.error;
    return false;
  }
  chosen.opened = true;
  chosen.reason = choice.reason;
  std::string failures;
  for (InputRoute route : choice.candidates) {
    chosen.route = route;
    std::string why;
    chosen.sink = Open(route, &why);
    if (chosen.sink) return true;
    if (!failures.empty()) failures += ' ';
    failures += why;
  }
  chosen.failure = failures;
  chosen.sink = std::make_unique<UnavailableRoute>(failures);
  return true;
}

PointerSink& ActiveSink() {
  Chosen& chosen = TheChosen();
  // Before a route is chosen the desktop's plain one serves, as
  // ChosenInputRoute says.
  if (!chosen.sink) chosen.sink = OpenXTestPointer();
  return *chosen.sink;
}

}  // namespace platform::routes

namespace platform {

InputRoute ChosenInputRoute() {
  return routes::TheChosen().route;
}

std::string DescribeInputRoute() {
  const routes::Chosen& chosen = routes::TheChosen();
  if (chosen.reason.empty()) return "";
  const std::string name = InputRouteName(chosen.route);
  if (!chosen.failure.empty()) {
    return "no input route can be used " + chosen.reason +
           ", so Start will refuse: " + chosen.failure;
  }
  return "input goes through the " + name + " route " + chosen.reason + ".";
}

void StartInputRoute(std::uintptr_t parent_window) {
  routes::ActiveSink().Start(parent_window);
}

bool InputRouteReady(std::string* why_not) {
  return routes::ActiveSink().Ready(why_not);
}

}  // namespace platform
