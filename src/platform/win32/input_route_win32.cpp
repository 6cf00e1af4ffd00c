// Win32 back end of the input route: the system's own input calls, always.
#include "platform/input_route.h"

namespace platform {

InputRoute ChosenInputRoute() {
  return InputRoute::Win32;
}

std::string DescribeInputRoute() {
  return "";
}

void StartInputRoute(std::uintptr_t) {}

bool InputRouteReady(std::string* why_not) {
  if (why_not != nullptr) why_not->clear();
  return true;
}

}  // namespace platform
