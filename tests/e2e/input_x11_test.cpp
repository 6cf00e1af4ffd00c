// The X11 back end on a private Xvfb: its pointer moves and button events as
// another client of the same server sees them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "x_harness.h"

namespace {

using e2e::ButtonEvent;
using platform::MOUSEEVENTF_LEFTDOWN;
using platform::MOUSEEVENTF_LEFTUP;
using platform::MOUSEEVENTF_RIGHTDOWN;
using platform::MOUSEEVENTF_RIGHTUP;

constexpr uint32_t kLeftClick = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP;
constexpr uint32_t kRightClick = MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP;

// The back end keeps one connection for the whole process, so the tests here
// share one server. It is started before the first platform call, hence
// stopped only after the back end's connection has closed at exit.
e2e::XvfbServer& Server() {
  static e2e::XvfbServer server;
  return server;
}

class X11Input : public testing::Test {
 protected:
  void SetUp() override {
    try {
      display_ = Server().display();
    } catch (const std::exception& error) {
      FAIL() << error.what();
    }
    setenv("DISPLAY", display_.c_str(), 1);
    std::string error = "untouched";
    ASSERT_TRUE(platform::OpenInput(&error)) << error;
    EXPECT_EQ(error, "");
    recorder_.emplace(display_);
    observer_.emplace(display_);
  }

