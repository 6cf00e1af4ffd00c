// The click sequencer, tick by tick, against the recording desktop: what
// each tick moves, clicks, counts and arms, what a failing conversion
// leaves behind, and the Start and Stop commands around it.
#include "sequencer/step_player.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/run_state.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms_fixture.h"
#include "platform/recording/recording.h"
#include "rtl/exception.h"

namespace {

using platform::recording::Call;
using platform::recording::Calls;

// Single bits, so one mask can test for either press: 0x2 | 0x8 = 0xA matches both downs and
// neither of the ups, 0x4 and 0x10.
constexpr uint32_t kLeftDown = 0x2, kLeftUp = 0x4, kRightDown = 0x8, kRightUp = 0x10;

class SequencerTest : public gui_test::FormsFixture {
 protected:
  // The texts go in unconverted, so a test can plant one that fails to convert. One button of the
  // pair is checked on every call, so setting a step again without `right` puts it back on the
  // left button.
  static void SetStep(int n, const QString& seconds, const QString& x, const QString& y,
                      bool right = false) {
    const auto& step = Form2->StepAt(n);
    step.Seconds->SetText(seconds);
    step.X->SetText(x);
    step.Y->SetText(y);
    (right ? step.Right : step.Left)->SetChecked(true);
  }
  // The interval is set before the timer is enabled, so the countdown starts with the new value.
  static void Arm(int n, uint32_t interval) {
    Form2->Timer(n)->SetInterval(interval);
    Form2->Timer(n)->SetEnabled(true);
  }
  static QString Status() { return Form1->Label5->Caption(); }
  // This counter goes up with the move, not with the press, so it already reads "1" while the
  // first click is still due.
  static QString Clicks() { return Form1->Label10->Caption(); }
  // The message the tick failed with, or empty when it ran to its end.
  static QString Tick(int n) {
    // The handler is called directly, so no time has to pass and the step's timer need not even be
    // enabled. Only rtl::Exception becomes a message; anything else escapes to the test framework.
    try {
      Form2->TimerTimer(n);
    } catch (const rtl::Exception& e) {
      return e.Message();
    }
    return {};
  }
  // Where each press landed, the pointer followed from `start` through the
  // recorded moves.
  static std::vector<std::pair<int, int>> PressPoints(std::pair<int, int> start) {
    std::vector<std::pair<int, int>> points;
    std::pair<int, int> pointer = start;
    for (const Call& call : Calls()) {
      if (call.kind == Call::Kind::SetCursorPos) pointer = {call.x, call.y};
      if (call.kind == Call::Kind::MouseEvent && (call.flags & (kLeftDown | kRightDown)) != 0) {
        points.push_back(pointer);
      }
    }
    return points;
  }
  static std::vector<uint32_t> ButtonFlags() {
    std::vector<uint32_t> flags;
    for (const Call& call : Calls()) {
      if (call.kind == Call::Kind::MouseEvent) flags.push_back(call.flags);
    }
    return flags;
  }
};

TEST_F(SequencerTest, AStepIsAMoveTickThenAClickTickThatHandsOver) {
  SetStep(3, "5", "640", "480", /*right=*/true);
  Form1->Edit4->SetText("250");
  Arm(3, 5000);

  EXPECT_EQ(Tick(3), "");
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].kind, Call::Kind::SetCursorPos);
  EXPECT_EQ(std::tie(Calls()[0].x, Calls()[0].y), std::make_tuple(640, 480));
  // Both halves of a step run on the same timer: the move swaps the step's 5000 ms for the click
  // delay, and the click tick puts the 5000 back.
  EXPECT_EQ(Form2->Timer(3)->Interval(), 250u);
  EXPECT_TRUE(Form2->Timer(3)->Enabled());
  EXPECT_EQ(Clicks(), "1");
  EXPECT_EQ(ClickPhase, 1);
  EXPECT_EQ(Status(), "Click 3. Wait for Click 4");

  Form2->StepAt(3).X->SetText("1");  // read afresh, but the click does not move
  EXPECT_EQ(Tick(3), "");
  EXPECT_EQ(ButtonFlags(), (std::vector<uint32_t>{kRightDown, kRightUp}));
  for (const Call& call : Calls()) {
    if (call.kind != Call::Kind::MouseEvent) continue;
    // dx is 1 because the click tick converted X again, though the pointer still stands at 640
    // from the move.
    EXPECT_EQ(std::tie(call.dx, call.dy, call.data, call.extra),
              std::make_tuple(1u, 480u, 0u, uintptr_t(0)));
  }
  // One move, one press and one release over both ticks.
  EXPECT_EQ(Calls().size(), 3u) << "no second move";
  EXPECT_EQ(ClickPhase, 0);
  EXPECT_EQ(ClickX, 1);
  EXPECT_EQ(Clicks(), "1");
  EXPECT_EQ(Form2->Timer(3)->Interval(), 5000u);
  EXPECT_FALSE(Form2->Timer(3)->Enabled());
  EXPECT_TRUE(Form2->Timer(4)->Enabled());
}

