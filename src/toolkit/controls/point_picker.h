// A see-through window over the whole desktop, all monitors, with a
// cross-hair cursor: the next left click gives its point in the desktop's
// own pixels (those of the pointer read-out); Escape or a right click leaves
// it without a point.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/input.h"

namespace toolkit {

class PointPicker : public QWidget {
 public:
  using OnPick = std::function<void(platform::TPoint)>;

  // Covers the desktop with a new picker that belongs to `owner` and goes
  // with it; an open picker is cancelled first, so there is never more
  // than one. `title` tells the user (and screen readers) what to do;
  // on_pick runs as a user's command, for a left click only.
  static PointPicker* Open(QWidget* owner, const QString& title, OnPick on_pick);
  // The open picker (also while it waits to show itself), or null.
  static PointPicker* Current();
  // Closes the open picker, if any, without a point.
  static void CancelCurrent();

  // Whether the desktop's keyboard and pointer come to the picker alone.
  bool HoldsInput() const { return keyboard_held_ && pointer_held_; }
  // Whether it shows a picture of the desktop taken as it opened, where
  // no compositor would draw a see-through window.
  bool ShowsPicture() const { return !pictures_.empty(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  PointPicker(QWidget* owner, const QString& title, OnPick on_pick);
  void TakePictures();
  void Hold();
  void Finish(std::optional<platform::TPoint> point);

  struct Picture {
    QRect place;  // in the picker, logical pixels
    QPixmap pixels;
  };

  OnPick on_pick_;
  std::vector<Picture> pictures_;
  QTimer hold_retry_;
  int hold_attempts_ = 0;
  bool keyboard_held_ = false;
  bool pointer_held_ = false;
  Qt::MouseButton pressed_ = Qt::NoButton;
  platform::TPoint pressed_at_;
  bool finished_ = false;
};

}  // namespace toolkit