  std::string display_;
  std::optional<e2e::XRecorder> recorder_;
  std::optional<e2e::XObserver> observer_;
};

struct PointerCase {
  const char* name;
  int32_t x, y;
  int expected_x, expected_y;
};

void PrintTo(const PointerCase& c, std::ostream* out) {
  *out << c.name;
}

class PointerMove : public X11Input, public testing::WithParamInterface<PointerCase> {};

// Out-of-range values land on the nearest edge pixel. X coordinates are
// 16-bit on the wire, so values that wrap (100000, 40000, 65636) would land
// elsewhere if the back end left the clamping to the server.
INSTANTIATE_TEST_SUITE_P(
    X11Input, PointerMove,
    testing::Values(PointerCase{"Origin", 0, 0, 0, 0},
                    PointerCase{"FarCorner", 1279, 1023, 1279, 1023},
                    PointerCase{"Inside", 640, 17, 640, 17},
                    PointerCase{"NegativeToZero", -5, -5, 0, 0},
                    PointerCase{"BeyondToEdge", 100000, 100000, 1279, 1023},
                    PointerCase{"MixedEdges", -5, 100000, 0, 1023},
                    PointerCase{"WouldWrapNegative", 40000, 65636, 1279, 1023},
                    PointerCase{"WouldWrapPositive", -65436, -65436, 0, 0},
                    PointerCase{"Int32Extremes", INT32_MAX, INT32_MIN, 1279, 0}),
    [](const testing::TestParamInfo<PointerCase>& info) { return info.param.name; });

TEST_P(PointerMove, LandsOnTheClampedPixelAndReadsBack) {
  const PointerCase& c = GetParam();
  ASSERT_EQ(Server().width(), 1280);
  ASSERT_EQ(Server().height(), 1024);
  // Start from a pixel no case expects, so a move that never happened shows.
  observer_->WarpPointer(3, 3);

  EXPECT_TRUE(platform::SetCursorPos(c.x, c.y));

  platform::TPoint point{-1, -1};
  ASSERT_TRUE(platform::GetCursorPos(&point));
  EXPECT_EQ(point.x, c.expected_x);
  EXPECT_EQ(point.y, c.expected_y);
  // Asked only now: GetCursorPos's round trip has made sure the server took
  // the move, which a request from another connection could overtake.
  EXPECT_EQ(observer_->PointerPosition(), std::make_pair(c.expected_x, c.expected_y));
}

TEST_F(X11Input, GetCursorPosFollowsAPointerMovedByAnotherClient) {
  for (auto [x, y] : {std::pair{10, 20}, std::pair{1279, 0}, std::pair{777, 1023}}) {
    observer_->WarpPointer(x, y);
    platform::TPoint point;
    ASSERT_TRUE(platform::GetCursorPos(&point));
    EXPECT_EQ(point.x, x);
    EXPECT_EQ(point.y, y);
  }
}

struct ClickCase {
  const char* name;
  int32_t x, y;
  std::vector<uint32_t> calls;                          // flags of successive mouse_event calls
  std::vector<std::pair<bool, unsigned int>> expected;  // {press, button} at the clamped point
  int expected_x, expected_y;
};

void PrintTo(const ClickCase& c, std::ostream* out) {
  *out << c.name;
}

class Click : public X11Input, public testing::WithParamInterface<ClickCase> {};

constexpr std::pair<bool, unsigned int> kPress1{true, 1}, kRelease1{false, 1}, kPress3{true, 3},
    kRelease3{false, 3};
// Bits of a move, an absolute position, the middle button and beyond, none of
// which this interface knows.
constexpr uint32_t kForeignBits = 0x0001 | 0x8000 | 0x0020 | 0x0040 | 0x0800 | 0xFFFF0000;

INSTANTIATE_TEST_SUITE_P(
    X11Input, Click,
    testing::Values(
        ClickCase{"LeftInTwoCalls",
                  100,
                  200,
                  {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP},
                  {kPress1, kRelease1},
                  100,
                  200},
        ClickCase{"RightInTwoCalls",
                  1279,
                  0,
                  {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP},
                  {kPress3, kRelease3},
                  1279,
                  0},
        ClickCase{"LeftInOneCall", 640, 512, {kLeftClick}, {kPress1, kRelease1}, 640, 512},
        ClickCase{"RightInOneCall", 0, 1023, {kRightClick}, {kPress3, kRelease3}, 0, 1023},
        ClickCase{"AllFourInOneCallInFixedOrder",
                  321,
                  123,
                  {kLeftClick | kRightClick},
                  {kPress1, kRelease1, kPress3, kRelease3},
                  321,
                  123},
        ClickCase{"ForeignBitsAloneDoNothing", 50, 60, {kForeignBits}, {}, 50, 60},
        ClickCase{"ForeignBitsBesideAClickAreIgnored",
                  50,
                  60,
                  {kForeignBits | kLeftClick},
                  {kPress1, kRelease1},
                  50,
                  60},
        ClickCase{"AtAClampedPoint", -5, 100000, {kLeftClick}, {kPress1, kRelease1}, 0, 1023}),
    [](const testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

// dx and dy never move the pointer, so each case passes values far from its
// point. Events that should not exist are caught by a closing right click at
// a known pixel: it comes from the same connection, so anything extra arrives
// before it and shows in the list.
TEST_P(Click, PressesRealButtonsAtThePointer) {
  const ClickCase& c = GetParam();
  ASSERT_TRUE(platform::SetCursorPos(c.x, c.y));
  for (uint32_t flags : c.calls) platform::mouse_event(flags, 900, 900, 0, 0);
  ASSERT_TRUE(platform::SetCursorPos(5, 7));
  platform::mouse_event(kRightClick, 0, 0, 0, 0);

  std::vector<ButtonEvent> expected;
  for (auto [press, button] : c.expected) {
    expected.push_back({press, button, c.expected_x, c.expected_y});
  }
  expected.push_back({true, 3, 5, 7});
  expected.push_back({false, 3, 5, 7});
  ASSERT_TRUE(recorder_->WaitForEvents(expected.size()))
      << recorder_->events().size() << " events arrived";

  std::vector<ButtonEvent> seen = recorder_->events();
  for (ButtonEvent& event : seen) event.time_ms = 0;
  EXPECT_EQ(seen, expected);
}

// A button event is flushed at once: the recorder sees it without any later
// call on the back end's connection, and the server stamps it with the
// host's monotonic clock, within moments of the call.
TEST_F(X11Input, ButtonEventsLeaveAtOnce) {
  ASSERT_TRUE(platform::SetCursorPos(400, 300));
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t called_ms = int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
  platform::mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  ASSERT_TRUE(recorder_->WaitForEvents(1, e2e::Milliseconds(1000)));
  platform::mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  ASSERT_TRUE(recorder_->WaitForEvents(2, e2e::Milliseconds(1000)));
  const int64_t stamped_ms = recorder_->events().front().time_ms;
  EXPECT_GE(stamped_ms, called_ms & 0xFFFFFFFF);
  EXPECT_LT(stamped_ms, (called_ms & 0xFFFFFFFF) + 500);
}

// The back end keeps its first connection for the life of the process, so
// each failure is tried in a fresh one (gtest's "threadsafe" death-test style
// re-runs the test binary). The child prints OpenInput's message and exits
// with 0 when it failed as it should, through _exit: no static destructors,
// so the back end never talks to a server that is gone.
int ReportOpenInput() {
  std::string error;
  const bool ok = platform::OpenInput(&error);
  platform::TPoint point;
  std::fprintf(stderr, "OpenInput: %s; GetCursorPos: %s\n", error.c_str(),
               platform::GetCursorPos(&point) ? "ok" : "failed");
  return ok ? 1 : 0;
}

std::string UnusedDisplay() {
  for (int number = 900;; ++number) {
    struct stat info {};
    if (stat(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), &info) != 0 &&
        stat(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), &info) != 0) {
      return ":" + std::to_string(number);
    }
  }
}

TEST(OpenInputFailure, NamesTheDisplayItCannotOpen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string display = UnusedDisplay();
  EXPECT_EXIT(
      {
        setenv("DISPLAY", display.c_str(), 1);
        _exit(ReportOpenInput());
      },
      testing::ExitedWithCode(0),
      "OpenInput: Cannot open X display '" + display + "'.*; GetCursorPos: failed");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        _exit(ReportOpenInput());
      },
      testing::ExitedWithCode(0), "OpenInput: .*DISPLAY is not set.*; GetCursorPos: failed");
}

TEST(OpenInputFailure, SaysWhenTheServerLacksXTest) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int status = 1;
        {
          e2e::XvfbServer server({"-extension", "XTEST"});
          setenv("DISPLAY", server.display().c_str(), 1);
          status = ReportOpenInput();
        }
        _exit(status);
      },
      // The pointer can still be read without XTest.
      testing::ExitedWithCode(0),
      "OpenInput: X display ':[0-9]+' lacks the XTEST extension.*; GetCursorPos: ok");
}

}  // namespace
