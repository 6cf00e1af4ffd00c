// F8 and F7 on the recording desktop. F8 is the program's only while a run
// plays: taken at Start, given back however the run ends, and untouched by a
// Start that fails; while it is taken it is the Stop button. F7 works in the
// program's own windows: which step it fills and where the focus goes next.
// The options window's key lines and F8's note.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <memory>

#include "app/startup.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms_fixture.h"
#include "platform/recording/recording.h"
#include "sequencer/step_player.h"
#include "toolkit/application.h"

namespace {

using platform::GlobalKey;
using platform::KeyHold;
namespace recording = platform::recording;

class GlobalKeysTest : public ::testing::Test {
 protected:
  void TearDown() override {
    DestroyForms();
    keys.reset();
    toolkit::ResetApplication();
    recording::Reset();
  }
  // As the program starts: the keys, then the windows.
  void Open(KeyHold stop = KeyHold::Grabbed) {
    recording::Reset();
    recording::SetGlobalKeysAvailable(true);
    recording::SetKeyHold(GlobalKey::Stop, stop);
    keys = ListenToGlobalKeys();
    ASSERT_TRUE(keys);
    CreateForms();
    Form1->show();
  }
  // Step 1 alone, played once at once (a wait of 0 does not come round).
  static void StartQuickRun() {
    Form2->StepAt(1).Seconds->SetText("0");
    Form1->Edit4->SetText("1");
    Form1->Button1->Click();
    ASSERT_TRUE(Form2->Timer(1)->Enabled());
  }

  std::unique_ptr<QObject> keys;
};

TEST_F(GlobalKeysTest, WhileNothingPlaysF8IsLeftToTheFocusedProgram) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_FALSE(recording::GlobalKeysTaken());
  EXPECT_FALSE(recording::PressGlobalKey(GlobalKey::Stop)) << "F8 was taken while idle";
  QTest::qWait(50);
  EXPECT_EQ(Form1->Label5->Caption(), "READY");
}

struct RunEndCase {
  const char* name;
  void (*end)();
};

class RunEndTest : public GlobalKeysTest, public ::testing::WithParamInterface<RunEndCase> {};

// However the run ends, F8 goes back; only while the run played was it the
// program's, and there it was the Stop button.
TEST_P(RunEndTest, F8IsTakenAtStartAndGivenBackWhenTheRunEnds) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(StartQuickRun());
  EXPECT_TRUE(recording::GlobalKeysTaken());
  GetParam().end();
  ASSERT_SOON(!sequencer::Playing());
  EXPECT_EQ(Form1->Label5->Caption(), "Clicks Stoped");
  EXPECT_FALSE(recording::GlobalKeysTaken());
  // The watcher clicks Stop at every tick while a limit is met.
  Form3->RadioButton5->SetChecked(true);
  Form1->Label5->SetCaption("after");
  EXPECT_FALSE(recording::PressGlobalKey(GlobalKey::Stop));
  QTest::qWait(50);
  EXPECT_EQ(Form1->Label5->Caption(), "after");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RunEndTest,
    ::testing::Values(RunEndCase{"StopButton", [] { Form1->Button2->Click(); }},
                      RunEndCase{"F8",
                                 [] { ASSERT_TRUE(recording::PressGlobalKey(GlobalKey::Stop)); }},
                      RunEndCase{"Autostop",
                                 [] {
                                   Form3->Edit2->SetText("1");
                                   Form3->RadioButton4->SetChecked(true);
                                 }}),
    [](const auto& info) { return info.param.name; });

TEST_F(GlobalKeysTest, AStartThatFailsLeavesF8AsItWas) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Form2->StepAt(5).Seconds->SetText("zz");
  Form1->Button1->Click();
  EXPECT_FALSE(Form2->Timer(1)->Enabled());
  EXPECT_FALSE(recording::GlobalKeysTaken()) << "a Start that played nothing took F8";

  Form2->StepAt(5).Seconds->SetText("0");
  ASSERT_NO_FATAL_FAILURE(StartQuickRun());
  Form2->StepAt(5).Seconds->SetText("zz");
  Form1->Button1->Click();
  EXPECT_TRUE(recording::GlobalKeysTaken()) << "the run plays on without its Stop key";
  ASSERT_TRUE(recording::PressGlobalKey(GlobalKey::Stop));
  ASSERT_SOON(!recording::GlobalKeysTaken());
}

