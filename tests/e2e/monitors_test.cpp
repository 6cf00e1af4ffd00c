// The real program on a desktop of two RandR monitors, bare and under a
// window manager: each window's frame opens wholly on one monitor, and a
// window whose frame fits a monitor at its design place keeps that place.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "screen_layout.h"
#include "x_harness.h"

namespace {

using namespace std::chrono_literals;
namespace layout = e2e::layout;

struct Monitor {
  int x, y, width, height;

  bool Holds(const e2e::WindowGeometry& window) const {
    return window.x >= x && window.y >= y && window.x + window.width <= x + width &&
           window.y + window.height <= y + height;
  }
};

struct Place {
  int x, y;
};

struct MonitorLayout {
  const char* name;
  Monitor first, second;  // side by side, together 2560 px wide
  // Where the windows go without a window manager, whose frame is the
  // client area.
  Place main, clicks, options;
};

void PrintTo(const MonitorLayout& layout, std::ostream* out) {
  *out << layout.name;
}

// RandR 1.5 monitors, which Qt's xcb platform takes as its screens. The
// first one stands for the server's only output, which leaves two.
void SetMonitors(const e2e::XvfbServer& server, const Monitor& first, const Monitor& second) {
  const auto geometry = [](const Monitor& m) {
    // width/mm x height/mm + x + y; the millimetres do not matter here.
    return std::to_string(m.width) + "/300x" + std::to_string(m.height) + "/200+" +
           std::to_string(m.x) + "+" + std::to_string(m.y);
  };
  for (const auto& [name, monitor, output] :
       {std::tuple("first", first, "screen"), std::tuple("second", second, "none")}) {
    e2e::ChildProcess xrandr =
        server.Start({"xrandr", "--setmonitor", name, geometry(monitor), output});
    ASSERT_EQ(xrandr.WaitExit(5s), 0) << xrandr.Output();
  }
}

std::string Describe(const std::optional<e2e::WindowGeometry>& g) {
  if (!g) return "gone";
  return std::to_string(g->width) + "x" + std::to_string(g->height) + "+" + std::to_string(g->x) +
         "+" + std::to_string(g->y);
}

// A layout, and whether openbox manages the screen.
using Case = std::tuple<MonitorLayout, bool>;

class MonitorsTest : public ::testing::TestWithParam<Case> {};

TEST_P(MonitorsTest, EveryFrameOpensWhollyOnOneMonitorAndOneThatFitsKeepsItsDesignPlace) {
  const auto& [layout, under_window_manager] = GetParam();
  e2e::XvfbServer server({"-screen", "0", "2560x1024x24"});
  ASSERT_NO_FATAL_FAILURE(SetMonitors(server, layout.first, layout.second));
  std::optional<e2e::WindowManager> window_manager;
  if (under_window_manager) window_manager.emplace(server);
  e2e::XObserver observer(server.display());
  e2e::ChildProcess program = server.Start({CLICKCHAIN_BINARY});
  // By name: the client windows, also when a window manager frames them.
  const auto clicks_window = observer.WaitForWindow("Clicks");
  const auto main_window = observer.WaitForWindow("Main Menu");
  ASSERT_TRUE(clicks_window && main_window) << program.Output();
  const e2e::XWindow clicks = *clicks_window, main = *main_window;

  using Window = std::tuple<const char*, e2e::XWindow, Place, Place>;  // design, bare
  // What is wrong with the windows' frames now; empty when nothing is. A
  // window manager frames and the program moves a window after the map.
  const auto faults = [&](const std::vector<Window>& windows) {
    std::string found;
    for (const auto& [name, window, design, bare] : windows) {
      const auto frame = observer.FrameGeometry(window);
      if (!frame) return std::string(name) + " gone";
      const std::string at = std::string(name) + " at " + Describe(frame) + ": ";
      const auto client = observer.Geometry(window);
      if (under_window_manager && client && frame->width == client->width) {
        found += at + "not framed yet\n";
      }
      if (!layout.first.Holds(*frame) && !layout.second.Holds(*frame)) {
        found += at + "not wholly on one monitor\n";
      }
      const Place place = under_window_manager ? design : bare;
      e2e::WindowGeometry at_design = *frame;
      at_design.x = design.x;
      at_design.y = design.y;
      const bool design_fits = layout.first.Holds(at_design) || layout.second.Holds(at_design);
      if ((design_fits || !under_window_manager) &&
          std::pair(frame->x, frame->y) != std::pair(place.x, place.y)) {
        found +=
            at + "expected at " + std::to_string(place.x) + "," + std::to_string(place.y) + "\n";
      }
    }
    return found;
  };
  const auto settled = [&](const std::vector<Window>& windows) {
    std::string found;
    e2e::WaitUntil([&] { return (found = faults(windows)).empty(); }, 3s);
    return found;
  };

  std::vector<Window> windows = {
      {"main", main, {layout::kMainLeft, layout::kMainTop}, layout.main},
      {"clicks", clicks, {layout::kClicksLeft, layout::kClicksTop}, layout.clicks},
  };
  ASSERT_EQ(settled(windows), "");

  const auto main_client = observer.Geometry(main);
  ASSERT_TRUE(main_client);
  observer.Click(main_client->x + layout::kSpecialOptionsX - layout::kMainLeft,
                 main_client->y + layout::kSpecialOptionsY - layout::kMainTop);
  // Its caption follows the language from the first caption tick on.
  std::optional<e2e::XWindow> options;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    for (const char* title : {"Special options", "Special Options"}) {
      options = observer.FindWindow(title);
      if (options && observer.IsMapped(*options)) return true;
    }
    return false;
  })) << program.Output();
  windows.emplace_back("options", *options, Place{layout::kOptionsLeft, layout::kOptionsTop},
                       layout.options);
  EXPECT_EQ(settled(windows), "");
}

