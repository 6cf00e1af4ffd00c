#include "toolkit/see_through/look.h"

#include <QApplication>
#include <QFontInfo>
#include <QStyle>
#include <QStyleFactory>
#include <cstdio>

#include "toolkit/see_through/crisp_style.h"

namespace toolkit {

QFont DesignFont() {
  QFont font(QString::fromLatin1(kDesignFontFamily));
  font.setPixelSize(kDesignFontPixels);
  return font;
}

void ApplyLook(QApplication& app) {
  // Fusion tints group-box interiors away from the window colour, which the
  // see-through windows key on; the Windows style draws them plain.
  if (QStyle* windows = QStyleFactory::create(QStringLiteral("Windows"))) {
    QStyle* style = new CrispStyle(windows);
    app.setStyle(style);
    app.setPalette(style->standardPalette());
  }
  const QFont font = DesignFont();
  app.setFont(font);
  if (QFontInfo(font).family() != font.family()) {
    std::fprintf(stderr,
                 "clickchain: font \"%s\" is not installed (Debian: fonts-liberation); "
                 "some captions may be clipped\n",
                 kDesignFontFamily);
  }
}

}  // namespace toolkit
