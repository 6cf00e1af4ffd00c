// The options window's polls: captions in the chosen language, autostop on
// an exact match of a counter and its limit, red empty limits, see-through
// switch of the three windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "app/run_state.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms_fixture.h"
#include "i18n/captions.h"
#include "platform/recording/recording.h"

namespace {

using namespace toolkit;

// Each test puts controls of Form1, Form2 and Form3 into a state, lets a poll act on it and reads
// the result back from the controls. Timer1Timer deals with transparency, Timer2Timer with the
// language and Timer3Timer with the autostop, so a setting must be made before its handler runs.
// Some tests call the handler by hand, which gives one poll at a known moment; others wait with
// the event loop running until the form's own timers have done it. The caption tests compare
// snapshots from Captions() with the caption table or with an earlier snapshot. The two
// parameterized fixtures below add their cases to this one.
class OptionsTest : public gui_test::FormsFixture {
 protected:
  // Every caption a window shows, by control name ("" for the window's own).
  static std::map<QString, QString> Captions(TForm* form) {
    std::map<QString, QString> captions{{QString(), form->Caption()}};
    // findChildren searches the whole tree below the form, so controls nested in group boxes are
    // found too. The map keeps one caption for each name, so a later control of the same name
    // would replace an earlier one.
    for (QObject* object : form->findChildren<QObject*>()) {
      if (auto* label = dynamic_cast<TLabel*>(object))
        captions[label->objectName()] = label->Caption();
      if (auto* box = dynamic_cast<TGroupBox*>(object))
        captions[box->objectName()] = box->Caption();
      if (auto* button = dynamic_cast<TButton*>(object)) {
        captions[button->objectName()] = button->Caption();
      }
      if (auto* check = dynamic_cast<TCheckBox*>(object)) {
        captions[check->objectName()] = check->Caption();
      }
      if (auto* radio = dynamic_cast<TRadioButton*>(object)) {
        captions[radio->objectName()] = radio->Caption();
      }
    }
    return captions;
  }
};

// The design captions can be read here only because no caption poll has run yet. Even a poll in
// English rewrites the options title from "Special options" to "Special Options", so running the
// event loop before the comparison could break it.
TEST_F(OptionsTest, TheTableHas143RowsAndItsEnglishColumnIsTheDesignButForTheOptionsTitle) {
  const auto& table = i18n::CaptionTable();
  // The window's own 143 rows, then the global keys' line and its notes,
  // then the hand-on-the-mouse option and the input route's label.
  ASSERT_EQ(table.size(), 143u + 4u + 1u + 1u);
  // Rows count from 0, so the window's own 143 rows are 0 to 142 and row 143 is the first of the
  // added ones.
  EXPECT_EQ(table[143].control, "Label3");
  EXPECT_EQ(table[0].control, "");
  EXPECT_EQ(table[11].control, "GroupBox1");
  EXPECT_EQ(table[50].english, "Click 40");
  EXPECT_EQ(table[51].control, "RadioButton1");
  EXPECT_EQ(table[130].czech, "Pravé");
  EXPECT_EQ(table[131].english, "Main Menu");
  EXPECT_EQ(table[142].control, "Label11");
  for (const auto& row : table) {
    // The caption is copied out because the map is a temporary that ends with this line. A name
    // the window lacks gives an empty string, which then fails against a row that has English
    // text.
    const QString design = Captions(FormOf(row.window))[row.control];
    if (row.window == i18n::Window::Options && row.control.isEmpty()) {
      EXPECT_EQ(design, "Special options");
      EXPECT_EQ(row.english, "Special Options");
    } else {
      EXPECT_EQ(row.english, design) << row.control.toStdString();
    }
  }
}

// The options window finds every row's control when it is made; a row that
// names no control with a caption would otherwise fail only at a later tick.
TEST_F(OptionsTest, ARowNamingNoCaptionedControlFailsWhenTheWritersAreFound) {
  const std::vector<i18n::CaptionRow> wrong[] = {
      {{i18n::Window::Main, "Label99", "x", "x"}},     // misspelt
      {{i18n::Window::Clicks, "Edit1", "x", "x"}},     // an edit field has no caption
      {{i18n::Window::Options, "Button1", "x", "x"}},  // a button of another window
  };
  // Each wrong table holds a single row, so the exception can only come from that row. Form3 is
  // passed even for rows of other windows, since the row itself says which window it means.
  for (const auto& table : wrong) {
    EXPECT_THROW(CaptionWriters(table, Form3), std::logic_error) << table[0].control.toStdString();
  }
  // The real table must give one writer per row, which shows that the throws above are not a
  // refusal of every table.
  EXPECT_EQ(CaptionWriters(i18n::CaptionTable(), Form3).size(), i18n::CaptionTable().size());
}

TEST_F(OptionsTest, CzechThenEnglishTouchesTheTableAndNothingElse) {
  // The status, a counter and a step's field get values that differ from the design, so a language
  // switch that reset them would show up.
  Form1->Label5->SetCaption("Clicks Stoped");
  Form1->Label8->SetCaption("12");
  Form2->StepAt(3).X->SetText("77");
  // The snapshot comes after these edits and before any poll, so it holds the edited texts and the
  // options title as designed.
  const auto before = std::map<TForm*, std::map<QString, QString>>{
      {Form1, Captions(Form1)}, {Form2, Captions(Form2)}, {Form3, Captions(Form3)}};

  // Checking the button only records the choice; the captions change when the poll reads it.
  Form3->RadioButton2->SetChecked(true);
  Form3->Timer2Timer();
  for (const auto& row : i18n::CaptionTable()) {
    EXPECT_EQ(Captions(FormOf(row.window))[row.control], row.czech) << row.control.toStdString();
  }
  EXPECT_EQ(Form1->windowTitle(), "Hlavní menu");
  EXPECT_EQ(Form3->Caption(), "Speciální nastavení");
  EXPECT_EQ(Form1->Button5->Caption(), "Speciální možnosti");
  EXPECT_EQ(Form2->GroupBox(7)->Caption(), "Klik 7");
  EXPECT_EQ(Form2->RadioButton(14)->Caption(), "Pravé");
  // Outside the table: unchanged in Czech.
  for (const char* name : {"Button1", "Button2", "GroupBox5", "Label1", "Label2", "Label4",
                           "Label5", "Label6", "Label8", "Label10"}) {
    EXPECT_EQ(Captions(Form1)[name], before.at(Form1).at(name)) << name;
  }
  EXPECT_EQ(Form2->Label(118)->Caption(), "sec.");
  EXPECT_EQ(Form3->Label1->Caption(), "IF:");
  EXPECT_EQ(Form2->StepAt(3).X->Text(), "77");

  Form3->RadioButton1->SetChecked(true);
  Form3->Timer2Timer();
  // Whole maps are compared, so a caption left in Czech fails here, and so does one changed
  // outside the table.
  for (TForm* form : {static_cast<TForm*>(Form1), static_cast<TForm*>(Form2)}) {
    EXPECT_EQ(Captions(form), before.at(form));
  }
  // The options window cannot return to its first snapshot: the poll writes the table's title,
  // whose second word has a capital. That one entry is corrected before comparing.
  auto options = before.at(Form3);
  options[QString()] = "Special Options";
  EXPECT_EQ(Captions(Form3), options);
}

// A field's menu as the user reads it: accelerator marks and shortcuts
// left out.
std::vector<QString> MenuEntries(TEdit* field) {
  // The caller owns the menu it gets, so it is deleted here once its texts are copied.
  std::unique_ptr<QMenu> menu(field->CreateContextMenu());
  std::vector<QString> entries;
  for (QAction* action : menu->actions()) {
    // Qt puts a shortcut after a tab in the action's text. "Cu&t\tCtrl+X" loses its mark, then
    // everything from the tab on, and becomes "Cut".
    if (!action->isSeparator()) entries.push_back(action->text().remove('&').section('\t', 0, 0));
  }
  return entries;
}

// Counts the LanguageChange events a widget gets: each one repaints it.
class LanguageChanges : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    count += event->type() == QEvent::LanguageChange;
    // Returning false passes the event on, so the watched widget still handles it as usual.
    return false;
  }
};

