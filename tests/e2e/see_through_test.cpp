// "Transparent windows" on a real X server without a compositor, switched
// as a user does, at Qt scale factors 1, 1.5 and 2: the desktop shows
// through each window's background, not through its fields, buttons or
// step 1's box, no pixel in the key colour is left on the screen, also in
// any frame while the status line changes, and unticking draws the
// backgrounds again. Bare and under a window manager, no pixel that blends
// the key colour into a caption's edge reaches the screen either, in any
// frame of a run that rewrites the status line at every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "key_colour_mix.h"
#include "x_harness.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kDesktop = 0x00C000;
constexpr uint32_t kKey = 0x800000;

constexpr int kMainLeft = 819, kMainTop = 515;
constexpr int kClicksLeft = 768, kClicksTop = 87;
constexpr int kOptionsLeft = 463, kOptionsTop = 95;
constexpr int kMainWidth = 185, kMainHeight = 224;
constexpr int kSpecialOptionsX = kMainLeft + 92, kSpecialOptionsY = kMainTop + 200;
constexpr int kStartX = kMainLeft + 152, kStartY = kMainTop + 8;
constexpr int kStopX = kMainLeft + 152, kStopY = kMainTop + 30;
// The status line's text, in the main window's Status box.
constexpr int kStatusLeft = 8, kStatusTop = 152 + 16, kStatusWidth = 170, kStatusHeight = 13;
// The check box's square, at the left of "Transparent windows": with the
// option on, the rest of the check box is cut away and clicks there reach
// the desktop.
constexpr int kTransparentX = kOptionsLeft + 8 + 6, kTransparentY = kOptionsTop + 16 + 8;

struct Spot {
  const char* what;
  int x, y;
};

const Spot kBackgrounds[] = {
    {"main window beside the footer", kMainLeft + 170, kMainTop + 215},
    {"main window's Status box", kMainLeft + 150, kMainTop + 152 + 25},
    {"click-step window below the steps", kClicksLeft + 100, kClicksTop + 420},
    {"click-step window's step 2 box", kClicksLeft + 188, kClicksTop + 40 + 30},
    {"options window between its left boxes", kOptionsLeft + 60, kOptionsTop + 44},
};

const Spot kOpaque[] = {
    {"main window's click delay field", kMainLeft + 8 + 40, kMainTop + 104 + 16 + 10},
    {"main window's Start button", kMainLeft + 152, kMainTop + 8},
    {"step 1's seconds field", kClicksLeft + 8 + 20, kClicksTop + 16 + 10},
    {"step 1's box", kClicksLeft + 75, kClicksTop + 34},
    {"step 2's seconds field", kClicksLeft + 8 + 20, kClicksTop + 40 + 16 + 10},
    // Parts of controls the style drew in the form's colour, or left for the
    // form to show through at a scale factor: they stay solid too.
    {"inner edge of step 2's seconds field's frame", kClicksLeft + 47, kClicksTop + 66},
    // (the main window covers the trough but for its last pixels)
    {"click-step window's scroll bar trough", kClicksLeft + 238, kClicksTop + 444},
    {"options window's seconds limit", kOptionsLeft + 136 + 96 + 45, kOptionsTop + 32 + 10},
};

std::string Hex(uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "%06x", rgb);
  return text;
}

struct Scale {
  const char* name;
  double factor;
  // Xvfb's screen, large enough for the scaled windows.
  const char* screen;
};

class SeeThroughTest : public ::testing::TestWithParam<Scale> {
 protected:
  void SetUp() override {
    ASSERT_GE(server.width(), Device(kMainLeft + kMainWidth)) << "a screen too small";
    ASSERT_GE(server.height(), Device(kMainTop + kMainHeight)) << "a screen too small";
    observer.SetRootColor(kDesktop);
    observer.WatchMaps();
    program.emplace(
        server.Start({CLICKCHAIN_BINARY}, {{"QT_SCALE_FACTOR", std::to_string(scale)}}));
    ASSERT_TRUE(observer.WaitForMaps(2)) << program->Output();
    Click(kSpecialOptionsX, kSpecialOptionsY);
    ASSERT_TRUE(observer.WaitForMaps(3)) << program->Output();
  }

  // Positions are the design's; Qt scales them, window origins included.
  int Device(int design) const { return int(std::lround(design * scale)); }
  uint32_t At(const e2e::Screenshot& screen, const Spot& spot) const {
    return screen.At(Device(spot.x), Device(spot.y));
  }
  void Click(int x, int y) { observer.Click(Device(x), Device(y)); }

