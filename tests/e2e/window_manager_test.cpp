// The real program under a real window manager (openbox), as users run it:
// windows in frames, placed, stacked and focused by the window manager.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <tuple>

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

TEST_F(WindowManagerTest, FramesKeepTheirDesignTopLeftCorners) {
  std::optional<e2e::WindowGeometry> clicks_frame, main_frame;
  // The window manager frames a window once it is mapped; wait for both.
  ASSERT_TRUE(e2e::WaitUntil([&] {
    clicks_frame = observer.FrameGeometry(*clicks);
    main_frame = observer.FrameGeometry(*main);
    return clicks_frame && main_frame && clicks_frame->x == 768 && clicks_frame->y == 87 &&
           main_frame->x == 819 && main_frame->y == 515;
  })) << "Clicks frame "
      << Describe(clicks_frame) << ", Main Menu frame " << Describe(main_frame);
  // The window manager really framed them: the clients moved into frames.
  const auto clicks_client = observer.Geometry(*clicks);
  ASSERT_TRUE(clicks_client);
  EXPECT_NE(std::make_tuple(clicks_client->x, clicks_client->y), std::make_tuple(768, 87));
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
  std::optional<e2e::WindowGeometry> frame;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    frame = observer.FrameGeometry(*box);
    return frame && observer.IsAbove(*box, *main) && observer.IsAbove(*box, *clicks);
  })) << "box frame " << Describe(frame);
  EXPECT_GE(frame->x, 0);
  EXPECT_GE(frame->y, 0);
  EXPECT_LE(frame->x + frame->width, server.width()) << Describe(frame);
  EXPECT_LE(frame->y + frame->height, server.height()) << Describe(frame);

  const auto clicks_frame = observer.FrameGeometry(*clicks);
  ASSERT_TRUE(clicks_frame);
  observer.Click(clicks_frame->x + clicks_frame->width / 2, clicks_frame->y + 5);
  // Give the window manager the time to raise it, were it to.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(observer.IsAbove(*box, *clicks)) << "the click-step window hides the box";
  EXPECT_TRUE(observer.IsAbove(*box, *main));
}

}  // namespace