TEST_F(OptionsTest, QtsOwnMenuEntriesFollowTheLanguageWhichSwitchesOnlyOnAChange) {
  LanguageChanges changes;
  // The filter is a local object; Qt drops it from the button by itself when it is destroyed at
  // the end of the test.
  Form1->Button1->installEventFilter(&changes);
  TEdit* field = Form2->StepAt(1).X;
  const std::vector<QString> english = {"Undo",  "Redo",   "Cut",        "Copy",
                                        "Paste", "Delete", "Select All", "Pick point on screen"};
  EXPECT_EQ(MenuEntries(field), english);

  Form3->RadioButton2->SetChecked(true);
  Form3->Timer2Timer();
  ASSERT_SOON(changes.count > 0);
  EXPECT_EQ(MenuEntries(field),
            (std::vector<QString>{"Zpět", "Znovu", "Vyjmout", "Kopírovat", "Vložit", "Smazat",
                                  "Vybrat vše", "Vybrat bod na obrazovce"}));
  // Qt's own switch leaves the program's captions as the table has them,
  // and polls that bring no change of language send no more events.
  for (int tick = 0; tick < 3; ++tick) Form3->Timer2Timer();
  // Events still queued are delivered during this wait. Without it the count could be read before
  // a surplus event had arrived.
  QTest::qWait(50);
  EXPECT_EQ(changes.count, 1);
  for (const auto& row : i18n::CaptionTable()) {
    EXPECT_EQ(Captions(FormOf(row.window))[row.control], row.czech) << row.control.toStdString();
  }

  Form3->RadioButton1->SetChecked(true);
  Form3->Timer2Timer();
  ASSERT_SOON(changes.count > 1);
  EXPECT_EQ(MenuEntries(field), english);
  QTest::qWait(50);
  // One event for each of the two real changes, none for the repeated polls.
  EXPECT_EQ(changes.count, 2);
}

