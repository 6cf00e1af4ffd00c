// The headless KDE Plasma harness itself: KWin lays its outputs out as asked,
// a recorder fullscreen on each output sees the presses made there in that
// output's own coordinates, and the session's portal offers RemoteDesktop
// (the harness waits for it).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kwin_harness.h"
#include "sway_harness.h"

namespace {

TEST(HeadlessKWinTest, EachOutputsRecorderSeesThePressesMadeOnItsPartOfTheLayout) {
  if (const std::string missing = e2e::HeadlessKWin::Missing(); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  // Stacked, the lower one half the size and moved right: no output at 0,0
  // of the other's coordinates.
  e2e::HeadlessKWin kwin({.outputs = {{.x = 0, .y = 0}, {.x = 300, .y = 800, .scale = 2}}});
  std::vector<std::unique_ptr<e2e::WaylandRecorder>> recorders;
  for (size_t i = 0; i < kwin.OutputCount(); ++i) {
    recorders.push_back(std::make_unique<e2e::WaylandRecorder>(kwin.ClientEnvironment(),
                                                               e2e::HeadlessKWin::OutputName(i)));
    EXPECT_EQ(recorders[i]->width(), kwin.OutputWidth(i));
    EXPECT_EQ(recorders[i]->height(), kwin.OutputHeight(i));
  }
  kwin.Click(100, 150);
  kwin.Click(300 + 620, 800 + 390);
  const std::vector<e2e::WaylandButtonEvent> first =
      recorders[0]->Events(2, e2e::Milliseconds(5000));
  const std::vector<e2e::WaylandButtonEvent> second =
      recorders[1]->Events(2, e2e::Milliseconds(5000));
  ASSERT_EQ(first.size(), 2u) << kwin.Log();
  ASSERT_EQ(second.size(), 2u) << kwin.Log();
  EXPECT_EQ((std::pair{first[0].x, first[0].y}), (std::pair{100, 150}));
  EXPECT_EQ((std::pair{second[0].x, second[0].y}), (std::pair{620, 390}));
}

}  // namespace
