// The window shape as Qt's widget mask, for desktops (and Qt platforms, such
// as offscreen) that take no device-pixel shape.
#pragma once

#include <QRegion>

class QWidget;

namespace toolkit {

void SetMaskShape(QWidget* window, const QRegion& device_visible);
void ClearMaskShape(QWidget* window);

}  // namespace toolkit
