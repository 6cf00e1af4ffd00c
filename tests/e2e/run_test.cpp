// Runs of the real program on a real X server, observed by an X client
// that records the button presses: order, buttons, places and timing of the
// clicks, Stop, closing the main window in every phase, a failing step, and
// F8 held by another program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "screen_layout.h"
#include "x_harness.h"

namespace {

using namespace std::chrono_literals;

using namespace e2e::layout;

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    observer.WatchMaps();
    program.emplace(server.Start({CLICKCHAIN_BINARY}));
    ASSERT_TRUE(observer.WaitForMaps(2)) << program->Output();
    main_window = observer.maps()[1].window;
  }

  void SetStep(int n, int seconds, int x, int y, bool right = false) {
    const Point s = SecondsField(n), fx = XField(n), fy = YField(n);
    observer.ReplaceText(s.x, s.y, std::to_string(seconds));
    observer.ReplaceText(fx.x, fx.y, std::to_string(x));
    observer.ReplaceText(fy.x, fy.y, std::to_string(y));
    if (right) observer.Click(RightChoice(n).x, RightChoice(n).y);
  }
  void SetClickDelay(const std::string& milliseconds) {
    observer.ReplaceText(kDelayX, kDelayY, milliseconds);
  }
  // The recorded events, one per line, for failure messages.
  std::string Dump() {
    std::string text;
    for (const auto& e : recorder.events()) {
      text += std::to_string(e.press) + " b" + std::to_string(e.button) + " " +
              std::to_string(e.x_root) + "," + std::to_string(e.y_root) + " t" +
              std::to_string(e.time_ms) + "\n";
    }
    return text;
  }
  // The presses the recorder saw, releases left out.
  std::vector<e2e::ButtonEvent> Presses() {
    std::vector<e2e::ButtonEvent> presses;
    for (const auto& event : recorder.events()) {
      if (event.press) presses.push_back(event);
    }
    return presses;
  }

  e2e::XvfbServer server;
  // Mapped first, so the program's windows lie above it.
  e2e::XRecorder recorder{server.display()};
  e2e::XObserver observer{server.display()};
  std::optional<e2e::ChildProcess> program;
  e2e::XWindow main_window = 0;
};

TEST_F(RunTest, PlaysTheStepsInOrderWithTheirButtonsPlacesAndTiming) {
  SetStep(1, 1, 100, 100);
  SetStep(2, 1, 300, 700, /*right=*/true);
  SetStep(3, 1, 600, 900);
  SetClickDelay("200");
  observer.Click(kStartX, kStartY);

  ASSERT_TRUE(recorder.WaitForEvents(8, 8s)) << program->Output() << Dump();
  const auto presses = Presses();
  ASSERT_GE(presses.size(), 4u);
  const int expected[][3] = {{1, 100, 100}, {3, 300, 700}, {1, 600, 900}, {1, 100, 100}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(presses[i].button, unsigned(expected[i][0])) << i;
    EXPECT_EQ(presses[i].x_root, expected[i][1]) << i;
    EXPECT_EQ(presses[i].y_root, expected[i][2]) << i;
  }
  // Each press comes its step's wait plus the click delay after the one
  // before; from step 3 back to step 1 the 37 passed-over steps add a
  // millisecond each. Never early: only a tick within 2 ms of its time
  // keeps its schedule (1 ms more for the server's clock), however busy
  // the machine. Late by however much a busy machine holds the program up,
  // short of a lost or doubled click delay; how exact the schedule is,
  // bench/click_timing measures.
  const auto gap = [&](size_t i) { return int(presses[i].time_ms - presses[i - 1].time_ms); };
  for (const auto& [i, expected] : {std::pair(1, 1200), std::pair(2, 1200), std::pair(3, 1237)}) {
    EXPECT_GE(gap(i), expected - 3) << "press " << i;
    EXPECT_LT(gap(i), expected + 150) << "press " << i;
  }

  // Stop ends the clicks.
  observer.Click(kStopX, kStopY);
  const size_t after_stop = recorder.events().size();
  EXPECT_FALSE(recorder.WaitForEvents(after_stop + 1, 2500ms));
}

// Closing the main window ends the program at once in every phase of a run:
// while a step waits, in the click delay after a move, and while an error
// box holds the windows; no click follows the close. The waits are long so
// that a busy machine's slow exit cannot pass for a click made after it;
// how soon the process is gone is printed, and bench/latency collects it.
enum class Phase { Waiting, ClickDelay, ErrorBoxOpen };

