// Colour-key see-through of a top-level window: the desktop's own colour key
// where it has one (Windows), elsewhere (any X server, with or without a
// compositor) a shape that cuts the key colour out of what the window
// renders, in the device pixels it renders them in.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRegion>
#include <QTimer>

#include "toolkit/colors.h"

class QWidget;

namespace toolkit {

class ColourKey : public QObject {
 public:
  // Repaints closer together than this share one look at the pixels: the
  // later ones wait for it, so that nothing new is shown under an old shape.
  static constexpr int kSettleMs = 30;

  explicit ColourKey(QWidget* window);

  void SetEnabled(bool on);
  void SetKey(TColor key);

  // How often the window's pixels were rendered to find the key, for
  // diagnostics and tests.
  int Grabs() const { return grabs_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyToDesktop();
  void LookBeforeNextRepaint();
  // True when the repaint must wait for the next look.
  bool HoldRepaint();
  void ReleaseRepaint();
  void Remask();
  void Shape(const QRegion& visible);
  void Unshape();

  QWidget* window_;
  bool enabled_ = false;
  TColor key_ = 0;
  // key_ as the pixels show it.
  QRgb key_rgb_ = qRgb(0, 0, 0);
  // The desktop said it keys the colour itself: no mask is made.
  bool desktop_keys_ = false;
  // The next repaint is looked at first, whenever it comes.
  bool look_due_ = false;
  bool early_look_queued_ = false;
  bool grabbing_ = false;
  // A repaint waits for the settling time to end.
  bool repaint_held_ = false;
  QTimer settle_;
  QElapsedTimer since_grab_;
  // The pixels the current shape was made from, in device pixels.
  QImage pixels_;
  // The shape in force, in device pixels; none while the window is whole.
  bool shaped_ = false;
  QRegion shape_;
  int grabs_ = 0;
};

}  // namespace toolkit
