/*
 * Builds the table of fixed captions once and returns the same one to every caller. BuildTable
 * lists most rows by hand and generates the numbered ones of the click-step window in two loops
 * driven by kSteps. FooterCaption fills one row of the table and can also be called directly,
 * while PickPointEntry has no row and is reached only by its own call. A row is identified by
 * window and control together: RadioButton1 is "English" in one window and "Left" in another.
 */
#include "i18n/captions.h"

#include "version.h"

namespace i18n {

namespace {

// Yields 40 group boxes and, at two per step, 80 radio buttons. The designer names made from it
// must exist in the click-step window under the same numbers.
constexpr int kSteps = 40;

std::vector<CaptionRow> BuildTable() {
  std::vector<CaptionRow> rows = {
      {Window::Options, "", "Special Options", "Speciální nastavení"},
      {Window::Options, "GroupBox1", "General", "Obecné"},
      {Window::Options, "GroupBox3", "Language", "Jazyk"},
      {Window::Options, "GroupBox4", "Autostop", "Autozastavení"},
      {Window::Options, "CheckBox1", "Transparent windows", "Průhledná okna"},
      {Window::Options, "RadioButton1", "English", "Anglicky"},
      {Window::Options, "RadioButton2", "Czech", "Česky"},
      {Window::Options, "RadioButton3", "Elapsed Time:", "Uplynulý čas:"},
      {Window::Options, "RadioButton4", "Total clicks:", "Celkem kliků:"},
      {Window::Options, "RadioButton5", "Never", "Nikdy"},
      {Window::Clicks, "", "Clicks", "Kliky"},
  };
  for (int n = 1; n <= kSteps; ++n) {
    rows.push_back({Window::Clicks, QStringLiteral("GroupBox%1").arg(n),
                    QStringLiteral("Click %1").arg(n), QStringLiteral("Klik %1").arg(n)});
  }
  // Odd numbers are the left choice and even ones the right: RadioButton5 and RadioButton6 are the
  // pair of step 3. This is the same numbering as 2n - 1 and 2n in accessible_names.cpp, and the
  // two must change together.
  for (int m = 1; m <= 2 * kSteps; ++m) {
    const bool left = m % 2 == 1;
    rows.push_back({Window::Clicks, QStringLiteral("RadioButton%1").arg(m),
                    left ? QStringLiteral("Left") : QStringLiteral("Right"),
                    left ? QStringLiteral("Levé") : QStringLiteral("Pravé")});
  }
  // The footer row calls FooterCaption for both languages, so the version text is put together in
  // one place only.
  const std::vector<CaptionRow> main_rows = {
      {Window::Main, "", "Main Menu", "Hlavní menu"},
      {Window::Main, "GroupBox1", "Actual", "Aktuální"},
      {Window::Main, "GroupBox2", "External data", "Externí data"},
      {Window::Main, "GroupBox3", "Status", "Stav"},
      {Window::Main, "GroupBox4", "Click delay", "Zpoždění kliku"},
      {Window::Main, "Button3", "Load", "Nahrát"},
      {Window::Main, "Button4", "Save", "Uložit"},
      {Window::Main, "Button5", "Special options", "Speciální možnosti"},
      {Window::Main, "Label3", "File:", "Soubor:"},
      {Window::Main, "Label7", "Time elapsed:", "Uplynulo času:"},
      {Window::Main, "Label9", "Total clicks:", "Celkem kliků:"},
      {Window::Main, "Label11", FooterCaption(true), FooterCaption(false)},
  };
  rows.insert(rows.end(), main_rows.begin(), main_rows.end());
  // The program's keys, at the foot of the options window, with the note
  // that another program held F8 first.
  const std::vector<CaptionRow> key_rows = {
      {Window::Options, "Label3", "F8: Stop (while running)", "F8: Stop (za běhu)"},
      {Window::Options, "Label4", "F8 is held by another program too.",
       "F8 drží také jiný program."},
      {Window::Options, "Label5", "F7: take point", "F7: vzít bod"},
      {Window::Options, "Label8", "F8 works only while an X11 window has the focus.",
       "F8 funguje jen při zaměřeném okně X11."},
  };
  // From here on rows of the options window follow those of the main window, so one window's rows
  // are not contiguous. Code that wants a single window has to go through the whole table and not
  // stop at the first row of another.
  rows.insert(rows.end(), key_rows.begin(), key_rows.end());
  rows.push_back({Window::Options, "CheckBox2", "Stop when the mouse is moved by hand",
                  "Zastavit při pohybu myší"});
  // Captions the value shown in Label7, which has no row here but a spoken name, "Input route", in
  // accessible_names.cpp.
  rows.push_back({Window::Options, "Label6", "Input:", "Vstup:"});
  return rows;
}

}  // namespace

QString FooterCaption(bool english) {
  // The version is joined to the text by the compiler, so CLICKCHAIN_VERSION must be a macro that
  // expands to a string literal; a variable would not compile.
  return english ? QStringLiteral("clickchain " CLICKCHAIN_VERSION)
                 : QStringLiteral("clickchain verze " CLICKCHAIN_VERSION);
}

QString PickPointEntry(bool english) {
  return english ? QStringLiteral("Pick point on screen")
                 : QStringLiteral("Vybrat bod na obrazovce");
}

const std::vector<CaptionRow>& CaptionTable() {
  // Initialised on the first call, once even if threads race for it; the reference stays valid
  // until the program's statics are destroyed.
  static const std::vector<CaptionRow> table = BuildTable();
  return table;
}

}  // namespace i18n