// F8's note: from the Start that found the key held by another program, in
// the row below F7's, the window growing by that row; gone again from the
// Start that took it alone.
TEST_F(GlobalKeysTest, F8HeldByAnotherProgramIsNotedFromTheStartThatFoundIt) {
  ASSERT_NO_FATAL_FAILURE(Open(KeyHold::HeldByAnother));
  EXPECT_FALSE(Form3->Label4->isVisibleTo(Form3)) << "nothing is known before a run";
  EXPECT_EQ(Form3->size(), QSize(297, 144));

  ASSERT_NO_FATAL_FAILURE(StartQuickRun());
  EXPECT_TRUE(Form3->Label4->isVisibleTo(Form3));
  EXPECT_EQ(Form3->Label4->y(), 146);
  EXPECT_EQ(Form3->size(), QSize(297, 160));
  ASSERT_TRUE(recording::PressGlobalKey(GlobalKey::Stop)) << "still heard";
  ASSERT_SOON(!recording::GlobalKeysTaken());
  EXPECT_TRUE(Form3->Label4->isVisibleTo(Form3)) << "the last Start's finding stays";

  recording::SetKeyHold(GlobalKey::Stop, KeyHold::Grabbed);
  ASSERT_NO_FATAL_FAILURE(StartQuickRun());
  EXPECT_FALSE(Form3->Label4->isVisibleTo(Form3));
  EXPECT_EQ(Form3->size(), QSize(297, 144));
}

// On a Wayland desktop that offers no shortcut for F8 (a wlroots compositor,
// GNOME), the note's row says where F8 still works, from the Start that
// found it so; a desktop that binds it (KDE) shows no note.
TEST_F(GlobalKeysTest, F8HeardOnlyInXWindowsIsNotedFromTheStartThatFoundIt) {
  ASSERT_NO_FATAL_FAILURE(Open(KeyHold::XWindowsOnly));
  EXPECT_FALSE(Form3->Label8->isVisibleTo(Form3)) << "nothing is known before a run";

  ASSERT_NO_FATAL_FAILURE(StartQuickRun());
  EXPECT_TRUE(Form3->Label8->isVisibleTo(Form3));
  EXPECT_FALSE(Form3->Label4->isVisibleTo(Form3));
  EXPECT_EQ(Form3->Label8->y(), 146);
  EXPECT_EQ(Form3->size(), QSize(297, 160));
  EXPECT_LE(Form3->Label8->geometry().right(), Form3->width() - 1);
  ASSERT_TRUE(recording::PressGlobalKey(GlobalKey::Stop));
  ASSERT_SOON(!recording::GlobalKeysTaken());

  recording::SetKeyHold(GlobalKey::Stop, KeyHold::Grabbed);
  ASSERT_NO_FATAL_FAILURE(StartQuickRun());
  EXPECT_FALSE(Form3->Label8->isVisibleTo(Form3));
  EXPECT_EQ(Form3->size(), QSize(297, 144));
}

TEST_F(GlobalKeysTest, TheKeyLinesSayWhenEachKeyWorksInBothLanguages) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(Form3->GroupBox4->geometry(), QRect(136, 0, 161, 89));
  EXPECT_EQ(Form3->GroupBox3->geometry(), QRect(0, 48, 137, 41));
  EXPECT_EQ(Form3->Label3->y(), 114);
  EXPECT_EQ(Form3->Label5->y(), 130);
  const struct {
    QRadioButton* language;
    const char *f8, *f7, *note, *x_windows_note;
  } languages[] = {
      {Form3->RadioButton2, "F8: Stop (za běhu)", "F7: vzít bod", "F8 drží také jiný program.",
       "F8 funguje jen při zaměřeném okně X11."},
      {Form3->RadioButton1, "F8: Stop (while running)", "F7: take point",
       "F8 is held by another program too.", "F8 works only while an X11 window has the focus."},
  };
  for (const auto& l : languages) {
    static_cast<toolkit::TRadioButton*>(l.language)->SetChecked(true);
    Form3->Timer2Timer();
    EXPECT_EQ(Form3->Label3->Caption(), QString::fromUtf8(l.f8));
    EXPECT_EQ(Form3->Label5->Caption(), QString::fromUtf8(l.f7));
    EXPECT_EQ(Form3->Label4->Caption(), QString::fromUtf8(l.note));
    EXPECT_EQ(Form3->Label8->Caption(), QString::fromUtf8(l.x_windows_note));
    for (toolkit::TLabel* line : {Form3->Label3, Form3->Label5}) {
      EXPECT_LE(line->geometry().bottom(), Form3->height() - 1);
    }
  }
}

struct TakePointCase {
  const char* name;
  int focused_step;  // 0: no step has had the focus
  int field;         // 0 wait, 1 X, 2 Y, 3 Right
  int filled_step;
  int next_step;
};

class TakePointTest : public GlobalKeysTest, public ::testing::WithParamInterface<TakePointCase> {};