TEST_F(SequencerTest, PassOverAndTheMinusOnePhase) {
  // Steps 2..40 with exactly 0 seconds are passed over, whatever the phase.
  SetStep(5, "0", "bad", "bad");
  // With the phase at 1 a played step would click, so the empty recording below shows that the
  // zero wait is looked at first. The "bad" coordinates raise nothing because they are never
  // converted.
  ClickPhase = 1;
  Arm(5, 1);
  EXPECT_EQ(Tick(5), "");
  EXPECT_EQ(ClickPhase, 1);
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(Form2->Timer(5)->Enabled());
  EXPECT_TRUE(Form2->Timer(6)->Enabled());
  EXPECT_EQ(Status(), "Click 5. Wait for Click 6");

  // " 0" and "$0" convert to 0 as well; "00" too. A negative wait is not 0.
  for (const char* zero : {" 0", "$0", "00", "-0"}) {
    SetStep(7, zero, "1", "1");
    Arm(7, 1);
    EXPECT_EQ(Tick(7), "");
    EXPECT_FALSE(Form2->Timer(7)->Enabled()) << zero;
  }

  // Step 1 is always played, even with 0 seconds.
  SetStep(1, "0", "3", "4");
  // Back to 0, so that a played step 1 shows itself by a move.
  ClickPhase = 0;
  EXPECT_EQ(Tick(1), "");
  EXPECT_EQ(ClickPhase, 1);
  EXPECT_EQ(Calls().back().kind, Call::Kind::SetCursorPos);

  // -1 (after a click whose wait failed to convert): read X and Y, nothing else.
  ClickPhase = -1;
  const size_t calls = Calls().size();
  SetStep(9, "2", "77", "88");
  Arm(9, 1000);
  EXPECT_EQ(Tick(9), "");
  EXPECT_EQ(ClickPhase, 0);
  EXPECT_EQ(std::tie(ClickX, ClickY), std::make_tuple(77, 88));
  EXPECT_EQ(Calls().size(), calls);
  // The step keeps its timer and its full wait, so its next tick is the move, now that the phase
  // is 0.
  EXPECT_TRUE(Form2->Timer(9)->Enabled());
  EXPECT_EQ(Form2->Timer(9)->Interval(), 1000u);
}

