#include "toolkit/controls/point_picker.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <cstdlib>

#include "toolkit/application.h"
#include "toolkit/desktop/compositing.h"

namespace toolkit {

namespace {

QPointer<PointPicker> the_picker;

// The tint that shows the picker is there, over the desktop or its picture.
const QColor kTint(40, 90, 160, 48);

// A grab fails while the window is not yet viewable or another client
// (a menu closing) still holds the device; a second is plenty for either.
constexpr int kHoldRetryMs = 20;
constexpr int kHoldAttempts = 50;

// The menu that opened the picker has just been taken down: the windows
// beneath it, ours and other programs', repaint that part once they hear of
// it. A picture taken at once would keep the menu's shadow.
constexpr int kSettleMs = 100;

QRect VirtualDesktop() {
  return QGuiApplication::primaryScreen()->virtualGeometry();
}

// Qt scales the desktop's pixels within each screen from the screen's
// corner, which keeps its place. Its press comes in its own pixels,
// rounded: at a scale factor of 2 one of them covers four of the
// desktop's. The pointer's position as the desktop has it, read at once,
// settles which; a pointer already gone further keeps Qt's point.
platform::TPoint DesktopPoint(const QPointF& global) {
  QScreen* screen = QGuiApplication::screenAt(global.toPoint());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const qreal ratio = screen->devicePixelRatio();
  const QPointF corner = screen->geometry().topLeft();
  const QPointF device = corner + (global - corner) * ratio;
  const platform::TPoint scaled{int32_t(std::floor(device.x() + 0.5)),
                                int32_t(std::floor(device.y() + 0.5))};
  platform::TPoint now;
  if (ratio != 1 && platform::GetCursorPos(&now) && std::abs(now.x - scaled.x) < ratio &&
      std::abs(now.y - scaled.y) < ratio) {
    return now;
  }
  return scaled;
}

}  // namespace

PointPicker* PointPicker::Open(QWidget* owner, const QString& title, OnPick on_pick) {
  CancelCurrent();
  auto* picker = new PointPicker(owner, title, std::move(on_pick));
  the_picker = picker;
  if (picker->testAttribute(Qt::WA_TranslucentBackground)) {
    picker->show();
  } else {
    QTimer::singleShot(kSettleMs, picker, [picker] {
      if (picker->finished_) return;
      picker->TakePictures();
      picker->show();
    });
  }
  return picker;
}

PointPicker* PointPicker::Current() {
  return the_picker.data();
}

void PointPicker::CancelCurrent() {
  if (PointPicker* picker = Current()) picker->Finish(std::nullopt);
}

PointPicker::PointPicker(QWidget* owner, const QString& title, OnPick on_pick)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         // Neither framed, tiled nor stacked by a window
                         // manager: the keyboard is grabbed instead.
                         Qt::X11BypassWindowManagerHint),
      on_pick_(std::move(on_pick)) {
  setObjectName(QStringLiteral("PointPicker"));
  setWindowTitle(title);
  setAccessibleName(title);
  setCursor(Qt::CrossCursor);
  // A window's alpha is drawn black without a compositor (Xvfb, plain X
  // sessions), so there the picker shows a picture of the desktop taken as
  // it opens: 4 ms for 1280x1024 on a quiet Xvfb here, 15 ms on a busy one
  // (bench/probes/desktop_picture). A compositor draws the tint over the
  // live desktop. Under XWayland a picture of the root would hold the X
  // windows only, but there the compositor always draws alpha.
  if (DesktopComposites()) setAttribute(Qt::WA_TranslucentBackground);
  setGeometry(VirtualDesktop());
  hold_retry_.setInterval(kHoldRetryMs);
  connect(&hold_retry_, &QTimer::timeout, this, [this] { Hold(); });
}

void PointPicker::TakePictures() {
  const QPoint corner = VirtualDesktop().topLeft();
  for (QScreen* screen : QGuiApplication::screens()) {
    QPixmap pixels = screen->grabWindow(0);
    if (!pixels.isNull()) pictures_.push_back({screen->geometry().translated(-corner), pixels});
  }
}

void PointPicker::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Keys and clicks come to the picker whichever of our windows Qt has
  // made the focus; the desktop's grabs follow once the window is viewable.
  grabKeyboard();
  grabMouse();
  raise();
  Hold();
  if (!HoldsInput()) hold_retry_.start();
}

void PointPicker::Hold() {
  if (QWindow* window = windowHandle()) {
    if (!keyboard_held_) keyboard_held_ = window->setKeyboardGrabEnabled(true);
    if (!pointer_held_) pointer_held_ = window->setMouseGrabEnabled(true);
  }
  // Without the grabs the picker still takes the clicks on it, and a right
  // click still cancels.
  if (HoldsInput() || ++hold_attempts_ >= kHoldAttempts) hold_retry_.stop();
}

void PointPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (const Picture& picture : pictures_) painter.drawPixmap(picture.place, picture.pixels);
  painter.fillRect(rect(), kTint);
  // What to do, at the top of the main screen.
  const QRect screen =
      QGuiApplication::primaryScreen()->geometry().translated(-VirtualDesktop().topLeft());
  const QFontMetrics metrics = painter.fontMetrics();
  QRect hint = metrics.boundingRect(windowTitle()).adjusted(-8, -4, 8, 4);
  hint.moveCenter(QPoint(screen.center().x(), screen.top() + 8 + hint.height() / 2));
  painter.fillRect(hint, QColor(255, 255, 225));
  painter.setPen(Qt::black);
  painter.drawRect(hint.adjusted(0, 0, -1, -1));
  painter.drawText(hint, Qt::AlignCenter, windowTitle());
}

void PointPicker::mousePressEvent(QMouseEvent* event) {
  if (pressed_ != Qt::NoButton) return;
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  pressed_ = event->button();
  pressed_at_ = DesktopPoint(event->globalPosition());
}

// The picker closes as the button comes up, so the program beneath never
// gets a release without its press.
void PointPicker::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != pressed_) return;
  if (pressed_ == Qt::LeftButton) {
    Finish(pressed_at_);
  } else {
    Finish(std::nullopt);
  }
}

void PointPicker::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) Finish(std::nullopt);
}

void PointPicker::Finish(std::optional<platform::TPoint> point) {
  if (finished_) return;
  finished_ = true;
  if (the_picker == this) the_picker = nullptr;
  hold_retry_.stop();
  releaseKeyboard();
  releaseMouse();
  hide();
  deleteLater();
  if (point && on_pick_) {
    Application().RunCommand(this, [on_pick = on_pick_, p = *point] { on_pick(p); });
  }
}

}  // namespace toolkit