// Counter and limit are kept as text, because blanks, signs and leading zeros are what the cases
// are about.
struct AutostopCase {
  const char* name;
  bool on_clicks;  // else on elapsed seconds
  const char* counter;
  const char* limit;
  bool stops;
};

class AutostopTest : public OptionsTest, public ::testing::WithParamInterface<AutostopCase> {};

TEST_P(AutostopTest, StopsOnAnExactMatchOnly) {
  const AutostopCase& c = GetParam();
  // A status other than the stop message is set first, so "Clicks Stoped" can only come from the
  // poll.
  Form1->Label5->SetCaption("Data loaded");
  (c.on_clicks ? Form1->Label10 : Form1->Label8)->SetCaption(c.counter);
  (c.on_clicks ? Form3->Edit2 : Form3->Edit1)->SetText(c.limit);
  (c.on_clicks ? Form3->RadioButton4 : Form3->RadioButton3)->SetChecked(true);
  // A step timer must be running beforehand; otherwise it would count as stopped in every case.
  Form2->Timer(5)->SetEnabled(true);
  Form3->Timer3Timer();
  EXPECT_EQ(Form1->Label5->Caption() == "Clicks Stoped", c.stops);
  EXPECT_EQ(!Form2->Timer(5)->Enabled(), c.stops);
}