class CloseTest : public RunTest, public ::testing::WithParamInterface<Phase> {};

TEST_P(CloseTest, EndsTheProgramAndNoClickFollows) {
  switch (GetParam()) {
    case Phase::Waiting:
      SetStep(1, 5, 200, 200);
      SetClickDelay("200");
      observer.Click(kStartX, kStartY);
      std::this_thread::sleep_for(400ms);
      ASSERT_NE(observer.PointerPosition(), std::pair(200, 200)) << "step 1 moved too early";
      break;
    case Phase::ClickDelay:
      SetStep(1, 1, 200, 200);
      SetClickDelay("5000");
      observer.Click(kStartX, kStartY);
      ASSERT_TRUE(
          e2e::WaitUntil([&] { return observer.PointerPosition() == std::pair(200, 200); }, 3s))
          << "step 1 never moved the pointer";
      break;
    case Phase::ErrorBoxOpen:
      SetStep(1, 0, 200, 200);
      SetClickDelay("");
      observer.Click(kStartX, kStartY);
      ASSERT_TRUE(observer.WaitForMaps(3, 3s)) << program->Output();
      break;
  }

  const auto asked = std::chrono::steady_clock::now();
  observer.RequestClose(main_window);
  const auto status = program->WaitExit(4s);
  const auto took = std::chrono::steady_clock::now() - asked;
  ASSERT_TRUE(status) << "still running after the main window was closed";
  EXPECT_EQ(*status, 0) << program->Output();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  std::printf("process ended %lld ms after the close request\n", static_cast<long long>(ms));
  std::this_thread::sleep_for(1200ms);
  EXPECT_TRUE(Presses().empty()) << Dump();
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, CloseTest,
                         ::testing::Values(Phase::Waiting, Phase::ClickDelay, Phase::ErrorBoxOpen),
                         [](const auto& info) {
                           switch (info.param) {
                             case Phase::Waiting:
                               return "Waiting";
                             case Phase::ClickDelay:
                               return "ClickDelay";
                             case Phase::ErrorBoxOpen:
                               return "ErrorBoxOpen";
                           }
                           return "";
                         });

TEST_F(RunTest, AnEmptyClickDelayShowsOneErrorBoxAndStopStillWorksAfterOk) {
  // Step 1 aims at the Stop button: a failing step keeps putting the pointer
  // there every millisecond, and no click of ours can miss it.
  SetStep(1, 0, kStopX, kStopY);
  SetClickDelay("");
  observer.Click(kStartX, kStartY);

  ASSERT_TRUE(observer.WaitForMaps(3, 3s)) << program->Output();
  EXPECT_EQ(observer.maps()[2].name, "clickchain");
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(observer.WaitForMaps(4, 100ms)) << "a second box while the step kept failing";

  observer.PressKeys("Return");  // OK
  ASSERT_TRUE(e2e::WaitUntil([&] { return !observer.IsMapped(observer.maps()[2].window); }, 2s));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(observer.maps().size(), 3u) << "the same failure opened a new box after OK";

  observer.Click(kStopX, kStopY);
  std::this_thread::sleep_for(100ms);
  observer.WarpPointer(5, 5);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(observer.PointerPosition(), std::pair(5, 5)) << "the step still runs after Stop";
}

// Another program grabbed F8 before the run started: clickchain says so
// and still stops its run on F8, pressed while that program's window has
// the focus.
class F8HeldElsewhereTest : public RunTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(observer.GrabKey("F8"));
    RunTest::SetUp();
  }
};

TEST_F(F8HeldElsewhereTest, F8StillStopsTheRunAndTheProgramSaysWhoHoldsIt) {
  SetStep(1, 1, 100, 100);
  SetClickDelay("20");
  observer.Click(kStartX, kStartY);
  ASSERT_TRUE(recorder.WaitForEvents(2, 5s)) << program->Output() << Dump();
  observer.Focus(observer.MapWindow(300, 250, 200, 100, "another program"));
  observer.PressKeys("F8");
  // The run presses once a second: a silence of 1.5 s is a stopped run.
  bool stopped = false;
  for (int look = 0; look < 4 && !stopped; ++look) {
    stopped = !recorder.WaitForEvents(recorder.events().size() + 1, 1500ms);
  }
  EXPECT_TRUE(stopped) << Dump();
  EXPECT_NE(program->Output().find("clickchain: F8 is held by another program"), std::string::npos)
      << program->Output();
}

}  // namespace
