// Control semantics the forms rely on: unchanged writes cause no repaint and
// no side effect, labels fit their caption, radio groups per parent,
// programmatic clicks.
#include "toolkit/controls/controls.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>
#include <QWidget>
#include <map>

#include "toolkit/application.h"
#include "toolkit/form.h"

namespace {

using namespace toolkit;

// Counts paint events per widget.
class PaintCounter : public QObject {
 public:
  std::map<QObject*, int> paints;
  // Sums over the widgets, so a single stray repaint anywhere in the form makes it non-zero.
  int Total() const {
    int total = 0;
    for (const auto& [widget, count] : paints) total += count;
    return total;
  }
  // Returning false passes the event on, so the widgets still paint as usual while being counted.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints[watched];
    return false;
  }
};

const FormDesign kTestFormDesign{
    .name = "TestForm", .caption = "Test", .left = 10, .top = 10, .width = 300, .height = 200};

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fifth number of a control's design is its place in the tab order among its siblings. The
    // tab order test depends on these, and the other tests on the captions and checked states
    // given here.
    form = std::make_unique<TForm>(kTestFormDesign);
    box = new TGroupBox(form.get(), "GroupBox1", {0, 0, 150, 60, 0}, "Box");
    label = new TLabel(box, "Label1", {8, 16, 10, 13}, "X:");
    edit = new TEdit(form.get(), "Edit1", {8, 70, 100, 21, 1}, "hello world");
    button = new TButton(form.get(), "Button1", {8, 100, 60, 20, 2}, "Go");
    check = new TCheckBox(form.get(), "CheckBox1", {8, 130, 100, 17, 3}, "Check", false);
    left = new TRadioButton(box, "RadioButton1", {60, 6, 41, 17, 1}, "Left", true);
    right = new TRadioButton(box, "RadioButton2", {60, 22, 49, 17, 2}, "Right", false);
    form->FinishLayout();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // findChildren leaves out the form itself, which therefore gets the filter separately.
    for (QWidget* w : form->findChildren<QWidget*>()) w->installEventFilter(&counter);
    form->installEventFilter(&counter);
    // Paints still due from showing the window arrive during this wait and are then dropped, so
    // each test starts counting from zero.
    QTest::qWait(20);
    counter.paints.clear();
  }
  void TearDown() override {
    // The form goes first, and its child controls with it, before the application object is reset.
    form.reset();
    ResetApplication();
  }

  PaintCounter counter;
  std::unique_ptr<TForm> form;
  // The controls belong to their Qt parents, so these pointers are dead once the form is reset.
  TGroupBox* box;
  TLabel* label;
  TEdit* edit;
  TButton* button;
  TCheckBox* check;
  TRadioButton* left;
  TRadioButton* right;
};

TEST_F(ControlsTest, UnchangedWritesCauseNoRepaint) {
  for (int i = 0; i < 100; ++i) {
    form->SetCaption("Test");
    form->SetColor(clBtnFace);
    box->SetCaption("Box");
    label->SetCaption("X:");
    edit->SetText("hello world");
    edit->SetColor(clWindow);
    button->SetCaption("Go");
    button->setEnabled(true);
    check->SetCaption("Check");
    check->SetChecked(false);
    left->SetChecked(true);
    right->SetCaption("Right");
  }
  // Repaints are delivered by the event loop, so a count taken without this wait would be zero
  // whatever the writes had done.
  QTest::qWait(30);
  EXPECT_EQ(counter.Total(), 0);

  // The counter sees real changes, so the zero above means something.
  label->SetCaption("Y:");
  edit->SetColor(clRed);
  QTest::qWait(30);
  EXPECT_GT(counter.paints[label], 0);
  EXPECT_GT(counter.paints[edit], 0);
}

