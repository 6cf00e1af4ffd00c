#include "toolkit/form.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <optional>

#include "toolkit/application.h"
#include "toolkit/windows/form_group.h"
#include "toolkit/desktop/window_frame.h"

namespace toolkit {

namespace {

constexpr Qt::WindowStates kNotNormal =
    Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

Qt::WindowFlags FlagsFor(const FormDesign& design) {
  Qt::WindowFlags flags = Qt::Window;
  if (!design.title_bar_buttons) {
    // A title bar and a frame, but no system menu and no buttons.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  }
  if (design.stay_on_top) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

}  // namespace

TForm::TForm(const FormDesign& design)
    : QWidget(nullptr, FlagsFor(design)),
      closable_(design.title_bar_buttons),
      color_(this, QPalette::Window, clBtnFace) {
  setObjectName(design.name);
  setWindowTitle(design.caption);
  setAttribute(Qt::WA_QuitOnClose, false);
  move(design.left, design.top);
  if (design.border == TBorderStyle::Single) {
    setFixedSize(design.width, design.height);
  } else {
    resize(design.width, design.height);
  }
  // Design places assume one screen: on several monitors the windows must
  // open together on one. Placed before the window exists on the desktop,
  // which the frame requests below bring about, a move is the frame's
  // corner, as the design place is.
  JoinFormGroup(
      this, pos(),
      design.outer_size ? std::optional(QSize(design.width, design.height)) : std::nullopt);
  if (design.auto_scroll) {
    scroll_area_ = new QScrollArea(this);
    scroll_area_->setObjectName(QStringLiteral("ScrollArea"));
    scroll_area_->setFrameShape(QFrame::NoFrame);
    scroll_area_->setGeometry(rect());
    scroll_area_->setBackgroundRole(QPalette::Window);
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("Client"));
    scroll_area_->setWidget(client_);
    // A form's scroll bars are the desktop's, in its own colours.
    KeepDesktopFaceColour(scroll_area_->horizontalScrollBar());
    KeepDesktopFaceColour(scroll_area_->verticalScrollBar());
  }
  if (!design.title_bar_buttons) AskForNoTitleBarButtons(this);
  if (design.outer_size) KeepOuterSize(this, QSize(design.width, design.height));
  Application().RegisterForm(this);
}

TForm::~TForm() {
  LeaveFormGroup(this);
  Application().UnregisterForm(this);
}

void TForm::SetCaption(const QString& caption) {
  if (caption != windowTitle()) setWindowTitle(caption);
}

void TForm::SetTransparentColor(bool on) {
  if (on == transparent_color_) return;
  transparent_color_ = on;
  colour_key_.SetEnabled(on);
}

void TForm::SetTransparentColorValue(TColor key) {
  if (key == transparent_color_value_) return;
  transparent_color_value_ = key;
  colour_key_.SetKey(key);
}

void TForm::FinishLayout() {
  if (scroll_area_) {
    const QRect extent = client_->childrenRect();
    client_->resize(extent.right() + 1, extent.bottom() + 1);
  }
  ApplyTabOrder(this);
}

void TForm::resizeEvent(QResizeEvent* event) {
  if (scroll_area_) scroll_area_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

void TForm::setVisible(bool visible) {
  // Each show from hidden looks at the monitors again, as they may have
  // changed.
  if (visible && !isVisible()) PlaceFormForShow(this);
  TForm* main_form = Application().MainForm();
  if (visible && this != main_form) {
    // A form shown before the main form leaves the focus to it: a window
    // manager that prevents focus stealing would keep the main form, shown
    // later, from taking it.
    setAttribute(Qt::WA_ShowWithoutActivating, main_form != nullptr && !main_form->isVisible());
  }
  QWidget::setVisible(visible);
  if (visible && this == main_form && !shown_before_) {
    // Asked before the window is mapped, Qt passes the request on once it is.
    activateWindow();
  }
  if (visible) shown_before_ = true;
}

void TForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || closable_ || !(windowState() & kNotNormal)) {
    return;
  }
  // A window without title-bar buttons has no way back from these; queued,
  // as Qt is still handling the window manager's change.
  QTimer::singleShot(0, this, [this] { setWindowState(windowState() & ~kNotNormal); });
}

void TForm::moveEvent(QMoveEvent* event) {
  // A window placed before the window manager framed it was placed by its
  // client area; the group is placed again once the frame is known
  // (without a window manager it never is).
  FormMoved(this);
  QWidget::moveEvent(event);
}

void TForm::closeEvent(QCloseEvent* event) {
  if (Application().MainForm() == this) {
    event->accept();
    Application().Terminate();
  } else if (!closable_) {
    event->ignore();
  } else {
    event->accept();
  }
}

}  // namespace toolkit
