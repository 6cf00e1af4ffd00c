#include "toolkit/colour_key.h"

#include <QBitmap>
#include <QEvent>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include "platform/window_key.h"

namespace toolkit {

namespace {

// Qt takes an empty region for "no mask", which would show everything; a
// region beside the window hides all of it.
const QRegion kNothingVisible(-1, -1, 1, 1);

QRegion VisibleRegion(const QImage& pixels, QRgb key) {
  // MaskInColor sets the key pixels' bits, which a fresh one-bit image shows
  // white; a region made from a bitmap holds its black pixels, the ones that
  // are not the key.
  return QRegion(QBitmap::fromImage(pixels.createMaskFromColor(key, Qt::MaskInColor)));
}

}  // namespace

ColourKey::ColourKey(QWidget* window) : window_(window) {
  settle_.setSingleShot(true);
  QObject::connect(&settle_, &QTimer::timeout, this, [this] { Remask(); });
  window_->installEventFilter(this);
}

void ColourKey::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  ApplyToDesktop();
  if (on) {
    RemaskSoon();
    return;
  }
  settle_.stop();
  pixels_ = QImage();
  Cut(window_->rect());
}

void ColourKey::SetKey(TColor key) {
  if (key == key_) return;
  key_ = key;
  ApplyToDesktop();
  const QRgb rgb = ColorToQColor(key).rgb();
  if (rgb == key_rgb_) return;
  key_rgb_ = rgb;
  pixels_ = QImage();
  if (enabled_) RemaskSoon();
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
  if (watched != window_) return false;
  if (event->type() == QEvent::WinIdChange) {
    // Sent once the native window exists (and with no id once it is gone):
    // a window created while the flag is on is keyed from its first picture.
    ApplyToDesktop();
    return false;
  }
  if (!enabled_ || desktop_keys_) return false;
  switch (event->type()) {
    case QEvent::UpdateRequest:
      // Every change of the window's pixels comes this way, scrolling and
      // resizing included: Qt repaints the window after a resize.
      RemaskBeforeRepaint();
      break;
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

// A handler that switches the flag on usually sets the window's colour next.
// The queued call runs once the handler is done and before the repaint it
// asked for (Qt posts that at low priority), so the mask fits the new colour
// before the colour reaches the screen.
void ColourKey::RemaskSoon() {
  if (queued_) return;
  queued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        queued_ = false;
        Remask();
      },
      Qt::QueuedConnection);
}

// Runs just before Qt paints and flushes the window, so changed pixels are
// cut before they are shown. A busy window (the pointer read-out repaints
// every 10 ms) is looked at no more often than every kSettleMs: what is
// painted in between shows under the old mask until that time is up.
void ColourKey::RemaskBeforeRepaint() {
  if (settle_.isActive()) return;
  const qint64 since = since_grab_.isValid() ? since_grab_.elapsed() : kSettleMs;
  if (since >= kSettleMs) {
    Remask();
  } else {
    settle_.start(int(kSettleMs - since));
  }
}

void ColourKey::Remask() {
  if (!enabled_ || desktop_keys_ || grabbing_ || !window_->isVisible()) return;
  settle_.stop();
  grabbing_ = true;
  // grab() renders the whole window, also what the current mask cuts away.
  QImage pixels = window_->grab().toImage();
  grabbing_ = false;
  ++grabs_;
  since_grab_.start();
  if (pixels.size() != window_->size()) {
    // A scaled screen renders more pixels than the window has; the mask is in
    // window pixels, and the fast scaling keeps the exact colours.
    pixels = pixels.scaled(window_->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  if (pixels == pixels_) return;
  pixels_ = std::move(pixels);
  Cut(VisibleRegion(pixels_, key_rgb_));
}

void ColourKey::Cut(const QRegion& visible) {
  const QRegion whole(window_->rect());
  const QRegion before = window_->mask().isEmpty() ? whole : window_->mask();
  if (visible == whole) {
    window_->clearMask();
  } else {
    // QWidget::setMask returns at once when the region is the same.
    window_->setMask(visible.isEmpty() ? kNothingVisible : visible);
  }
  // Qt leaves the pixels that a growing mask uncovers unpainted.
  const QRegion grown = visible - before;
  if (!grown.isEmpty()) window_->update(grown);
}

}  // namespace toolkit
