// Samplers of the outside world with the desktop's input listener: asleep
// while nothing happens, woken by the motion the listener hears, the
// program's own moves and input to its windows, never by a clock nor by the
// program's other work.
#include "toolkit/outside_world.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QTest>

#include "forms_fixture.h"
#include "platform/recording/recording.h"
#include "toolkit/application.h"
#include "toolkit/timer.h"

namespace {

using platform::InputEvent;
using platform::InputEventKind;
using toolkit::TPolls;
using toolkit::TTimer;

InputEvent Heard(InputEventKind kind) {
  InputEvent event;
  event.kind = kind;
  return event;
}

class OutsideWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::recording::Reset();
    platform::recording::SetListenerAvailable(true);
  }
  void TearDown() override {
    platform::recording::Reset();
    toolkit::ResetApplication();
  }

  // A 20 ms sampler (the waits below sleep 10 ms at a time, which a 1 ms
  // one would count as 10 ms of quiet) beside a 1 ms program-state poller,
  // both counted.
  TTimer* MakeSampler() {
    auto* sampler = new TTimer(&owner, "Timer1", TPolls::OutsideWorld);
    sampler->SetInterval(20);
    sampler->SetOnTimer([this] { ++samples; });
    return sampler;
  }
  TTimer* MakePoller() {
    auto* poller = new TTimer(&owner, "Timer3", TPolls::ProgramState);
    poller->SetInterval(1);
    poller->SetOnTimer([this] { ++polls; });
    return poller;
  }

  QObject owner;
  int samples = 0;
  int polls = 0;
};

TEST_F(OutsideWorldTest, ASamplerSleepsAndEachEventHeardWakesItWithoutWakingProgramStatePollers) {
  TTimer* sampler = MakeSampler();
  TTimer* poller = MakePoller();
  ASSERT_TRUE(toolkit::OutsideWorldHeard());
  const auto options = platform::recording::ListenerOptions();
  ASSERT_TRUE(options.has_value());
  EXPECT_GT(options->pointer_check_ms, 0u);
  EXPECT_LE(options->pointer_check_ms, 250u) << "a warp must show within 250 ms";

  for (InputEventKind kind : {InputEventKind::RawMotion, InputEventKind::PointerMoved}) {
    ASSERT_SOON(sampler->Sleeping() && poller->Sleeping());
    const int asleep_at = samples;
    const int polls_before = polls;
    QTest::qWait(30);
    EXPECT_EQ(samples, asleep_at) << "an asleep sampler must not be woken by a clock";

    const uint64_t heard = toolkit::HeardCount(kind);
    ASSERT_TRUE(platform::recording::SendInputEvent(Heard(kind)));
    ASSERT_SOON(samples > asleep_at);
    EXPECT_EQ(toolkit::HeardCount(kind), heard + 1);
    EXPECT_FALSE(sampler->Sleeping());
    EXPECT_EQ(polls, polls_before) << "motion outside changes no program state";
  }
}

TEST_F(OutsideWorldTest, OneMotionIsSampledOnceAndMotionThatGoesOnIsSampledAgain) {
  TTimer* sampler = MakeSampler();
  ASSERT_SOON(sampler->Sleeping());
  const int asleep_at = samples;
  ASSERT_TRUE(platform::recording::SendInputEvent(Heard(InputEventKind::RawMotion)));
  ASSERT_SOON(samples == asleep_at + 1);
  // Heard before the sampler's next tick: its last position is sampled too.
  ASSERT_TRUE(platform::recording::SendInputEvent(Heard(InputEventKind::PointerMoved)));
  ASSERT_SOON(samples == asleep_at + 2);
  ASSERT_SOON(sampler->Sleeping());
  EXPECT_EQ(samples, asleep_at + 2) << "a motion is sampled once, not for a second after it";
  // A press leaves the pointer where it was.
  ASSERT_TRUE(platform::recording::SendInputEvent(Heard(InputEventKind::RawButtonPress)));
  QTest::qWait(50);
  EXPECT_EQ(samples, asleep_at + 2);
}

TEST_F(OutsideWorldTest, InputAndTheProgramsOwnMovesWakeAnAsleepSamplerButItsOtherWorkDoesNot) {
  TTimer* sampler = MakeSampler();
  ASSERT_SOON(sampler->Sleeping());
  int asleep_at = samples;

  // A run's ticks and what they post (repaints, queued calls) move nothing.
  int ticks = 0;
  auto* step = new TTimer(&owner, "Timer5");
  step->SetInterval(1);
  step->SetOnTimer([&] {
    ++ticks;
    QCoreApplication::postEvent(&owner, new QEvent(QEvent::User));
  });
  ASSERT_SOON(ticks >= 20);
  delete step;
  QCoreApplication::processEvents();
  EXPECT_TRUE(sampler->Sleeping());
  EXPECT_EQ(samples, asleep_at) << "the program's own work woke the sampler";

  // Its own move of the pointer, whatever route it takes, does.
  toolkit::NotePointerMoved();
  ASSERT_SOON(samples > asleep_at);
  ASSERT_SOON(sampler->Sleeping());

  // So does typing into the read-out's box, which is overwritten at once.
  asleep_at = samples;
  QCoreApplication::postEvent(&owner, new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier));
  ASSERT_SOON(samples > asleep_at);
}

TEST_F(OutsideWorldTest, TheListenerLivesAsLongAsItsSamplersAndASamplerWokenByItCanGo) {
  TTimer* first = MakeSampler();
  TTimer* second = MakeSampler();
  EXPECT_TRUE(platform::recording::ListenerOpen());
  ASSERT_SOON(first->Sleeping());
  platform::recording::SendInputEvent(Heard(InputEventKind::RawMotion));
  ASSERT_SOON(!first->Sleeping());
  delete first;
  // Activity after its end must not reach the deleted sampler.
  QObject target;
  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  EXPECT_TRUE(platform::recording::ListenerOpen());
  delete second;
  EXPECT_FALSE(platform::recording::ListenerOpen());
  EXPECT_FALSE(toolkit::OutsideWorldHeard());
}

TEST_F(OutsideWorldTest, WithoutAListenerASamplerSlowsDownAndKeepsPolling) {
  platform::recording::SetListenerAvailable(false);
  TTimer* sampler = MakeSampler();
  EXPECT_FALSE(toolkit::OutsideWorldHeard());
  ASSERT_SOON(sampler->SlowedDown());
  EXPECT_FALSE(sampler->Sleeping());
  const int slowed_at = samples;
  ASSERT_SOON(samples > slowed_at);
}

}  // namespace
