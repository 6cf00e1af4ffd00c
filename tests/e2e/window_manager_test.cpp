// The real program under a real window manager (openbox), as users run it:
// windows in frames, placed, stacked and focused by the window manager.
#include <gtest/gtest.h>

#include <optional>
#include <string>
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

}  // namespace
