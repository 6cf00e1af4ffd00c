// Tests that run the forms in their own process on Qt's X11 platform, against
// a private Xvfb that in_process_main.cpp starts before the QApplication.
#pragma once

#include "x_harness.h"

namespace e2e {

// The server the test process's QApplication is connected to.
const XvfbServer& InProcessServer();

}  // namespace e2e
