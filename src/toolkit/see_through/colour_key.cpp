#include "toolkit/see_through/colour_key.h"

#include <QBackingStore>
#include <QBitmap>
#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/window_key.h"
#include "toolkit/desktop/window_shape.h"
#include "toolkit/see_through/tick_clearance.h"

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
  look_timer_.setSingleShot(true);
  // Precise like the program's own timers: set for a tick's due time, it
  // fires after that tick.
  look_timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&look_timer_, &QTimer::timeout, this, [this] {
    if (MayLookNow()) {
      LookAndPaint();
    } else {
      WaitForRoom();
    }
  });
  window_->installEventFilter(this);
}

void ColourKey::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  SmoothText(!on);
  ApplyToDesktop();
  if (on) {
    LookBeforeNextRepaint();
    return;
  }
  look_timer_.stop();
  waiting_for_ticks_.invalidate();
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

// A smoothed letter's edge mixes the text colour with the window colour
// around it: over the key colour those pixels are neither the key, so no
// cut takes them away, nor the text colour, and they show as a reddish rim
// (a desktop's own colour key leaves them too). Text is drawn without
// smoothing while the key is in force, and as before once it is not: the
// window's font gets back exactly what it had of its own. Controls that
// draw their text on a face of their own keep their smoothing
// (KeepSmoothText).
void ColourKey::SmoothText(bool smooth) {
  if (smooth) {
    window_->setFont(own_font_);
    return;
  }
  own_font_ = window_->testAttribute(Qt::WA_SetFont) ? window_->font() : QFont();
  QFont crisp = own_font_;
  crisp.setStyleStrategy(
      QFont::StyleStrategy(window_->font().styleStrategy() | QFont::NoAntialias));
  window_->setFont(crisp);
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
    return event->type() == QEvent::Expose && AnswerExposure();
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
// within the settling time, but not ahead of a tick that falls due.
void ColourKey::LookBeforeNextRepaint() {
  look_due_ = true;
  window_->update();
  if (repaint_held_) WaitForRoom();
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
        if (look_due_ && ClearOfTicks()) Remask();
      },
      Qt::QueuedConnection);
}

// Runs just before Qt paints and flushes the window, so changed pixels are
// cut before they are shown. A busy window (the pointer read-out repaints
// every 10 ms, a run rewrites the status line at every step) is looked at
// no more often than every kSettleMs, and never while a tick of the
// program's timers is about to fall due: a repaint asked for meanwhile
// waits, unpainted, and then everything changed meanwhile is looked at and
// painted at once.
bool ColourKey::HoldRepaint() {
  if (grabbing_ || painting_) return false;
  repaint_held_ = true;
  LookNowOrWaitForRoom();
  return true;
}

// Qt answers an exposure by painting whatever is pending too, and a change
// pending then has not been looked at: a label's new text would reach the
// screen under the shape cut for the old one. The exposure only asks for
// what the screen lost, and the window's backing store holds exactly the
// pixels the shape in force was cut for, as every paint into it follows a
// look: that is what the screen gets. What is pending waits for its look,
// as ever. A cut that grows the shape is answered by an exposure too,
// which so costs no look of its own. An exposure of a window that was not
// shown is let through.
bool ColourKey::AnswerExposure() {
  if (!enabled_ || desktop_keys_) return false;
  if (!window_->testAttribute(Qt::WA_Mapped) || !window_->windowHandle()->isExposed()) {
    return false;
  }
  QBackingStore* store = window_->backingStore();
  if (store == nullptr) return false;
  store->flush(QRegion(window_->rect()), window_->windowHandle());
  return true;
}

void ColourKey::LookNowOrWaitForRoom() {
  if (MayLookNow()) {
    LookAndPaint();
  } else if (!look_timer_.isActive()) {
    WaitForRoom();
  }
}

bool ColourKey::MayLookNow() const {
  if (!look_due_ && since_grab_.isValid() && since_grab_.elapsed() < kSettleMs) return false;
  return ClearOfTicks();
}

// A timer due within the work's time, or within the millisecond the event
// loop rounds it to, would tick late behind it.
bool ColourKey::ClearOfTicks() const {
  if (waiting_for_ticks_.isValid() && waiting_for_ticks_.elapsed() >= kLongestWaitForTicksMs) {
    return true;
  }
  const std::optional<int> next_tick = MsToNextTick();
  return !next_tick || *next_tick > work_ms_ + 1;
}

// Until the settling time is over, then behind each tick that falls due
// too soon: the look's timer, set for that tick's due time, fires after it.
void ColourKey::WaitForRoom() {
  qint64 wait = 0;
  if (!look_due_ && since_grab_.isValid())
    wait = std::max<qint64>(0, kSettleMs - since_grab_.elapsed());
  if (wait == 0) {
    const std::optional<int> next_tick = MsToNextTick();
    if (next_tick && *next_tick <= work_ms_ + 1) {
      if (!waiting_for_ticks_.isValid()) waiting_for_ticks_.start();
      wait = *next_tick;
    }
  }
  look_timer_.start(int(wait));
}

void ColourKey::LookAndPaint() {
  look_timer_.stop();
  waiting_for_ticks_.invalidate();
  look_due_ = false;
  QElapsedTimer work;
  work.start();
  Remask();
  painting_ = true;
  if (repaint_held_) {
    repaint_held_ = false;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window_, &request);
  }
  painting_ = false;
  // The last figure counts fully, earlier ones fade: one slow look (a
  // machine busy elsewhere) does not keep the window waiting for long.
  const int took = int((work.nsecsElapsed() + 999999) / 1000000);
  work_ms_ = std::max({1, took, work_ms_ / 2});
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
