// "Transparent windows" on a real X server without a compositor, switched
// as a user does: the desktop shows through each window's background, not
// through its fields, buttons or step 1's box, no pixel in the key colour
// is left on the screen, and unticking draws the backgrounds again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "x_harness.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kDesktop = 0x00C000;
constexpr uint32_t kKey = 0x800000;

constexpr int kMainLeft = 819, kMainTop = 515;
constexpr int kClicksLeft = 768, kClicksTop = 87;
constexpr int kOptionsLeft = 463, kOptionsTop = 95;
constexpr int kSpecialOptionsX = kMainLeft + 92, kSpecialOptionsY = kMainTop + 200;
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
    {"options window's seconds limit", kOptionsLeft + 136 + 96 + 45, kOptionsTop + 32 + 10},
};

std::string Hex(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "%06x", rgb);
  return text;
}

class SeeThroughTest : public ::testing::Test {
 protected:
  void SetUp() override {
    observer.SetRootColor(kDesktop);
    observer.WatchMaps();
    program.emplace(server.Start({CLICKCHAIN_BINARY}));
    ASSERT_TRUE(observer.WaitForMaps(2)) << program->Output();
    observer.Click(kSpecialOptionsX, kSpecialOptionsY);
    ASSERT_TRUE(observer.WaitForMaps(3)) << program->Output();
  }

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
      text += std::string(spot.what) + ": " + Hex(shot.At(spot.x, spot.y));
      if (!expected_backgrounds.empty()) text += " (drawn " + Hex(expected_backgrounds[i]) + ")";
      text += "\n";
    }
    for (const Spot& spot : kOpaque) {
      text += std::string(spot.what) + ": " + Hex(shot.At(spot.x, spot.y)) + "\n";
    }
    return text;
  }
  static bool SeeThrough(const e2e::Screenshot& screen) {
    for (const Spot& spot : kBackgrounds) {
      if (screen.At(spot.x, spot.y) != kDesktop) return false;
    }
    return OpaqueSpotsDrawn(screen) && KeyPixels(screen) == 0;
  }
  static size_t KeyPixels(const e2e::Screenshot& screen) {
    return size_t(std::count(screen.pixels.begin(), screen.pixels.end(), kKey));
  }
  static bool OpaqueSpotsDrawn(const e2e::Screenshot& screen) {
    for (const Spot& spot : kOpaque) {
      if (screen.At(spot.x, spot.y) == kDesktop) return false;
    }
    return true;
  }

  e2e::XvfbServer server;
  e2e::XObserver observer{server.display()};
  std::optional<e2e::ChildProcess> program;
  e2e::Screenshot shot;
};

TEST_F(SeeThroughTest, TheDesktopShowsThroughTheBackgroundsOnlyWhileTicked) {
  ASSERT_TRUE(WaitForScreen(
      [](const e2e::Screenshot& screen) {
        for (const Spot& spot : kBackgrounds) {
          if (screen.At(spot.x, spot.y) == kDesktop) return false;
        }
        return OpaqueSpotsDrawn(screen);
      },
      5s))
      << "the windows were never drawn\n"
      << Describe();
  std::vector<uint32_t> drawn;
  for (const Spot& spot : kBackgrounds) drawn.push_back(shot.At(spot.x, spot.y));

  observer.Click(kTransparentX, kTransparentY);
  ASSERT_TRUE(WaitForScreen(SeeThrough, 10s))
      << Describe() << KeyPixels(shot) << " pixels in the key colour\n"
      << program->Output();

  // The poll runs every 100 ms; the mask goes with its first tick.
  observer.Click(kTransparentX, kTransparentY);
  const auto unticked = Clock::now();
  const bool drawn_again = WaitForScreen(
      [&](const e2e::Screenshot& screen) {
        for (size_t i = 0; i < std::size(kBackgrounds); ++i) {
          if (screen.At(kBackgrounds[i].x, kBackgrounds[i].y) != drawn[i]) return false;
        }
        return OpaqueSpotsDrawn(screen);
      },
      10s);
  // How soon is printed for bench/latency: on a busy machine, or an ASan
  // build where one screenshot of the test's own takes a few hundred ms, it
  // measures the test as much as the program.
  const auto took = std::chrono::duration_cast<e2e::Milliseconds>(Clock::now() - unticked);
  ASSERT_TRUE(drawn_again) << Describe(drawn);
  std::printf("backgrounds drawn again %lld ms after unticking\n",
              static_cast<long long>(took.count()));
}

}  // namespace
