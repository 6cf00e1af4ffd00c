// Recording back end of the lost desktop: the recorded desktop never goes
// away.
#include "platform/desktop_lost.h"

namespace platform {

void EndRunWhenDesktopLost() {}

void SayDesktopLost() {}

}  // namespace platform
