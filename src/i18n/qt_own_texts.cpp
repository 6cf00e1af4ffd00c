/*
 * Keeps one translator in step with the language, acting only when the wanted state differs from
 * installed_. A successful load is remembered across removals, so returning to Czech installs the
 * same translator without reading the file again.
 */
#include "i18n/qt_own_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <cstdio>

namespace i18n {

void QtOwnTexts::Follow(bool english) {
  const bool wanted = !english;
  if (wanted == installed_) return;
  if (!wanted) {
    QCoreApplication::removeTranslator(&czech_);
    installed_ = false;
    return;
  }
  if (!loaded_) {
    // Debian's qt6-translations-l10n; qtbase holds the widgets' texts.
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    loaded_ = czech_.load(QStringLiteral("qtbase_cs"), directory);
    if (!loaded_) {
      if (!missing_said_) {
        std::fprintf(stderr,
                     "clickchain: Qt's own Czech texts (qtbase_cs.qm in %s) are not installed, "
                     "so a field's menu stays English; the package qt6-translations-l10n has "
                     "them.\n",
                     qPrintable(directory));
        missing_said_ = true;
      }
      // installed_ stays false, so the next call for Czech tries the load again, silently.
      return;
    }
  }
  installed_ = QCoreApplication::installTranslator(&czech_);
}

}  // namespace i18n
