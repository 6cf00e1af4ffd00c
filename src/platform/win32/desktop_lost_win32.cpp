// Win32 back end of the lost desktop: the session's desktop does not go away
// under a running program as an X server can, so there is nothing to hear.
#include "platform/desktop_lost.h"

namespace platform {

void EndRunWhenDesktopLost() {}

void SayDesktopLost() {}

}  // namespace platform
