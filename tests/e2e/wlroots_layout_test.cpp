// The wlroots route on a real compositor: a headless Sway whose outputs are
// laid out as users lay theirs (side by side, one at scale 2 and others
// moved off the origin, one left of it), the virtual pointer opened on it,
// and an X client on its XWayland recording where each press lands. The
// point pressed must be the X screen point asked for, on whichever output.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/routes/pointer_sink.h"
#include "sway_harness.h"
#include "x_harness.h"

// Last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/Xlib.h>

namespace {

using platform::routes::OpenWlrootsPointer;
using platform::routes::PointerButton;
using platform::routes::PointerSink;

// Only a hang runs out of this.
constexpr auto kPatience = std::chrono::seconds(10);

// XWayland resizes its screen a moment after the compositor moves outputs.
bool XScreenBecomes(const std::string& display, int width, int height) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Display* x = XOpenDisplay(display.c_str())) {
      const bool there = DisplayWidth(x, DefaultScreen(x)) == width &&
                         DisplayHeight(x, DefaultScreen(x)) == height;
      XCloseDisplay(x);
      if (there) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool RecorderTakesClicks(e2e::XRecorder& recorder, PointerSink& pointer) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!pointer.MoveTo(1, 1) || !pointer.SetButton(PointerButton::Left, true) ||
        !pointer.SetButton(PointerButton::Left, false)) {
      return false;
    }
    if (recorder.WaitForEvents(2, e2e::Milliseconds(100))) {
      // A late answer to an earlier try must not count as a press asked for.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      recorder.WaitForEvents(1000, e2e::Milliseconds(0));
      recorder.Clear();
      return true;
    }
  }
  return false;
}

struct Press {
  int x, y;
  PointerButton button;
};

struct Layout {
  const char* name;
  std::vector<std::string> commands;
  int screen_width, screen_height;
  std::vector<Press> presses;
};

TEST(WlrootsLayoutTest, EachPressLandsOnTheXScreenPointAskedForWhereverTheOutputsLie) {
  if (const std::string missing = e2e::HeadlessSway::Missing(); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  e2e::HeadlessSway::Options options;
  options.outputs = {{1280, 1024}, {1280, 1024}};
  e2e::HeadlessSway sway(options);
  setenv("WAYLAND_DISPLAY", sway.wayland_display().c_str(), 1);
  // A desktop has a mouse of its own. Without one the seat loses its pointer
  // with the pointer under test, and XWayland drops the input it still
  // holds: a second virtual pointer stands in for the mouse.
  std::string keeper_error;
  std::unique_ptr<PointerSink> mouse = OpenWlrootsPointer(&keeper_error);
  ASSERT_NE(mouse, nullptr) << keeper_error;

  const Layout layouts[] = {
      {"side by side",
       {},
       2560,
       1024,
       {{100, 100, PointerButton::Left}, {1500, 900, PointerButton::Right}}},
      {"the first at scale 2 (640x512 logical), the second beside it and lower",
       {"output HEADLESS-1 scale 2 position 0 0", "output HEADLESS-2 position 640 100"},
       1920,
       1124,
       {{600, 500, PointerButton::Left},
        {1800, 1100, PointerButton::Right},
        {700, 150, PointerButton::Left}}},
      {"the first left of the origin: the X screen is the second alone",
       {"output HEADLESS-1 scale 1 position -1280 0", "output HEADLESS-2 position 0 0"},
       1280,
       1024,
       {{100, 200, PointerButton::Left}, {1200, 1000, PointerButton::Right}}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    for (const std::string& command : layout.commands) sway.Command(command);
    ASSERT_TRUE(XScreenBecomes(sway.display(), layout.screen_width, layout.screen_height));
    e2e::XRecorder recorder(sway.display());
    std::string error;
    std::unique_ptr<PointerSink> pointer = OpenWlrootsPointer(&error);
    ASSERT_NE(pointer, nullptr) << error;
    // The compositor shows the recorder's window a moment after XWayland
    // has mapped it; until then presses land on nothing.
    ASSERT_TRUE(RecorderTakesClicks(recorder, *pointer));
    for (const Press& press : layout.presses) {
      ASSERT_TRUE(pointer->MoveTo(press.x, press.y));
      ASSERT_TRUE(pointer->SetButton(press.button, true));
      ASSERT_TRUE(pointer->SetButton(press.button, false));
    }
    // Leaving right after the last click must not lose it.
    pointer.reset();

    std::vector<e2e::ButtonEvent> expected;
    for (const Press& press : layout.presses) {
      const unsigned int button = press.button == PointerButton::Left ? Button1 : Button3;
      expected.push_back({true, button, press.x, press.y, 0});
      expected.push_back({false, button, press.x, press.y, 0});
    }
    recorder.WaitForEvents(expected.size(),
                           std::chrono::duration_cast<e2e::Milliseconds>(kPatience));
    std::vector<e2e::ButtonEvent> got = recorder.events();
    for (e2e::ButtonEvent& event : got) event.time_ms = 0;
    EXPECT_EQ(got, expected);
  }
  unsetenv("WAYLAND_DISPLAY");
}

}  // namespace
