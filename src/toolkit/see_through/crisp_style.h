// A widget style whose round radio-button edge is drawn without smoothing
// for a control whose text is (a see-through window's): a smoothed edge
// mixes the ring with the key colour around it into pixels no cut takes
// away. Every other control, and every other part, is drawn as the
// underlying style draws it.
#pragma once

#include <QProxyStyle>

namespace toolkit {

class CrispStyle : public QProxyStyle {
 public:
  // Takes ownership of `base`.
  explicit CrispStyle(QStyle* base) : QProxyStyle(base) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

}  // namespace toolkit
