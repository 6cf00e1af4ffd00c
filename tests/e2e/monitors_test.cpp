// The real program on a desktop of two RandR monitors, bare and under
// window managers: the windows open together on one monitor at their
// designed places relative to one another, at the design places themselves
// where those fit a monitor, and one by one where they fit together on
// none; the main window's buttons stay in reach after a click into the
// click-step window raised it.
#include <gtest/gtest.h>

#include <algorithm>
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

  bool operator==(const Place&) const = default;
};

struct MonitorLayout {
  const char* name;
  Monitor first, second;
  // The monitor the three windows go to together (0 the first, 1 the
  // second); -1 where they fit together on neither.
  int group_monitor;
  // Where the windows go without a window manager, whose frame is the
  // client area.
  Place main, clicks, options;
};

// A layout, and the window manager that manages the screen ("": none).
using Case = std::tuple<MonitorLayout, std::string>;

void PrintTo(const Case& test_case, std::ostream* out) {
  *out << std::get<0>(test_case).name << " under "
       << (std::get<1>(test_case).empty() ? "no window manager" : std::get<1>(test_case));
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

std::string Describe(const e2e::WindowGeometry& g) {
  return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) +
         "+" + std::to_string(g.y);
}

std::string Describe(const Place& place) {
  return std::to_string(place.x) + "," + std::to_string(place.y);
}

// The program on a screen split into a layout's two monitors, under a
// window manager or none.
class ProgramOnMonitors {
 protected:
  void Start(const MonitorLayout& layout, const std::string& window_manager) {
    const int width =
        std::max(layout.first.x + layout.first.width, layout.second.x + layout.second.width);
    const int height =
        std::max(layout.first.y + layout.first.height, layout.second.y + layout.second.height);
    server_.emplace(std::vector<std::string>{
        "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24"});
    ASSERT_NO_FATAL_FAILURE(SetMonitors(*server_, layout.first, layout.second));
    if (!window_manager.empty()) window_manager_.emplace(*server_, window_manager);
    observer_.emplace(server_->display());
    program_.emplace(server_->Start({CLICKCHAIN_BINARY}));
    // By name: the client windows, also when a window manager frames them.
    const auto clicks = observer_->WaitForWindow("Clicks");
    const auto main = observer_->WaitForWindow("Main Menu");
    ASSERT_TRUE(clicks && main) << program_->Output();
    clicks_ = *clicks;
    main_ = *main;
  }

  // Opens the options window with a real click on "Special options".
  std::optional<e2e::XWindow> OpenOptions() {
    const auto main_client = observer_->Geometry(main_);
    if (!main_client) return std::nullopt;
    observer_->Click(main_client->x + layout::kSpecialOptionsX - layout::kMainLeft,
                     main_client->y + layout::kSpecialOptionsY - layout::kMainTop);
    // Its caption follows the language from the first caption tick on.
    std::optional<e2e::XWindow> options;
    const bool shown = e2e::WaitUntil([&] {
      for (const char* title : {"Special options", "Special Options"}) {
        options = observer_->FindWindow(title);
        if (options && observer_->IsMapped(*options)) return true;
      }
      return false;
    });
    return shown ? options : std::nullopt;
  }

  std::optional<e2e::XvfbServer> server_;
  std::optional<e2e::WindowManager> window_manager_;
  std::optional<e2e::XObserver> observer_;
  std::optional<e2e::ChildProcess> program_;
  e2e::XWindow main_ = 0, clicks_ = 0;
};

class MonitorsTest : public ProgramOnMonitors, public ::testing::TestWithParam<Case> {};

