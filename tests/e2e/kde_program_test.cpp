// The real program on a headless KDE Plasma with two outputs side by side:
// its step's press lands on the second output through the desktop's portal,
// and F8, pressed while a full-screen Wayland window there has the focus (as
// after the run's own press on it), stops the run.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "kwin_harness.h"
#include "screen_layout.h"
#include "sway_harness.h"
#include "x_harness.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e::layout;

constexpr int kKeyF8 = 66;

size_t Presses(const e2e::WaylandRecorder& recorder) {
  size_t count = 0;
  for (const e2e::WaylandButtonEvent& event : recorder.Events()) count += event.press ? 1 : 0;
  return count;
}

TEST(KdeProgramTest, PressesLandOnTheSecondOutputAndF8StopsTheRunFromAWaylandWindow) {
  if (const std::string missing = e2e::HeadlessKWin::Missing(); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  e2e::HeadlessKWin kwin({.outputs = {{.x = 0, .y = 0}, {.x = 1280, .y = 0}}});
  e2e::WaylandRecorder right(kwin.ClientEnvironment(), e2e::HeadlessKWin::OutputName(1));
  e2e::XObserver observer(kwin.display());
  observer.WatchMaps();
  e2e::ChildProcess program = kwin.Start({CLICKCHAIN_BINARY});
  ASSERT_TRUE(observer.WaitForMaps(2, 20000ms)) << program.Output() << kwin.Log();
  // Wherever KWin put them: the controls lie at their design places in
  // each window's client area.
  const std::optional<e2e::XWindow> clicks_window = observer.WaitForWindow("Clicks");
  const std::optional<e2e::XWindow> main_window = observer.WaitForWindow("Main Menu");
  ASSERT_TRUE(clicks_window && main_window) << program.Output();
  const auto clicks = observer.Geometry(*clicks_window);
  const auto main = observer.Geometry(*main_window);
  ASSERT_TRUE(clicks && main);
  const auto in_clicks = [&](Point p) {
    return Point{p.x - kClicksLeft + clicks->x, p.y - kClicksTop + clicks->y};
  };
  const auto in_main = [&](int x, int y) {
    return Point{x - kMainLeft + main->x, y - kMainTop + main->y};
  };

  // Typed into the window KWin has made active: a click on an inactive one
  // may only activate it.
  // The request is made again every half second: on a busy machine KWin
  // now and then leaves one unanswered while the program's own windows are
  // still coming up (3 runs in 6 at load 14 with a single request).
  const auto activate = [&](e2e::XWindow window) {
    return e2e::WaitUntil(
        [&] {
          observer.RequestActivate(window);
          return e2e::WaitUntil([&] { return observer.ActiveWindow() == window; }, 500ms);
        },
        20000ms);
  };
  ASSERT_TRUE(activate(*clicks_window));
  for (const auto& [field, text] : {std::pair{SecondsField(1), "1"}, std::pair{XField(1), "1500"},
                                    std::pair{YField(1), "300"}}) {
    const Point p = in_clicks(field);
    observer.ReplaceText(p.x, p.y, text);
  }
  ASSERT_TRUE(activate(*main_window));
  const Point delay = in_main(kDelayX, kDelayY);
  observer.ReplaceText(delay.x, delay.y, "20");
  // The desktop grants the session at start-up, without a dialog.
  const Point start = in_main(kStartX, kStartY);
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        observer.Click(start.x, start.y);
        return right.Events(1, 2000ms).size() >= 1;
      },
      20000ms))
      << program.Output() << kwin.Log();
  const std::vector<e2e::WaylandButtonEvent> first = right.Events(1);
  EXPECT_EQ((std::pair{first[0].x, first[0].y}), (std::pair{220, 300})) << program.Output();

  // The run's press focused the full-screen Wayland window: F8 goes there
  // unless the program holds it.
  ASSERT_TRUE(e2e::WaitUntil([&] { return Presses(right) >= 2; }, 10000ms)) << program.Output();
  kwin.PressKey(kKeyF8);
  std::this_thread::sleep_for(500ms);
  const size_t at_stop = Presses(right);
  std::this_thread::sleep_for(3000ms);
  EXPECT_EQ(Presses(right), at_stop) << "the run went on after F8\n" << program.Output();
  EXPECT_TRUE(right.KeyPresses().empty()) << "the Wayland window had F8 during the run";
}

}  // namespace
