// The second floor bench/startup measures clickchain against: plain Qt 6
// Widgets making the very controls clickchain's three windows hold, of the
// same kinds, places, sizes and texts, in the design font and the Windows
// style: the main window's 26 controls, the click-step window's scroll area
// and its 40 steps of a group box, three edits, three labels and two radio
// buttons each, and the options window's 20 controls, hidden. Nothing else:
// no names for screen readers, no colour or font of a control's own, no
// validators, timers, tab order or connection to the desktop. What
// clickchain takes beyond this is what its own code costs; what this takes
// beyond bench_two_windows is what Qt's controls cost.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

// Left and top count from the parent's top left corner, in Qt's logical pixels. It stays a plain
// aggregate so that callers can pass a braced list such as {120, 0, 65, 17}.
struct Place {
  int left, top, width, height;
};

// Control has to be named by the caller, while Args is deduced from the texts that follow the
// place.
template <typename Control, typename... Args>
Control* Make(QWidget* parent, Place place, Args&&... args) {
  // The parent goes last because these Qt constructors take (text, parent). The parent then
  // deletes the control and shows it along with itself, so callers may drop the returned pointer.
  auto* control = new Control(std::forward<Args>(args)..., parent);
  control->setGeometry(place.left, place.top, place.width, place.height);
  return control;
}

// Radio buttons with the same parent exclude one another, so each independent choice needs its own
// group box as parent. The caption is converted at run time because QStringLiteral accepts only
// literals.
QRadioButton* Radio(QWidget* parent, Place place, const char* caption, bool checked) {
  auto* radio = Make<QRadioButton>(parent, place, QString::fromLatin1(caption));
  radio->setChecked(checked);
  return radio;
}

// Controls inside a group box are placed from the box's corner: "File:" at (8, 16) in the box at
// (0, 40) lands at (8, 56) in the window. No layout is used, so nothing moves when a font or text
// changes.
void MainWindowControls(QWidget* client) {
  Make<QPushButton>(client, {120, 0, 65, 17}, QStringLiteral("Start"));
  Make<QPushButton>(client, {120, 16, 65, 25}, QStringLiteral("Stop"));
  auto* actual = Make<QGroupBox>(client, {0, 0, 121, 41}, QStringLiteral("Actual"));
  Make<QLabel>(actual, {8, 16, 10, 13}, QStringLiteral("X:"));
  Make<QLineEdit>(actual, {24, 16, 33, 21}, QStringLiteral("0"));
  Make<QLineEdit>(actual, {80, 16, 33, 21}, QStringLiteral("0"));
  Make<QLabel>(actual, {64, 16, 10, 13}, QStringLiteral("Y:"));
  auto* file = Make<QGroupBox>(client, {0, 40, 185, 65}, QStringLiteral("External data"));
  Make<QLabel>(file, {8, 16, 19, 13}, QStringLiteral("File:"));
  Make<QLineEdit>(file, {48, 16, 113, 21}, QStringLiteral("data"));
  Make<QLabel>(file, {160, 16, 14, 13}, QStringLiteral(".txt"));
  Make<QPushButton>(file, {8, 40, 73, 17}, QStringLiteral("Load"));
  Make<QPushButton>(file, {88, 40, 73, 17}, QStringLiteral("Save"));
  Make<QCheckBox>(file, {160, 40, 17, 17}, QString());
  auto* status = Make<QGroupBox>(client, {0, 152, 185, 41}, QStringLiteral("Status"));
  Make<QLabel>(status, {8, 16, 37, 13}, QStringLiteral("READY"));
  auto* delay = Make<QGroupBox>(client, {0, 104, 81, 49}, QStringLiteral("Click delay"));
  Make<QLineEdit>(delay, {8, 16, 49, 21}, QStringLiteral("1000"));
  Make<QLabel>(delay, {56, 16, 13, 13}, QStringLiteral("ms"));
  auto* info = Make<QGroupBox>(client, {80, 104, 105, 49}, QStringLiteral("Info"));
  Make<QLabel>(info, {8, 16, 66, 13}, QStringLiteral("Time elapsed:"));
  Make<QLabel>(info, {80, 16, 6, 13}, QStringLiteral("0"));
  Make<QLabel>(info, {8, 32, 57, 13}, QStringLiteral("Total clicks:"));
  Make<QLabel>(info, {72, 32, 6, 13}, QStringLiteral("0"));
  Make<QPushButton>(client, {0, 192, 185, 17}, QStringLiteral("Special options"));
  Make<QLabel>(client, {8, 208, 170, 13}, QStringLiteral("clickchain"));
}

