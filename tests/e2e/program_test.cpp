// The real program on a real X server: its windows appear in their order
// and places, the options window only on request, and closing behaves as
// each window's design says; a start that cannot succeed says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <tuple>

#include "x_harness.h"

namespace {

using namespace std::chrono_literals;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    observer.WatchMaps();
    program.emplace(server.Start({CLICKCHAIN_BINARY}));
    ASSERT_TRUE(observer.WaitForMaps(2)) << program->Output();
  }

  std::optional<e2e::XWindow> Mapped(const std::string& name) {
    for (const auto& map : observer.maps()) {
      if (map.name == name) return map.window;
    }
    return std::nullopt;
  }

  e2e::XvfbServer server;
  e2e::XObserver observer{server.display()};
  std::optional<e2e::ChildProcess> program;
};

TEST_F(ProgramTest, ClickStepWindowIsMappedBeforeTheMainWindowBothAtTheirDesignPlaces) {
  ASSERT_EQ(observer.maps().size(), 2u);
  EXPECT_EQ(observer.maps()[0].name, "Clicks");
  EXPECT_EQ(observer.maps()[1].name, "Main Menu");

  const auto clicks = observer.Geometry(observer.maps()[0].window);
  const auto main = observer.Geometry(observer.maps()[1].window);
  ASSERT_TRUE(clicks && main);
  EXPECT_EQ(std::tie(clicks->x, clicks->y, clicks->width, clicks->height),
            std::make_tuple(768, 87, 256, 452));
  EXPECT_EQ(std::tie(main->x, main->y, main->width, main->height),
            std::make_tuple(819, 515, 185, 224));
}

// A window manager shows the program's picture from _NET_WM_ICON: its size,
// then its pixels as ARGB, row by row.
TEST_F(ProgramTest, BothWindowsCarryTheProgramsIcon) {
  for (const char* name : {"Clicks", "Main Menu"}) {
    SCOPED_TRACE(name);
    const auto window = Mapped(name);
    ASSERT_TRUE(window);
    const std::vector<unsigned long> icon = observer.PropertyLongs(*window, "_NET_WM_ICON");
    ASSERT_GE(icon.size(), 2u);
    const unsigned long width = icon[0], height = icon[1];
    EXPECT_EQ(width, height);
    EXPECT_GE(width, 48u);
    ASSERT_EQ(icon.size(), 2 + width * height);
    const auto opaque =
        std::count_if(icon.begin() + 2, icon.end(),
                      // Xlib widens each item to a long, sign and all.
                      [](unsigned long argb) { return ((argb >> 24) & 0xff) == 0xff; });
    EXPECT_GT(opaque, long(width * height / 4)) << "a blank or mostly clear picture";
  }
}

TEST_F(ProgramTest, OptionsWindowAppearsOnlyWhenSpecialOptionsIsClicked) {
  std::this_thread::sleep_for(600ms);  // past the first caption and see-through polls
  EXPECT_EQ(observer.maps().size(), 2u);
  for (const char* title : {"Special options", "Special Options"}) {
    if (auto window = observer.FindWindow(title)) {
      EXPECT_FALSE(observer.IsMapped(*window));
    }
  }

  // "Special options" spans the main window's width at client row 192..208.
  observer.Click(819 + 92, 515 + 200);
  ASSERT_TRUE(observer.WaitForMaps(3)) << program->Output();
  const auto options = observer.Geometry(observer.maps()[2].window);
  ASSERT_TRUE(options);
  // The options' 92 rows, the 20 of the hand-on-the-mouse option and the 16
  // of each of the two key lines at the foot.
  EXPECT_EQ(std::tie(options->x, options->y, options->width, options->height),
            std::make_tuple(463, 95, 297, 92 + 20 + 2 * 16));
}

TEST_F(ProgramTest, TheClickStepWindowRefusesToCloseAndClosingTheMainWindowEndsTheProgram) {
  const auto clicks = Mapped("Clicks");
  const auto main = Mapped("Main Menu");
  ASSERT_TRUE(clicks && main);

  observer.RequestClose(*clicks);
  EXPECT_FALSE(program->WaitExit(300ms));
  EXPECT_TRUE(observer.IsMapped(*clicks));

  observer.RequestClose(*main);
  const auto status = program->WaitExit(5s);
  ASSERT_TRUE(status) << "still running after the main window was closed";
  EXPECT_EQ(*status, 0) << program->Output();
}

// Without a display, or on one without XTest, the program says what is
// missing and exits with status 1 (not an abort from deep inside Qt).
TEST(ProgramStartTest, SaysWhichDisplayIsMissingOrLacksXTestAndExitsWithStatus1) {
  {
    e2e::ChildProcess program({.argv = {CLICKCHAIN_BINARY}, .environment = {{"DISPLAY", ""}}});
    EXPECT_EQ(program.WaitExit(5s), 1);
    EXPECT_EQ(program.Output(), "clickchain: Cannot open an X display: DISPLAY is not set.\n");
  }
  {
    e2e::XvfbServer without_xtest({"-extension", "XTEST"});
    e2e::ChildProcess program = without_xtest.Start({CLICKCHAIN_BINARY});
    EXPECT_EQ(program.WaitExit(5s), 1);
    EXPECT_THAT(program.Output(),
                ::testing::HasSubstr("clickchain: X display '" + without_xtest.display() +
                                     "' lacks the XTEST extension"));
  }
}

// Too few file descriptors would fail deep inside Qt and GLib (a SIGTRAP
// after lines that blame the fonts and the keys): the program says so in
// one line, naming the limit, and exits with status 1 before it opens
// anything.
TEST(ProgramStartTest, SaysTheDescriptorLimitIsTooLowAndExitsWithStatus1) {
  e2e::XvfbServer server;
  e2e::ChildProcess program = server.Start({"prlimit", "--nofile=8:8", CLICKCHAIN_BINARY});
  EXPECT_EQ(program.WaitExit(5s), 1);
  EXPECT_THAT(program.Output(),
              ::testing::MatchesRegex("clickchain: too few file descriptors: the limit on open "
                                      "files \\(ulimit -n\\) is 8 and [0-9]+ are open already; "
                                      "clickchain needs a limit of at least [0-9]+\\.\n"));
}

// Text from the environment is echoed with its control bytes escaped, so a
// variable cannot drive the user's terminal through the program's messages.
TEST(ProgramStartTest, EchoesEnvironmentTextWithItsControlBytesEscaped) {
  {
    e2e::ChildProcess program(
        {.argv = {CLICKCHAIN_BINARY}, .environment = {{"DISPLAY", "\x1b]0;title\x07:0\n"}}});
    EXPECT_EQ(program.WaitExit(5s), 1);
    EXPECT_EQ(program.Output(),
              "clickchain: Cannot open X display '\\x1b]0;title\\x07:0\\x0a' (named by "
              "DISPLAY).\n");
  }
  {
    e2e::XvfbServer server;
    e2e::ChildProcess program =
        server.Start({CLICKCHAIN_BINARY}, {{"CLICKCHAIN_INPUT", "garbage\x01;rm"}});
    EXPECT_EQ(program.WaitExit(5s), 1);
    EXPECT_EQ(program.Output(),
              "clickchain: CLICKCHAIN_INPUT='garbage\\x01;rm' names no input route; use x11, "
              "wlroots or portal, or leave it unset.\n");
  }
}

}  // namespace
