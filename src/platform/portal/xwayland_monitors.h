// The X screen's monitors as XWayland lists them, for placing the portal's
// streams that come without a position.
#pragma once

#include <vector>

#include "platform/portal/stream_layout.h"

namespace platform::portal {

// The monitors of the display DISPLAY names, in the order of their names'
// numbers (XWAYLAND0, XWAYLAND1, ...: the order XWayland met the
// compositor's outputs in). Empty when the display cannot be opened.
std::vector<ScreenRect> XWaylandMonitors();

}  // namespace platform::portal