// Fills four columns of ten boxes, going down each column before starting the next.
void StepTableControls(QWidget* client) {
  for (int n = 1; n <= 40; ++n) {
    // Steps of 248 and 40 are one less than the box size, so neighbours share a border line. Click
    // 10 sits at (0, 360), click 11 at (248, 0) and click 40 at (744, 360).
    auto* box = Make<QGroupBox>(client, {248 * ((n - 1) / 10), 40 * ((n - 1) % 10), 249, 41},
                                QStringLiteral("Click ") + QString::number(n));
    Make<QLineEdit>(box, {8, 16, 41, 21}, QStringLiteral("0"));
    Make<QLabel>(box, {48, 16, 20, 13}, QStringLiteral("sec."));
    Make<QLabel>(box, {80, 16, 10, 13}, QStringLiteral("X:"));
    Make<QLineEdit>(box, {96, 16, 33, 21}, QStringLiteral("0"));
    Make<QLabel>(box, {136, 16, 10, 13}, QStringLiteral("Y:"));
    Make<QLineEdit>(box, {152, 16, 33, 21}, QStringLiteral("0"));
    Radio(box, {192, 6, 41, 17}, "Left", true);
    Radio(box, {192, 22, 49, 17}, "Right", false);
  }
  // Children do not enlarge a parent that has no layout, so the size is set by hand from the last
  // box: 744 + 249 = 993 and 360 + 41 = 401. The scroll area takes its scrolling range from it.
  client->resize(993, 401);
}

// Language and Autostop each parent their own radio buttons, so one choice can be checked in each
// box at the same time.
void OptionsWindowControls(QWidget* client) {
  auto* general = Make<QGroupBox>(client, {0, 0, 137, 41}, QStringLiteral("General"));
  Make<QCheckBox>(general, {8, 16, 121, 17}, QStringLiteral("Transparent windows"));
  auto* language = Make<QGroupBox>(client, {0, 48, 137, 41}, QStringLiteral("Language"));
  Radio(language, {8, 16, 65, 17}, "English", true);
  Radio(language, {72, 16, 57, 17}, "Czech", false);
  auto* autostop = Make<QGroupBox>(client, {136, 0, 161, 89}, QStringLiteral("Autostop"));
  Make<QLabel>(autostop, {8, 16, 12, 13}, QStringLiteral("IF:"));
  Radio(autostop, {8, 32, 89, 17}, "Elapsed Time:", false);
  Make<QLineEdit>(autostop, {96, 32, 57, 21}, QStringLiteral("100"));
  Make<QLabel>(autostop, {152, 32, 5, 13}, QStringLiteral("s"));
  Radio(autostop, {8, 56, 81, 17}, "Total clicks:", false);
  Make<QLineEdit>(autostop, {88, 56, 65, 21}, QStringLiteral("100"));
  Radio(autostop, {96, 8, 57, 17}, "Never", true);
  Make<QCheckBox>(client, {8, 96, 281, 17}, QStringLiteral("Stop when the mouse is moved by hand"));
  Make<QLabel>(client, {8, 120, 130, 13}, QStringLiteral("F8: Stop (while running)"));
  Make<QLabel>(client, {8, 136, 130, 13}, QStringLiteral("F7: take point"));
  Make<QLabel>(client, {8, 152, 180, 13}, QStringLiteral("F8 is taken by another program"));
  // Shares its origin with the label before it and is stacked above it; both would be drawn if the
  // window were shown.
  Make<QLabel>(client, {8, 152, 280, 13}, QStringLiteral("Keys are not available here"));
  Make<QLabel>(client, {176, 120, 30, 13}, QStringLiteral("Input:"));
  Make<QLabel>(client, {214, 120, 60, 13}, QStringLiteral("XTest"));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The factory returns null for a style it cannot make, and the default style then stays.
  // Otherwise the application takes ownership of the style object.
  if (QStyle* windows = QStyleFactory::create(QStringLiteral("Windows"))) {
    QApplication::setStyle(windows);
    QApplication::setPalette(windows->standardPalette());
  }
  QFont font(QStringLiteral("Liberation Sans Narrow"));
  // A size in pixels keeps the text the same height whatever the screen's DPI, as the fixed places
  // need. The font is set before any widget exists.
  font.setPixelSize(11);
  QApplication::setFont(font);

  QWidget main_window;
  main_window.setWindowTitle(QStringLiteral("Main Menu"));
  main_window.setGeometry(819, 515, 185, 224);
  MainWindowControls(&main_window);

  QScrollArea steps_window;
  steps_window.setWindowTitle(QStringLiteral("Clicks"));
  steps_window.setGeometry(768, 87, 256, 452);
  // Allocated on the heap because setWidget() hands it to the scroll area, which deletes it; the
  // windows themselves live on the stack and go before the application object does.
  auto* table = new QWidget;
  StepTableControls(table);
  // The 256 pixel wide window shows about one column of the 993 pixel table, and the rest is
  // reached by scrolling sideways.
  steps_window.setWidget(table);

  // Built in full but never shown, so it adds the cost of constructing its controls and not that
  // of drawing them.
  QWidget options_window;
  options_window.setWindowTitle(QStringLiteral("Special options"));
  options_window.setGeometry(463, 95, 297, 175);
  OptionsWindowControls(&options_window);

  steps_window.show();
  main_window.show();
  // Returns once both shown windows are closed, as Qt quits by default after the last visible one;
  // the hidden options window does not hold it open.
  return QApplication::exec();
}
