// The error boxes a user meets with the real windows, every box counted: a
// command that fails shows its box each time it is pressed, and a run held
// up by a failing step shows it again a pause after the box is closed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms_fixture.h"
#include "platform/recording/recording.h"
#include "toolkit/error_reporter.h"

namespace {

using gui_test::kPatienceMs;
constexpr int kPauseMs = int(toolkit::ErrorReporter::kPauseAfterBox.count());

// QTRY_* and QCOMPARE only return from a failing gtest test without failing
// it: waits here go through QTest::qWaitFor and gtest's own checks.

// Counts every error box that goes on screen.
class BoxCounter : public QObject {
 public:
  BoxCounter() { qApp->installEventFilter(this); }
  ~BoxCounter() override { qApp->removeEventFilter(this); }
  int shown = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("ErrorBox") &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
      ++shown;
    }
    return false;
  }
};

QMessageBox* OpenBox() {
  QMessageBox* open = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box || !box->isVisible()) continue;
    EXPECT_EQ(open, nullptr) << "two boxes open at once";
    open = box;
  }
  return open;
}

// OK on the open box, as the user gives it.
void CloseBox() {
  QMessageBox* box = OpenBox();
  ASSERT_NE(box, nullptr);
  box->buttons()[0]->click();
  ASSERT_EQ(OpenBox(), nullptr);
}

class ErrorScenarioTest : public gui_test::FormsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    gui_test::FormsFixture::SetUp();
    Form1->show();
  }

  static void SetStep(int n, const QString& seconds, const QString& x, const QString& y) {
    Form2->StepAt(n).Seconds->SetText(seconds);
    Form2->StepAt(n).X->SetText(x);
    Form2->StepAt(n).Y->SetText(y);
  }

  QTemporaryDir dir_;
  BoxCounter boxes_;
};

TEST_F(ErrorScenarioTest, EveryPressOfAFailingStartShowsItsBox) {
  SetStep(5, "zz", "0", "0");
  for (int press = 1; press <= 3; ++press) {
    SCOPED_TRACE(press);
    Form1->Button1->Click();
    ASSERT_EQ(boxes_.shown, press);
    EXPECT_EQ(OpenBox()->text(), "'zz' is not a valid integer value.");
    EXPECT_EQ(Form1->Label5->Caption(), "Clicks Runing. Wait for Click 1");
    EXPECT_FALSE(Form2->Timer(1)->Enabled());
    CloseBox();
  }
}

// A route that cannot click (a refused portal, a compositor without the
// protocol) must not run the table silently: Start says why, and the counters,
// the status line and the timers stay as they were.
TEST_F(ErrorScenarioTest, AStartOnARouteThatCannotClickShowsWhyAndChangesNothing) {
  const QString why = "The desktop refused clickchain's request to control the pointer.";
  platform::recording::SetInputRouteRefusal(why.toStdString());
  Form1->Label10->SetCaption("7");
  const QString status = Form1->Label5->Caption();
  Form1->Button1->Click();
  ASSERT_EQ(boxes_.shown, 1);
  EXPECT_EQ(OpenBox()->text(), why);
  EXPECT_EQ(Form1->Label10->Caption(), "7");
  EXPECT_EQ(Form1->Label5->Caption(), status);
  for (int n = 1; n <= 40; ++n) EXPECT_FALSE(Form2->Timer(n)->Enabled()) << n;
  EXPECT_FALSE(Form1->Timer2->Enabled());
  CloseBox();

  platform::recording::SetInputRouteRefusal("");
  Form1->Button1->Click();
  EXPECT_EQ(boxes_.shown, 1);
  EXPECT_TRUE(Form2->Timer(1)->Enabled());
}