// Bare, the windows' frames are their client areas and every place is known
// here; under openbox a frame adds a title bar and borders, so only the
// design places that still fit are known.
const MonitorLayout kLayouts[] = {
    // Both monitors hold the design places whole: nothing moves.
    {"halves",
     {0, 0, 1280, 1024},
     {1280, 0, 1280, 1024},
     {layout::kMainLeft, layout::kMainTop},
     {layout::kClicksLeft, layout::kClicksTop},
     {layout::kOptionsLeft, layout::kOptionsTop}},
    // A low monitor beside a tall one, bottoms level: the click-step
    // window's title and the options window lie above the low one.
    {"low_and_tall",
     {0, 256, 1366, 768},
     {1366, 0, 1194, 1024},
     {layout::kMainLeft, layout::kMainTop},
     {layout::kClicksLeft, 256},
     {layout::kOptionsLeft, 256}},
    // The monitors meet across the main and click-step windows: each goes
    // to the side that holds more of it.
    {"seam_under_the_windows",
     {0, 0, 900, 1024},
     {900, 0, 1660, 1024},
     {900, layout::kMainTop},
     {900 - 256, layout::kClicksTop},
     {layout::kOptionsLeft, layout::kOptionsTop}},
    // The main window's client area ends on the monitor's last row, so its
    // frame, once a window manager adds one, does not fit there.
    {"main_to_the_bottom_row",
     {0, 0, 1280, layout::kMainTop + 224},
     {1280, 0, 1280, 1024},
     {layout::kMainLeft, layout::kMainTop},
     {layout::kClicksLeft, layout::kClicksTop},
     {layout::kOptionsLeft, layout::kOptionsTop}},
};

INSTANTIATE_TEST_SUITE_P(Layouts, MonitorsTest,
                         ::testing::Combine(::testing::ValuesIn(kLayouts), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_openbox" : "_bare");
                         });

}  // namespace
