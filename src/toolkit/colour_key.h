// Colour-key see-through of a top-level window: the desktop's own colour key
// where it has one (Windows), elsewhere (any X server, with or without a
// compositor) a shape mask that cuts the key colour out of what the window
// renders.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>

#include "toolkit/colors.h"

class QWidget;

namespace toolkit {

class ColourKey : public QObject {
 public:
  // Repaints closer together than this share one look at the pixels.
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
  void RemaskSoon();
  void RemaskBeforeRepaint();
  void Remask();
  void Cut(const QRegion& visible);

  QWidget* window_;
  bool enabled_ = false;
  TColor key_ = 0;
  // key_ as the pixels show it.
  QRgb key_rgb_ = qRgb(0, 0, 0);
  // The desktop said it keys the colour itself: no mask is made.
  bool desktop_keys_ = false;
  bool queued_ = false;
  bool grabbing_ = false;
  QTimer settle_;
  QElapsedTimer since_grab_;
  // The pixels the current mask was made from.
  QImage pixels_;
  int grabs_ = 0;
};

}  // namespace toolkit
