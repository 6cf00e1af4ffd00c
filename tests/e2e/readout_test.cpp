// The main window's pointer read-out against a real X server: once it has
// fallen asleep after a still spell, a pointer moved by another client shows
// in Edit1/Edit2, through the raw motion it hears or, for a warp, which no
// device reports, through the listener's own look at the pointer; a run's
// own moves show too, and between them the read-out sleeps.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>

#include "app/startup.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "in_process.h"
#include "toolkit/application.h"
#include "toolkit/outside_world.h"
#include "x_harness.h"

namespace {

using platform::InputEventKind;

// Clear of the program's windows, so that moving there gives the program no
// event of its own: only the listener can wake the read-out.
constexpr std::pair<int, int> kPoints[] = {{0, 0}, {1279, 1023}, {17, 900}, {640, 3}};

// Bounds that only catch a read-out that never comes; bench/readout_latency
// measures how soon it comes.
constexpr int kHangMs = 5000;

class ReadoutTest : public ::testing::Test {
 protected:
  void TearDown() override {
    DestroyForms();
    toolkit::ResetApplication();
    toolkit::SetPointerCheckInterval(toolkit::kDefaultPointerCheckMs);
  }
  void ShowForms() {
    CreateForms();
    Form1->show();
    ASSERT_TRUE(toolkit::OutsideWorldHeard()) << "Xvfb has XInput 2.2 and SYNC";
  }
  // Runs the event loop until `condition` holds; false when it never does.
  // (Qt's QTRY_ macros report to QTestLib, which GoogleTest never reads.)
  static bool Soon(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, kHangMs);
  }
  // Waits until the read-out sleeps; then nothing but the listener wakes it.
  void WaitForStillness() {
    ASSERT_TRUE(Soon([] { return Form1->Timer1->Sleeping(); }));
  }
  void ExpectReadout(int x, int y) {
    const QString text_x = QString::number(x), text_y = QString::number(y);
    Soon([&] { return Form1->Edit1->Text() == text_x && Form1->Edit2->Text() == text_y; });
    EXPECT_EQ(Form1->Edit1->Text(), text_x);
    EXPECT_EQ(Form1->Edit2->Text(), text_y);
  }

  e2e::XObserver observer{e2e::InProcessServer().display()};
};

TEST_F(ReadoutTest, XTestMotionByAnotherClientWakesTheReadoutThroughRawEvents) {
  // The look at the pointer put off for an hour: what wakes the read-out
  // must be the motion itself.
  toolkit::SetPointerCheckInterval(3'600'000);
  ASSERT_NO_FATAL_FAILURE(ShowForms());
  for (const auto& [x, y] : kPoints) {
    ASSERT_NO_FATAL_FAILURE(WaitForStillness());
    const uint64_t heard = toolkit::HeardCount(InputEventKind::RawMotion);
    observer.MovePointer(x, y);
    ExpectReadout(x, y);
    EXPECT_GT(toolkit::HeardCount(InputEventKind::RawMotion), heard) << x << "," << y;
  }
}

TEST_F(ReadoutTest, AWarpByAnotherClientIsCaughtByTheLookAtThePointer) {
  ASSERT_NO_FATAL_FAILURE(ShowForms());
  for (const auto& [x, y] : kPoints) {
    ASSERT_NO_FATAL_FAILURE(WaitForStillness());
    const uint64_t found = toolkit::HeardCount(InputEventKind::PointerMoved);
    const uint64_t raw = toolkit::HeardCount(InputEventKind::RawMotion);
    observer.WarpPointer(x, y);
    ExpectReadout(x, y);
    EXPECT_GT(toolkit::HeardCount(InputEventKind::PointerMoved), found) << x << "," << y;
    EXPECT_EQ(toolkit::HeardCount(InputEventKind::RawMotion), raw)
        << "a warp is no device's motion";
  }
}

TEST_F(ReadoutTest, ARunsMovesShowAndTheReadoutSleepsThroughTheWaitBetweenThem) {
  ASSERT_NO_FATAL_FAILURE(ShowForms());
  struct Step {
    const char* seconds;
    int x;
    int y;
  };
  const Step steps[] = {{"1", 33, 44}, {"2", 55, 66}};
  for (int n = 1; n <= 2; ++n) {
    Form2->StepAt(n).Seconds->SetText(steps[n - 1].seconds);
    Form2->StepAt(n).X->SetText(QString::number(steps[n - 1].x));
    Form2->StepAt(n).Y->SetText(QString::number(steps[n - 1].y));
  }
  Form1->Edit4->SetText("1");
  ASSERT_NO_FATAL_FAILURE(WaitForStillness());
  Form1->Button1->Click();

  ExpectReadout(33, 44);
  // Step 2's wait: the seconds counter ticks, the read-out sleeps on.
  ASSERT_NO_FATAL_FAILURE(WaitForStillness());
  const QString seconds = Form1->Label8->Caption();
  ASSERT_TRUE(Soon([&] { return Form1->Label8->Caption() != seconds; }));
  EXPECT_TRUE(Form1->Timer1->Sleeping()) << "the seconds counter's tick woke the read-out";

  ExpectReadout(55, 66);
  Form1->Button2->Click();
}

TEST_F(ReadoutTest, WarpsAreCaughtDuringARunsWaitAndAfterItStops) {
  ASSERT_NO_FATAL_FAILURE(ShowForms());
  // Step 1 waits a minute before its move: the whole test is its wait.
  Form2->StepAt(1).Seconds->SetText("60");
  Form1->Button1->Click();
  ASSERT_TRUE(Form1->Timer2->Enabled());
  // Past the looks queued at the pace before the run.
  QTest::qWait(4500);
  const std::pair<int, int> during[] = {{17, 900}, {640, 3}}, after[] = {{0, 0}, {1279, 1023}};
  for (const auto& [x, y] : during) {
    ASSERT_NO_FATAL_FAILURE(WaitForStillness());
    observer.WarpPointer(x, y);
    ExpectReadout(x, y);
  }
  Form1->Button2->Click();
  for (const auto& [x, y] : after) {
    ASSERT_NO_FATAL_FAILURE(WaitForStillness());
    observer.WarpPointer(x, y);
    ExpectReadout(x, y);
  }
}

}  // namespace