TEST_F(SequencerTest, Step40HandsOverToStep1) {
  SetStep(40, "1", "5", "6");
  // Starts between move and click, so a single tick is enough to reach the handover.
  ClickPhase = 1;
  Arm(40, 1000);
  EXPECT_EQ(Tick(40), "");
  EXPECT_EQ(Status(), "Click 40. Wait for Click 1");
  EXPECT_EQ(ButtonFlags(), (std::vector<uint32_t>{kLeftDown, kLeftUp}));
  EXPECT_TRUE(Form2->Timer(1)->Enabled());
  EXPECT_FALSE(Form2->Timer(40)->Enabled());

  Form3->RadioButton2->SetChecked(true);
  // The click left the phase at 0, so this tick is a move; the status names the same pair of steps
  // because it is written on either kind of tick. The radio button has switched the texts to
  // Czech.
  EXPECT_EQ(Tick(40), "");
  EXPECT_EQ(Status(), "Klik 40. Čekání na klik 1");
}

// One failing conversion: the step's texts and phase going in, the message, and the state left
// behind. The fields after the message show how far the tick got before it threw.
struct FailureCase {
  const char* name;
  int step;
  int phase;
  const char* seconds;
  const char* x;
  const char* y;
  const char* delay;
  const char* message;
  // What the tick leaves.
  int phase_after;
  int click_x_after;
  int click_y_after;
  bool moved;
  bool clicked;
  uint32_t interval_after;
  const char* clicks_after;
};

class SequencerFailureTest : public SequencerTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SequencerFailureTest, LeavesTheStateItReached) {
  const FailureCase& c = GetParam();
  // None of the cases uses 9 as a coordinate, so a 9 left afterwards means that the variable was
  // not written. The counter's "7" and the interval of 4000 below serve the same way.
  ClickX = ClickY = 9;
  ClickPhase = c.phase;
  Form1->Label10->SetCaption("7");
  SetStep(c.step, c.seconds, c.x, c.y);
  Form1->Edit4->SetText(c.delay);
  Arm(c.step, 4000);

  EXPECT_EQ(Tick(c.step), c.message);
  // Plain step + 1 is enough here because the cases use steps 1 and 4; step 40 would need the wrap
  // to 1.
  EXPECT_EQ(Status(), QStringLiteral("Click %1. Wait for Click %2").arg(c.step).arg(c.step + 1))
      << "the status text is written first";
  EXPECT_EQ(ClickPhase, c.phase_after);
  EXPECT_EQ(std::tie(ClickX, ClickY), std::tie(c.click_x_after, c.click_y_after));
  bool moved = false;
  for (const Call& call : Calls()) moved |= call.kind == Call::Kind::SetCursorPos;
  EXPECT_EQ(moved, c.moved);
  EXPECT_EQ(!ButtonFlags().empty(), c.clicked);
  EXPECT_TRUE(Form2->Timer(c.step)->Enabled()) << "the timer stays armed to try again";
  EXPECT_EQ(Form2->Timer(c.step)->Interval(), c.interval_after);
  EXPECT_FALSE(Form2->Timer(c.step + 1)->Enabled());
  EXPECT_EQ(Clicks(), c.clicks_after);
}

