// The options window: see-through windows, the caption language (with the
// names screen readers speak) and the autostop condition, applied to all
// three windows by its polling timers; a run stopped by a hand on the mouse;
// at its foot, the keys that work from anywhere.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "i18n/captions.h"
#include "i18n/qt_own_texts.h"
#include "toolkit/form.h"
#include "toolkit/timer.h"

class TForm3 : public toolkit::TForm {
 public:
  TForm3();

  toolkit::TGroupBox* GroupBox1;
  toolkit::TCheckBox* CheckBox1;
  toolkit::TTimer* Timer1;
  toolkit::TGroupBox* GroupBox3;
  toolkit::TRadioButton* RadioButton1;
  toolkit::TRadioButton* RadioButton2;
  toolkit::TTimer* Timer2;
  toolkit::TGroupBox* GroupBox4;
  toolkit::TLabel* Label1;
  toolkit::TRadioButton* RadioButton3;
  toolkit::TEdit* Edit1;
  toolkit::TLabel* Label2;
  toolkit::TRadioButton* RadioButton4;
  toolkit::TEdit* Edit2;
  toolkit::TRadioButton* RadioButton5;
  toolkit::TTimer* Timer3;
  // While ticked, a run stops at the first motion or button press of a
  // pointing device of the machine, as if Stop were clicked: the user took
  // the mouse back. Input that programs synthesise, this one's clicks
  // included, does not count.
  toolkit::TCheckBox* CheckBox2;
  // F8, which stops a run from anywhere while one plays, and the note that
  // another program held it first, shown from the Start that found it so;
  // F7, which works in the program's own windows.
  toolkit::TLabel* Label3;
  toolkit::TLabel* Label4;
  toolkit::TLabel* Label5;
  // In the note's row instead, on a Wayland desktop without a shortcut for
  // F8: that it works only while an X11 window has the focus.
  toolkit::TLabel* Label8;
  // Off a plain X11 session, the way moves and presses take ("wlroots",
  // "portal"), on the key row.
  toolkit::TLabel* Label6;
  toolkit::TLabel* Label7;

  // Shows or hides F8's note as the last Start found the key, growing or
  // shrinking the window by its row.
  void ShowKeyHold();

  void Timer1Timer();
  void Timer2Timer();
  void Timer3Timer();

 private:
  static void WriteColumn(const std::vector<i18n::CaptionRow>& table,
                          const std::vector<std::function<void(const QString&)>>& writers,
                          bool english);

  // One writer per row of the caption table, and of the name table, in order.
  std::vector<std::function<void(const QString&)>> caption_writers_;
  std::vector<std::function<void(const QString&)>> name_writers_;
  // Qt's own texts follow the captions' language.
  i18n::QtOwnTexts qt_texts_;
  // Hears the hand on the mouse for CheckBox2; null without a listener.
  std::unique_ptr<QObject> hand_watch_;
};

extern TForm3* Form3;

// The window a row of the caption table belongs to.
toolkit::TForm* FormOf(i18n::Window window);

// A writer for each row of `table`, found by window and control name, with
// `options` for the options window's rows (it may be under construction).
// Throws std::logic_error for a row whose control does not exist or shows no
// caption, or when the main or click-step window is not made yet.
std::vector<std::function<void(const QString&)>> CaptionWriters(
    const std::vector<i18n::CaptionRow>& table, toolkit::TForm* options);

// The same for the accessible-name table: any control of the row's window.
std::vector<std::function<void(const QString&)>> AccessibleNameWriters(
    const std::vector<i18n::CaptionRow>& table, toolkit::TForm* options);

// The language test every bilingual text is chosen by.
bool EnglishInForce();
