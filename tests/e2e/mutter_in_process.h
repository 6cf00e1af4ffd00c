// Tests that run the forms in their own process on a private headless
// mutter: the windows on its XWayland through Qt's X11 platform, input on the
// route the session chooses (GNOME's portal), the remote desktop dialog
// answered by a click on Share before the first test, as a user does.
// E2E_MUTTER_MONITORS ("1280x800,1280x800") names the monitors, left to
// right; E2E_MUTTER_LAYOUT ("Meta-0:0:0,Meta-1:0:800") moves them before the
// program asks.
#pragma once

#include <string>

#include "mutter_harness.h"

namespace e2e {

// The desktop the test process's QApplication is on; null when mutter
// cannot run here (the tests skip, saying MutterMissing()).
HeadlessMutter* InProcessMutter();
const std::string& MutterMissing();

}  // namespace e2e
