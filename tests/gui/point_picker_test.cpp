// The point picker opened from a step's X or Y field: the context-menu
// entry in both languages beside Qt's own edit entries, and what a left
// click, Escape or a right click on the picker does to the step table.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <memory>

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms_fixture.h"
#include "toolkit/controls/point_picker.h"

namespace {

using toolkit::PointPicker;

QAction* FindAction(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// Qt's own edit entries, in English: Qt's Czech texts come with the caption
// poll, which these menus open before.
bool HasQtEditEntries(QMenu& menu) {
  int found = 0;
  for (QAction* action : menu.actions()) {
    for (const char* text : {"Cu&t", "&Copy", "&Paste", "Select All"}) {
      if (action->text().startsWith(QLatin1String(text))) ++found;
    }
  }
  return found == 4;
}

bool AllOtherStepsUntouched(int except) {
  for (int n = 1; n <= TForm2::kSteps; ++n) {
    if (n == except) continue;
    if (Form2->StepAt(n).X->Text() != "0" || Form2->StepAt(n).Y->Text() != "0") return false;
  }
  return true;
}

class PointPickerTest : public gui_test::FormsFixture {
 protected:
  // Chooses the entry of step n's X (or Y) field's menu; returns once the
  // picker covers the desktop.
  void OpenPicker(int n, bool y_field = false) {
    toolkit::TEdit* field = y_field ? Form2->StepAt(n).Y : Form2->StepAt(n).X;
    std::unique_ptr<QMenu> menu(field->CreateContextMenu());
    QAction* entry = FindAction(*menu, "Pick point on screen");
    ASSERT_NE(entry, nullptr);
    PointPicker* before = PointPicker::Current();
    entry->trigger();
    ASSERT_SOON(PointPicker::Current() != nullptr && PointPicker::Current() != before &&
                PointPicker::Current()->isVisible());
    picker = PointPicker::Current();
  }

  PointPicker* picker = nullptr;
};

struct EntryCase {
  const char* name;
  int step;
  bool y_field;
  bool czech;
};

class PickEntryTest : public PointPickerTest, public ::testing::WithParamInterface<EntryCase> {};

// The language is the one in force as the menu opens, before the caption
// poll has turned the windows Czech.
TEST_P(PickEntryTest, TheFieldsMenuOffersThePickerAndItsClickFillsThatStep) {
  const EntryCase& c = GetParam();
  Form3->RadioButton2->SetChecked(c.czech);
  const TForm2::Step& step = Form2->StepAt(c.step);
  std::unique_ptr<QMenu> menu((c.y_field ? step.Y : step.X)->CreateContextMenu());
  const QString text = c.czech ? "Vybrat bod na obrazovce" : "Pick point on screen";
  QAction* entry = FindAction(*menu, text);
  ASSERT_NE(entry, nullptr) << text.toStdString();
  EXPECT_TRUE(entry->isEnabled());
  EXPECT_EQ(FindAction(*menu, c.czech ? "Pick point on screen" : "Vybrat bod na obrazovce"),
            nullptr);
  EXPECT_TRUE(HasQtEditEntries(*menu));

  entry->trigger();
  ASSERT_SOON(PointPicker::Current() != nullptr && PointPicker::Current()->isVisible());
  PointPicker* picker = PointPicker::Current();
  EXPECT_EQ(picker->geometry(), QGuiApplication::primaryScreen()->virtualGeometry());
  EXPECT_EQ(picker->cursor().shape(), Qt::CrossCursor);
  EXPECT_TRUE(picker->accessibleName().startsWith(text)) << picker->accessibleName().toStdString();
  QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, QPoint(321, 654));
  ASSERT_SOON_EQ(step.X->Text(), QString("321"));
  EXPECT_EQ(step.Y->Text(), "654");
  EXPECT_TRUE(AllOtherStepsUntouched(c.step));
  ASSERT_SOON(PointPicker::Current() == nullptr);
}

INSTANTIATE_TEST_SUITE_P(Fields, PickEntryTest,
                         ::testing::Values(EntryCase{"Step1XEnglish", 1, false, false},
                                           EntryCase{"Step3YCzech", 3, true, true},
                                           EntryCase{"Step17YEnglish", 17, true, false},
                                           EntryCase{"Step40XCzech", 40, false, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PointPickerTest, TheWaitFieldHasNoPickerEntry) {
  std::unique_ptr<QMenu> menu(Form2->StepAt(3).Seconds->CreateContextMenu());
  EXPECT_EQ(FindAction(*menu, "Pick point on screen"), nullptr);
  EXPECT_TRUE(HasQtEditEntries(*menu));
}

struct CancelCase {
  const char* name;
  std::function<void(PointPicker*)> cancel;
};

class CancelTest : public PointPickerTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, ClosesThePickerAndChangesNothing) {
  Form2->StepAt(3).X->SetText("12");
  Form2->StepAt(3).Y->SetText("34");
  ASSERT_NO_FATAL_FAILURE(OpenPicker(3));
  // A middle click neither picks nor cancels.
  QTest::mouseClick(picker, Qt::MiddleButton, Qt::NoModifier, QPoint(5, 6));
  ASSERT_EQ(PointPicker::Current(), picker);
  GetParam().cancel(picker);
  ASSERT_SOON(PointPicker::Current() == nullptr);
  QTest::qWait(50);
  EXPECT_EQ(Form2->StepAt(3).X->Text(), "12");
  EXPECT_EQ(Form2->StepAt(3).Y->Text(), "34");
  EXPECT_TRUE(AllOtherStepsUntouched(3));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CancelTest,
    ::testing::Values(CancelCase{"Escape",
                                 [](PointPicker* p) { QTest::keyClick(p, Qt::Key_Escape); }},
                      CancelCase{"RightClick",
                                 [](PointPicker* p) {
                                   QTest::mouseClick(p, Qt::RightButton, Qt::NoModifier,
                                                     QPoint(400, 300));
                                 }}),
    [](const auto& info) { return info.param.name; });

// The run's own clicks would land on the picker and be taken for the
// user's.
TEST_F(PointPickerTest, TheEntryIsGreyedWhileARunPlays) {
  Form2->StepAt(1).Seconds->SetText("100");
  Form1->Button1->Click();
  std::unique_ptr<QMenu> menu(Form2->StepAt(2).X->CreateContextMenu());
  QAction* entry = FindAction(*menu, "Pick point on screen");
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->isEnabled());
  Form1->Button2->Click();
  menu.reset(Form2->StepAt(2).X->CreateContextMenu());
  EXPECT_TRUE(FindAction(*menu, "Pick point on screen")->isEnabled());
}

TEST_F(PointPickerTest, ASecondRequestReplacesTheOpenPicker) {
  ASSERT_NO_FATAL_FAILURE(OpenPicker(3));
  QPointer<PointPicker> first = picker;
  ASSERT_NO_FATAL_FAILURE(OpenPicker(5, true));
  ASSERT_NE(picker, first.data());
  ASSERT_SOON(first.isNull());
  QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
  ASSERT_SOON_EQ(Form2->StepAt(5).X->Text(), QString("7"));
  EXPECT_EQ(Form2->StepAt(5).Y->Text(), "8");
  EXPECT_TRUE(AllOtherStepsUntouched(5));
}

// As when the main window closes and the program ends: no window over the
// desktop is left behind.
TEST_F(PointPickerTest, GoesWithTheWindows) {
  ASSERT_NO_FATAL_FAILURE(OpenPicker(3));
  QPointer<PointPicker> open = picker;
  DestroyForms();
  EXPECT_TRUE(open.isNull());
  EXPECT_EQ(PointPicker::Current(), nullptr);
  CreateForms();  // for TearDown
}

}  // namespace
