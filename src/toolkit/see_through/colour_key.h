// Colour-key see-through of a top-level window: the desktop's own colour key
// where it has one (Windows), elsewhere (any X server, with or without a
// compositor) a shape that cuts the key colour out of what the window
// renders, in the device pixels it renders them in.
#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QRegion>
#include <QTimer>

#include "toolkit/controls/colors.h"

class QWidget;

namespace toolkit {

class ColourKey : public QObject {
 public:
  // Repaints closer together than this share one look at the pixels: the
  // later ones wait for it, so that nothing new is shown under an old shape.
  static constexpr int kSettleMs = 30;
  // A look kept waiting by the program's timers this long is taken anyway:
  // timers that never leave room must not freeze the window.
  static constexpr int kLongestWaitForTicksMs = 1000;

  explicit ColourKey(QWidget* window);

  void SetEnabled(bool on);
  void SetKey(TColor key);

  // How often the window's pixels were rendered to find the key, for
  // diagnostics and tests.
  int Grabs() const { return grabs_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SmoothText(bool smooth);
  void ApplyToDesktop();
  void LookBeforeNextRepaint();
  // True when the repaint must wait for a later look.
  bool HoldRepaint();
  // True when the exposure was answered from the pixels already shown.
  bool AnswerExposure();
  // What a held repaint does next: the look, if there is room for it
  // before the next tick, else a wait for that room.
  void LookNowOrWaitForRoom();
  // Whether the pending pixels may be looked at and painted now: the
  // settling time is over (or a switch asks for a look) and no tick of the
  // program's timers falls due before the work would be done.
  bool MayLookNow() const;
  bool ClearOfTicks() const;
  // Arranges the look for the first moment that MayLookNow.
  void WaitForRoom();
  void LookAndPaint();
  void ReleaseRepaint();
  void Remask();
  void Shape(const QRegion& visible);
  void Unshape();

  QWidget* window_;
  bool enabled_ = false;
  // What the window's font had of its own before its text lost smoothing.
  QFont own_font_;
  TColor key_ = 0;
  // key_ as the pixels show it.
  QRgb key_rgb_ = qRgb(0, 0, 0);
  // The desktop said it keys the colour itself: no mask is made.
  bool desktop_keys_ = false;
  // The next look may come within the settling time: the window was
  // switched, and its new colour must be cut before it is shown.
  bool look_due_ = false;
  bool early_look_queued_ = false;
  bool grabbing_ = false;
  // The window's own repaint, after a look, passes the filter.
  bool painting_ = false;
  // Qt's repaint request waits for the next look.
  bool repaint_held_ = false;
  QTimer look_timer_;
  QElapsedTimer since_grab_;
  QElapsedTimer waiting_for_ticks_;
  // What a look with its repaint took lately, in whole milliseconds: a tick
  // due sooner than this keeps the look waiting.
  int work_ms_ = 1;
  // The pixels the current shape was made from, in device pixels.
  QImage pixels_;
  // The shape in force, in device pixels; none while the window is whole.
  bool shaped_ = false;
  QRegion shape_;
  int grabs_ = 0;
};

}  // namespace toolkit
