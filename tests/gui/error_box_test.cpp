// The error box as the user meets it: what leaves a handler is shown in one
// modal box at a time, while every timer keeps ticking.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>

#include "rtl/exception.h"
#include "toolkit/application.h"
#include "toolkit/error_reporter.h"
#include "toolkit/timer.h"

namespace {

using toolkit::Application;
using toolkit::TTimer;

std::vector<QMessageBox*> OpenBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes.push_back(box);
  }
  return boxes;
}

class ErrorBoxTest : public ::testing::Test {
 protected:
  void TearDown() override {
    toolkit::ResetApplication();
    QTest::qWait(1);
  }
  QObject owner;
};

TEST_F(ErrorBoxTest, ShowsTheMessageWithIconOneOkButtonAndTheProgramsTitle) {
  Application().RunHandler(this, [] { throw rtl::Exception("'x' is not a valid integer value"); });
  const auto boxes = OpenBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  QMessageBox* box = boxes[0];
  EXPECT_EQ(box->text(), "'x' is not a valid integer value.");
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->standardButton(box->buttons()[0]), QMessageBox::Ok);
  EXPECT_EQ(box->windowTitle(), "gui_tests");
  EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
}

TEST_F(ErrorBoxTest, AnythingThrownIsCaughtAtTheHandlerBoundary) {
  int after = 0;
  Application().RunCommand(this, [] { throw std::runtime_error("runtime"); });
  Application().RunCommand(&after, [] { throw 42; });
  Application().RunHandler(&owner, [&] { ++after; });
  EXPECT_EQ(after, 1);
  ASSERT_EQ(OpenBoxes().size(), 1u);
  EXPECT_EQ(OpenBoxes()[0]->text(), "runtime.");
  OpenBoxes()[0]->buttons()[0]->click();
  ASSERT_EQ(OpenBoxes().size(), 1u);
  EXPECT_EQ(OpenBoxes()[0]->text(), "Unknown error.");
}

TEST_F(ErrorBoxTest, AFailingOneMillisecondTimerOpensOneBoxAndEveryTimerKeepsTicking) {
  int failing_ticks = 0, other_ticks = 0;
  QObject timers;  // dies before the counters its handlers write to
  auto* failing = new TTimer(&timers, "Timer1");
  failing->SetInterval(1);
  failing->SetOnTimer([&] {
    ++failing_ticks;
    throw rtl::Exception("'' is not a valid integer value");
  });
  auto* other = new TTimer(&timers, "Timer2");
  other->SetInterval(10);
  other->SetOnTimer([&] { ++other_ticks; });

  // QTRY_* would only return from a failing test without failing it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return failing_ticks >= 1; }, 1000));
  const int other_at_open = other_ticks;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return failing_ticks >= 100 && other_ticks >= other_at_open + 5; }, 3000));
  auto boxes = OpenBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(
      boxes[0]->text().contains(QStringLiteral("(repeated %1 times)").arg(failing_ticks - 1)))
      << boxes[0]->text().toStdString();

  // OK closes it; the failure, still going on, is shown once more after a
  // pause, counted afresh, and never in two boxes at once.
  boxes[0]->buttons()[0]->click();
  EXPECT_TRUE(OpenBoxes().empty());
  const int ticks_at_close = failing_ticks;
  ASSERT_TRUE(QTest::qWaitFor([] { return !OpenBoxes().empty(); }, 10000));
  ASSERT_EQ(OpenBoxes().size(), 1u);
  const QString again = OpenBoxes()[0]->text();
  const auto count =
      QRegularExpression(R"(^'' is not a valid integer value\.\n\n\(repeated (\d+) times\)$)")
          .match(again);
  ASSERT_TRUE(count.hasMatch()) << again.toStdString();
  EXPECT_LT(count.captured(1).toInt(), failing_ticks - ticks_at_close);
}

TEST_F(ErrorBoxTest, NoHandlerRunsOnceTheProgramIsTerminating) {
  int runs = 0;
  Application().Terminate();
  Application().RunHandler(this, [&] { ++runs; });
  EXPECT_EQ(runs, 0);
}

}  // namespace
