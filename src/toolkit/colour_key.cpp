#include "toolkit/colour_key.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include "platform/window_key.h"
#include "toolkit/window_shape.h"

namespace toolkit {

namespace {

QRegion VisibleRegion(const QImage& pixels, QRgb key) {
  // MaskInColor sets the key pixels' bits, which a fresh one-bit image shows
  // white; a region made from a bitmap holds its black pixels, the ones that
  // are not the key.
  return QRegion(QBitmap::fromImage(pixels.createMaskFromColor(key, Qt::MaskInColor)));
}

}  // namespace

ColourKey::ColourKey(QWidget* window) : window_(window) {
  settle_.setSingleShot(true);
  // The held repaint comes back with its look due.
  QObject::connect(&settle_, &QTimer::timeout, this, [this] {
    look_due_ = true;
    ReleaseRepaint();
  });
  window_->installEventFilter(this);
}

void ColourKey::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  ApplyToDesktop();
  if (on) {
    LookBeforeNextRepaint();
    return;
  }
  settle_.stop();
  look_due_ = false;
  ReleaseRepaint();
  pixels_ = QImage();
  Unshape();
}

void ColourKey::SetKey(TColor key) {
  if (key == key_) return;
  key_ = key;
  ApplyToDesktop();
  const QRgb rgb = ColorToQColor(key).rgb();
  if (rgb == key_rgb_) return;
  key_rgb_ = rgb;
  pixels_ = QImage();
  if (enabled_) LookBeforeNextRepaint();
}

// internalWinId, not winId: asking for the id of a window that has none yet
// would create its native window there and then, before it is shown. A window
// created later is handed the key on its WinIdChange.
void ColourKey::ApplyToDesktop() {
  const WId id = window_->internalWinId();
  if (id == 0) return;
  desktop_keys_ = platform::SetWindowColourKey(platform::NativeWindow(id), enabled_, key_);
}

bool ColourKey::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_->windowHandle() && watched != nullptr) {
    // Qt answers an exposure by painting whatever is pending too, past the
    // repaint request held here: the pending pixels are looked at first.
    // The held request still waits out the settling time, which this look
    // starts again.
    if (event->type() == QEvent::Expose && repaint_held_) {
      Remask();
      settle_.start(kSettleMs);
    }
    return false;
  }
  if (watched != window_) return false;
  if (event->type() == QEvent::WinIdChange) {
    if (QWindow* handle = window_->windowHandle()) handle->installEventFilter(this);
    // Sent once the native window exists (and with no id once it is gone):
    // a window created while the flag is on is keyed from its first picture.
    // A native window made anew has no shape yet.
    ApplyToDesktop();
    shaped_ = false;
    shape_ = QRegion();
    pixels_ = QImage();
    if (enabled_ && !desktop_keys_) LookBeforeNextRepaint();
    return false;
  }
  if (!enabled_ || desktop_keys_) return false;
  switch (event->type()) {
    case QEvent::UpdateRequest:
      // Every change of the window's pixels comes this way, scrolling and
      // resizing included: Qt repaints the window after a resize.
      return HoldRepaint();
    case QEvent::Show:
      // Sent before the window is mapped: the first picture on screen is
      // already cut. A hidden window is not looked at, so its pixels may
      // have changed meanwhile.
      Remask();
      break;
    default:
      break;
  }
  return false;
}

// A handler that switches the flag on usually sets the window's colour next;
// the repaint that either write asks for runs once the handler is done, and
// the look made just before it sees the new colour, so the shape fits it
// before the colour reaches the screen. A switch is looked at at once, even
// within the settling time.
void ColourKey::LookBeforeNextRepaint() {
  look_due_ = true;
  window_->update();
  if (repaint_held_) {
    settle_.stop();
    ReleaseRepaint();
  }
  // And an early look, queued behind the handler but ahead of the repaints
  // (Qt posts those at low priority): when a handler switches several
  // windows, every window's shape reaches the X server before the first
  // repaint, which waits for the server to catch up.
  if (early_look_queued_) return;
  early_look_queued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        early_look_queued_ = false;
        if (look_due_) Remask();
      },
      Qt::QueuedConnection);
}

// Runs just before Qt paints and flushes the window, so changed pixels are
// cut before they are shown. A busy window (the pointer read-out repaints
// every 10 ms) is looked at no more often than every kSettleMs: a repaint
// asked for sooner waits, unpainted, for the end of that time, and then
// everything changed meanwhile is looked at and painted at once.
bool ColourKey::HoldRepaint() {
  if (grabbing_) return false;
  if (!look_due_) {
    if (settle_.isActive()) {
      repaint_held_ = true;
      return true;
    }
    const qint64 since = since_grab_.isValid() ? since_grab_.elapsed() : kSettleMs;
    if (since < kSettleMs) {
      settle_.start(int(kSettleMs - since));
      repaint_held_ = true;
      return true;
    }
  }
  look_due_ = false;
  Remask();
  return false;
}

// Qt posts no further repaint request while it waits for the one held here,
// so the request is posted again however the wait ends.
void ColourKey::ReleaseRepaint() {
  if (!repaint_held_) return;
  repaint_held_ = false;
  QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

void ColourKey::Remask() {
  if (!enabled_ || desktop_keys_ || grabbing_ || !window_->isVisible()) return;
  settle_.stop();
  grabbing_ = true;
  // grab() renders the whole window, also what the current shape cuts away,
  // in device pixels: at a scale factor the key colour's edges fall
  // between logical pixels.
  QImage pixels = window_->grab().toImage();
  grabbing_ = false;
  ++grabs_;
  since_grab_.start();
  if (pixels == pixels_) return;
  pixels_ = std::move(pixels);
  const QRegion visible = VisibleRegion(pixels_, key_rgb_);
  if (visible == QRegion(pixels_.rect())) {
    Unshape();
  } else {
    Shape(visible);
  }
}

void ColourKey::Shape(const QRegion& visible) {
  if (shaped_ && visible == shape_) return;
  // A window without a shape shows all of the pixels it renders.
  const QRegion before = shaped_ ? shape_ : QRegion(pixels_.rect());
  shaped_ = true;
  shape_ = visible;
  SetWindowShape(window_, visible, before);
}

void ColourKey::Unshape() {
  if (!shaped_) return;
  shaped_ = false;
  shape_ = QRegion();
  ClearWindowShape(window_);
}

}  // namespace toolkit