// "0100" and "+100" equal 100 as numbers yet must not stop, so the match is one of text. A counter
// of 150 has jumped past its limit of 100 and runs on, and an empty limit does not count as zero.
INSTANTIATE_TEST_SUITE_P(Limits, AutostopTest,
                         ::testing::Values(AutostopCase{"SecondsEqual", false, "100", "100", true},
                                           AutostopCase{"ClicksEqual", true, "100", "100", true},
                                           AutostopCase{"LeadingBlank", true, "100", " 100", false},
                                           AutostopCase{"TrailingBlank", false, "100", "100 ",
                                                        false},
                                           AutostopCase{"LeadingZero", true, "100", "0100", false},
                                           AutostopCase{"PlusSign", false, "100", "+100", false},
                                           AutostopCase{"AlreadyPassed", true, "150", "100", false},
                                           AutostopCase{"Empty", true, "0", "", false},
                                           AutostopCase{"ZeroAtOnce", false, "0", "0", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionsTest, NeverComparesNothingAndTheOtherCounterIsNotLookedAt) {
  Form1->Label8->SetCaption("100");
  Form1->Label10->SetCaption("100");
  Form3->Timer3Timer();  // "Never" is the design choice
  EXPECT_EQ(Form1->Label5->Caption(), "READY");
  // Now the seconds read 5 against a limit of 100 while the clicks still read 100, so a stop here
  // would mean the wrong counter was compared.
  Form1->Label8->SetCaption("5");
  Form3->RadioButton3->SetChecked(true);  // seconds, limit "100"; clicks equal 100
  Form3->Timer3Timer();
  EXPECT_EQ(Form1->Label5->Caption(), "READY");
}

// No handler is called by hand: the form's own timer has to do the work, with no run started and
// the seconds counter still at zero.
TEST_F(OptionsTest, ALimitOfZeroStopsWithinATickAlsoWhenIdleAndKeepsStopping) {
  Form3->Edit1->SetText("0");
  Form3->RadioButton3->SetChecked(true);
  ASSERT_SOON_EQ(Form1->Label5->Caption(), QString("Clicks Stoped"));
  // The condition holds on: a status message written meanwhile is replaced.
  Form1->Label5->SetCaption("Data saved");
  ASSERT_SOON_EQ(Form1->Label5->Caption(), QString("Clicks Stoped"));
}

TEST_F(OptionsTest, AnEmptyLimitTurnsRedAndBackWithItsFirstCharacter) {
  Form3->Edit2->SetText("");
  ASSERT_SOON_EQ(Form3->Edit2->Color(), clRed);
  EXPECT_EQ(Form3->Edit1->Color(), clWindow);
  // A letter is enough to clear the red; the colour tells only whether the field is empty, not
  // whether it holds a number.
  Form3->Edit2->SetText("x");
  ASSERT_SOON_EQ(Form3->Edit2->Color(), clWindow);
}

TEST_F(OptionsTest, TransparentWindowsKeyOutAllThreeWindowsAndBack) {
  Form3->CheckBox1->SetChecked(true);
  Form3->Timer1Timer();
  for (TForm* form :
       {static_cast<TForm*>(Form1), static_cast<TForm*>(Form2), static_cast<TForm*>(Form3)}) {
    // The window's colour and the key colour must be the same, or the background would not be
    // keyed out.
    EXPECT_TRUE(form->TransparentColor());
    EXPECT_EQ(form->Color(), clMaroon);
    EXPECT_EQ(form->TransparentColorValue(), clMaroon);
  }
  Form3->CheckBox1->SetChecked(false);
  Form3->Timer1Timer();
  for (TForm* form :
       {static_cast<TForm*>(Form1), static_cast<TForm*>(Form2), static_cast<TForm*>(Form3)}) {
    EXPECT_FALSE(form->TransparentColor());
    EXPECT_EQ(form->Color(), clBtnFace);
  }
}

// The counter rises with a step's move, one tick ahead of its click. With a limit of 2, the first
// round moves and clicks, the second move brings the counter to "2", and the poll stops the run
// before the second click.
TEST_F(OptionsTest, AutostopOnClicksStopsAtTheMoveBeforeTheClick) {
  Form2->StepAt(1).Seconds->SetText("1");
  Form3->Edit2->SetText("2");
  Form3->RadioButton4->SetChecked(true);
  Form1->Button1->Click();
  Form2->TimerTimer(1);  // move 1
  Form2->TimerTimer(1);  // click 1
  Form2->TimerTimer(2);  // step 2 at 0 s: passed over
  // The ticks of the remaining steps finish the round, so that the next tick of step 1 is a move
  // again.
  for (int n = 3; n <= 40; ++n) Form2->TimerTimer(n);
  Form2->TimerTimer(1);  // move 2: the counter reads "2"
  ASSERT_SOON_EQ(Form1->Label5->Caption(), QString("Clicks Stoped"));
  EXPECT_FALSE(Form2->Timer(1)->Enabled());
  int clicks = 0;
  for (const auto& call : platform::recording::Calls()) {
    clicks += call.kind == platform::recording::Call::Kind::MouseEvent && call.flags == 0x2;
  }
  // The one click belongs to the first move; a second would mean the stop came too late.
  EXPECT_EQ(clicks, 1);
}

// Each radio group is one tab stop, on its checked button, as on a
// desktop: the arrow keys move within the group.
struct TabCase {
  const char* name;
  // These are functions rather than pointers because the cases are built before the fixture makes
  // the forms; Form3 is read only when the test body calls them.
  TRadioButton* (*language)();
  TRadioButton* (*autostop)();
  std::vector<QString> chain;
};

class OptionsTabTest : public OptionsTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(OptionsTabTest, TabReachesTheCheckedRadioOfEachGroupInTheDesignedOrder) {
  GetParam().language()->SetChecked(true);
  GetParam().autostop()->SetChecked(true);
  // Greyed out where no touch can be told from the program's own (as here);
  // where it can, it comes last.
  Form3->CheckBox2->setEnabled(true);
  // Keyboard focus needs an active window, so the walk waits until the form is shown and active.
  Form3->show();
  Form3->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form3));
  const auto walk = [](Qt::KeyboardModifiers modifiers) {
    Form3->CheckBox1->setFocus(Qt::TabFocusReason);
    QStringList chain;
    // One step more than the chain is long, to see the focus come back to where it started.
    for (size_t i = 0; i < GetParam().chain.size() + 1; ++i) {
      chain.push_back(QApplication::focusWidget()->objectName());
      // The key goes to whichever control has the focus now, so each press continues from the last
      // one.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
    }
    return chain.join(' ').toStdString();
  };
  QStringList expected(GetParam().chain.begin(), GetParam().chain.end());
  expected.push_back(expected.front());  // and round again
  EXPECT_EQ(walk(Qt::NoModifier), expected.join(' ').toStdString());
  // The list starts and ends with CheckBox1, so reversed it is the backward walk from the same
  // start: CheckBox1, CheckBox2 and so on back to CheckBox1.
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(walk(Qt::ShiftModifier), expected.join(' ').toStdString());
}

// The checked autostop button changes its place in the chain: RadioButton3 comes before Edit1,
// RadioButton4 between the two fields and RadioButton5 after Edit2. Each case covers one of these
// places.
INSTANTIATE_TEST_SUITE_P(
    RadioStates, OptionsTabTest,
    ::testing::Values(
        TabCase{"EnglishNever",
                [] { return Form3->RadioButton1; },
                [] { return Form3->RadioButton5; },
                {"CheckBox1", "RadioButton1", "Edit1", "Edit2", "RadioButton5", "CheckBox2"}},
        TabCase{"CzechElapsedTime",
                [] { return Form3->RadioButton2; },
                [] { return Form3->RadioButton3; },
                {"CheckBox1", "RadioButton2", "RadioButton3", "Edit1", "Edit2", "CheckBox2"}},
        TabCase{"EnglishTotalClicks",
                [] { return Form3->RadioButton1; },
                [] { return Form3->RadioButton4; },
                {"CheckBox1", "RadioButton1", "Edit1", "RadioButton4", "Edit2", "CheckBox2"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
