// F7 and F8 pressed on the recording desktop: which step F7 fills and where
// the focus goes next, F8 as the Stop button, and the options window's key
// line with a note for each key another program holds.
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
  void Start(KeyHold stop = KeyHold::Grabbed, KeyHold take_point = KeyHold::Grabbed) {
    recording::Reset();
    recording::SetGlobalKeysAvailable(true);
    recording::SetKeyHold(GlobalKey::Stop, stop);
    recording::SetKeyHold(GlobalKey::TakePoint, take_point);
    keys = ListenToGlobalKeys();
    ASSERT_TRUE(keys);
    CreateForms();
  }

  std::unique_ptr<QObject> keys;
};

struct TakePointCase {
  const char* name;
  int focused_step;  // 0: no step has had the focus
  int field;         // 0 wait, 1 X, 2 Y, 3 Right
  int filled_step;
  int next_step;
};

class TakePointTest : public GlobalKeysTest, public ::testing::WithParamInterface<TakePointCase> {};

TEST_P(TakePointTest, FillsTheFocusedStepWithTheReadoutAndFocusesTheNextWait) {
  const TakePointCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start());
  if (c.focused_step > 0) {
    const TForm2::Step& step = Form2->StepAt(c.focused_step);
    QWidget* fields[] = {step.Seconds, step.X, step.Y, step.Right};
    fields[c.field]->setFocus();
  }
  recording::SetPointer(-5, 1203);
  ASSERT_TRUE(recording::PressGlobalKey(GlobalKey::TakePoint));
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

TEST_F(GlobalKeysTest, F8IsTheStopButtonOncePerPress) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Form2->StepAt(1).Seconds->SetText("100");
  Form1->Button1->Click();
  ASSERT_TRUE(Form2->Timer(1)->Enabled());
  ASSERT_TRUE(recording::PressGlobalKey(GlobalKey::Stop));
  ASSERT_SOON_EQ(Form1->Label5->Caption(), QString("Clicks Stoped"));
  EXPECT_FALSE(Form2->Timer(1)->Enabled());
  EXPECT_FALSE(Form1->Timer2->Enabled());
  EXPECT_TRUE(recording::Calls().empty());
}

struct HoldCase {
  const char* name;
  KeyHold stop, take_point;
  bool stop_note, take_point_note;
};

class KeyLineTest : public GlobalKeysTest, public ::testing::WithParamInterface<HoldCase> {};

// The options keep their places; the key line and the notes shown fill the
// rows below them and the hand-on-the-mouse option, and the window grows by
// those rows only.
TEST_P(KeyLineTest, NamesTheKeysAndNotesEachKeyAnotherProgramHolds) {
  const HoldCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(c.stop, c.take_point));
  const int notes = int(c.stop_note) + int(c.take_point_note);
  EXPECT_EQ(Form3->size(), QSize(297, 112 + 16 * (1 + notes)));
  EXPECT_EQ(Form3->GroupBox4->geometry(), QRect(136, 0, 161, 89));
  EXPECT_EQ(Form3->GroupBox3->geometry(), QRect(0, 48, 137, 41));
  EXPECT_EQ(Form3->Label3->Caption(), "F8: Stop  F7: take point");
  EXPECT_EQ(Form3->Label3->y(), 114);
  EXPECT_EQ(Form3->Label4->isVisibleTo(Form3), c.stop_note);
  EXPECT_EQ(Form3->Label5->isVisibleTo(Form3), c.take_point_note);
  int row = 1;
  for (toolkit::TLabel* note : {Form3->Label4, Form3->Label5}) {
    if (!note->isVisibleTo(Form3)) continue;
    EXPECT_EQ(note->y(), 114 + 16 * row++) << note->objectName().toStdString();
    EXPECT_LE(note->geometry().bottom(), Form3->height() - 1);
  }

  Form3->RadioButton2->SetChecked(true);
  Form3->Timer2Timer();
  EXPECT_EQ(Form3->Label3->Caption(), "F8: Stop  F7: vzít bod");
  EXPECT_EQ(Form3->Label4->Caption(), "F8 drží také jiný program.");
}

INSTANTIATE_TEST_SUITE_P(
    Holds, KeyLineTest,
    ::testing::Values(
        HoldCase{"BothOurs", KeyHold::Grabbed, KeyHold::Grabbed, false, false},
        HoldCase{"F8Elsewhere", KeyHold::HeldByAnother, KeyHold::Grabbed, true, false},
        HoldCase{"F7Elsewhere", KeyHold::Grabbed, KeyHold::HeldByAnother, false, true},
        HoldCase{"BothElsewhere", KeyHold::HeldByAnother, KeyHold::HeldByAnother, true, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(GlobalKeysTest, TheDiagnosticSwitchLeavesTheKeysOff) {
  recording::SetGlobalKeysAvailable(true);
  setenv("CLICKCHAIN_NO_GLOBAL_KEYS", "1", 1);
  keys = ListenToGlobalKeys();
  unsetenv("CLICKCHAIN_NO_GLOBAL_KEYS");
  EXPECT_FALSE(keys);
  EXPECT_FALSE(recording::PressGlobalKey(GlobalKey::Stop)) << "the keys were opened";
  CreateForms();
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
