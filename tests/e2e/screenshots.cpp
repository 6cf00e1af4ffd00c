// Takes the README's pictures: the real program on a private Xvfb, its three
// windows read from the screen as PNG files, in English and then in Czech.
// Given clickchain.exe, the Windows program under Wine instead, its files
// named windows-main-en.png and so on.
//
//   clickchain_screenshots OUTPUT_DIR [CLICKCHAIN_EXE]
#include <QImage>
#include <QString>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <thread>

#include "screen_layout.h"
#include "wine_harness.h"
#include "x_harness.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e::layout;

// Where the main window goes for the pictures: at its design place it
// covers the bottom of the click-step window, and there is no window
// manager to stack them.
constexpr int kMainShotLeft = 819, kMainShotTop = 600;
// "Czech" in the options window's language group.
constexpr int kCzechX = kOptionsLeft + 72 + 8, kCzechY = kOptionsTop + 48 + 16 + 8;

void Save(e2e::XObserver& observer, e2e::XWindow window, const std::string& path) {
  const auto geometry = observer.Geometry(window);
  if (!geometry) throw std::runtime_error("window gone before " + path);
  const e2e::Screenshot shot = observer.TakeScreenshot();
  QImage image(geometry->width, geometry->height, QImage::Format_RGB32);
  for (int y = 0; y < geometry->height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < geometry->width; ++x) {
      row[x] = 0xFF000000u | shot.At(geometry->x + x, geometry->y + y);
    }
  }
  if (!image.save(QString::fromStdString(path), "PNG")) {
    throw std::runtime_error("cannot write " + path);
  }
  std::printf("%s (%dx%d)\n", path.c_str(), geometry->width, geometry->height);
}

e2e::XWindow Wait(e2e::XObserver& observer, const std::string& name) {
  const std::optional<e2e::XWindow> window = observer.WaitForWindow(name, 30000ms);
  if (!window) throw std::runtime_error("no window named \"" + name + "\"");
  return *window;
}

void Run(const std::string& directory, const std::string& windows_program) {
  e2e::XvfbServer server;
  e2e::XObserver observer(server.display());
  observer.SetRootColor(0x3A6EA5);
  std::optional<e2e::WineSession> wine;
  if (!windows_program.empty()) wine.emplace(server);
  e2e::ChildProcess program =
      wine ? wine->Start(windows_program) : server.Start({CLICKCHAIN_BINARY});
  const e2e::XWindow main = Wait(observer, "Main Menu");
  const e2e::XWindow clicks = Wait(observer, "Clicks");
  // On Windows a form's place is its frame's: the client areas lie lower by
  // the title bar Wine leaves out when no window manager draws one.
  const auto main_place = observer.Geometry(main);
  if (!main_place) throw std::runtime_error("the main window went away");
  const int dx = main_place->x - kMainLeft, dy = main_place->y - kMainTop;
  const auto click = [&](int x, int y) { observer.Click(x + dx, y + dy); };
  const auto type = [&](Point p, const char* text) {
    observer.ReplaceText(p.x + dx, p.y + dy, text);
  };
  const std::string prefix = directory + "/" + (wine ? "windows-" : "");

  // A sequence of three steps, as a user would type it.
  const struct {
    int n;
    const char *seconds, *x, *y;
    bool right;
  } steps[] = {
      {1, "2", "400", "300", false}, {2, "1", "640", "480", true}, {3, "5", "52", "1000", false}};
  for (const auto& step : steps) {
    type(SecondsField(step.n), step.seconds);
    type(XField(step.n), step.x);
    type(YField(step.n), step.y);
    if (step.right) click(RightChoice(step.n).x, RightChoice(step.n).y);
  }
  click(kSpecialOptionsX, kSpecialOptionsY);
  const e2e::XWindow options = Wait(observer, "Special Options");
  observer.MoveWindow(main, kMainShotLeft, kMainShotTop);
  // The pointer read-out shows where the pointer rests.
  observer.WarpPointer(300, 900);
  std::this_thread::sleep_for(700ms);

  for (const char* language : {"en", "cs"}) {
    if (std::string(language) == "cs") {
      click(kCzechX, kCzechY);
      Wait(observer, "Hlavní menu");
      observer.WarpPointer(300, 900);
      std::this_thread::sleep_for(700ms);
    }
    Save(observer, main, prefix + "main-" + language + ".png");
    Save(observer, clicks, prefix + "clicks-" + language + ".png");
    Save(observer, options, prefix + "options-" + language + ".png");
  }
  observer.RequestClose(main);
  program.WaitExit(2000ms);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR [CLICKCHAIN_EXE]\n", argv[0]);
    return 2;
  }
  try {
    Run(argv[1], argc == 3 ? argv[2] : "");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "clickchain_screenshots: %s\n", e.what());
    return 1;
  }
  return 0;
}
