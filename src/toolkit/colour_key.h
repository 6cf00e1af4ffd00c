// Colour-key see-through of a top-level window on any X server, with or
// without a compositor: the pixels in the key colour are cut out of the
// window by a shape mask made from what the window renders.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>

class QWidget;

namespace toolkit {

class ColourKey : public QObject {
 public:
  // Repaints closer together than this share one look at the pixels.
  static constexpr int kSettleMs = 30;

  explicit ColourKey(QWidget* window);

  void SetEnabled(bool on);
  void SetKey(QRgb key);

  // How often the window's pixels were rendered to find the key, for
  // diagnostics and tests.
  int Grabs() const { return grabs_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RemaskSoon();
  void RemaskBeforeRepaint();
  void Remask();
  void Cut(const QRegion& visible);

  QWidget* window_;
  bool enabled_ = false;
  QRgb key_ = qRgb(0, 0, 0);
  bool queued_ = false;
  bool grabbing_ = false;
  QTimer settle_;
  QElapsedTimer since_grab_;
  // The pixels the current mask was made from.
  QImage pixels_;
  int grabs_ = 0;
};

}  // namespace toolkit
