// What a screen reader gets from the three windows: a name for every
// control, in the language in force, and the value a named label shows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <map>
#include <string>

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms_fixture.h"

namespace {

using namespace toolkit;

// Form3's handler is called directly instead of waiting for a tick, so the tests can read the
// names as soon as this returns.
void ShowLanguage(bool english) {
  (english ? Form3->RadioButton1 : Form3->RadioButton2)->SetChecked(true);
  Form3->Timer2Timer();
}

// As UTF-8, which GoogleTest prints readably.
std::string SpokenName(QWidget* control) {
  // The interface is used unchecked, so control must be a live widget. Qt keeps the interface and
  // it is not deleted here.
  return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).toStdString();
}

std::string SpokenText(QWidget* control) {
  // textInterface() is null for a control that exposes no text. The marker returned then keeps
  // that case apart from a text that is merely empty.
  QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(control)->textInterface();
  return text ? text->text(0, text->characterCount()).toStdString() : "<no text>";
}

// The parameter is true for English and false for Czech. The windows are made anew for each
// language, so no state is carried from one run to the other.
class AccessibilityTest : public gui_test::WithForms<::testing::TestWithParam<bool>> {};

struct NameCase {
  // A function rather than a pointer: it is called as the row is checked and so gives the window
  // of the running test.
  TForm* (*form)();
  const char* control;
  const char* english;
  const char* czech;
};

TForm* Main() {
  return Form1;
}
TForm* Clicks() {
  return Form2;
}
TForm* Options() {
  return Form3;
}

TEST_P(AccessibilityTest, ControlsAreNamedInTheLanguageInForce) {
  const bool english = GetParam();
  ShowLanguage(english);
  // In the Clicks rows step n has its wait, X and Y in Edit 3n-2, 3n-1 and 3n, and its Right in
  // RadioButton 2n. Step 3 thus has Edit7 to Edit9 and RadioButton6, and step 40 has Edit118 and
  // RadioButton80.
  const NameCase cases[] = {
      {Clicks, "Edit7", "Click 3 wait", "Klik 3 čekání"},
      {Clicks, "Edit8", "Click 3 X", "Klik 3 X"},
      {Clicks, "Edit9", "Click 3 Y", "Klik 3 Y"},
      {Clicks, "RadioButton5", "Click 3 Left", "Klik 3 Levé"},
      {Clicks, "RadioButton6", "Click 3 Right", "Klik 3 Pravé"},
      {Clicks, "GroupBox3", "Click 3", "Klik 3"},
      {Clicks, "Edit118", "Click 40 wait", "Klik 40 čekání"},
      {Clicks, "RadioButton80", "Click 40 Right", "Klik 40 Pravé"},
      {Main, "Edit1", "Actual X", "Aktuální X"},
      {Main, "Edit2", "Actual Y", "Aktuální Y"},
      {Main, "Edit3", "File name", "Název souboru"},
      {Main, "Edit4", "Click delay in ms", "Zpoždění kliku v ms"},
      {Main, "CheckBox1", "Allow Save", "Povolit uložení"},
      {Main, "Label5", "Status message", "Stavová zpráva"},
      {Main, "Label8", "Time elapsed", "Uplynulo času"},
      {Main, "Label10", "Total clicks", "Celkem kliků"},
      {Main, "Button1", "Start", "Start"},
      {Main, "Button3", "Load", "Nahrát"},
      {Main, "GroupBox1", "Actual", "Aktuální"},
      {Options, "Edit1", "Elapsed time limit in s", "Limit uplynulého času v s"},
      {Options, "Edit2", "Total clicks limit", "Limit celkem kliků"},
      {Options, "CheckBox2", "Stop when the mouse is moved by hand", "Zastavit při pohybu myší"},
      {Options, "RadioButton2", "Czech", "Česky"},
  };
  for (const NameCase& c : cases) {
    // The search stays within the row's own window, because designer names repeat between windows:
    // Edit1 is "Actual X" in Main and the time limit in Options.
    auto* control = c.form()->findChild<QWidget*>(c.control);
    ASSERT_TRUE(control) << c.control;
    EXPECT_EQ(SpokenName(control), english ? c.english : c.czech)
        << c.form()->objectName().toStdString() << " " << c.control;
  }
}

// A control a user can reach is told from the others of its window by its
// name alone; before their own names the 120 step fields were all called
// after their box.
TEST_P(AccessibilityTest, EveryControlHasANameAndReachableOnesAreUnique) {
  ShowLanguage(GetParam());
  for (TForm* form :
       {static_cast<TForm*>(Form1), static_cast<TForm*>(Form2), static_cast<TForm*>(Form3)}) {
    // Made anew for each window, so two windows may use the same name.
    std::map<std::string, QString> reachable;  // spoken name -> designer name
    for (QWidget* control : form->findChildren<QWidget*>()) {
      const bool takes_focus =
          qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractButton*>(control);
      // Labels and group boxes need a name too, but other widgets that take no focus, such as
      // plain containers, are passed over.
      if (!takes_focus && !qobject_cast<QLabel*>(control) && !qobject_cast<QGroupBox*>(control)) {
        continue;
      }
      const std::string name = SpokenName(control);
      // A name of nothing but spaces counts as missing.
      EXPECT_FALSE(QString::fromStdString(name).trimmed().isEmpty())
          << control->objectName().toStdString();
      if (!takes_focus) continue;
      // emplace leaves an existing entry alone, so on a duplicate `other` is the control that had
      // the name first, and the message can give both.
      const auto [other, fresh] = reachable.emplace(name, control->objectName());
      EXPECT_TRUE(fresh) << name << ": " << control->objectName().toStdString() << " and "
                         << other->second.toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, AccessibilityTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "English" : "Czech"; });

using AccessibleValueTest = gui_test::FormsFixture;

// A value label is spoken by what it is, and its value stays readable.
TEST_F(AccessibleValueTest, ANamedLabelStillGivesItsValue) {
  Form1->Label10->SetCaption("12");
  EXPECT_EQ(SpokenName(Form1->Label10), "Total clicks");
  EXPECT_EQ(SpokenText(Form1->Label10), "12");
  // A second value shows that the text follows the caption rather than staying at what was first
  // read.
  Form1->Label10->SetCaption("13");
  EXPECT_EQ(SpokenText(Form1->Label10), "13");
  // Label9 is the contrast: its name and its text are both the caption, colon included, while
  // Label10's name differs from its value.
  EXPECT_EQ(SpokenName(Form1->Label9), "Total clicks:");
  EXPECT_EQ(SpokenText(Form1->Label9), "Total clicks:");
}

}  // namespace
