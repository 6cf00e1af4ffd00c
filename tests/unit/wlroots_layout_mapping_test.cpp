// Where an X screen point goes on the compositor's layout, for layouts a
// test machine cannot easily make. The rule itself (X root = layout origin,
// logical pixels) was measured on Sway 1.7 with XWayland 22.1.
#include "platform/wlroots/layout_mapping.h"

#include <gtest/gtest.h>

namespace {

using platform::wlroots::AbsoluteMotion;
using platform::wlroots::LayoutRect;
using platform::wlroots::ToAbsoluteMotion;

// x and y are the X root point handed in. The extents in expected are checked along with the
// point, so a row fixes the size of the whole layout box too.
struct Case {
  const char* name;
  std::vector<LayoutRect> outputs;
  int32_t x, y;
  AbsoluteMotion expected;
};

TEST(WlrootsLayoutMappingTest, AnXScreenPointLandsOnTheSameLayoutPoint) {
  // The expected values follow from the box around all outputs. With 640x360 at (0,0) and
  // 1920x1080 at (640,100), the box is 640+1920=2560 wide and 100+1080=1180 high. A point is then
  // taken relative to the box's top left corner: with an output starting at -1280, x=100 becomes
  // 100+1280=1380. Last, it is held between 0 and extent-1, so 5000 becomes 2559.
  const Case cases[] = {
      {"one output at the origin", {{0, 0, 1920, 1080}}, 100, 200, {100, 200, 1920, 1080}},
      {"a scale-2 output counts its logical size, beside a scale-1 one lower down",
       {{0, 0, 640, 360}, {640, 100, 1920, 1080}},
       700,
       150,
       {700, 150, 2560, 1180}},
      {"an output left of the origin widens the box but moves no X point",
       {{-1280, 0, 1280, 720}, {0, 0, 1920, 1080}},
       100,
       200,
       {1380, 200, 3200, 1080}},
      {"a layout that starts right of the origin",
       {{1280, 0, 1920, 1080}},
       1300,
       300,
       {20, 300, 1920, 1080}},
      {"an X point left of every output goes to the box's edge",
       {{1280, 0, 1920, 1080}},
       100,
       200,
       {0, 200, 1920, 1080}},
      {"past the far corner: the last pixel, never the extent itself",
       {{0, 0, 640, 360}, {640, 100, 1920, 1080}},
       5000,
       5000,
       {2559, 1179, 2560, 1180}},
      {"an output without a size yet is left out",
       {{0, 0, 0, 0}, {100, 50, 800, 600}},
       150,
       60,
       {50, 10, 800, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto motion = ToAbsoluteMotion(c.outputs, c.x, c.y);
    // Stops the test here on an empty result, because the lines below dereference it.
    ASSERT_TRUE(motion.has_value());
    EXPECT_EQ(motion->x, c.expected.x);
    EXPECT_EQ(motion->y, c.expected.y);
    EXPECT_EQ(motion->x_extent, c.expected.x_extent);
    EXPECT_EQ(motion->y_extent, c.expected.y_extent);
  }
}

// A list holding only an output of size zero counts as no layout at all: there is no extent to
// place a point in, so the result is empty instead of a motion with zero extents.
TEST(WlrootsLayoutMappingTest, NoOutputNoMotion) {
  EXPECT_FALSE(ToAbsoluteMotion({}, 10, 10).has_value());
  EXPECT_FALSE(ToAbsoluteMotion({{0, 0, 0, 0}}, 10, 10).has_value());
}

}  // namespace
