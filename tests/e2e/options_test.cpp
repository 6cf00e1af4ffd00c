// The options window on a real X server: the language switch renames the
// real X windows, and autostop on the clicks counter stops a run before the
// click of the counted move, which the next Start does not make.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "screen_layout.h"
#include "x_harness.h"

namespace {

using namespace std::chrono_literals;

using namespace e2e::layout;

// Inside the options window: the Czech choice, "Total clicks:" and its limit.
constexpr int kCzechX = kOptionsLeft + 72 + 20, kCzechY = kOptionsTop + 48 + 16 + 8;
constexpr int kTotalClicksX = kOptionsLeft + 136 + 8 + 8, kTotalClicksY = kOptionsTop + 56 + 8;
constexpr int kClicksLimitX = kOptionsLeft + 136 + 88 + 32, kClicksLimitY = kOptionsTop + 56 + 10;

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    observer.WatchMaps();
    program.emplace(server.Start({CLICKCHAIN_BINARY}));
    ASSERT_TRUE(observer.WaitForMaps(2)) << program->Output();
    observer.Click(kSpecialOptionsX, kSpecialOptionsY);
    ASSERT_TRUE(observer.WaitForMaps(3)) << program->Output();
  }

  e2e::XvfbServer server;
  e2e::XRecorder recorder{server.display()};
  e2e::XObserver observer{server.display()};
  std::optional<e2e::ChildProcess> program;
};

// How soon the titles change is printed for bench/latency, not judged.
TEST_F(OptionsTest, ChoosingCzechRenamesTheThreeXWindows) {
  observer.Click(kCzechX, kCzechY);
  const auto chosen = std::chrono::steady_clock::now();
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        return observer.FindWindow("Hlavní menu") && observer.FindWindow("Kliky") &&
               observer.FindWindow("Speciální nastavení");
      },
      10s));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - chosen);
  std::printf("titles renamed %lld ms after the click\n", static_cast<long long>(ms.count()));
  EXPECT_FALSE(observer.FindWindow("Main Menu"));
}

TEST_F(OptionsTest, AutostopOnTotalClicksMakesOneClickFewerThanTheLimit) {
  observer.Click(kTotalClicksX, kTotalClicksY);
  observer.ReplaceText(kClicksLimitX, kClicksLimitY, "3");
  observer.ReplaceText(SecondsField(1).x, SecondsField(1).y, "1");
  observer.ReplaceText(XField(1).x, XField(1).y, "150");
  observer.ReplaceText(YField(1).x, YField(1).y, "250");
  observer.Click(kStartX, kStartY);

  // Step 1 alone plays: 1 s wait, the design click delay of 1000 ms, click.
  // The third move counts "3" and is stopped before its click.
  ASSERT_TRUE(recorder.WaitForEvents(4, 8s));
  EXPECT_FALSE(recorder.WaitForEvents(5, 3500ms));
  for (const auto& event : recorder.events()) {
    EXPECT_EQ(std::pair(event.x_root, event.y_root), std::pair(150, 250));
  }
  EXPECT_EQ(observer.PointerPosition(), std::pair(150, 250)) << "the third move was made";
}

// The autostop leaves the counted move's click unmade; the next Start must
// not make it wherever the user has put the pointer since.
TEST_F(OptionsTest, AStartAfterAnAutostopPressesAtStep1sPointNotWhereThePointerIs) {
  observer.Click(kTotalClicksX, kTotalClicksY);
  observer.ReplaceText(kClicksLimitX, kClicksLimitY, "3");
  for (const auto& [n, x, y] : {std::tuple(1, 100, 100), std::tuple(2, 200, 200)}) {
    observer.ReplaceText(SecondsField(n).x, SecondsField(n).y, "1");
    observer.ReplaceText(XField(n).x, XField(n).y, std::to_string(x));
    observer.ReplaceText(YField(n).x, YField(n).y, std::to_string(y));
  }
  observer.ReplaceText(kDelayX, kDelayY, "300");
  observer.Click(kStartX, kStartY);

  // Steps 1 and 2 click; step 1's next move counts "3" and is stopped
  // before its click, 300 ms later.
  ASSERT_TRUE(recorder.WaitForEvents(4, 8s));
  ASSERT_TRUE(e2e::WaitUntil([&] { return observer.PointerPosition() == std::pair(100, 100); }, 3s))
      << "the third move";
  ASSERT_FALSE(recorder.WaitForEvents(5, 500ms)) << "the autostop did not stop the run";

  observer.Click(kStartX, kStartY);
  observer.WarpPointer(600, 700);
  ASSERT_TRUE(recorder.WaitForEvents(5, 5s)) << "no press after the second Start";
  const auto& first = recorder.events()[4];
  EXPECT_TRUE(first.press);
  EXPECT_EQ(std::pair(first.x_root, first.y_root), std::pair(100, 100));
}

}  // namespace
