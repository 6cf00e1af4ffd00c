// The main window's pointer read-out against a real X server: a pointer
// moved by another client shows in Edit1/Edit2 within a few 10 ms ticks.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "app/startup.h"
#include "forms/Unit1.h"
#include "in_process.h"
#include "toolkit/application.h"
#include "x_harness.h"

namespace {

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
  e2e::XObserver observer(e2e::InProcessServer().display());
  const std::pair<int, int> points[] = {{0, 0}, {1279, 1023}, {17, 900}, {640, 3}};
  for (const auto& [x, y] : points) {
    observer.WarpPointer(x, y);
    QTRY_COMPARE_WITH_TIMEOUT(Form1->Edit1->Text(), QString::number(x), 100);
    QTRY_COMPARE_WITH_TIMEOUT(Form1->Edit2->Text(), QString::number(y), 100);
  }
}

}  // namespace