TEST_P(MonitorsTest, TheWindowsOpenTogetherWithTheMainWindowsButtonsInReach) {
  const auto& [layout, window_manager_name] = GetParam();
  const bool under_window_manager = !window_manager_name.empty();
  ASSERT_NO_FATAL_FAILURE(Start(layout, window_manager_name));
  e2e::XObserver& observer = *observer_;
  const e2e::XWindow clicks = clicks_, main = main_;

  using Window = std::tuple<const char*, e2e::XWindow, Place, Place>;  // design, bare
  // What is wrong with the windows' frames now; empty when nothing is. A
  // window manager frames and the program moves a window after the map.
  const auto faults = [&](const std::vector<Window>& windows) {
    std::string found;
    std::vector<std::pair<Place, e2e::WindowGeometry>> frames;  // design, frame
    for (const auto& [name, window, design, bare] : windows) {
      const auto frame = observer.FrameGeometry(window);
      if (!frame) return std::string(name) + " gone";
      frames.emplace_back(design, *frame);
      const std::string at = std::string(name) + " at " + Describe(*frame) + ": ";
      const auto client = observer.Geometry(window);
      if (under_window_manager && client && frame->width == client->width &&
          frame->height == client->height) {
        found += at + "not framed yet\n";
      }
      if (layout.group_monitor < 0 && !layout.first.Holds(*frame) && !layout.second.Holds(*frame)) {
        found += at + "not wholly on one monitor\n";
      }
      if (layout.group_monitor >= 0 &&
          !(layout.group_monitor == 0 ? layout.first : layout.second).Holds(*frame)) {
        found += at + "not wholly on monitor " + std::to_string(layout.group_monitor) + "\n";
      }
      if (!under_window_manager && Place{frame->x, frame->y} != bare) {
        found += at + "expected at " + Describe(bare) + "\n";
      }
    }
    if (layout.group_monitor < 0) return found;
    // Together: each frame moved as far as the main window's.
    const auto& [main_design, main_frame] = frames.front();
    const Place shift{main_frame.x - main_design.x, main_frame.y - main_design.y};
    bool design_fits = true;
    for (const auto& [design, frame] : frames) {
      const Place moved{frame.x - design.x, frame.y - design.y};
      if (moved != shift) {
        found += "a frame at " + Describe(frame) + " moved by " + Describe(moved) +
                 ", the main window's by " + Describe(shift) + "\n";
      }
      e2e::WindowGeometry at_design = frame;
      at_design.x = design.x;
      at_design.y = design.y;
      design_fits = design_fits &&
                    (layout.group_monitor == 0 ? layout.first : layout.second).Holds(at_design);
    }
    if (design_fits && shift != Place{0, 0}) {
      found += "the design fits its monitor but the windows moved by " + Describe(shift) + "\n";
    }
    return found;
  };
  const auto settled = [&](const std::vector<Window>& windows) {
    std::string found;
    e2e::WaitUntil([&] { return (found = faults(windows)).empty(); }, 3s);
    return found;
  };
  // The main window's buttons that the windows above it cover, by the
  // server's own stacking and shapes.
  const auto covered_buttons = [&] {
    const auto client = observer.Geometry(main);
    if (!client) return std::string("main window gone");
    std::string covered;
    for (const auto& [name, x, y] :
         {std::tuple("Start", layout::kStartX, layout::kStartY),
          std::tuple("Stop", layout::kStopX, layout::kStopY),
          std::tuple("Special options", layout::kSpecialOptionsX, layout::kSpecialOptionsY)}) {
      const int at_x = client->x + x - layout::kMainLeft, at_y = client->y + y - layout::kMainTop;
      if (observer.ClientAt(at_x, at_y) != main) {
        covered += std::string(name) + " at " + Describe(Place{at_x, at_y}) + "\n";
      }
    }
    return covered;
  };

  std::vector<Window> windows = {
      {"main", main, {layout::kMainLeft, layout::kMainTop}, layout.main},
      {"clicks", clicks, {layout::kClicksLeft, layout::kClicksTop}, layout.clicks},
  };
  ASSERT_EQ(settled(windows), "");

  // A click into the click-step window (step 1's seconds) raises it under
  // a window manager, over whatever of the main window it overlaps.
  const auto clicks_client = observer.Geometry(clicks);
  ASSERT_TRUE(clicks_client);
  const layout::Point seconds = layout::SecondsField(1);
  observer.Click(clicks_client->x + seconds.x - layout::kClicksLeft,
                 clicks_client->y + seconds.y - layout::kClicksTop);
  if (under_window_manager) {
    // metacity raises on such a click only when the program answered its
    // focus offer in time, which a slow (sanitizer) build does not always
    // do: then the window is activated as a taskbar would, so that the
    // buttons are still judged with the click-step window on top.
    // A busy machine can hold either back for seconds; only a hang runs out
    // of the second wait.
    if (!e2e::WaitUntil([&] { return observer.IsAbove(clicks, main); })) {
      observer.RequestActivate(clicks);
    }
    EXPECT_TRUE(
        e2e::WaitUntil([&] { return observer.IsAbove(clicks, main); }, e2e::Milliseconds(20000)));
  }
  EXPECT_EQ(covered_buttons(), "");

  // A real click on "Special options" opens the options window.
  const std::optional<e2e::XWindow> options = OpenOptions();
  ASSERT_TRUE(options) << program_->Output();
  windows.emplace_back("options", *options, Place{layout::kOptionsLeft, layout::kOptionsTop},
                       layout.options);
  EXPECT_EQ(settled(windows), "");
  EXPECT_EQ(covered_buttons(), "");
}

