// The real program under a real window manager (openbox, and metacity for
// the focus at start-up), as users run it: windows in frames, placed,
// stacked and focused by the window manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "x_harness.h"

namespace {

using namespace std::chrono_literals;

std::string Describe(const std::optional<e2e::WindowGeometry>& g) {
  if (!g) return "gone";
  return std::to_string(g->width) + "x" + std::to_string(g->height) + " at " +
         std::to_string(g->x) + "," + std::to_string(g->y);
}

class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program.emplace(server.Start({CLICKCHAIN_BINARY}));
    clicks = observer.WaitForWindow("Clicks");
    main = observer.WaitForWindow("Main Menu");
    ASSERT_TRUE(clicks && main) << program->Output();
  }

  e2e::XvfbServer server;
  e2e::WindowManager window_manager{server};
  e2e::XObserver observer{server.display()};
  std::optional<e2e::ChildProcess> program;
  std::optional<e2e::XWindow> clicks;
  std::optional<e2e::XWindow> main;
};

bool IsAt(const std::optional<e2e::WindowGeometry>& g, int x, int y, int width, int height) {
  return g &&
         std::make_tuple(g->x, g->y, g->width, g->height) == std::make_tuple(x, y, width, height);
}

// The click-step window's whole frame, title bar included, is its design's
// outer size; the main window keeps its client size inside its frame.
TEST_F(WindowManagerTest, ClickStepFrameIsTheDesignOuterSizeAndTheMainFrameKeepsItsCorner) {
  std::optional<e2e::WindowGeometry> clicks_frame, main_frame, main_client;
  // The window manager frames a window once it is mapped; wait for both.
  EXPECT_TRUE(e2e::WaitUntil([&] {
    clicks_frame = observer.FrameGeometry(*clicks);
    main_frame = observer.FrameGeometry(*main);
    main_client = observer.Geometry(*main);
    return IsAt(clicks_frame, 768, 87, 256, 452) && main_frame && main_frame->x == 819 &&
           main_frame->y == 515 && main_client && main_client->width == 185 &&
           main_client->height == 224;
  })) << "Clicks frame "
      << Describe(clicks_frame) << ", Main Menu frame " << Describe(main_frame) << ", client "
      << Describe(main_client);
  // Really framed: the client lies inside a title bar and a border.
  const auto clicks_client = observer.Geometry(*clicks);
  ASSERT_TRUE(clicks_client);
  EXPECT_GT(clicks_client->y, 87);
  EXPECT_LT(clicks_client->height, 452);
}

// The click-step window is shown first; a window manager that keeps new
// windows from taking the focus from one just focused (metacity) left it
// active and had the main window ask for attention.
class StartUpFocusTest : public ::testing::TestWithParam<const char*> {
 protected:
  e2e::XvfbServer server;
  e2e::WindowManager window_manager{server, GetParam()};
  e2e::XObserver observer{server.display()};
};

TEST_P(StartUpFocusTest, TheMainWindowIsActiveAfterStartUp) {
  e2e::ChildProcess program = server.Start({CLICKCHAIN_BINARY});
  const auto clicks = observer.WaitForWindow("Clicks");
  const auto main = observer.WaitForWindow("Main Menu");
  ASSERT_TRUE(clicks && main) << program.Output();
  std::optional<e2e::XWindow> active;
  EXPECT_TRUE(e2e::WaitUntil([&] { return (active = observer.ActiveWindow()) == main; }))
      << "active: " << (active ? (active == clicks ? "Clicks" : "another window") : "none");
  EXPECT_FALSE(observer.HasState(*main, "_NET_WM_STATE_DEMANDS_ATTENTION"));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, StartUpFocusTest, ::testing::Values("openbox", "metacity"),
                         [](const auto& info) { return std::string(info.param); });

// The window manager shows minimise and maximise buttons on the click-step
// window whatever it is asked; used anyway, the window comes straight back.
TEST_F(WindowManagerTest, MinimisedOrMaximisedTheClickStepWindowComesBackToItsPlace) {
  ASSERT_TRUE(
      e2e::WaitUntil([&] { return IsAt(observer.FrameGeometry(*clicks), 768, 87, 256, 452); }));
  const struct {
    const char* request;
    void (e2e::XObserver::*send)(e2e::XWindow);
  } kRequests[] = {{"minimise", &e2e::XObserver::RequestMinimize},
                   {"maximise", &e2e::XObserver::RequestMaximize},
                   {"minimise again", &e2e::XObserver::RequestMinimize}};
  size_t changes = 0;
  for (const auto& request : kRequests) {
    SCOPED_TRACE(request.request);
    observer.WatchProperties(*clicks);
    const size_t changes_before = changes;
    (observer.*request.send)(*clicks);
    // The window manager did as asked: it wrote the window's new state.
    ASSERT_TRUE(observer.WaitForPropertyChanges(*clicks, "_NET_WM_STATE", changes_before + 1));
    changes = changes_before + 2;  // in and out of the state
    std::optional<e2e::WindowGeometry> frame;
    std::vector<std::string> states;
    EXPECT_TRUE(e2e::WaitUntil([&] {
      frame = observer.FrameGeometry(*clicks);
      states = observer.WindowStates(*clicks);
      return observer.IsMapped(*clicks) && IsAt(frame, 768, 87, 256, 452) &&
             std::find_if(states.begin(), states.end(), [](const std::string& state) {
               return state == "_NET_WM_STATE_HIDDEN" ||
                      state.starts_with("_NET_WM_STATE_MAXIMIZED");
             }) == states.end();
    })) << "frame "
        << Describe(frame) << ", mapped " << observer.IsMapped(*clicks) << ", states "
        << ::testing::PrintToString(states) << "\n"
        << program->Output();
  }
}

// An error box holds every window (it is modal): it must open where the
// user sees it, above both stay-on-top windows, wholly on the screen, and
// stay above them when the user clicks the click-step window's title.
TEST_F(WindowManagerTest, TheErrorBoxOpensAboveBothWindowsWhollyOnTheScreen) {
  const auto main_client = observer.Geometry(*main);
  ASSERT_TRUE(main_client);
  // The click delay field and Start, from the main window's client corner.
  observer.ReplaceText(main_client->x + 32, main_client->y + 130, "zz");
  observer.Click(main_client->x + 152, main_client->y + 8);

  const auto box = observer.WaitForWindow("clickchain");
  ASSERT_TRUE(box) << program->Output();
  // The window manager frames the box first and places it a moment later:
  // what counts is where it settles.
  std::optional<e2e::WindowGeometry> frame;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    frame = observer.FrameGeometry(*box);
    return frame && observer.IsAbove(*box, *main) && observer.IsAbove(*box, *clicks) &&
           frame->x >= 0 && frame->y >= 0 && frame->x + frame->width <= server.width() &&
           frame->y + frame->height <= server.height();
  })) << "box frame "
      << Describe(frame) << " on a screen of " << server.width() << "x" << server.height();

  const auto clicks_frame = observer.FrameGeometry(*clicks);
  ASSERT_TRUE(clicks_frame);
  observer.Click(clicks_frame->x + clicks_frame->width / 2, clicks_frame->y + 5);
  // Give the window manager the time to raise it, were it to.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(observer.IsAbove(*box, *clicks)) << "the click-step window hides the box";
  EXPECT_TRUE(observer.IsAbove(*box, *main));
}

}  // namespace
