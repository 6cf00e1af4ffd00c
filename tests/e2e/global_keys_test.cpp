// F8 and F7 pressed through XTest on a real X server while another client's
// window has the keyboard focus. While nothing plays both reach that program
// and change nothing here. F8 is taken for a run: it stops it as the Stop
// button does, once per press, lock keys on or not, also when another
// program grabbed it first; it is given back at Stop, at autostop and is
// never taken by a Start that fails. F7 fills the focused step only while
// one of the program's windows has the focus.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "app/startup.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "in_process.h"
#include "screen_layout.h"
#include "sequencer/step_player.h"
#include "toolkit/application.h"
#include "toolkit/keys/global_key_commands.h"
#include "x_harness.h"

namespace {

using e2e::Milliseconds;
using platform::GlobalKey;

// Only a hang runs out of this; bench/key_latency measures how soon.
constexpr int kHangMs = 5000;
// Step 1's point: on the recorder, clear of every window.
constexpr int kClickX = 100, kClickY = 100;

bool Soon(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, kHangMs);
}

class GlobalKeysTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (Form1 != nullptr) DestroyForms();
    keys.reset();
    toolkit::ResetApplication();
    if (num_lock_on) observer.PressKeys("Num_Lock");
  }

  // The keys first, as the program opens them, then the windows; another
  // client's window takes the keyboard focus.
  void Open() {
    keys = ListenToGlobalKeys();
    ASSERT_TRUE(keys) << "Xvfb has XInput 2.2";
    CreateForms();
    Form1->show();
    // Qt gives its windows the focus as they come up: the other program
    // takes it after that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1) && QTest::qWaitForWindowExposed(Form2));
    QTest::qWait(100);
    focused.emplace(e2e::InProcessServer().display(), 300, 250);
  }

  // Presses `key`, then "a", and waits until "a" has reached the focused
  // program: whether `key` reached it too is then settled. Counts `key`.
  long PressAndCountAtTheFocusedProgram(const std::string& key) {
    observer.PressKeys(key);
    observer.PressKeys("a");
    const long before = std::count(seen.begin(), seen.end(), "a");
    const bool came = Soon([&] {
      seen = focused->Presses(Milliseconds(0));
      return std::count(seen.begin(), seen.end(), "a") > before;
    });
    EXPECT_TRUE(came) << "the other program does not have the focus";
    return std::count(seen.begin(), seen.end(), key);
  }

  // Step 1 alone, at (kClickX, kClickY), once a second: a wait of 0 would
  // play it once only.
  void StartRun() {
    Form2->StepAt(1).Seconds->SetText("1");
    Form2->StepAt(1).X->SetText(QString::number(kClickX));
    Form2->StepAt(1).Y->SetText(QString::number(kClickY));
    Form1->Edit4->SetText("20");
    Form1->Button1->Click();
    ASSERT_TRUE(Soon([&] { return Presses() >= 1; }))
        << "the run never clicked: " << Form1->Label5->Caption().toStdString() << ", "
        << Form1->Label10->Caption().toStdString() << " clicks, " << recorder.events().size();
  }

  size_t Presses() {
    recorder.WaitForEvents(SIZE_MAX, Milliseconds(0));
    size_t presses = 0;
    for (const auto& event : recorder.events()) presses += event.press ? 1 : 0;
    return presses;
  }

  // After Stop's effect, no press comes; one already sent may still be
  // read in the first moments.
  void ExpectNoPressAfterStop() {
    ASSERT_TRUE(Soon([] { return Form1->Label5->Caption() == "Clicks Stoped"; }))
        << "F8 never stopped the run";
    EXPECT_FALSE(sequencer::Playing());
    EXPECT_FALSE(Form1->Timer2->Enabled());
    QTest::qWait(100);
    const size_t stopped_at = Presses();
    QTest::qWait(1300);
    EXPECT_EQ(Presses(), stopped_at) << "a press after Stop";
  }

  // F8 now belongs to the focused program again, and does nothing here.
  void ExpectF8GivenBack() {
    Form1->Label5->SetCaption("after");
    const long before = std::count(seen.begin(), seen.end(), "F8");
    EXPECT_EQ(PressAndCountAtTheFocusedProgram("F8"), before + 1) << "F8 was not given back";
    QTest::qWait(50);
    EXPECT_EQ(Form1->Label5->Caption(), "after") << "F8 acted while nothing played";
  }

  e2e::XRecorder recorder{e2e::InProcessServer().display()};
  e2e::XObserver observer{e2e::InProcessServer().display()};
  std::unique_ptr<QObject> keys;
  std::optional<e2e::XKeyReceiver> focused;
  std::vector<std::string> seen;  // every key the focused program got so far
  bool num_lock_on = false;
};

TEST_F(GlobalKeysTest, WhileNothingPlaysF7AndF8ReachTheFocusedProgramAndChangeNothingHere) {
  ASSERT_NO_FATAL_FAILURE(Open());
  observer.MovePointer(321, 654);
  EXPECT_EQ(PressAndCountAtTheFocusedProgram("F8"), 1);
  EXPECT_EQ(PressAndCountAtTheFocusedProgram("F7"), 1);
  QTest::qWait(100);
  EXPECT_EQ(Form1->Label5->Caption(), "READY");
  for (int n = 1; n <= TForm2::kSteps; ++n) {
    ASSERT_EQ(Form2->StepAt(n).X->Text(), "0") << n;
    ASSERT_EQ(Form2->StepAt(n).Y->Text(), "0") << n;
  }
  EXPECT_EQ(Presses(), 0u);
}

