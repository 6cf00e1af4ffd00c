// Where a window, and the program's windows as a group, go on a desktop of
// one or several monitors.
#include <gtest/gtest.h>

#include <ostream>

#include "toolkit/windows/monitor_placement.h"

// Corners read as coordinates in a failure's message.
void PrintTo(const QPoint& point, std::ostream* out) {
  *out << "(" << point.x() << ", " << point.y() << ")";
}

namespace {

struct Layout {
  const char* name;
  QList<QRect> monitors;  // usable areas, the primary first
  QRect frame;
  QPoint expected;
};

// The three windows' design frames.
const QRect kMain(819, 515, 185, 224);
const QRect kClicks(768, 87, 256, 452);
const QRect kOptions(463, 95, 297, 92);

// Two monitors of different heights, side by side with their bottoms level.
const QRect kLowLeft(0, 256, 1366, 768);
const QRect kTallRight(1366, 0, 1194, 1024);

const QRect kPlainScreen(0, 0, 1280, 1024);

TEST(MonitorPlacement, KeepsEveryWindowThatLiesWithinOneMonitor) {
  const Layout layouts[] = {
      {"one screen, main", {kPlainScreen}, kMain, kMain.topLeft()},
      {"one screen, clicks", {kPlainScreen}, kClicks, kClicks.topLeft()},
      {"one screen, options", {kPlainScreen}, kOptions, kOptions.topLeft()},
      {"main on the low monitor", {kLowLeft, kTallRight}, kMain, kMain.topLeft()},
      {"touching every edge", {QRect(0, 0, 185, 224)}, QRect(0, 0, 185, 224), QPoint(0, 0)},
      {"on the second monitor", {kLowLeft, kTallRight}, QRect(2000, 10, 300, 300), {2000, 10}},
      {"no monitor known", {}, QRect(-500, -500, 10, 10), {-500, -500}},
  };
  for (const Layout& layout : layouts) {
    EXPECT_EQ(toolkit::PlacedOnMonitors(layout.frame, layout.monitors), layout.expected)
        << layout.name;
  }
}

TEST(MonitorPlacement, MovesAWindowTheShortestWayOntoTheMonitorThatHoldsMostOfIt) {
  const Layout layouts[] = {
      // The click-step window's title and first steps sit above the low
      // monitor; the options window lies on neither and the low monitor is
      // the nearer.
      {"clicks above the low monitor", {kLowLeft, kTallRight}, kClicks, {768, 256}},
      {"options on no monitor", {kLowLeft, kTallRight}, kOptions, {463, 256}},
      {"the same with the tall monitor primary", {kTallRight, kLowLeft}, kOptions, {463, 256}},
      // 80 px on the left monitor, 120 px on the right one.
      {"straddling, more on the right",
       {kPlainScreen, QRect(1280, 0, 1280, 1024)},
       QRect(1200, 100, 200, 100),
       {1280, 100}},
      {"straddling evenly goes to the primary",
       {kPlainScreen, QRect(1280, 0, 1280, 1024)},
       QRect(1180, 100, 200, 100),
       {1080, 100}},
      {"straddling evenly, the other primary",
       {QRect(1280, 0, 1280, 1024), kPlainScreen},
       QRect(1180, 100, 200, 100),
       {1280, 100}},
      {"a corner off the screen", {kPlainScreen}, QRect(1200, 1000, 185, 224), {1095, 800}},
      {"far beyond the second monitor",
       {kPlainScreen, QRect(1280, 0, 1280, 1024)},
       QRect(5000, -300, 100, 50),
       {2460, 0}},
      {"left of every monitor",
       {kPlainScreen, QRect(1280, 0, 1280, 1024)},
       QRect(-400, 500, 100, 50),
       {0, 500}},
      {"equally far from two monitors goes to the primary",
       {QRect(0, 0, 100, 100), QRect(300, 0, 100, 100)},
       QRect(175, 20, 50, 50),
       {50, 20}},
      // A panel at the bottom and one at the top take rows off the usable area.
      {"above a bottom panel", {QRect(0, 0, 1280, 994)}, QRect(819, 900, 185, 224), {819, 770}},
      {"below a top panel", {QRect(0, 30, 1280, 994)}, QRect(100, 0, 297, 92), {100, 30}},
      {"a monitor without usable area is passed over",
       {QRect(0, 0, 0, 0), kLowLeft},
       kClicks,
       {768, 256}},
  };
  for (const Layout& layout : layouts) {
    EXPECT_EQ(toolkit::PlacedOnMonitors(layout.frame, layout.monitors), layout.expected)
        << layout.name;
  }
}

TEST(MonitorPlacement, AWindowLargerThanTheMonitorKeepsItsTopLeftCornerOnIt) {
  const QRect small(0, 0, 800, 600);
  const Layout layouts[] = {
      {"taller and wider", {small}, QRect(100, 100, 1000, 700), {0, 0}},
      {"taller only: x kept", {small}, QRect(100, -50, 500, 700), {100, 0}},
      {"wider only, below", {small}, QRect(-300, 550, 900, 100), {0, 500}},
      {"on a second monitor",
       {kPlainScreen, QRect(1280, 0, 800, 600)},
       QRect(1500, 300, 256, 900),
       {1500, 0}},
  };
  for (const Layout& layout : layouts) {
    EXPECT_EQ(toolkit::PlacedOnMonitors(layout.frame, layout.monitors), layout.expected)
        << layout.name;
  }
}

struct GroupLayout {
  const char* name;
  QList<QRect> monitors;   // usable areas, the primary first
  QList<QPoint> expected;  // main, clicks, options
};

const QList<QRect> kDesign = {kMain, kClicks, kOptions};

// The design's corners moved by (dx, dy).
QList<QPoint> DesignMovedBy(int dx, int dy) {
  QList<QPoint> corners;
  for (const QRect& frame : kDesign) corners.append(frame.topLeft() + QPoint(dx, dy));
  return corners;
}

void ExpectPlaces(const GroupLayout& layout) {
  EXPECT_EQ(toolkit::PlacedAsGroup(kDesign, layout.monitors), layout.expected) << layout.name;
}

TEST(GroupPlacement, KeepsTheDesignWhereItLiesWithinOneMonitor) {
  const GroupLayout layouts[] = {
      {"one screen", {kPlainScreen}, DesignMovedBy(0, 0)},
      {"the design's own corner", {QRect(463, 87, 561, 652)}, DesignMovedBy(0, 0)},
      {"halves", {kPlainScreen, QRect(1280, 0, 1280, 1024)}, DesignMovedBy(0, 0)},
      {"a monitor left of the primary",
       {QRect(-1280, -200, 1280, 1024), kPlainScreen},
       DesignMovedBy(0, 0)},
      {"no monitor known", {}, DesignMovedBy(0, 0)},
  };
  for (const GroupLayout& layout : layouts) ExpectPlaces(layout);
}

TEST(GroupPlacement, MovesTheWindowsAsOneOntoTheMonitorThatHoldsMostOfTheDesign) {
  const QRect lower_left(0, 312, 1024, 768), upper_right(1024, 0, 1600, 900);
  const GroupLayout layouts[] = {
      // The click-step window's top and the options window lie above the
      // lower monitor; alone, the click-step window went down over the main
      // window.
      {"uneven monitors", {lower_left, upper_right}, DesignMovedBy(0, 225)},
      {"the same with the other primary", {upper_right, lower_left}, DesignMovedBy(0, 225)},
      {"low and tall", {kLowLeft, kTallRight}, DesignMovedBy(0, 169)},
      // The seam runs under the main and click-step windows; the left
      // monitor holds more of the three.
      {"seam under the windows",
       {QRect(0, 0, 900, 1024), QRect(900, 0, 1660, 1024)},
       DesignMovedBy(-124, 0)},
      {"one monitor with its origin below and right",
       {QRect(100, 150, 1024, 768)},
       DesignMovedBy(0, 63)},
      {"the only monitor far from the design: the nearest place on it",
       {QRect(1920, 200, 1280, 1024)},
       DesignMovedBy(1457, 113)},
  };
  for (const GroupLayout& layout : layouts) ExpectPlaces(layout);
}

TEST(GroupPlacement, GoesWholeToAMonitorItFitsOnThoughAnotherHoldsMoreOfIt) {
  const GroupLayout layouts[] = {
      // The primary holds most of the design but is 600 px high; the group
      // is 652.
      {"second monitor to the right",
       {QRect(0, 0, 1280, 600), QRect(1280, 0, 1280, 1024)},
       DesignMovedBy(817, 0)},
      {"second monitor left of the origin",
       {QRect(0, 0, 640, 480), QRect(-1920, 0, 1920, 1080)},
       DesignMovedBy(-1024, 0)},
  };
  for (const GroupLayout& layout : layouts) ExpectPlaces(layout);
}

TEST(GroupPlacement, WhereTheGroupFitsNowhereNoWindowCoversTheMainWindow) {
  const QRect small(0, 0, 800, 600);
  const GroupLayout layouts[] = {
      // The main window goes up into the corner; the click-step window to
      // its left, the options window to the left of that.
      {"one small monitor", {small}, {{615, 376}, {359, 87}, {62, 95}}},
      // The main window goes to the right monitor, the other two to the
      // left one, side by side.
      {"two small monitors", {small, QRect(800, 0, 800, 600)}, {{819, 376}, {544, 87}, {247, 95}}},
      // No room for the options window beside the click-step window: it
      // stays clear of the main window only.
      {"too narrow for three side by side",
       {QRect(0, 0, 700, 560)},
       {{515, 336}, {259, 87}, {403, 95}}},
  };
  for (const GroupLayout& layout : layouts) {
    ExpectPlaces(layout);
    const QList<QPoint> places = toolkit::PlacedAsGroup(kDesign, layout.monitors);
    ASSERT_EQ(places.size(), kDesign.size()) << layout.name;
    const QRect main(places[0], kMain.size());
    for (qsizetype i = 1; i < places.size(); ++i) {
      EXPECT_FALSE(QRect(places[i], kDesign[i].size()).intersects(main))
          << layout.name << ": window " << i;
    }
  }
}

}  // namespace
