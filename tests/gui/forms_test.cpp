// The three windows as start-up leaves them, and the main window's own
// behaviour: pointer read-out, seconds counter, Save guard, options button,
// closing.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/run_state.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms_fixture.h"
#include "i18n/captions.h"
#include "platform/recording/recording.h"
#include "toolkit/application.h"

namespace {

using namespace toolkit;

// Each test gets the windows from the base fixture and then shows the main window. Form2 and Form3
// are left as the base leaves them, so their visibility in the tests below comes from start-up and
// not from this class.
class FormsTest : public gui_test::FormsFixture {
 protected:
  // The base has to run first, because Form1 is used through its pointer right after it.
  void SetUp() override {
    gui_test::FormsFixture::SetUp();
    Form1->show();
  }
};

// One row of a layout table. The rectangle is x, y, width, height relative to the widget's parent,
// as QWidget::geometry() reports it, so controls in different group boxes can have the same
// position.
struct Geometry {
  QWidget* widget;
  QRect expected;
};

TEST_F(FormsTest, WindowsStartAtTheirDesignPlacesAndStates) {
  EXPECT_EQ(Application().MainForm(), Form1);
  EXPECT_EQ(Form1->Caption(), "Main Menu");
  EXPECT_EQ(Form2->Caption(), "Clicks");
  EXPECT_EQ(Form3->Caption(), "Special options");
  // pos() is where the frame goes; size() is the client area.
  EXPECT_EQ(QRect(Form1->pos(), Form1->size()), QRect(819, 515, 185, 224));
  EXPECT_EQ(QRect(Form2->pos(), Form2->size()), QRect(768, 87, 256, 452));
  // The options window is taller than its option boxes by the
  // hand-on-the-mouse option's row and the two key lines at its foot.
  EXPECT_EQ(QRect(Form3->pos(), Form3->size()), QRect(463, 95, 297, 92 + 20 + 2 * 16));
  EXPECT_TRUE(Form1->isVisible());
  EXPECT_TRUE(Form2->isVisible());
  EXPECT_FALSE(Form3->isVisible());
  EXPECT_TRUE(Form1->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(Form2->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(Form3->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(Form2->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(Form2->windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(Form2->windowFlags() & Qt::WindowMinMaxButtonsHint);
  EXPECT_EQ(Form1->minimumSize(), Form1->maximumSize()) << "the main window is not resizable";
  EXPECT_NE(Form2->minimumSize(), Form2->maximumSize()) << "the click-step window is";
}

TEST_F(FormsTest, MainWindowControlsHaveTheirDesignValues) {
  EXPECT_EQ(Form1->Label5->Caption(), "READY");
  EXPECT_EQ(Form1->Label8->Caption(), "0");
  EXPECT_EQ(Form1->Label10->Caption(), "0");
  EXPECT_EQ(Form1->Edit1->Text(), "0");
  EXPECT_EQ(Form1->Edit2->Text(), "0");
  EXPECT_EQ(Form1->Edit3->Text(), "data");
  EXPECT_EQ(Form1->Edit4->Text(), "1000");
  EXPECT_FALSE(Form1->CheckBox1->Checked());
  EXPECT_TRUE(Form1->Edit1->font().bold());
  EXPECT_EQ(Form1->Label11->Caption(), "clickchain " CLICKCHAIN_VERSION_FOR_TESTS);
  // The Czech footer is asked for directly, since the window itself shows the English one at
  // start.
  EXPECT_EQ(i18n::FooterCaption(false), "clickchain verze " CLICKCHAIN_VERSION_FOR_TESTS);

  // Neighbours share an edge pixel: GroupBox1 is 121 wide from x 0, so its last column is 120,
  // which is where Button1 starts.
  const Geometry places[] = {
      {Form1->Button1, {120, 0, 65, 17}},    {Form1->Button2, {120, 16, 65, 25}},
      {Form1->GroupBox1, {0, 0, 121, 41}},   {Form1->Edit1, {24, 16, 33, 21}},
      {Form1->Edit2, {80, 16, 33, 21}},      {Form1->GroupBox2, {0, 40, 185, 65}},
      {Form1->Edit3, {48, 16, 113, 21}},     {Form1->Button3, {8, 40, 73, 17}},
      {Form1->Button4, {88, 40, 73, 17}},    {Form1->CheckBox1, {160, 40, 17, 17}},
      {Form1->GroupBox3, {0, 152, 185, 41}}, {Form1->GroupBox4, {0, 104, 81, 49}},
      {Form1->Edit4, {8, 16, 49, 21}},       {Form1->GroupBox5, {80, 104, 105, 49}},
      {Form1->Button5, {0, 192, 185, 17}},
  };
  for (const auto& [widget, rect] : places) {
    EXPECT_EQ(widget->geometry(), rect) << widget->objectName().toStdString();
  }
  // Labels keep their left/top and size themselves to their caption.
  EXPECT_EQ(Form1->Label7->pos(), QPoint(8, 16));
  EXPECT_EQ(Form1->Label11->pos(), QPoint(8, 208));
  EXPECT_EQ(Form1->Timer1->Interval(), 10u);
  EXPECT_TRUE(Form1->Timer1->Enabled());
  // The seconds counter's timer is off until a run plays, while the other two timers tick from the
  // start.
  EXPECT_EQ(Form1->Timer2->Interval(), 1000u);
  EXPECT_FALSE(Form1->Timer2->Enabled());
  EXPECT_EQ(Form1->Timer3->Interval(), 1u);
  EXPECT_TRUE(Form1->Timer3->Enabled());
}

TEST_F(FormsTest, FortyStepsInTheirGridWithDesignValuesAndNames) {
  for (int n = 1; n <= TForm2::kSteps; ++n) {
    const auto& step = Form2->StepAt(n);
    // Steps count from 1 and fill a column of ten before the next one starts: step 14 has column 1
    // and row 3, so its box lies at (248, 120).
    const int column = (n - 1) / 10, row = (n - 1) % 10;
    // Boxes are one pixel larger than their spacing, so neighbours share an edge. Four columns
    // give 3 * 248 + 249 = 993 pixels across, ten rows give 9 * 40 + 41 = 401 down.
    EXPECT_EQ(step.GroupBox->geometry(), QRect(248 * column, 40 * row, 249, 41)) << n;
    EXPECT_EQ(step.GroupBox->Caption(), QStringLiteral("Click %1").arg(n));
    EXPECT_EQ(step.GroupBox->objectName(), QStringLiteral("GroupBox%1").arg(n));
    // Each step takes three edit and three label numbers but only two radio button numbers. Step 7
    // has Edit19 to Edit21 and RadioButton13 and RadioButton14.
    EXPECT_EQ(step.Seconds->objectName(), QStringLiteral("Edit%1").arg(3 * n - 2));
    EXPECT_EQ(step.X->objectName(), QStringLiteral("Edit%1").arg(3 * n - 1));
    EXPECT_EQ(step.Y->objectName(), QStringLiteral("Edit%1").arg(3 * n));
    EXPECT_EQ(step.SecondsLabel->objectName(), QStringLiteral("Label%1").arg(3 * n - 2));
    EXPECT_EQ(step.YLabel->objectName(), QStringLiteral("Label%1").arg(3 * n));
    EXPECT_EQ(step.Left->objectName(), QStringLiteral("RadioButton%1").arg(2 * n - 1));
    EXPECT_EQ(step.Right->objectName(), QStringLiteral("RadioButton%1").arg(2 * n));
    EXPECT_EQ(step.Timer->objectName(), QStringLiteral("Timer%1").arg(n));
    // Looking a control up by its number must give the same object as the step's own field, as
    // other tests use both ways.
    EXPECT_EQ(Form2->Edit(3 * n - 1), step.X);
    EXPECT_EQ(Form2->Label(3 * n - 1), step.XLabel);
    EXPECT_EQ(Form2->RadioButton(2 * n), step.Right);
    for (auto* edit : {step.Seconds, step.X, step.Y}) EXPECT_EQ(edit->Text(), "0");
    EXPECT_EQ(step.Seconds->geometry(), QRect(8, 16, 41, 21));
    EXPECT_EQ(step.X->geometry(), QRect(96, 16, 33, 21));
    EXPECT_EQ(step.Y->geometry(), QRect(152, 16, 33, 21));
    EXPECT_EQ(step.Left->geometry(), QRect(192, 6, 41, 17));
    EXPECT_EQ(step.Right->geometry(), QRect(192, 22, 49, 17));
    EXPECT_TRUE(step.Left->Checked());
    EXPECT_FALSE(step.Right->Checked());
    EXPECT_FALSE(step.Timer->Enabled());
    EXPECT_EQ(step.Timer->Interval(), 1000u);
  }
  // The grid reaches 993 x 401; at the design size a horizontal scroll bar
  // brings the other three columns into view.
  EXPECT_EQ(Form2->Client()->size(), QSize(993, 401));
  QScrollBar* bar = Form2->ScrollArea()->horizontalScrollBar();
  // The bar may appear only once the event loop has laid the window out, so it is waited for
  // before its range is read.
  ASSERT_SOON(bar->isVisible());
  bar->setValue(bar->maximum());
  // A scroll bar's maximum is the content width less the viewport width. The viewport is at most
  // 256 wide, so the maximum is at least 737, and more if a frame takes some of the width.
  EXPECT_GE(bar->maximum(), 993 - 256);
}

TEST_F(FormsTest, ChoosingRightInOneStepLeavesItsNeighboursAlone) {
  Form2->RadioButton(14)->SetChecked(true);  // step 7's Right
  EXPECT_FALSE(Form2->RadioButton(13)->Checked());
  // Qt makes radio buttons with the same parent exclusive by default, so steps sharing one group
  // would lose their Left choice here.
  for (int n : {6, 8}) {
    EXPECT_TRUE(Form2->StepAt(n).Left->Checked()) << n;
    EXPECT_FALSE(Form2->StepAt(n).Right->Checked()) << n;
  }
}

TEST_F(FormsTest, TabMovesThroughAStepAndOnToTheNextStep) {
  // Step 2 gets the other choice than step 1, so the chain shows that the stop follows the chosen
  // button and not simply the first of the pair.
  Form2->StepAt(2).Right->SetChecked(true);
  std::vector<QString> chain;
  QWidget* w = Form2->StepAt(1).Seconds;
  // Nine stops cover two whole steps of four stops each and the first field of step 3.
  for (int i = 0; i < 9; ++i) {
    chain.push_back(w->objectName());
    // Qt's focus chain also holds widgets that Tab passes over, so the walk skips those without
    // the Tab policy. The unchosen radio button must therefore lack that policy, or it would turn
    // up as a stop of its own.
    do w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
  }
  // A step's button choice is one stop, on the chosen button.
  EXPECT_EQ(chain, (std::vector<QString>{"Edit1", "Edit2", "Edit3", "RadioButton1", "Edit4",
                                         "Edit5", "Edit6", "RadioButton4", "Edit7"}));
}

TEST_F(FormsTest, OptionsWindowHasItsFullLayout) {
  EXPECT_FALSE(Form3->CheckBox1->Checked());
  EXPECT_TRUE(Form3->RadioButton1->Checked());
  EXPECT_FALSE(Form3->RadioButton2->Checked());
  EXPECT_TRUE(Form3->RadioButton5->Checked());
  EXPECT_FALSE(Form3->RadioButton3->Checked());
  EXPECT_EQ(Form3->Edit1->Text(), "100");
  EXPECT_EQ(Form3->Edit2->Text(), "100");
  EXPECT_EQ(Form3->Edit1->Color(), clWindow);
  const Geometry places[] = {
      {Form3->GroupBox1, {0, 0, 137, 41}},     {Form3->CheckBox1, {8, 16, 121, 17}},
      {Form3->GroupBox3, {0, 48, 137, 41}},    {Form3->RadioButton1, {8, 16, 65, 17}},
      {Form3->RadioButton2, {72, 16, 57, 17}}, {Form3->GroupBox4, {136, 0, 161, 89}},
      {Form3->RadioButton3, {8, 32, 89, 17}},  {Form3->Edit1, {96, 32, 57, 21}},
      {Form3->RadioButton4, {8, 56, 81, 17}},  {Form3->Edit2, {88, 56, 65, 21}},
      {Form3->RadioButton5, {96, 8, 57, 17}},
  };
  for (const auto& [widget, rect] : places) {
    EXPECT_EQ(widget->geometry(), rect) << widget->objectName().toStdString();
  }
  EXPECT_EQ(Form3->Timer1->Interval(), 100u);
  EXPECT_EQ(Form3->Timer2->Interval(), 500u);
  EXPECT_EQ(Form3->Timer3->Interval(), 10u);
  for (auto* timer : {Form3->Timer1, Form3->Timer2, Form3->Timer3}) {
    EXPECT_TRUE(timer->Enabled());
    // Either state will do: the window is hidden here, but its timers must stay alive.
    EXPECT_TRUE(timer->Running() || timer->Sleeping());
  }
  // Language and autostop choices are two separate exclusive groups.
  Form3->RadioButton2->SetChecked(true);
  // The choice counts at once, with no timer tick in between; only the captions wait for a poll.
  EXPECT_FALSE(EnglishInForce());
  EXPECT_TRUE(Form3->RadioButton5->Checked());
}

TEST_F(FormsTest, PointerReadOutFollowsThePointer) {
  platform::recording::SetPointer(321, 45);
  ASSERT_SOON_EQ(Form1->Edit1->Text(), QString("321"));
  // Y is read without a wait of its own, which relies on the read-out writing both fields in the
  // same tick.
  EXPECT_EQ(Form1->Edit2->Text(), "45");
  // A failed read shows the last position.
  platform::recording::SetGetCursorPosFails(true);
  platform::recording::SetPointer(7, 8);
  // Nothing is expected to change, so there is no condition to wait for and a fixed time has to
  // pass instead.
  QTest::qWait(40);
  EXPECT_EQ(Form1->Edit1->Text(), "321");
  platform::recording::SetGetCursorPosFails(false);
  // This shows both that reading recovers after a failure and that a position left of the origin
  // keeps its sign.
  platform::recording::SetPointer(-3, 0);
  ASSERT_SOON_EQ(Form1->Edit1->Text(), QString("-3"));
  EXPECT_EQ(Form1->Edit2->Text(), "0");
}

TEST_F(FormsTest, SaveFollowsItsGuardWithinAFewTicks) {
  // The button catches up with the check box only while events run, so each state is waited for,
  // including the first one after start-up.
  ASSERT_SOON(!Form1->Button4->isEnabled());
  Form1->CheckBox1->SetChecked(true);
  ASSERT_SOON(Form1->Button4->isEnabled());
  Form1->CheckBox1->SetChecked(false);
  ASSERT_SOON(!Form1->Button4->isEnabled());
}

TEST_F(FormsTest, SecondsCounterCountsOnlyWhileItsTimerRuns) {
  // The handler is called directly, so the count does not depend on real time.
  Form1->Timer2Timer();
  Form1->Timer2Timer();
  EXPECT_EQ(Form1->Label8->Caption(), "2");
  // The caption itself holds the count: the next tick reads this text and adds one. At the largest
  // 32-bit value it wraps to the smallest one.
  Form1->Label8->SetCaption("2147483647");
  Form1->Timer2Timer();
  EXPECT_EQ(Form1->Label8->Caption(), "-2147483648");
  // Calling the handler must not start the timer.
  EXPECT_FALSE(Form1->Timer2->Running());
}

TEST_F(FormsTest, SpecialOptionsShowsTheOptionsWindowAndLeavesAnOpenOneAlone) {
  Form1->Button5->Click();
  EXPECT_TRUE(Form3->isVisible());
  // Qt still counts a minimised window as visible, so the second click finds it open and must
  // leave it minimised.
  Form3->showMinimized();
  Form1->Button5->Click();
  EXPECT_TRUE(Form3->isMinimized()) << "an open window is neither restored nor raised";
}

TEST_F(FormsTest, ClosingHidesTheOptionsWindowRefusesForClicksAndEndsTheProgramForMain) {
  Form1->Button5->Click();
  // A changed field shows after reopening whether the window was only hidden or made anew with its
  // design value of 100.
  Form3->Edit1->SetText("42");
  EXPECT_TRUE(Form3->close());
  EXPECT_FALSE(Form3->isVisible());
  // Closing only hides the window, so its timers must go on working.
  EXPECT_TRUE(Form3->Timer3->Running() || Form3->Timer3->Sleeping());
  Form1->Button5->Click();
  EXPECT_EQ(Form3->Edit1->Text(), "42");

  // close() returns false when the window refuses the close event.
  EXPECT_FALSE(Form2->close());
  EXPECT_TRUE(Form2->isVisible());

  // Checked before the main window closes, to show that neither of the earlier closings ended the
  // program. The main window has to come last for this.
  EXPECT_FALSE(Application().Terminated());
  EXPECT_TRUE(Form1->close());
  EXPECT_TRUE(Application().Terminated());
}

// These values belong to no window, and must be zero before a run has played.
TEST_F(FormsTest, RunStateStartsAtZero) {
  EXPECT_EQ(ClickPhase, 0);
  EXPECT_EQ(ClickX, 0);
  EXPECT_EQ(ClickY, 0);
}

}  // namespace
