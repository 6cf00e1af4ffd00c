// Lets the window manager's close request for the main form through while an
// application-modal box holds the windows: Qt drops such requests, and the
// program could not be ended while an error box is open.
#pragma once

#include <memory>

class QAbstractNativeEventFilter;

namespace toolkit {

// Installed on the application for as long as the returned object lives;
// nullptr where the desktop needs no help (or Qt runs without one).
std::unique_ptr<QAbstractNativeEventFilter> PassMainFormCloseRequests();

}  // namespace toolkit
