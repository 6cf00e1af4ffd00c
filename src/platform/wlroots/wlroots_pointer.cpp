// The compositor's virtual pointer on wlroots-based Wayland sessions.
#include "platform/routes/pointer_sink.h"

namespace platform::routes {

std::unique_ptr<PointerSink> OpenWlrootsPointer(std::string* error) {
  *error = "The wlroots input route is not built yet.";
  return nullptr;
}

}  // namespace platform::routes
