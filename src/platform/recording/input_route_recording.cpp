// Recording back end of the input route: the route, its start-up line and
// its answer are the test's to choose.
#include "platform/input_route.h"
#include "platform/recording/recording.h"

namespace platform {
namespace recording {
namespace {

struct RouteState {
  InputRoute route = InputRoute::X11;
  std::string description;
  std::string refusal;
  int starts = 0;
};

RouteState& TheRoute() {
  static RouteState state;
  return state;
}

}  // namespace

void SetInputRoute(InputRoute route, std::string description) {
  TheRoute().route = route;
  TheRoute().description = std::move(description);
}

void SetInputRouteRefusal(std::string why_not) {
  TheRoute().refusal = std::move(why_not);
}

int InputRouteStarts() {
  return TheRoute().starts;
}

void ResetInputRoute() {
  TheRoute() = RouteState{};
}

}  // namespace recording

InputRoute ChosenInputRoute() {
  return recording::TheRoute().route;
}

std::string DescribeInputRoute() {
  return recording::TheRoute().description;
}

void StartInputRoute(std::uintptr_t) {
  ++recording::TheRoute().starts;
}

bool InputRouteReady(std::string* why_not) {
  const std::string& refusal = recording::TheRoute().refusal;
  if (why_not != nullptr) *why_not = refusal;
  return refusal.empty();
}

}  // namespace platform
