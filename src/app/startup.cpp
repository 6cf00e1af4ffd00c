#include "app/startup.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "platform/descriptor_room.h"
#include "platform/desktop_lost.h"
#include "platform/input.h"
#include "platform/input_route.h"
#include "platform/instance_lock.h"
#include "rtl/exception.h"
#include "toolkit/application.h"
#include "toolkit/desktop/desktop_lost_report.h"
#include "toolkit/desktop/qt_platform.h"
#include "toolkit/keys/global_key_commands.h"
#include "toolkit/keys/own_window_keys.h"
#include "toolkit/see_through/look.h"
#include "toolkit/windows/bring_forward.h"
#include "toolkit/windows/show_requests.h"

namespace {

void TakePoint() {
  // The read-out is read afresh, so the step gets exactly what the
  // "Actual" box shows at the press.
  Form1->Timer1Timer();
  Form2->TakePoint(Form1->Edit1->Text(), Form1->Edit2->Text());
}

// The window icon at 128 pixels: window managers show it at 16 to 64, and
// the 256-pixel picture went to the X server as 256 KiB per window and held
// 0.8 MiB while Qt converted it. Read by Qt's own PNG reader: left to guess
// the format, QImageReader first loads every image-format plugin installed
// (GIF, ICO, JPEG with libjpeg, ...) to ask each whether it reads the file.
QIcon ProgramIcon() {
  QImageReader reader(QStringLiteral(":/icons/clickchain_128.png"), "png");
  reader.setAutoDetectImageFormat(false);
  return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace

void CreateForms() {
  // The first form made is the main form.
  Form1 = new TForm1;
  Form2 = new TForm2;
  Form3 = new TForm3;
  // A key of the program's own windows: the user points at the target with
  // one of them focused; no other program loses F7.
  toolkit::BindWindowKey(Form1, QKeySequence(Qt::Key_F7), TakePoint);
}

void DestroyForms() {
  delete Form3;
  delete Form2;
  delete Form1;
  Form3 = nullptr;
  Form2 = nullptr;
  Form1 = nullptr;
}

namespace {

void ActOnGlobalKey(platform::GlobalKey key) {
  if (Form1 == nullptr) return;
  switch (key) {
    case platform::GlobalKey::Stop:
      Form1->Button2Click();
      break;
  }
}

}  // namespace

std::unique_ptr<QObject> ListenToGlobalKeys() {
  if (qEnvironmentVariableIsSet("CLICKCHAIN_NO_GLOBAL_KEYS")) return nullptr;
  return toolkit::HearGlobalKeys(ActOnGlobalKey);
}

int RunProgram(int argc, char** argv) {
  // A Save beyond the file-size limit must fail with its error, not kill
  // the program before the old file could be kept. (Windows has no such
  // signal.)
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  std::string problem;
  // First: too few descriptors fail later deep inside a library, after
  // lines that blame the fonts or the keys.
  if (!platform::EnoughDescriptors(&problem)) {
    std::fprintf(stderr, "clickchain: %s\n", problem.c_str());
    return 1;
  }
  // Before Qt: without a display Qt aborts the process with a message about
  // platform plugins, where the user needs to hear which display is missing.
  if (!platform::OpenInput(&problem)) {
    std::fprintf(stderr, "clickchain: %s\n", problem.c_str());
    return 1;
  }
  if (const std::string route = platform::DescribeInputRoute(); !route.empty()) {
    std::fprintf(stderr, "clickchain: %s\n", route.c_str());
  }
  // One clickchain per desktop: two would stack their windows at the same
  // places and drive the one pointer between them.
  platform::InstanceClaim claim = platform::ClaimInstance();
  if (claim.outcome == platform::InstanceClaim::Outcome::HeldByAnother) {
    std::fprintf(stderr, "clickchain: %s\n", claim.message.c_str());
    return 1;
  }
  if (claim.outcome == platform::InstanceClaim::Outcome::Unavailable) {
    std::fprintf(stderr, "clickchain: runs without the one-instance lock: %s\n",
                 claim.message.c_str());
  }
  toolkit::ChooseQtPlatform();
  QApplication app(argc, argv);
  // After Qt has opened its connection, which takes the same process-wide
  // hook for itself.
  platform::EndRunWhenDesktopLost();
  toolkit::SayWhenQtLosesDesktop();
  QApplication::setWindowIcon(ProgramIcon());
  QApplication::setQuitOnLastWindowClosed(false);
  toolkit::AddDesignFonts();
  toolkit::ApplyLook(app);
  const auto global_keys = ListenToGlobalKeys();
  try {
    CreateForms();
  } catch (const rtl::Exception& e) {
    std::fprintf(stderr, "clickchain: %s\n", qPrintable(e.Message()));
    return 1;
  } catch (const std::exception& e) {
    // A window that cannot be made as designed (a caption for a control
    // that is not there) is a fault of this program, said at once.
    std::fprintf(stderr, "clickchain: %s\n", e.what());
    return 1;
  }
  Form1->show();
  // Once the windows are up, so that a desktop's permission dialog comes
  // after them.
  platform::StartInputRoute(std::uintptr_t(Form1->winId()));
  const auto show_requests = toolkit::ServeShowRequests(claim.lock.get(), [] {
    toolkit::BringForward({Form3, Form2, Form1});
  });
  const int status = QApplication::exec();
  DestroyForms();
  toolkit::ResetApplication();
  return status;
}
