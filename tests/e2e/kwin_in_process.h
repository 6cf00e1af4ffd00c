// Tests that run the forms in their own process on a private headless KDE
// Plasma with one output: the windows on its XWayland through Qt's X11
// platform, input on the route the session chooses (KDE's portal), which the
// desktop grants before the first test without a dialog.
#pragma once

#include <string>

#include "kwin_harness.h"

namespace e2e {

// The desktop the test process's QApplication is on; null when KWin cannot
// run here (the tests skip, saying KWinMissing()).
HeadlessKWin* InProcessKWin();
const std::string& KWinMissing();

}  // namespace e2e
