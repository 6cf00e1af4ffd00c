/*
 * Gives controls a spoken name in two languages, keyed by window and designer name. BuildTable
 * lists the rows for the options window, calls AppendStep once per step for the click-step window,
 * then adds the main window's rows. The finished table is built on the first request and shared
 * from then on, so nothing here changes after that. The point picker's name is in no row: callers
 * ask for it with a language flag.
 */
#include "i18n/accessible_names.h"

namespace i18n {

namespace {

// captions.cpp has its own constant of this name; the two must agree, or some steps would have a
// caption without spoken names, or the reverse.
constexpr int kSteps = 40;

// Step n's five fields, each named after the step's box caption ("Click 3")
// and what the field holds; the Left/Right words are the buttons' captions.
void AppendStep(std::vector<CaptionRow>& rows, int n) {
  struct Field {
    QString control;
    const char* english;
    const char* czech;
  };
  // Fields are numbered through all steps, three edits and two radio buttons each: step 3 owns
  // Edit7 to Edit9 and RadioButton5 and RadioButton6, step 40 ends at Edit120 and RadioButton80.
  const Field fields[] = {
      {QStringLiteral("Edit%1").arg(3 * n - 2), "wait", "čekání"},
      {QStringLiteral("Edit%1").arg(3 * n - 1), "X", "X"},
      {QStringLiteral("Edit%1").arg(3 * n), "Y", "Y"},
      {QStringLiteral("RadioButton%1").arg(2 * n - 1), "Left", "Levé"},
      {QStringLiteral("RadioButton%1").arg(2 * n), "Right", "Pravé"},
  };
  for (const Field& field : fields) {
    // The trailing space in the pattern parts number and word, as in "Click 3 wait". The words are
    // plain char strings, so the Czech ones need decoding from UTF-8.
    rows.push_back({Window::Clicks, field.control,
                    QStringLiteral("Click %1 ").arg(n) + QString::fromUtf8(field.english),
                    QStringLiteral("Klik %1 ").arg(n) + QString::fromUtf8(field.czech)});
  }
}

std::vector<CaptionRow> BuildTable() {
  std::vector<CaptionRow> rows = {
      {Window::Options, "Edit1", "Elapsed time limit in s", "Limit uplynulého času v s"},
      {Window::Options, "Edit2", "Total clicks limit", "Limit celkem kliků"},
      {Window::Options, "Label7", "Input route", "Vstupní cesta"},
  };
  for (int n = 1; n <= kSteps; ++n) AppendStep(rows, n);
  // Edit1 now occurs in all three windows, so a designer name identifies a row only together with
  // its window.
  const std::vector<CaptionRow> main_rows = {
      {Window::Main, "Edit1", "Actual X", "Aktuální X"},
      {Window::Main, "Edit2", "Actual Y", "Aktuální Y"},
      {Window::Main, "Edit3", "File name", "Název souboru"},
      {Window::Main, "CheckBox1", "Allow Save", "Povolit uložení"},
      {Window::Main, "Edit4", "Click delay in ms", "Zpoždění kliku v ms"},
      {Window::Main, "Label5", "Status message", "Stavová zpráva"},
      {Window::Main, "Label8", "Time elapsed", "Uplynulo času"},
      {Window::Main, "Label10", "Total clicks", "Celkem kliků"},
  };
  rows.insert(rows.end(), main_rows.begin(), main_rows.end());
  return rows;
}

}  // namespace

QString PointPickerName(bool english) {
  return english
             ? QStringLiteral(
                   "Pick point on screen: click the point, Escape or a right click cancels")
             : QStringLiteral(
                   "Vybrat bod na obrazovce: klikněte na bod, Escape nebo pravé tlačítko zruší");
}

const std::vector<CaptionRow>& AccessibleNameTable() {
  static const std::vector<CaptionRow> table = BuildTable();
  return table;
}

}  // namespace i18n
