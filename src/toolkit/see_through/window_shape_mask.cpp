// Desktops without a device-pixel shape of their own: Qt's widget mask,
// which rounds the region to logical pixels.
#include "toolkit/see_through/window_shape_mask.h"

#include <QTransform>
#include <QWidget>

namespace toolkit {

namespace {

// Qt takes an empty region for "no mask", which would show everything; a
// region beside the window hides all of it.
const QRegion kNothingVisible(-1, -1, 1, 1);

}  // namespace

void SetMaskShape(QWidget* window, const QRegion& device_visible) {
  const qreal ratio = window->devicePixelRatioF();
  const QRegion visible = ratio == 1.0
                              ? device_visible
                              : QTransform::fromScale(1 / ratio, 1 / ratio).map(device_visible);
  const QRegion before = window->mask().isEmpty() ? QRegion(window->rect()) : window->mask();
  if (visible.isEmpty()) {
    window->setMask(kNothingVisible);
  } else if (visible == QRegion(window->rect())) {
    window->clearMask();
  } else {
    // QWidget::setMask returns at once when the region is the same.
    window->setMask(visible);
  }
  // Qt paints only what the mask shows, so pixels a growing mask uncovers
  // were never painted.
  const QRegion grown = (visible.isEmpty() ? QRegion() : visible) - before;
  if (!grown.isEmpty()) window->update(grown);
}

void ClearMaskShape(QWidget* window) {
  const QRegion before = window->mask();
  window->clearMask();
  if (!before.isEmpty()) window->update(QRegion(window->rect()) - before);
}

}  // namespace toolkit
