// How long the point picker's picture of the desktop takes where no
// compositor runs: QScreen::grabWindow(0) of the whole screen, RUNS times;
// median, p90 and max in ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  QScreen* screen = QGuiApplication::primaryScreen();
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer clock;
    clock.start();
    const QPixmap picture = screen->grabWindow(0);
    ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    if (picture.isNull()) return 1;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("scale %.0f, %dx%d device pixels: median %.1f ms, p90 %.1f ms, max %.1f ms\n",
              screen->devicePixelRatio(), int(screen->size().width() * screen->devicePixelRatio()),
              int(screen->size().height() * screen->devicePixelRatio()), ms[ms.size() / 2],
              ms[ms.size() * 9 / 10], ms.back());
  return 0;
}