// A route lost during a run (the compositor gone, the desktop's session
// ended) holds the run up with a box that says why, as a failing field
// does, instead of a table that plays on without a press.
TEST_F(ErrorScenarioTest, ARouteLostDuringARunHoldsItUpWithABoxThatSaysWhy) {
  SetStep(1, "1", "10", "20");
  SetStep(2, "1", "30", "40");
  Form1->Button1->Click();
  ASSERT_TRUE(Form2->Timer(1)->Enabled());
  const size_t calls = platform::recording::Calls().size();
  const QString why = "The desktop ended clickchain's control of the pointer.";
  platform::recording::SetInputRouteRefusal(why.toStdString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes_.shown > 0; }, kPatienceMs));
  EXPECT_EQ(OpenBox()->text(), why);
  EXPECT_EQ(platform::recording::Calls().size(), calls);
  EXPECT_TRUE(Form2->Timer(1)->Enabled()) << "the run is held up at step 1, not moved on";
  EXPECT_FALSE(Form2->Timer(2)->Enabled());
  Form1->Button2Click();
  CloseBox();
  QTest::qWait(2 * kPauseMs);
  EXPECT_EQ(boxes_.shown, 1) << "a stopped run asks nothing more";
}

// Window managers stack a transient above its owner and centre it there: an
// ownerless box opened beneath the stay-on-top windows, modal and unseen.
// Its owner's see-through colour is not the box's.
TEST_F(ErrorScenarioTest, TheBoxIsTheMainWindowsTransientAndStaysOnTop) {
  SetStep(5, "zz", "0", "0");
  Form1->SetColor(toolkit::clMaroon);
  Form1->Button1->Click();
  QMessageBox* box = OpenBox();
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->windowHandle(), nullptr);
  EXPECT_EQ(box->windowHandle()->transientParent(), Form1->windowHandle());
  EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_NE(box->palette().color(QPalette::Window), Form1->palette().color(QPalette::Window));
  CloseBox();
}

TEST_F(ErrorScenarioTest, EveryFailingSaveAndLoadShowsItsBox) {
  const QString read_only = dir_.filePath("ro.txt");
  QFile file(read_only);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_EQ(chmod(QFile::encodeName(read_only), 0444), 0);
  Form1->Label5->SetCaption("READY");

  struct Command {
    QString file;
    toolkit::TButton* button;
    QString box;
  };
  const Command commands[] = {
      {dir_.filePath("ro"), Form1->Button4, "File access denied."},
      {dir_.filePath("missing"), Form1->Button3, "File not found."},
  };
  int expected = 0;
  for (const Command& c : commands) {
    Form1->Edit3->SetText(c.file);
    for (int press = 1; press <= 2; ++press) {
      SCOPED_TRACE(c.box.toStdString() + " press " + std::to_string(press));
      Form1->CheckBox1->SetChecked(true);
      c.button->Click();
      ASSERT_EQ(boxes_.shown, ++expected);
      EXPECT_EQ(OpenBox()->text(), c.box);
      EXPECT_EQ(Form1->Label5->Caption(), "READY");
      CloseBox();
    }
  }
}

// Step 2's X is not a number: the run tries step 2 again every second.
TEST_F(ErrorScenarioTest, ARunHeldUpByAFailingStepShowsItAgainAPauseAfterEachBox) {
  SetStep(1, "0", "10", "10");
  SetStep(2, "1", "abc", "10");
  Form1->Edit4->SetText("1");
  const QString message = "'abc' is not a valid integer value.";

  Form1->Button1->Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes_.shown == 1; }, kPatienceMs));
  EXPECT_TRUE(OpenBox()->text().startsWith(message));
  CloseBox();

  // The pause leaves time to reach Stop or mend the field...
  QTest::qWait(kPauseMs / 2);
  EXPECT_EQ(boxes_.shown, 1) << "a box again before the pause was over";
  // ...and then the failure, which goes on, is shown again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes_.shown == 2; }, kPauseMs + kPatienceMs));
  EXPECT_TRUE(OpenBox()->text().startsWith(message));
  CloseBox();

  // A new run that sticks at the same step shows it too.
  Form1->Button2->Click();
  Form1->Button1->Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes_.shown == 3; }, kPauseMs + kPatienceMs));
  EXPECT_TRUE(OpenBox()->text().startsWith(message));
  EXPECT_EQ(Form1->Label10->Caption(), "1") << "the new run moved for step 1 only";
  CloseBox();

  // Stop within the pause: that failure is over and gets no box.
  Form1->Button2->Click();
  QTest::qWait(kPauseMs + 1000);
  EXPECT_EQ(boxes_.shown, 3);
}

}  // namespace
