// Desktops where Qt's mask is the only shape.
#include "toolkit/desktop/window_shape.h"
#include "toolkit/see_through/window_shape_mask.h"

namespace toolkit {

void SetWindowShape(QWidget* window, const QRegion& device_visible, const QRegion&) {
  SetMaskShape(window, device_visible);
}

void ClearWindowShape(QWidget* window) {
  ClearMaskShape(window);
}

}  // namespace toolkit
