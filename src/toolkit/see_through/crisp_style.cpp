#include "toolkit/see_through/crisp_style.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>

namespace toolkit {

namespace {

// The Windows style smooths the radio button's circles itself, whatever
// the painter asks: drawn into an image of its own, each pixel is then
// kept whole where the ring covers at least half of it and left clear
// elsewhere, which is what drawing it unsmoothed gives.
QImage WholePixels(QImage image) {
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      line[x] = qAlpha(line[x]) >= 128 ? (line[x] | 0xFF000000u) : 0u;
    }
  }
  return image;
}

}  // namespace

void CrispStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
  const bool crisp = element == PE_IndicatorRadioButton && widget != nullptr &&
                     (widget->font().styleStrategy() & QFont::NoAntialias) != 0 &&
                     painter->device() != nullptr && !option->rect.isEmpty();
  if (!crisp) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  const qreal ratio = painter->device()->devicePixelRatioF();
  // Unpremultiplied, so that a kept pixel keeps its own colour.
  QImage image((QSizeF(option->rect.size()) * ratio).toSize(), QImage::Format_ARGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    QPainter own(&image);
    // Copied as what it is: QStyleOption has no virtual destructor, so a
    // button's option must never be held or deleted as a plain one.
    const auto draw_at_origin = [&](QStyleOption& moved) {
      moved.rect.moveTopLeft(QPoint(0, 0));
      QProxyStyle::drawPrimitive(element, &moved, &own, widget);
    };
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
      QStyleOptionButton moved(*button);
      draw_at_origin(moved);
    } else {
      QStyleOption moved(*option);
      draw_at_origin(moved);
    }
  }
  painter->drawImage(option->rect.topLeft(), WholePixels(std::move(image)));
}

}  // namespace toolkit
