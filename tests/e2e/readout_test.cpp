// The main window's pointer read-out against a real X server: a pointer
// moved by another client shows in Edit1/Edit2 within a few 10 ms ticks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "app/startup.h"
#include "forms/Unit1.h"
#include "toolkit/application.h"
#include "toolkit/look.h"
#include "x_harness.h"

namespace {

e2e::XvfbServer* server = nullptr;

class ReadoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateForms();
    Form1->show();
  }
  void TearDown() override {
    DestroyForms();
    toolkit::ResetApplication();
  }
};

TEST_F(ReadoutTest, FollowsAPointerMovedByAnotherClient) {
  e2e::XObserver observer(server->display());
  const std::pair<int, int> points[] = {{0, 0}, {1279, 1023}, {17, 900}, {640, 3}};
  for (const auto& [x, y] : points) {
    observer.WarpPointer(x, y);
    QTRY_COMPARE_WITH_TIMEOUT(Form1->Edit1->Text(), QString::number(x), 100);
    QTRY_COMPARE_WITH_TIMEOUT(Form1->Edit2->Text(), QString::number(y), 100);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Static, so that it outlives the input back end's own connection, which
  // closes at exit.
  static e2e::XvfbServer xvfb;
  server = &xvfb;
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  toolkit::ApplyLook(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
