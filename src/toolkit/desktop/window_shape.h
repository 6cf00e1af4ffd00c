// Which pixels of a top-level window reach the screen, in the device pixels
// the window is rendered in. Where the desktop takes a shape in device
// pixels (X11) the region goes to it unchanged; elsewhere it becomes Qt's
// mask, which is kept in logical pixels.
#pragma once

#include <QRegion>

class QWidget;

namespace toolkit {

// Shows only `device_visible` of `window`, in device pixels from its
// top-left corner; an empty region shows nothing. `shown_before` is what
// the window showed until now (all of it when it had no shape): the change
// from it may be all the desktop needs to hear.
void SetWindowShape(QWidget* window, const QRegion& device_visible, const QRegion& shown_before);
// Shows all of the window again.
void ClearWindowShape(QWidget* window);

}  // namespace toolkit