// The cases follow the order of a tick: seconds, X, Y, the move, then the click delay. X is stored
// before Y is converted, hence 12 and 9 in the "Y" case. A bad delay throws after the move but
// before the count and the phase change, so the next tick moves again. Step 1 has no zero check up
// front, so its bad seconds surface only after the click, when the wait is to be restored, and
// leave the phase at -1.
INSTANTIATE_TEST_SUITE_P(
    EveryConversion, SequencerFailureTest,
    ::testing::Values(
        FailureCase{"Seconds", 4, 0, "x", "1", "2", "1000", "'x' is not a valid integer value", 0,
                    9, 9, false, false, 4000, "7"},
        FailureCase{"SecondsBetweenMoveAndClick", 4, 1, "", "1", "2", "1000",
                    "'' is not a valid integer value", 1, 9, 9, false, false, 4000, "7"},
        FailureCase{"X", 4, 0, "3", "1.5", "2", "1000", "'1.5' is not a valid integer value", 0, 9,
                    9, false, false, 4000, "7"},
        FailureCase{"Y", 4, 0, "3", "12", "2 ", "1000", "'2 ' is not a valid integer value", 0, 12,
                    9, false, false, 4000, "7"},
        FailureCase{"ClickDelay", 4, 0, "3", "12", "13", "1s", "'1s' is not a valid integer value",
                    0, 12, 13, true, false, 4000, "7"},
        FailureCase{"Step1SecondsAfterTheClick", 1, 1, "abc", "12", "13", "1000",
                    "'abc' is not a valid integer value", -1, 12, 13, false, true, 4000, "7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequencerTest, Step1WithABadWaitRepeatsMoveAndClickEveryThirdTick) {
  SetStep(1, "abc", "12", "13");
  Form1->Edit4->SetText("100");
  Arm(1, 1);
  std::vector<int> phases;
  for (int tick = 0; tick < 6; ++tick) {
    // The message is dropped on purpose: the second and fifth ticks fail, and the phases show it.
    Tick(1);
    phases.push_back(ClickPhase);
  }
  // move, click (fails after clicking: -1), -1 -> 0, move, click, -1 -> 0
  EXPECT_EQ(phases, (std::vector<int>{1, -1, 0, 1, -1, 0}));
  // Two clicks of a press and a release each.
  EXPECT_EQ(ButtonFlags().size(), 4u);
  EXPECT_EQ(Clicks(), "2");
  SetStep(1, "2", "12", "13");
  // Six ticks end on phase 0, so these two are a move and a complete click, which can now restore
  // the wait and hand over.
  Tick(1);
  Tick(1);
  EXPECT_TRUE(Form2->Timer(2)->Enabled()) << "mended, the chain goes on";
}

// A timer with interval 0 stays enabled but does not run. The phase remains 1, waiting for a click
// tick that the timer will not deliver.
TEST_F(SequencerTest, AClickDelayOfZeroHaltsTheRunAtTheMove) {
  SetStep(1, "1", "1", "1");
  Form1->Edit4->SetText("0");
  Arm(1, 1);
  EXPECT_EQ(Tick(1), "");
  EXPECT_EQ(ClickPhase, 1);
  EXPECT_TRUE(Form2->Timer(1)->Enabled());
  EXPECT_FALSE(Form2->Timer(1)->Running());
}

// The product wraps as an unsigned 32-bit number: 4294968 * 1000 = 4294968000, less 4294967296
// leaves 704. For -1 it is 4294967296 - 1000 = 4294966296, and 2^29 * 1000 is a multiple of 2^32,
// so 0.
TEST_F(SequencerTest, IntervalsAreTheWaitTimesAThousandModulo2To32) {
  const std::pair<int32_t, uint32_t> cases[] = {
      {0, 0},          {1, 1000},
      {5, 5000},       {4294967, 4294967000u},
      {4294968, 704},  {-1, 4294966296u},
      {1 << 29, 0},    {int32_t(1u << 31), 0},
      {-4294967, 296}, {2147483647, 4294966296u},
  };
  for (const auto& [seconds, interval] : cases) {
    EXPECT_EQ(sequencer::WaitInterval(seconds), interval) << seconds;
  }
}

TEST_F(SequencerTest, StartGivesEveryStepItsWaitRaisesZerosAndArmsStep1AndTheSecondsCounter) {
  SetStep(1, "1", "0", "0");
  SetStep(2, "5", "0", "0");
  SetStep(3, "4294968", "0", "0");
  SetStep(4, "-1", "0", "0");
  SetStep(5, "536870912", "0", "0");  // 2^29
  Form1->Label10->SetCaption("12");
  Form1->Label8->SetCaption("34");
  Form1->Button1->Click();

  EXPECT_EQ(Clicks(), "0");
  EXPECT_EQ(Form1->Label8->Caption(), "0");
  EXPECT_EQ(Status(), "Clicks Runing. Wait for Click 1");
  // Step 5's product wraps to 0 and is raised to 1 like a plain zero, since a timer with interval
  // 0 would never tick and the chain would stop there.
  const uint32_t expected[] = {1000, 5000, 704, 4294966296u, 1};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(Form2->Timer(n)->Interval(), expected[n - 1]) << n;
  // These steps still hold their default of 0 seconds.
  for (int n = 6; n <= 40; ++n) EXPECT_EQ(Form2->Timer(n)->Interval(), 1u) << n;
  EXPECT_TRUE(Form2->Timer(1)->Enabled());
  for (int n = 2; n <= 40; ++n) EXPECT_FALSE(Form2->Timer(n)->Enabled()) << n;
  EXPECT_TRUE(Form1->Timer2->Enabled());
  EXPECT_EQ(ClickPhase, 0) << "Start leaves the run state alone";

  Form3->RadioButton2->SetChecked(true);
  Form1->Button2->Click();
  for (int n = 1; n <= 40; ++n) EXPECT_FALSE(Form2->Timer(n)->Enabled()) << n;
  EXPECT_FALSE(Form1->Timer2->Enabled());
  EXPECT_EQ(Status(), "Klikání zastaveno");
  EXPECT_EQ(Clicks(), "0");
  EXPECT_EQ(Form2->Timer(2)->Interval(), 5000u) << "Stop leaves the intervals";
  Form1->Button1->Click();
  EXPECT_EQ(Status(), "Klikání zahájeno. Čekám na 1. klik");
}

TEST_F(SequencerTest, AStartThatFailsAtStep3LeavesStepsBeforeItSetAndNothingRunning) {
  SetStep(1, "0", "0", "0");
  SetStep(2, "7", "0", "0");
  SetStep(3, "x", "0", "0");
  SetStep(4, "9", "0", "0");
  Form1->Label10->SetCaption("5");
  Form1->Label8->SetCaption("6");
  Form1->Label5->SetCaption("READY");

  QString message;
  try {
    // Called directly rather than through the button, so that the exception arrives in this catch.
    sequencer::Start();
  } catch (const rtl::Exception& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, "'x' is not a valid integer value");
  EXPECT_EQ(Clicks(), "0");
  EXPECT_EQ(Status(), "Clicks Runing. Wait for Click 1");
  // Zeros are raised in a later pass, after all the waits have been converted, and the failure at
  // step 3 comes before it.
  EXPECT_EQ(Form2->Timer(1)->Interval(), 0u) << "not yet raised to 1 ms";
  EXPECT_EQ(Form2->Timer(2)->Interval(), 7000u);
  EXPECT_EQ(Form2->Timer(3)->Interval(), 1000u);
  // Step 4's text would give 9000; 1000 is what the timer held before Start.
  EXPECT_EQ(Form2->Timer(4)->Interval(), 1000u);
  EXPECT_FALSE(Form2->Timer(1)->Enabled());
  EXPECT_FALSE(Form1->Timer2->Enabled());
  // The click counter and the status are written before the conversions, the seconds counter after
  // them, so this one keeps its old text.
  EXPECT_EQ(Form1->Label8->Caption(), "6");
}

TEST_F(SequencerTest, StartDuringARunArmsASecondChainSharingOnePhase) {
  // X is the step's number, so a press point tells whose move put the pointer there.
  for (int n = 1; n <= 4; ++n) SetStep(n, "1", QString::number(n), "0");
  Form1->Button1->Click();
  // Disabled by hand so that the second Start can be seen to arm it again.
  Form2->Timer(1)->SetEnabled(false);
  Arm(3, 1000);
  Tick(3);  // moves to step 3's point; the run waits for its click
  Form1->Button1->Click();
  EXPECT_TRUE(Form2->Timer(1)->Enabled());
  EXPECT_TRUE(Form2->Timer(3)->Enabled());
  EXPECT_EQ(ClickPhase, 1) << "a Start during a run keeps the phase";

  Tick(1);  // clicks at step 3's point and hands step 1's chain to step 2
  Tick(3);  // moves to step 3's point again
  EXPECT_EQ(PressPoints({0, 0}), (std::vector<std::pair<int, int>>{{3, 0}}));
  // Move, press, release, move: step 1's tick used up the phase that step 3 had set, so step 3 had
  // to move again instead of clicking.
  EXPECT_EQ(Calls().size(), 4u);
  EXPECT_EQ(Calls().back().kind, Call::Kind::SetCursorPos);
  EXPECT_TRUE(Form2->Timer(2)->Enabled());
  EXPECT_TRUE(Form2->Timer(3)->Enabled());
}

// An autostop on the clicks counter ends a run between the counted move and
// its click. The next Start must not press wherever the user's pointer has
// gone since: it begins with step 1's move.
TEST_F(SequencerTest, AStartAfterAStopBetweenMoveAndClickBeginsWithStep1sMove) {
  SetStep(1, "1", "100", "100");
  SetStep(2, "1", "200", "200");
  Form1->Edit4->SetText("300");
  Form3->RadioButton4->SetChecked(true);
  Form3->Edit2->SetText("3");
  Form1->Button1->Click();
  // Step 1 moves and clicks, step 2 moves and clicks, step 1 moves: three moves counted, two
  // clicks made, and the phase left at 1.
  for (int n : {1, 1, 2, 2, 1}) Tick(n);  // the third move counts "3"
  Form3->Timer3Timer();
  ASSERT_FALSE(sequencer::Playing()) << "the autostop";
  ASSERT_EQ(ClickPhase, 1);

  // Drops the first run's calls, so PressPoints sees only what follows the second Start. A phase
  // kept from the first run would show as a press at (600, 700).
  platform::recording::Reset();
  platform::recording::SetPointer(600, 700);
  Form1->Button1->Click();
  Tick(1);
  Tick(1);
  EXPECT_EQ(PressPoints({600, 700}), (std::vector<std::pair<int, int>>{{100, 100}}));
  EXPECT_EQ(Clicks(), "1");
  EXPECT_TRUE(Form2->Timer(2)->Enabled());
  EXPECT_EQ(ClickPhase, 0);
}

TEST_F(SequencerTest, ZeroingAStepsSecondsBetweenMoveAndClickMakesTheNextStepClickWithoutMoving) {
  SetStep(2, "1", "20", "20");
  SetStep(3, "1", "30", "30", /*right=*/true);
  Arm(2, 1000);
  Tick(2);  // move to step 2's point
  SetStep(2, "0", "20", "20");
  // Passing over arms the next timer without touching the phase, so step 3 begins with its click:
  // its own right button, at step 2's point.
  Tick(2);  // passed over with the phase still 1
  EXPECT_TRUE(Form2->Timer(3)->Enabled());
  Tick(3);
  EXPECT_EQ(ButtonFlags(), (std::vector<uint32_t>{kRightDown, kRightUp}));
  EXPECT_EQ(Calls().size(), 3u);
  // Only step 2's move was counted.
  EXPECT_EQ(Clicks(), "1");
}

}  // namespace

namespace {

TEST_F(SequencerTest, EachStepTimerPlaysItsOwnStep) {
  // 40 covers the wrap: n % 40 + 1 gives 18 for 17 and 1 for 40.
  for (int n : {2, 17, 40}) {
    SetStep(n, "0", "0", "0");  // passed over: one tick, then the next step's timer
    // Here the real timer has to fire; the handler is not called by hand as in the other tests.
    Arm(n, 1);
    ASSERT_SOON_EQ(Status(), QStringLiteral("Click %1. Wait for Click %2").arg(n).arg(n % 40 + 1));
    // Stops the chain, which would otherwise run on and overwrite the status that the next round
    // waits for.
    Form2->Timer(n % 40 + 1)->SetEnabled(false);
  }
}

}  // namespace