TEST_P(TakePointTest, F7InTheProgramsWindowsFillsTheFocusedStepAndFocusesTheNextWait) {
  const TakePointCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open());
  Form2->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form2));
  QWidget* target = Form2;
  if (c.focused_step > 0) {
    const TForm2::Step& step = Form2->StepAt(c.focused_step);
    QWidget* fields[] = {step.Seconds, step.X, step.Y, step.Right};
    target = fields[c.field];
    target->setFocus();
  }
  recording::SetPointer(-5, 1203);
  QTest::keyClick(target, Qt::Key_F7);
  ASSERT_SOON_EQ(Form2->StepAt(c.filled_step).X->Text(), QString("-5"));
  EXPECT_EQ(Form2->StepAt(c.filled_step).Y->Text(), "1203");
  EXPECT_EQ(Form1->Edit1->Text(), "-5") << "the Actual box shows the same point";
  EXPECT_EQ(Form1->Edit2->Text(), "1203");
  EXPECT_EQ(Form2->focusWidget(), Form2->StepAt(c.next_step).Seconds);
  EXPECT_EQ(Form2->FocusedStep(), c.next_step);
  for (int n = 1; n <= TForm2::kSteps; ++n) {
    if (n != c.filled_step) {
      EXPECT_EQ(Form2->StepAt(n).X->Text(), "0") << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Focus, TakePointTest,
                         ::testing::Values(TakePointCase{"NoneYet", 0, 0, 1, 2},
                                           TakePointCase{"Step3Wait", 3, 0, 3, 4},
                                           TakePointCase{"Step7Right", 7, 3, 7, 8},
                                           TakePointCase{"Step40Y", 40, 2, 40, 1}),
                         [](const auto& info) { return info.param.name; });

// F7 in the main or the options window fills the step the click-step window
// last had focused; a held F7's repeats fill no further steps.
TEST_F(GlobalKeysTest, F7InAnyOfTheProgramsWindowsOncePerPress) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Form2->StepAt(4).X->setFocus();
  Form3->show();
  for (QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form3)}) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    recording::SetPointer(window == Form1 ? 11 : 33, 22);
    const int step = Form2->FocusedStep();
    QTest::keyPress(window, Qt::Key_F7);
    for (int repeat = 0; repeat < 3; ++repeat) {
      QTest::simulateEvent(window, true, Qt::Key_F7, Qt::NoModifier, QString(), true);
    }
    QTest::keyRelease(window, Qt::Key_F7);
    ASSERT_SOON_EQ(Form2->StepAt(step).X->Text(), QString::number(window == Form1 ? 11 : 33));
    EXPECT_EQ(Form2->FocusedStep(), step + 1);
  }
}

TEST_F(GlobalKeysTest, TheDiagnosticSwitchLeavesTheKeysOff) {
  recording::SetGlobalKeysAvailable(true);
  setenv("CLICKCHAIN_NO_GLOBAL_KEYS", "1", 1);
  keys = ListenToGlobalKeys();
  unsetenv("CLICKCHAIN_NO_GLOBAL_KEYS");
  EXPECT_FALSE(keys);
  CreateForms();
  ASSERT_NO_FATAL_FAILURE(StartQuickRun());
  EXPECT_FALSE(recording::GlobalKeysTaken()) << "the keys were opened";
}

// Off a plain X11 session the key row also names the way the clicks take;
// on one, nothing is added.
TEST_F(GlobalKeysTest, TheKeyRowNamesTheInputRouteOnlyOffAPlainX11Session) {
  CreateForms();
  EXPECT_FALSE(Form3->Label6->isVisibleTo(Form3));
  EXPECT_FALSE(Form3->Label7->isVisibleTo(Form3));
  DestroyForms();

  recording::SetInputRoute(platform::InputRoute::Wlroots,
                           "input goes through the wlroots route on a Wayland session.");
  CreateForms();
  ASSERT_TRUE(Form3->Label6->isVisibleTo(Form3));
  ASSERT_TRUE(Form3->Label7->isVisibleTo(Form3));
  EXPECT_EQ(Form3->Label7->Caption(), "wlroots");
  EXPECT_EQ(Form3->Label6->y(), Form3->Label3->y());
  for (const char* language : {"English", "Czech"}) {
    SCOPED_TRACE(language);
    (language[0] == 'E' ? Form3->RadioButton1 : Form3->RadioButton2)->SetChecked(true);
    Form3->Timer2Timer();
    EXPECT_EQ(Form3->Label6->Caption(), language[0] == 'E' ? "Input:" : "Vstup:");
    EXPECT_LT(Form3->Label3->geometry().right(), Form3->Label6->x());
    EXPECT_LT(Form3->Label6->geometry().right(), Form3->Label7->x());
    EXPECT_LE(Form3->Label7->geometry().right(), Form3->width() - 1);
  }
}

}  // namespace
