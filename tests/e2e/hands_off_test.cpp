// A hand on the mouse, as opposed to a program's XTest input, on a real X
// server: the program runs on Xephyr nested in Xvfb, whose own mouse is a
// device of the machine as far as the program can tell, driven by XTest on
// the outer server; XTest on Xephyr itself stands for any other program.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/input_listener.h"
#include "screen_layout.h"
#include "x_harness.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e::layout;
using platform::InputEvent;
using platform::InputEventKind;

// The option's check box in the options window, below the option boxes.
constexpr int kHandOptionX = kOptionsLeft + 16, kHandOptionY = kOptionsTop + 94 + 8;

class NestedDesktop : public ::testing::Test {
 protected:
  e2e::XvfbServer outer;
  e2e::NestedServer nested{outer};
  // XTest inside: another program's synthetic input.
  e2e::XObserver program_input{nested.display()};
  // XTest outside over Xephyr's window: the machine's mouse, inside.
  e2e::XObserver hand{outer.display()};
};

// Reads the listener's events until `done` holds or 5 s pass.
template <typename Done>
std::vector<InputEvent> ReadUntil(platform::InputListener& listener, Done done) {
  std::vector<InputEvent> events;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!done(events) && std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> fds;
    for (int fd : listener.FileDescriptors()) fds.push_back({fd, POLLIN, 0});
    poll(fds.data(), fds.size(), 50);
    listener.ReadEvents(&events);
  }
  return events;
}

TEST_F(NestedDesktop, TheListenerTellsTheMachinesMouseFromXTestClients) {
  setenv("DISPLAY", nested.display().c_str(), 1);
  std::string why_not;
  const auto listener = platform::OpenInputListener({}, &why_not);
  ASSERT_TRUE(listener) << why_not;

  program_input.MovePointer(10, 20);
  program_input.Click(30, 40);
  hand.MovePointer(200, 300);
  hand.Click(210, 310);
  const auto physical_press = [](const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) {
      if (e.kind == InputEventKind::RawButtonPress && e.from_physical_device) return true;
    }
    return false;
  };
  const std::vector<InputEvent> events = ReadUntil(*listener, physical_press);

  std::set<std::pair<InputEventKind, bool>> seen;
  std::set<int> synthetic_sources, physical_sources;
  for (const InputEvent& e : events) {
    seen.insert({e.kind, e.from_physical_device});
    (e.from_physical_device ? physical_sources : synthetic_sources).insert(e.source_device);
  }
  const std::set<std::pair<InputEventKind, bool>> expected = {
      {InputEventKind::RawMotion, false},
      {InputEventKind::RawButtonPress, false},
      {InputEventKind::RawMotion, true},
      {InputEventKind::RawButtonPress, true}};
  EXPECT_EQ(seen, expected);
  for (int source : physical_sources) EXPECT_EQ(synthetic_sources.count(source), 0u) << source;
}

// The real program, with step 1 clicking on the recorder once a second.
class HandsOffRun : public NestedDesktop {
 protected:
  void SetUp() override {
    program_input.WatchMaps();
    program.emplace(nested.Start({CLICKCHAIN_BINARY}));
    ASSERT_TRUE(program_input.WaitForMaps(2)) << program->Output();
  }

  void TickOption() {
    program_input.Click(kSpecialOptionsX, kSpecialOptionsY);
    ASSERT_TRUE(program_input.WaitForMaps(3)) << program->Output();
    program_input.Click(kHandOptionX, kHandOptionY);
  }

  void StartRun() {
    program_input.ReplaceText(SecondsField(1).x, SecondsField(1).y, "1");
    program_input.ReplaceText(XField(1).x, XField(1).y, "100");
    program_input.ReplaceText(YField(1).x, YField(1).y, "100");
    program_input.ReplaceText(kDelayX, kDelayY, "20");
    program_input.Click(kStartX, kStartY);
  }

  // Waits for the run's presses to reach `count`; false when they stop short.
  bool PressesReach(size_t count, std::chrono::milliseconds patience = 5s) {
    return e2e::WaitUntil([&] { return Presses() >= count; }, patience);
  }
  size_t Presses() {
    recorder.WaitForEvents(SIZE_MAX, 0ms);
    size_t presses = 0;
    for (const auto& event : recorder.events()) {
      presses += event.press && event.x_root == 100 && event.y_root == 100 ? 1 : 0;
    }
    return presses;
  }

  e2e::XRecorder recorder{nested.display()};
  std::optional<e2e::ChildProcess> program;
};

TEST_F(HandsOffRun, WithTheOptionTickedTheMachinesMouseStopsARunAndNoProgramsInputDoes) {
  ASSERT_NO_FATAL_FAILURE(TickOption());
  StartRun();
  // The run's own moves and clicks are XTest input of its own.
  ASSERT_TRUE(PressesReach(2)) << program->Output();
  program_input.MovePointer(600, 400);
  program_input.MovePointer(610, 410);
  ASSERT_TRUE(PressesReach(Presses() + 1)) << "another program's motion stopped the run";

  hand.MovePointer(620, 420);
  // A press already under way when the hand moved may still land.
  std::this_thread::sleep_for(300ms);
  const size_t stopped_at = Presses();
  EXPECT_FALSE(PressesReach(stopped_at + 1, 2500ms)) << "the hand on the mouse did not stop it";
}

TEST_F(HandsOffRun, WithTheOptionOffTheMachinesMouseLeavesARunGoing) {
  StartRun();
  ASSERT_TRUE(PressesReach(1)) << program->Output();
  hand.MovePointer(620, 420);
  hand.MovePointer(630, 430);
  EXPECT_TRUE(PressesReach(Presses() + 2)) << program->Output();
}

}  // namespace
