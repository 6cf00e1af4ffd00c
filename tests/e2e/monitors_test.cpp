// The real program on a desktop of two RandR monitors: each window opens
// wholly on one monitor, and a window that fits one at its design place
// keeps that place.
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

class MonitorsTest : public ::testing::TestWithParam<MonitorLayout> {};

TEST_P(MonitorsTest, EveryWindowOpensWhollyOnOneMonitorAndOneThatFitsKeepsItsDesignPlace) {
  const MonitorLayout& layout = GetParam();
  e2e::XvfbServer server({"-screen", "0", "2560x1024x24"});
  ASSERT_NO_FATAL_FAILURE(SetMonitors(server, layout.first, layout.second));
  e2e::XObserver observer(server.display());
  observer.WatchMaps();
  e2e::ChildProcess program = server.Start({CLICKCHAIN_BINARY});
  ASSERT_TRUE(observer.WaitForMaps(2)) << program.Output();
  const auto clicks = observer.Geometry(observer.maps()[0].window);
  const auto main = observer.Geometry(observer.maps()[1].window);
  ASSERT_TRUE(main && clicks);

  observer.Click(main->x + layout::kSpecialOptionsX - layout::kMainLeft,
                 main->y + layout::kSpecialOptionsY - layout::kMainTop);
  ASSERT_TRUE(observer.WaitForMaps(3)) << program.Output();
  const auto options = observer.Geometry(observer.maps()[2].window);
  ASSERT_TRUE(options);

  const std::tuple<const char*, std::optional<e2e::WindowGeometry>, Place> windows[] = {
      {"main", main, layout.main},
      {"clicks", clicks, layout.clicks},
      {"options", options, layout.options},
  };
  for (const auto& [name, geometry, place] : windows) {
    EXPECT_TRUE(layout.first.Holds(*geometry) || layout.second.Holds(*geometry))
        << name << " at " << Describe(geometry);
    EXPECT_EQ(std::pair(geometry->x, geometry->y), std::pair(place.x, place.y))
        << name << " at " << Describe(geometry);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, MonitorsTest,
                         ::testing::Values(
                             // Both monitors hold the design places whole: nothing moves.
                             MonitorLayout{"halves",
                                           {0, 0, 1280, 1024},
                                           {1280, 0, 1280, 1024},
                                           {layout::kMainLeft, layout::kMainTop},
                                           {layout::kClicksLeft, layout::kClicksTop},
                                           {layout::kOptionsLeft, layout::kOptionsTop}},
                             // A low monitor beside a tall one, bottoms level: the click-step
                             // window's title and the options window lie above the low one.
                             MonitorLayout{"low_and_tall",
                                           {0, 256, 1366, 768},
                                           {1366, 0, 1194, 1024},
                                           {layout::kMainLeft, layout::kMainTop},
                                           {layout::kClicksLeft, 256},
                                           {layout::kOptionsLeft, 256}},
                             // The monitors meet across the main and click-step windows: each
                             // goes to the side that holds more of it.
                             MonitorLayout{"seam_under_the_windows",
                                           {0, 0, 900, 1024},
                                           {900, 0, 1660, 1024},
                                           {900, layout::kMainTop},
                                           {900 - 256, layout::kClicksTop},
                                           {layout::kOptionsLeft, layout::kOptionsTop}}),
                         [](const ::testing::TestParamInfo<MonitorLayout>& info) {
                           return info.param.name;
                         });

}  // namespace
