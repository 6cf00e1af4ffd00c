#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include "toolkit/desktop/qt_platform.h"

namespace toolkit {

void ChooseQtPlatform() {
  // The windows are X windows on a Wayland session too (XWayland): the
  // see-through masks, stay-on-top and placement are X11's.
  if (qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("wayland")) ||
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  // Qt puts a window's repaint through a shared-memory segment and, before
  // painting that part again, waits for the server with a round trip that
  // also wakes its event reader thread: for a label that changes every
  // second (a run's seconds counter) three wake-ups instead of one. The
  // windows are small, so their pixels go over the connection instead.
  if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

// The package depends on fonts-liberation; fontconfig finds it.
void AddDesignFonts() {}

}  // namespace toolkit