  // Takes screenshots until `holds` is true of one, for at most `timeout`.
  bool WaitForScreen(const std::function<bool(const e2e::Screenshot&)>& holds,
                     e2e::Milliseconds timeout) {
    return e2e::WaitUntil(
        [&] {
          shot = observer.TakeScreenshot();
          return holds(shot);
        },
        timeout);
  }
  std::string Describe(const std::vector<uint32_t>& expected_backgrounds = {}) {
    std::string text;
    for (size_t i = 0; i < std::size(kBackgrounds); ++i) {
      const Spot& spot = kBackgrounds[i];
      text += std::string(spot.what) + ": " + Hex(At(shot, spot));
      if (!expected_backgrounds.empty()) text += " (drawn " + Hex(expected_backgrounds[i]) + ")";
      text += "\n";
    }
    for (const Spot& spot : kOpaque) {
      text += std::string(spot.what) + ": " + Hex(At(shot, spot)) + "\n";
    }
    return text;
  }
  bool SeeThrough(const e2e::Screenshot& screen) const {
    for (const Spot& spot : kBackgrounds) {
      if (At(screen, spot) != kDesktop) return false;
    }
    return OpaqueSpotsDrawn(screen) && KeyPixels(screen) == 0;
  }
  static size_t KeyPixels(const e2e::Screenshot& screen) {
    return size_t(std::count(screen.pixels.begin(), screen.pixels.end(), kKey));
  }
  bool OpaqueSpotsDrawn(const e2e::Screenshot& screen) const {
    for (const Spot& spot : kOpaque) {
      if (At(screen, spot) == kDesktop) return false;
    }
    return true;
  }
  bool WindowsDrawn(const e2e::Screenshot& screen) const {
    for (const Spot& spot : kBackgrounds) {
      if (At(screen, spot) == kDesktop) return false;
    }
    return OpaqueSpotsDrawn(screen);
  }

  const double scale = GetParam().factor;
  e2e::XvfbServer server{{"-screen", "0", GetParam().screen}};
  e2e::XObserver observer{server.display()};
  std::optional<e2e::ChildProcess> program;
  e2e::Screenshot shot;
};

TEST_P(SeeThroughTest, TheDesktopShowsThroughTheBackgroundsOnlyWhileTicked) {
  ASSERT_TRUE(
      WaitForScreen([this](const e2e::Screenshot& screen) { return WindowsDrawn(screen); }, 5s))
      << "the windows were never drawn\n"
      << Describe();
  std::vector<uint32_t> drawn;
  for (const Spot& spot : kBackgrounds) drawn.push_back(At(shot, spot));

  Click(kTransparentX, kTransparentY);
  ASSERT_TRUE(
      WaitForScreen([this](const e2e::Screenshot& screen) { return SeeThrough(screen); }, 10s))
      << Describe() << KeyPixels(shot) << " pixels in the key colour\n"
      << program->Output();

  Click(kTransparentX, kTransparentY);
  const auto unticked = Clock::now();
  const bool drawn_again = WaitForScreen(
      [&](const e2e::Screenshot& screen) {
        for (size_t i = 0; i < std::size(kBackgrounds); ++i) {
          if (At(screen, kBackgrounds[i]) != drawn[i]) return false;
        }
        return OpaqueSpotsDrawn(screen);
      },
      10s);
  // How soon is printed for bench/latency: on a busy machine, or an ASan
  // build where one screenshot of the test's own takes a few hundred ms, it
  // measures the test as much as the program.
  const auto took = std::chrono::duration_cast<e2e::Milliseconds>(Clock::now() - unticked);
  ASSERT_TRUE(drawn_again) << Describe(drawn);
  if (scale == 1.0) {
    std::printf("backgrounds drawn again %lld ms after unticking\n",
                static_cast<long long>(took.count()));
  }
}

