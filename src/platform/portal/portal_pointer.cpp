// The desktop's RemoteDesktop portal (GNOME, KDE Plasma).
#include "platform/routes/pointer_sink.h"

namespace platform::routes {

std::unique_ptr<PointerSink> OpenPortalPointer(std::string* error) {
  *error = "The portal input route is not built yet.";
  return nullptr;
}

}  // namespace platform::routes
