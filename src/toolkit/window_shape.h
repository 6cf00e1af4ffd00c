// Which pixels of a top-level window reach the screen, in the device pixels
// the window is rendered in. Where the desktop takes a shape in device
// pixels (X11) the region goes to it unchanged; elsewhere it becomes Qt's
// mask, which is kept in logical pixels.
#pragma once

#include <QRegion>

class QWidget;

namespace toolkit {

// Shows only `device_visible` of `window`, in device pixels from its
// top-left corner; an empty region shows nothing.
void SetWindowShape(QWidget* window, const QRegion& device_visible);
// Shows all of the window again.
void ClearWindowShape(QWidget* window);

}  // namespace toolkit
