// The portal route alone on a headless KDE Plasma whose outputs are laid out
// side by side, stacked, in different sizes and away from the origin: every
// press, given in X screen coordinates as a step gives it, lands on that
// point of the output that holds it, in order, as a native Wayland client
// fullscreen on each output records it.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kwin_harness.h"
#include "platform/portal/portal_pointer.h"
#include "platform/portal/xwayland_monitors.h"
#include "sway_harness.h"

namespace {

using platform::routes::PointerButton;

struct Layout {
  const char* name;
  std::vector<e2e::HeadlessKWin::Output> outputs;
  std::vector<std::pair<int, int>> steps;  // X screen points
};

// Where a press at an X point lands: the output that holds it and the point
// on that output.
struct Landing {
  size_t output = 0;
  int x = 0;
  int y = 0;
  bool operator==(const Landing&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Landing& landing) {
  return out << "output " << landing.output << " at (" << landing.x << ", " << landing.y << ")";
}

TEST(KdeLayoutTest, EveryPressLandsOnItsPointOnEveryLayout) {
  if (const std::string missing = e2e::HeadlessKWin::Missing(); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  const Layout layouts[] = {
      {"side by side",
       {{.x = 0, .y = 0}, {.x = 1280, .y = 0}},
       {{100, 150}, {1500, 300}, {640, 700}, {2500, 780}, {1280, 400}, {1279, 799}}},
      {"stacked", {{.x = 0, .y = 0}, {.x = 0, .y = 800}}, {{100, 1500}, {1200, 150}, {640, 800}}},
      {"different sizes",
       {{.x = 0, .y = 0}, {.x = 1280, .y = 0, .scale = 2}},
       {{1900, 390}, {20, 700}, {1300, 10}, {1279, 0}}},
      {"offset origin, three outputs",
       {{.x = 200, .y = 50}, {.x = 1480, .y = 0, .scale = 2}, {.x = 200, .y = 850}},
       {{300, 100}, {1500, 20}, {1400, 1600}, {210, 860}, {2000, 300}}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    e2e::HeadlessKWin kwin({.outputs = layout.outputs});
    std::vector<std::unique_ptr<e2e::WaylandRecorder>> recorders;
    for (size_t i = 0; i < kwin.OutputCount(); ++i) {
      recorders.push_back(std::make_unique<e2e::WaylandRecorder>(kwin.ClientEnvironment(),
                                                                 e2e::HeadlessKWin::OutputName(i)));
    }
    // The monitors are read from DISPLAY, as the program reads its own.
    setenv("DISPLAY", kwin.display().c_str(), 1);
    const std::string bus_name = std::string("kde-") + layout.name;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(kwin.bus_address()),
                                                        QString::fromStdString(bus_name));
    std::string said;
    auto sink = platform::portal::OpenPortalPointerOn(
        [&] { return bus; }, [&](const std::string& line) { said += line + "\n"; },
        platform::portal::XWaylandMonitors);
    sink->Start();
    std::string why_not;
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink->Ready(&why_not); }, 20000))
        << why_not << "\n"
        << said << kwin.Log();

    std::vector<Landing> expected;
    for (const auto& [x, y] : layout.steps) {
      ASSERT_TRUE(sink->MoveTo(x, y));
      ASSERT_TRUE(sink->SetButton(PointerButton::Left, true));
      ASSERT_TRUE(sink->SetButton(PointerButton::Left, false));
      QTest::qWait(50);
      for (size_t i = 0; i < kwin.OutputCount(); ++i) {
        const int local_x = x - kwin.OutputX(i), local_y = y - kwin.OutputY(i);
        if (local_x >= 0 && local_y >= 0 && local_x < kwin.OutputWidth(i) &&
            local_y < kwin.OutputHeight(i)) {
          expected.push_back({i, local_x, local_y});
          break;
        }
      }
    }
    ASSERT_EQ(expected.size(), layout.steps.size()) << "a step off every output";

    // In the order they came, by the recorders' clock. Each portal call goes
    // out once the one before is answered, so on a busy machine the last
    // press may come seconds after the loop above has sent it.
    std::vector<std::pair<uint64_t, Landing>> presses;
    for (size_t i = 0; i < recorders.size(); ++i) {
      size_t wanted = 0;
      for (const Landing& landing : expected) wanted += landing.output == i ? 1 : 0;
      for (const e2e::WaylandButtonEvent& event :
           recorders[i]->Events(2 * wanted, e2e::Milliseconds(20000))) {
        if (event.press) presses.push_back({event.received_us, {i, event.x, event.y}});
      }
    }
    std::sort(presses.begin(), presses.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Landing> landed;
    for (const auto& press : presses) landed.push_back(press.second);
    EXPECT_EQ(landed, expected) << said;
    sink.reset();
    bus.disconnectFromBus(QString::fromStdString(bus_name));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
