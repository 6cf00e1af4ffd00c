// Tests that run the forms in their own process on a private headless Sway:
// the windows on its XWayland through Qt's X11 platform, input on the route
// the session chooses, as the program does at start-up.
#pragma once

#include <string>

#include "sway_harness.h"

namespace e2e {

// The compositor the test process's QApplication is on; null when Sway
// cannot run here (the tests skip, saying SwayMissing()).
const HeadlessSway* InProcessSway();
const std::string& SwayMissing();

}  // namespace e2e