TEST_F(ControlsTest, UnchangedTextLeavesTheUsersCursorSelectionAndUndoAlone) {
  edit->setFocus();
  edit->setCursorPosition(3);
  edit->setSelection(2, 4);
  // The selection is "llo ", so the text becomes "heLO Wworld". The next line then selects "eLO",
  // which leaves three characters for the check below.
  edit->insert("LO W");  // the user replaced a selection: one undo step
  edit->setSelection(1, 3);
  const int cursor = edit->cursorPosition();
  ASSERT_TRUE(edit->isUndoAvailable());
  ASSERT_TRUE(edit->isModified());

  // QLineEdit's own setText would move the cursor and clear the selection, the undo history and
  // the modified flag, so SetText has to leave an equal text alone.
  edit->SetText(edit->Text());
  EXPECT_EQ(edit->cursorPosition(), cursor);
  EXPECT_EQ(edit->selectionStart(), 1);
  EXPECT_EQ(edit->selectedText().size(), 3);
  EXPECT_TRUE(edit->isUndoAvailable());
  EXPECT_TRUE(edit->isModified());

  edit->SetText("new");
  EXPECT_EQ(edit->Text(), "new");
}

TEST_F(ControlsTest, LabelsFitTheirCaptionAndKeepTheirLeftEdge) {
  const int narrow = label->width();
  label->SetCaption("A much longer caption");
  EXPECT_EQ(label->x(), 8);
  // The design width of 10 plays no part: the width is what the caption takes in the label's font,
  // and it shrinks again with a shorter caption.
  EXPECT_EQ(label->width(), label->fontMetrics().horizontalAdvance("A much longer caption"));
  EXPECT_GT(label->width(), narrow);
  label->SetCaption("X:");
  EXPECT_EQ(label->width(), narrow);
}

TEST_F(ControlsTest, RadioButtonsAreExclusiveWithinTheirParentOnly) {
  // This button sits on the form, not in the box, so it starts checked alongside Left and must
  // stay so through both changes.
  auto* other = new TRadioButton(form.get(), "RadioButton3", {200, 10, 50, 17}, "Other", true);
  right->SetChecked(true);
  EXPECT_FALSE(left->Checked());
  EXPECT_TRUE(other->Checked());
  left->SetChecked(true);
  EXPECT_FALSE(right->Checked());
  EXPECT_TRUE(other->Checked());
}

TEST_F(ControlsTest, ProgrammaticClickRunsTheHandlerEvenWhenDisabledAndUserClicksToo) {
  int clicks = 0;
  button->SetOnClick([&] { ++clicks; });
  button->Click();
  button->setEnabled(false);
  button->Click();
  // One click came while the button was enabled and one while it was disabled. Qt's own click()
  // does nothing on a disabled button.
  EXPECT_EQ(clicks, 2);
  button->setEnabled(true);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 3);
}

TEST_F(ControlsTest, TabOrderFollowsTheDesignOrderDepthFirstWithOneStopPerRadioGroup) {
  // Box (0): its Left (1) or Right (2), whichever is checked; then Edit1 (1),
  // Button1 (2), CheckBox1 (3).
  const auto stops = [&] {
    std::vector<QString> chain;
    // The focus chain is a ring, so starting from Edit1 the fourth stop must be Edit1 again. If
    // both radio buttons were stops, the fourth would be RadioButton2 instead.
    QWidget* w = edit;
    for (int i = 0; i < 4; ++i) {
      // Steps over widgets that Tab does not reach, here including the radio button that is not
      // checked.
      do w = w->nextInFocusChain();
      while (!(w->focusPolicy() & Qt::TabFocus));
      chain.push_back(w->objectName());
    }
    return chain;
  };
  EXPECT_EQ(stops(), (std::vector<QString>{"Button1", "CheckBox1", "RadioButton1", "Edit1"}));
  right->SetChecked(true);
  EXPECT_EQ(stops(), (std::vector<QString>{"Button1", "CheckBox1", "RadioButton2", "Edit1"}));

  // The arrow keys still move the choice to a button that is no stop.
  form->activateWindow();
  // A widget has keyboard focus only in the active window, so the hasFocus check below needs this
  // wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  right->setFocus(Qt::TabFocusReason);
  // Up goes from Right to Left, which lies above it in the box, and moves focus, choice and tab
  // stop together.
  QTest::keyClick(right, Qt::Key_Up);
  EXPECT_TRUE(left->hasFocus());
  EXPECT_TRUE(left->Checked());
  EXPECT_EQ(stops(), (std::vector<QString>{"Button1", "CheckBox1", "RadioButton1", "Edit1"}));
}

}  // namespace