TEST_F(GlobalKeysTest, F8StopsARunWithAnyLockKeysAndIsGivenBackAtStop) {
  for (const bool num_lock : {false, true}) {
    SCOPED_TRACE(num_lock ? "NumLock on" : "NumLock off");
    if (num_lock) {
      observer.PressKeys("Num_Lock");
      num_lock_on = true;
    }
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(StartRun());
    observer.PressKeys("F8");
    ExpectNoPressAfterStop();
    EXPECT_EQ(PressAndCountAtTheFocusedProgram("b"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "F8"), 0)
        << "the run's F8 reached the focused program";
    ExpectF8GivenBack();
    DestroyForms();
    keys.reset();
    seen.clear();
  }
}

TEST_F(GlobalKeysTest, F8IsGivenBackAtAutostopAndNeverTakenByAFailedStart) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Form3->Edit2->SetText("2");
  Form3->RadioButton4->SetChecked(true);
  ASSERT_NO_FATAL_FAILURE(StartRun());
  ASSERT_TRUE(Soon([] { return !sequencer::Playing(); })) << "no autostop";
  // The watcher clicks Stop at every tick while the limit is met.
  Form3->RadioButton5->SetChecked(true);
  ExpectF8GivenBack();

  Form2->StepAt(2).Seconds->SetText("zz");
  Form1->Button1->Click();
  ASSERT_FALSE(sequencer::Playing());
  // The error box may have taken the focus as it came up.
  observer.Focus(focused->window());
  ExpectF8GivenBack();
}

TEST_F(GlobalKeysTest, AHeldF8StopsOnceAndStartsNothing) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(StartRun());
  observer.KeyDown("F8");
  ASSERT_TRUE(Soon([] { return Form1->Label5->Caption() == "Clicks Stoped"; }));
  // Any further Stop would write its message again over this one.
  Form1->Label5->SetCaption("held");
  const size_t stopped_at = Presses();
  // Past the server's repeat delay (660 ms), into its repeats, and past
  // the next press of a run that went on or started again.
  QTest::qWait(1300);
  observer.KeyUp("F8");
  QTest::qWait(200);
  EXPECT_EQ(Form1->Label5->Caption(), "held") << "a repeat of F8 acted again";
  EXPECT_FALSE(sequencer::Playing());
  EXPECT_LE(Presses(), stopped_at + 1) << "something started again";
}

TEST_F(GlobalKeysTest, F7FillsTheFocusedStepOnlyWhileTheProgramHasTheFocus) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const e2e::layout::Point wait3 = e2e::layout::SecondsField(3);
  observer.Click(wait3.x, wait3.y);
  ASSERT_TRUE(Soon([] { return Form2->FocusedStep() == 3; }));
  observer.Focus(Form2->winId());
  ASSERT_TRUE(Soon([] { return Form2->isActiveWindow(); }));

  const std::pair<int, int> points[] = {{321, 654}, {12, 1000}};
  for (int i = 0; i < 2; ++i) {
    const auto [x, y] = points[i];
    const TForm2::Step& step = Form2->StepAt(3 + i);
    observer.MovePointer(x, y);
    observer.PressKeys("F7");
    ASSERT_TRUE(Soon([&] { return step.X->Text() == QString::number(x); }))
        << "F7 never filled step " << 3 + i << ": " << step.X->Text().toStdString() << ","
        << step.Y->Text().toStdString() << " read-out " << Form1->Edit1->Text().toStdString() << ","
        << Form1->Edit2->Text().toStdString() << " focused " << Form2->FocusedStep();
    EXPECT_EQ(step.Y->Text(), QString::number(y));
    EXPECT_EQ(Form1->Edit1->Text(), step.X->Text()) << "not what the Actual box shows";
    EXPECT_EQ(Form1->Edit2->Text(), step.Y->Text());
    EXPECT_EQ(Form2->focusWidget(), Form2->StepAt(4 + i).Seconds);
  }

  observer.Focus(focused->window());
  ASSERT_TRUE(Soon([] { return !Form2->isActiveWindow(); }));
  observer.MovePointer(500, 600);
  EXPECT_EQ(PressAndCountAtTheFocusedProgram("F7"), 1);
  QTest::qWait(100);
  EXPECT_EQ(Form2->StepAt(5).X->Text(), "0") << "F7 acted in another program";
  EXPECT_EQ(Form2->StepAt(5).Y->Text(), "0");
}

TEST_F(GlobalKeysTest, F8GrabbedFirstByAnotherProgramStillStopsTheRunAndIsNoted) {
  ASSERT_TRUE(observer.GrabKey("F8"));
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_FALSE(toolkit::KeyHeldByAnother(GlobalKey::Stop)) << "nothing is taken before a run";
  EXPECT_FALSE(Form3->Label4->isVisibleTo(Form3));
  ASSERT_NO_FATAL_FAILURE(StartRun());
  EXPECT_TRUE(toolkit::KeyHeldByAnother(GlobalKey::Stop));
  EXPECT_TRUE(Form3->Label4->isVisibleTo(Form3));
  observer.PressKeys("F8");
  ExpectNoPressAfterStop();
}

}  // namespace
