// Widget tests run on Qt's offscreen platform with the design look applied.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "toolkit/see_through/look.h"

namespace {

// The offscreen platform says so for every window that has size limits,
// for every shape mask a see-through window sets, and for the point
// picker's grabs and raise.
void QuietOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains(QLatin1String("does not support propagateSizeHints"))) return;
  if (text.contains(QLatin1String("does not support setting window masks"))) return;
  if (text.contains(QLatin1String("does not support grabbing"))) return;
  if (text.contains(QLatin1String("does not support raise()"))) return;
  fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(QuietOffscreenNotes);
  // One screen of the size the end-to-end servers have, so the design places
  // lie on it as they do there: the platform's own 800x600 screen would send
  // the windows onto it.
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" CLICKCHAIN_OFFSCREEN_SCREEN);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  toolkit::ApplyLook(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
