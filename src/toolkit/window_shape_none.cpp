// Desktops where Qt's mask is the only shape.
#include "toolkit/window_shape.h"
#include "toolkit/window_shape_mask.h"

namespace toolkit {

void SetWindowShape(QWidget* window, const QRegion& device_visible, const QRegion&) {
  SetMaskShape(window, device_visible);
}

void ClearWindowShape(QWidget* window) {
  ClearMaskShape(window);
}

}  // namespace toolkit
