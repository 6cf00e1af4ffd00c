// The options window's hand-on-the-mouse option on the recording desktop:
// which input stops a run, and that the option changes nothing else.
#include <gtest/gtest.h>

#include <QTest>

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms_fixture.h"
#include "platform/recording/recording.h"
#include "toolkit/outside_world.h"

namespace {

using platform::InputEvent;
using platform::InputEventKind;
namespace recording = platform::recording;

// The windows made afresh with a listener on the recording desktop, which
// the read-out and the option both hear.
class HandsOffTest : public gui_test::FormsFixture {
 protected:
  void SetUp() override {
    recording::Reset();
    recording::SetListenerAvailable(true);
    CreateForms();
  }

  // Sends the event and returns once the program has heard it.
  void Send(const InputEvent& event) {
    const uint64_t heard = toolkit::HeardCount(event.kind);
    ASSERT_TRUE(recording::SendInputEvent(event));
    ASSERT_SOON(toolkit::HeardCount(event.kind) > heard);
    // What the hearing set off (a command) has run too.
    QTest::qWait(20);
  }

  void StartRun() {
    Form2->StepAt(1).Seconds->SetText("100");
    Form1->Button1->Click();
    ASSERT_TRUE(sequencer_playing());
  }
  static bool sequencer_playing() { return Form2->Timer(1)->Enabled(); }
};

struct TouchCase {
  const char* name;
  bool ticked;
  bool running;
  InputEvent event;
  bool stops;
};

void PrintTo(const TouchCase& c, std::ostream* out) {
  *out << c.name;
}

InputEvent Event(InputEventKind kind, bool physical) {
  InputEvent event;
  event.kind = kind;
  event.source_device = physical ? 11 : 4;
  event.from_physical_device = physical;
  return event;
}

class TouchTest : public HandsOffTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(TouchTest, OnlyAHandOnTheMouseDuringARunWithTheOptionTickedStopsIt) {
  const TouchCase& c = GetParam();
  Form3->CheckBox2->SetChecked(c.ticked);
  if (c.running) {
    ASSERT_NO_FATAL_FAILURE(StartRun());
  }
  const QString status = Form1->Label5->Caption();

  ASSERT_NO_FATAL_FAILURE(Send(c.event));
  EXPECT_EQ(sequencer_playing(), c.running && !c.stops);
  EXPECT_EQ(Form1->Timer2->Enabled(), c.running && !c.stops);
  EXPECT_EQ(Form1->Label5->Caption(), c.stops ? QString("Clicks Stoped") : status);
  EXPECT_TRUE(recording::Calls().empty()) << "the step's pointer move is 100 s away";
}

INSTANTIATE_TEST_SUITE_P(
    Touches, TouchTest,
    ::testing::Values(
        TouchCase{"Motion", true, true, Event(InputEventKind::RawMotion, true), true},
        TouchCase{"ButtonPress", true, true, Event(InputEventKind::RawButtonPress, true), true},
        TouchCase{"SynthesisedMotion", true, true, Event(InputEventKind::RawMotion, false), false},
        TouchCase{"SynthesisedPress", true, true, Event(InputEventKind::RawButtonPress, false),
                  false},
        TouchCase{"Warp", true, true, Event(InputEventKind::PointerMoved, false), false},
        TouchCase{"OptionOff", false, true, Event(InputEventKind::RawMotion, true), false},
        TouchCase{"NoRun", true, false, Event(InputEventKind::RawMotion, true), false}),
    [](const auto& info) { return info.param.name; });

TEST_F(HandsOffTest, AStoppedRunStaysStoppedAndTheNextRunIsWatchedAgain) {
  Form3->CheckBox2->SetChecked(true);
  ASSERT_NO_FATAL_FAILURE(StartRun());
  ASSERT_NO_FATAL_FAILURE(Send(Event(InputEventKind::RawMotion, true)));
  ASSERT_FALSE(sequencer_playing());
  // More of the same hand's motion neither starts nor stops anything.
  Form1->Label5->SetCaption("READY");
  ASSERT_NO_FATAL_FAILURE(Send(Event(InputEventKind::RawMotion, true)));
  EXPECT_EQ(Form1->Label5->Caption(), "READY");
  EXPECT_FALSE(sequencer_playing());

  ASSERT_NO_FATAL_FAILURE(StartRun());
  ASSERT_NO_FATAL_FAILURE(Send(Event(InputEventKind::RawButtonPress, true)));
  EXPECT_FALSE(sequencer_playing());
}

// Where the desktop cannot tell which device moved, nothing could stop the
// run: the option cannot be ticked, instead of being ticked in vain.
TEST_F(HandsOffTest, WithoutAListenerTheOptionIsGreyedOut) {
  EXPECT_TRUE(Form3->CheckBox2->isEnabled());
  DestroyForms();
  recording::SetListenerAvailable(false);
  CreateForms();
  EXPECT_FALSE(Form3->CheckBox2->isEnabled());
  EXPECT_FALSE(Form3->CheckBox2->Checked());
}

// Through the compositor the program's own moves come from the seat's
// pointer, as the user's do: the option could only stop its own runs.
TEST_F(HandsOffTest, OnACompositorRouteTheOptionIsGreyedOut) {
  for (platform::InputRoute route : {platform::InputRoute::Wlroots, platform::InputRoute::Portal}) {
    SCOPED_TRACE(platform::InputRouteName(route));
    DestroyForms();
    recording::SetInputRoute(route, "input goes through the compositor.");
    CreateForms();
    EXPECT_FALSE(Form3->CheckBox2->isEnabled());
  }
  DestroyForms();
  recording::SetInputRoute(platform::InputRoute::X11, "input goes through the x11 route.");
  CreateForms();
  EXPECT_TRUE(Form3->CheckBox2->isEnabled());
}

// Off at every start, below the options' boxes, which keep their places, and
// in both languages.
TEST_F(HandsOffTest, TheOptionIsOffAtStartAndFollowsTheLanguage) {
  EXPECT_FALSE(Form3->CheckBox2->Checked());
  EXPECT_EQ(Form3->CheckBox2->geometry(), QRect(8, 94, 281, 17));
  EXPECT_LT(Form3->GroupBox4->geometry().bottom(), Form3->CheckBox2->y());
  EXPECT_LT(Form3->CheckBox2->geometry().bottom(), Form3->Label3->y());
  EXPECT_EQ(Form3->CheckBox2->Caption(), "Stop when the mouse is moved by hand");
  Form3->RadioButton2->SetChecked(true);
  Form3->Timer2Timer();
  EXPECT_EQ(Form3->CheckBox2->Caption(), "Zastavit při pohybu myší");
}

}  // namespace
