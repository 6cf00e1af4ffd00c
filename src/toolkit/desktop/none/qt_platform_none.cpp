#include <QFontDatabase>
#include <QString>
#include <cstdio>

#include "toolkit/desktop/qt_platform.h"

namespace toolkit {

// Qt's own platform plugin is the only one built in.
void ChooseQtPlatform() {}

// Liberation Sans Narrow is no Windows font: the program carries it
// (cmake/windows_program.cmake puts it into the resources).
void AddDesignFonts() {
  for (const char* face :
       {":/fonts/LiberationSansNarrow-Regular.ttf", ":/fonts/LiberationSansNarrow-Bold.ttf"}) {
    if (QFontDatabase::addApplicationFont(QString::fromLatin1(face)) < 0) {
      std::fprintf(stderr, "clickchain: the font %s could not be loaded; captions may not fit\n",
                   face);
    }
  }
}

}  // namespace toolkit