// The status line's text changes while the main window is see-through:
// its old letters' place turns to the key colour and must be cut away
// before it reaches the screen. Frames of the main window are read as fast
// as the server gives them, until the text has changed and a while after.
TEST_P(SeeThroughTest, NoFrameShowsTheKeyColourWhileTheStatusLineChanges) {
  ASSERT_TRUE(
      WaitForScreen([this](const e2e::Screenshot& screen) { return WindowsDrawn(screen); }, 5s))
      << Describe();
  Click(kTransparentX, kTransparentY);
  ASSERT_TRUE(
      WaitForScreen([this](const e2e::Screenshot& screen) { return SeeThrough(screen); }, 10s))
      << Describe() << KeyPixels(shot) << " pixels in the key colour";

  const int left = Device(kMainLeft), top = Device(kMainTop);
  const auto status_text = [&](const e2e::Screenshot& frame) {
    std::vector<uint32_t> pixels;
    for (int y = Device(kStatusTop); y < Device(kStatusTop + kStatusHeight); ++y) {
      for (int x = Device(kStatusLeft); x < Device(kStatusLeft + kStatusWidth); ++x) {
        pixels.push_back(frame.At(x, y));
      }
    }
    return pixels;
  };
  for (const auto& [button_x, button_y, what] :
       {std::tuple{kStartX, kStartY, "Start"}, std::tuple{kStopX, kStopY, "Stop"}}) {
    const std::vector<uint32_t> before =
        status_text(observer.TakeScreenshot(left, top, Device(kMainWidth), Device(kMainHeight)));
    Click(button_x, button_y);
    std::optional<Clock::time_point> changed;
    int frames = 0;
    const auto given_up = Clock::now() + 10s;
    while (!changed || Clock::now() < *changed + 300ms) {
      const e2e::Screenshot frame =
          observer.TakeScreenshot(left, top, Device(kMainWidth), Device(kMainHeight));
      ++frames;
      ASSERT_EQ(KeyPixels(frame), 0u) << "frame " << frames << " after " << what;
      if (!changed && status_text(frame) != before) changed = Clock::now();
      ASSERT_LT(Clock::now(), given_up) << "the status line never changed after " << what;
    }
  }
}

const Scale kScales[] = {{"Unscaled", 1.0, "1280x1024x24"},
                         {"OneAndAHalf", 1.5, "1700x1400x24"},
                         {"Double", 2.0, "2200x1600x24"}};

INSTANTIATE_TEST_SUITE_P(Scales, SeeThroughTest, ::testing::ValuesIn(kScales),
                         [](const auto& info) { return info.param.name; });

struct BlendedPixels {
  size_t count = 0;
  std::string first;  // where the first few are, and what they show
};

BlendedPixels CountBlended(const e2e::Screenshot& shot) {
  BlendedPixels blended;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (!e2e::MixedWithTheKey(shot.At(x, y))) continue;
      if (blended.count++ < 4)
        blended.first +=
            " (" + std::to_string(x) + "," + std::to_string(y) + ") " + Hex(shot.At(x, y));
    }
  }
  return blended;
}

struct Desk {
  const char* name;
  const char* window_manager;  // none: bare X server
  Scale scale;
};

void PrintTo(const Desk& desk, std::ostream* out) {
  *out << desk.name;
}

// What reaches the screen is read from the root window: inside each
// window's rectangle the pixels its shape lets through, the desktop
// elsewhere. The windows are found wherever a window manager put them.
class SeeThroughBlendTest : public ::testing::TestWithParam<Desk> {
 protected:
  void SetUp() override {
    observer.SetRootColor(kDesktop);
    if (GetParam().window_manager) window_manager.emplace(server, GetParam().window_manager);
    program.emplace(server.Start({CLICKCHAIN_BINARY},
                                 {{"QT_SCALE_FACTOR", std::to_string(GetParam().scale.factor)}}));
    main = observer.WaitForWindow("Main Menu");
    clicks = observer.WaitForWindow("Clicks");
    ASSERT_TRUE(main && clicks) << program->Output();
    // A click that came before the window manager and the program were done
    // placing the window went elsewhere; showing the options again is
    // harmless.
    for (int attempt = 0; attempt < 3 && !options; ++attempt) {
      ASSERT_TRUE(Settled(*main));
      ClickIn(*main, 92, 200);  // "Special options"
      // Named by the design until the caption poll names it.
      e2e::WaitUntil(
          [&] {
            for (const char* name : {"Special Options", "Special options"}) {
              options = observer.FindWindow(name);
              if (options && observer.IsMapped(*options)) return true;
            }
            options.reset();
            return false;
          },
          3s);
    }
    ASSERT_TRUE(options) << program->Output();
    ASSERT_TRUE(Settled(*options));
  }

  // The window keeps its place: read twice, a while apart, it is where it was.
  bool Settled(e2e::XWindow window) {
    return e2e::WaitUntil(
        [&] {
          const auto before = observer.Geometry(window);
          std::this_thread::sleep_for(150ms);
          const auto after = observer.Geometry(window);
          return before && after && before->x == after->x && before->y == after->y &&
                 before->width == after->width && before->height == after->height;
        },
        5s);
  }