// Bare, the windows' frames are their client areas and every place is known
// here; a window manager's frame adds a title bar and borders, so the tests
// under one judge the places by the rules only.
const MonitorLayout kLayouts[] = {
    // Both monitors hold the design places whole: nothing moves.
    {"halves",
     {0, 0, 1280, 1024},
     {1280, 0, 1280, 1024},
     0,
     {layout::kMainLeft, layout::kMainTop},
     {layout::kClicksLeft, layout::kClicksTop},
     {layout::kOptionsLeft, layout::kOptionsTop}},
    // A low monitor beside a tall one, bottoms level: the click-step
    // window's title and the options window lie above the low one, and all
    // three go down together.
    {"low_and_tall",
     {0, 256, 1366, 768},
     {1366, 0, 1194, 1024},
     0,
     {layout::kMainLeft, layout::kMainTop + 169},
     {layout::kClicksLeft, 256},
     {layout::kOptionsLeft, layout::kOptionsTop + 169}},
    // Uneven monitors, the lower one holding most of the design: alone, the
    // click-step window went down over the main window.
    {"uneven",
     {0, 312, 1024, 768},
     {1024, 0, 1600, 900},
     0,
     {layout::kMainLeft, layout::kMainTop + 225},
     {layout::kClicksLeft, 312},
     {layout::kOptionsLeft, layout::kOptionsTop + 225}},
    // The monitors meet under the main and click-step windows; the left one
    // holds more of the three.
    {"seam_under_the_windows",
     {0, 0, 900, 1024},
     {900, 0, 1660, 1024},
     0,
     {layout::kMainLeft - 124, layout::kMainTop},
     {900 - 256, layout::kClicksTop},
     {layout::kOptionsLeft - 124, layout::kOptionsTop}},
    // The main window's client area ends on the monitor's last row, so its
    // frame, once a window manager adds one, does not fit there.
    {"main_to_the_bottom_row",
     {0, 0, 1280, layout::kMainTop + 224},
     {1280, 0, 1280, 1024},
     0,
     {layout::kMainLeft, layout::kMainTop},
     {layout::kClicksLeft, layout::kClicksTop},
     {layout::kOptionsLeft, layout::kOptionsTop}},
    // Too low for the three together: the main window goes up on the right
    // monitor, the click-step window to the left one, the options window to
    // the left of it.
    {"no_room_for_the_group",
     {0, 0, 800, 600},
     {800, 0, 800, 600},
     -1,
     {layout::kMainLeft, 600 - 224},
     {800 - 256, layout::kClicksTop},
     {800 - 256 - 297, layout::kOptionsTop}},
};

const MonitorLayout& LayoutNamed(const std::string& name) {
  return *std::find_if(std::begin(kLayouts), std::end(kLayouts),
                       [&](const MonitorLayout& layout) { return layout.name == name; });
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const MonitorLayout& monitor_layout : kLayouts) {
    for (const char* window_manager : {"", "openbox"}) {
      cases.emplace_back(monitor_layout, window_manager);
    }
  }
  // The window manager the uneven layout was first seen under.
  for (const char* name : {"uneven", "no_room_for_the_group"}) {
    cases.emplace_back(LayoutNamed(name), "metacity");
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Layouts, MonitorsTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           const std::string& window_manager = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  (window_manager.empty() ? "bare" : window_manager);
                         });

class MovedWindowTest : public ProgramOnMonitors, public ::testing::TestWithParam<std::string> {};

// The group is placed again at each show; a window the user has moved onto
// a monitor stays where they put it.
TEST_P(MovedWindowTest, TheOptionsWindowShownAgainStaysWhereTheUserPutIt) {
  const std::string& window_manager = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(LayoutNamed("uneven"), window_manager));
  e2e::XObserver& observer = *observer_;
  const auto main_frame = observer.FrameGeometry(main_);
  std::optional<e2e::XWindow> options = OpenOptions();
  ASSERT_TRUE(options && main_frame) << program_->Output();
  const auto framed = [&] {
    const auto frame = observer.FrameGeometry(*options), client = observer.Geometry(*options);
    return frame && client && (window_manager.empty() || frame->height != client->height);
  };
  ASSERT_TRUE(e2e::WaitUntil(framed));

  // On the lower monitor, left of the main window.
  constexpr int kX = 100, kY = 700;
  const auto at_the_users_place = [&] {
    const auto frame = observer.FrameGeometry(*options);
    return framed() && frame->x == kX && frame->y == kY;
  };
  if (window_manager.empty()) {
    observer.MoveWindow(*options, kX, kY);
  } else {
    observer.RequestMove(*options, kX, kY);
  }
  ASSERT_TRUE(e2e::WaitUntil(at_the_users_place));
  observer.RequestClose(*options);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !observer.IsMapped(*options); }));

  options = OpenOptions();
  ASSERT_TRUE(options);
  EXPECT_TRUE(e2e::WaitUntil(at_the_users_place, 3s))
      << "at " << Describe(*observer.FrameGeometry(*options));
  const auto main_now = observer.FrameGeometry(main_);
  ASSERT_TRUE(main_now);
  EXPECT_EQ(Describe(*main_now), Describe(*main_frame));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, MovedWindowTest, ::testing::Values("", "openbox"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param.empty() ? std::string("bare") : info.param;
                         });

}  // namespace
