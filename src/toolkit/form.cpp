#include "toolkit/form.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QScrollArea>

#include "toolkit/application.h"
#include "toolkit/monitor_placement.h"

namespace toolkit {

namespace {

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
  if (design.auto_scroll) {
    scroll_area_ = new QScrollArea(this);
    scroll_area_->setObjectName(QStringLiteral("ScrollArea"));
    scroll_area_->setFrameShape(QFrame::NoFrame);
    scroll_area_->setGeometry(rect());
    scroll_area_->setBackgroundRole(QPalette::Window);
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("Client"));
    scroll_area_->setWidget(client_);
  }
  Application().RegisterForm(this);
}

TForm::~TForm() {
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
  // Design places assume one screen: on several monitors a window must open
  // on one. Each show from hidden looks again, but a window that lies on a
  // monitor, where the user may have put it, stays. Before the first show
  // the window has no X window yet, so the move is the frame's corner as
  // the design's place is.
  if (visible && !isVisible()) PlaceOnMonitors(this);
  QWidget::setVisible(visible);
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
