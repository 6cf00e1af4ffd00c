#include "sequencer/step_player.h"

#include "app/run_state.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "i18n/status_texts.h"
#include "platform/input.h"
#include "platform/input_route.h"
#include "rtl/exception.h"
#include "rtl/int_conversion.h"
#include "toolkit/keys/global_key_commands.h"
#include "toolkit/outside_world.h"

namespace sequencer {

namespace {

// Every value is read from its field at the moment of use, so an edit takes
// effect at the next tick, also during a run. A conversion that fails ends
// the tick right there and leaves the state it reached.
int32_t SecondsOf(int n) {
  return rtl::StrToInt(Form2->StepAt(n).Seconds->Text());
}

void HandOver(int from, int to) {
  Form2->Timer(from)->SetEnabled(false);
  Form2->Timer(to)->SetEnabled(true);
}

void Press(uint32_t down, uint32_t up) {
  platform::mouse_event(down, uint32_t(ClickX), uint32_t(ClickY), 0, 0);
  platform::mouse_event(up, uint32_t(ClickX), uint32_t(ClickY), 0, 0);
}

void AddOne(toolkit::TLabel* counter) {
  // Wraps like the 32-bit integer it is.
  const auto value = uint32_t(rtl::StrToInt(counter->Caption()));
  counter->SetCaption(rtl::IntToStr(int32_t(value + 1)));
}

}  // namespace

void PlayStepTick(int n) {
  // A route can be lost during a run (the compositor quit, the desktop ended
  // its session): the table would play on without a press. It is held up
  // here instead, like a step whose field fails, and its box says why until
  // the user stops the run.
  if (std::string why_not; !platform::InputRouteReady(&why_not)) {
    throw rtl::Exception(QString::fromStdString(why_not));
  }
  const TForm2::Step& step = Form2->StepAt(n);
  const int next = NextStep(n);
  Form1->Label5->SetCaption(i18n::StepStatus(n, NextStep(n), EnglishInForce()));

  // Steps 2..40 with exactly 0 seconds are passed over; step 1 always plays.
  if (n != 1 && SecondsOf(n) == 0) {
    HandOver(n, next);
    return;
  }

  ClickX = rtl::StrToInt(step.X->Text());
  ClickY = rtl::StrToInt(step.Y->Text());

  if (ClickPhase == 0) {
    platform::SetCursorPos(ClickX, ClickY);
    toolkit::NotePointerMoved();
    step.Timer->SetInterval(uint32_t(rtl::StrToInt(Form1->Edit4->Text())));
    AddOne(Form1->Label10);
  }
  // Tested on the phase as it now stands: a tick makes the move or the
  // click, never both.
  if (ClickPhase == 1) {
    if (step.Left->Checked()) Press(platform::MOUSEEVENTF_LEFTDOWN, platform::MOUSEEVENTF_LEFTUP);
    if (step.Right->Checked()) {
      Press(platform::MOUSEEVENTF_RIGHTDOWN, platform::MOUSEEVENTF_RIGHTUP);
    }
    ClickPhase = -1;
    step.Timer->SetInterval(WaitInterval(SecondsOf(n)));
    HandOver(n, next);
  }
  ClickPhase += 1;
}

void Start() {
  // A route that cannot click would run the table without a single press;
  // the user hears why before anything of the run changes.
  std::string why_not;
  if (!platform::InputRouteReady(&why_not)) throw rtl::Exception(QString::fromStdString(why_not));
  Form1->Label10->SetCaption(QStringLiteral("0"));
  Form1->Label5->SetCaption(i18n::StartStatus(EnglishInForce()));
  for (int n = 1; n <= kSteps; ++n) Form2->Timer(n)->SetInterval(WaitInterval(SecondsOf(n)));
  // A product of 0 (a wait of 0, or a multiple of 2^29 s) would never tick.
  for (int n = 1; n <= kSteps; ++n) {
    if (Form2->Timer(n)->Interval() == 0) Form2->Timer(n)->SetInterval(1);
  }
  // A run from idle begins with step 1's move. A click left pending by a
  // Stop between a move and its click (an autostop on the clicks counter
  // always ends there) would press wherever the user's pointer now is. A
  // Start during a run keeps the phase the running chain shares.
  if (!Playing()) ClickPhase = 0;
  Form2->Timer(1)->SetEnabled(true);
  Form1->Timer2->SetEnabled(true);
  Form1->Label8->SetCaption(QStringLiteral("0"));
  // F8 is the program's only while a run plays; a Start that failed above
  // left it as it was, with the run that was playing or with none.
  toolkit::HoldGlobalKeys(true);
  toolkit::PaceLooksForRun(true);
  Form3->ShowKeyHold();
}

void Stop() {
  for (int n = 1; n <= kSteps; ++n) Form2->Timer(n)->SetEnabled(false);
  Form1->Timer2->SetEnabled(false);
  Form1->Label5->SetCaption(i18n::StopStatus(EnglishInForce()));
  toolkit::HoldGlobalKeys(false);
  toolkit::PaceLooksForRun(false);
}

bool Playing() {
  for (int n = 1; n <= kSteps; ++n) {
    if (Form2->Timer(n)->Enabled()) return true;
  }
  return false;
}

}  // namespace sequencer
