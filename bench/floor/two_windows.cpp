// The floor bench/startup measures clickchain against: a Qt 6 Widgets
// program that does nothing but show two windows with the same titles,
// places and outer sizes as clickchain's main and click-step windows, each
// with its title in a label. The label is there because any window with
// words loads the fonts (fontconfig's configuration and caches, FreeType,
// HarfBuzz: about 4 MiB and some milliseconds), which two empty windows
// never do.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget main_window;
  main_window.setWindowTitle(QStringLiteral("Main Menu"));
  main_window.setGeometry(819, 515, 185, 224);
  QWidget steps_window;
  steps_window.setWindowTitle(QStringLiteral("Clicks"));
  steps_window.setGeometry(768, 87, 256, 452);
  for (QWidget* window : {&main_window, &steps_window}) {
    new QLabel(window->windowTitle(), window);
  }
  main_window.show();
  steps_window.show();
  return QApplication::exec();
}