  // A point of a window given in design pixels from its client corner.
  std::pair<int, int> At(e2e::XWindow window, int x, int y) {
    const auto client = observer.Geometry(window);
    if (!client) return {0, 0};
    const double scale = GetParam().scale.factor;
    return {client->x + int(std::lround(x * scale)), client->y + int(std::lround(y * scale))};
  }
  void ClickIn(e2e::XWindow window, int x, int y) {
    const auto [root_x, root_y] = At(window, x, y);
    observer.Click(root_x, root_y);
  }
  e2e::Screenshot Shot(e2e::XWindow window) {
    const auto client = observer.Geometry(window);
    if (!client) return {};
    return observer.TakeScreenshot(client->x, client->y, client->width, client->height);
  }
  // See-through on, and every window cut: the desktop shows through each
  // background spot and no pixel of the key colour is left.
  bool SeeThroughEverywhere() {
    for (const auto& [window, x, y] : {std::tuple{*main, 170, 215}, std::tuple{*clicks, 188, 70},
                                       std::tuple{*options, 60, 44}}) {
      const auto [root_x, root_y] = At(window, x, y);
      if (observer.TakeScreenshot(root_x, root_y, 1, 1).At(0, 0) != kDesktop) return false;
      const e2e::Screenshot shot = Shot(window);
      if (std::count(shot.pixels.begin(), shot.pixels.end(), kKey) != 0) return false;
    }
    return true;
  }

  e2e::XvfbServer server{{"-screen", "0", GetParam().scale.screen}};
  std::optional<e2e::WindowManager> window_manager;
  e2e::XObserver observer{server.display()};
  std::optional<e2e::ChildProcess> program;
  std::optional<e2e::XWindow> main, clicks, options;
};

TEST_P(SeeThroughBlendTest, NoPixelBlendedWithTheKeyColourReachesTheScreen) {
  ClickIn(*options, 14, 24);  // "Transparent windows"
  ASSERT_TRUE(e2e::WaitUntil([&] { return SeeThroughEverywhere(); }, 10s)) << program->Output();
  for (const auto& [window, name] : {std::pair{*main, "main"}, std::pair{*clicks, "click-step"},
                                     std::pair{*options, "options"}}) {
    const BlendedPixels blended = CountBlended(Shot(window));
    EXPECT_EQ(blended.count, 0u) << "in the " << name << " window:" << blended.first;
  }

  // A run of step 1 and 39 steps passed over, each rewriting the status
  // line; the click delay keeps step 1 short. Frames are read as fast as
  // the server gives them, through Start, several rounds and Stop.
  const auto [delay_x, delay_y] = At(*main, 8 + 20, 104 + 16 + 10);
  observer.ReplaceText(delay_x, delay_y, "50");
  ASSERT_TRUE(e2e::WaitUntil([&] { return SeeThroughEverywhere(); }, 10s));
  ClickIn(*main, 152, 8);  // Start
  size_t frames = 0, frames_keyed = 0, frames_blended = 0, most = 0;
  std::string first;
  const auto poll = [&](Clock::duration how_long) {
    for (const auto until = Clock::now() + how_long; Clock::now() < until;) {
      const e2e::Screenshot frame = Shot(*main);
      const BlendedPixels blended = CountBlended(frame);
      ++frames;
      if (blended.count == 0) continue;
      if (frames_blended++ == 0) first = blended.first;
      most = std::max(most, blended.count);
      if (std::count(frame.pixels.begin(), frame.pixels.end(), kKey) != 0) ++frames_keyed;
    }
  };
  poll(1500ms);
  observer.PressKeys("F8");  // Stop
  poll(300ms);
  EXPECT_EQ(frames_keyed, 0u) << "frames of " << frames << " with pixels in the key colour";
  EXPECT_EQ(frames_blended, 0u) << "of " << frames << " frames of the main window, up to " << most
                                << " pixels in one; the first:" << first;
}

INSTANTIATE_TEST_SUITE_P(Desks, SeeThroughBlendTest,
                         ::testing::Values(Desk{"BareUnscaled", nullptr, kScales[0]},
                                           Desk{"BareOneAndAHalf", nullptr, kScales[1]},
                                           Desk{"BareDouble", nullptr, kScales[2]},
                                           Desk{"OpenboxUnscaled", "openbox", kScales[0]},
                                           Desk{"OpenboxOneAndAHalf", "openbox", kScales[1]},
                                           Desk{"OpenboxDouble", "openbox", kScales[2]}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
