// One clickchain per X display, and the end of a run whose X server goes
// away: the real program on its own Xvfb, started twice, killed, and left
// without a server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <string>

#include "screen_layout.h"
#include "x_harness.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e::layout;
using ::testing::HasSubstr;

// Generous bounds that only catch a hang: a start that waits for an answer
// from the running instance gives up after 3 s.
constexpr auto kExitPatience = 10s;

// Matches may overlap, since each search resumes one character after the last hit: "aa" is found
// twice in "aaa". The tests compare the result with 1 where a message must appear exactly once,
// which a plain substring check would not notice if it were printed twice.
size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A started program with both its windows mapped.
struct RunningProgram {
  // Returns even when a window never shows: the optional for it then stays empty. The observer is
  // used only during construction, so it may be destroyed while this object lives on.
  RunningProgram(const e2e::XvfbServer& server, e2e::XObserver& observer)
      : process(server.Start({CLICKCHAIN_BINARY})) {
    clicks = observer.WaitForWindow("Clicks");
    main = observer.WaitForWindow("Main Menu");
  }
  // To be asserted before clicks or main is dereferenced; the process's output then tells why a
  // window is missing.
  bool Up() const { return clicks && main; }

  e2e::ChildProcess process;
  std::optional<e2e::XWindow> clicks;
  std::optional<e2e::XWindow> main;
};

TEST(InstanceTest, ASecondStartRaisesTheFirstsWindowsSaysSoAndExitsWithStatus1) {
  e2e::XvfbServer server;
  e2e::XObserver observer(server.display());
  RunningProgram first(server, observer);
  ASSERT_TRUE(first.Up()) << first.process.Output();

  // Another program's window over the main window.
  const e2e::XWindow cover =
      observer.MapWindow(kMainLeft - 20, kMainTop - 20, 240, 280, "e2e cover");
  // Without this, a cover that never got on top would let the later check pass with nothing
  // raised.
  ASSERT_TRUE(observer.IsAbove(cover, *first.main));
  // Watching begins only after the first instance's windows and the cover are mapped, so that the
  // list checked at the end holds nothing but what the second start brings up.
  observer.WatchMaps();

  e2e::ChildProcess second = server.Start({CLICKCHAIN_BINARY});
  EXPECT_EQ(second.WaitExit(kExitPatience), 1);
  EXPECT_EQ(CountOf(second.Output(), "clickchain: already running on display " + server.display() +
                                         "; its windows were raised.\n"),
            1u)
      << second.Output();

  // Polled, because the second process may have exited before the new stacking can be seen from
  // this connection.
  EXPECT_TRUE(e2e::WaitUntil([&] { return observer.IsAbove(*first.main, cover); }))
      << "the main window stayed under the other program's window";
  // An empty optional means still running. Any exit status fails here, 0 included, since the
  // optional is tested and not the number in it.
  EXPECT_FALSE(first.process.WaitExit(0ms)) << first.process.Output();
  EXPECT_TRUE(observer.IsMapped(*first.main));
  EXPECT_TRUE(observer.IsMapped(*first.clicks));
  // The second start showed no window of its own.
  EXPECT_TRUE(observer.maps().empty());
}

// As a user has it: another program's window active, clickchain's main
// window left in place or minimised, under a window manager that minimises,
// stacks and focuses.
class UnderAWindowManagerTest : public ::testing::TestWithParam<bool> {};

TEST_P(UnderAWindowManagerTest, ASecondStartBringsBackAndActivatesTheFirstsMainWindow) {
  const bool minimised = GetParam();
  e2e::XvfbServer server;
  // Started before the program, so that it is there when the program's windows are first mapped.
  e2e::WindowManager window_manager(server);
  e2e::XObserver observer(server.display());
  RunningProgram first(server, observer);
  ASSERT_TRUE(first.Up()) << first.process.Output();
  const e2e::XWindow other = observer.MapWindow(100, 100, 400, 300, "e2e other program");
  observer.RequestActivate(other);
  if (minimised) observer.RequestMinimize(*first.main);
  // The comparison serves both cases: minimised is true and the window must be unmapped, or it is
  // false and the window must be mapped. The second start has to wait for this state, or it could
  // race the requests just made.
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return observer.ActiveWindow() == other && observer.IsMapped(*first.main) != minimised;
  })) << "the other program's window is not active, or the main window not as set";

  e2e::ChildProcess second = server.Start({CLICKCHAIN_BINARY});
  EXPECT_EQ(second.WaitExit(kExitPatience), 1) << second.Output();
  EXPECT_THAT(second.Output(), HasSubstr("; its windows were raised.\n"));
  // All four conditions must hold in the same poll, so a window that is mapped but still behind
  // the other, or raised but not active, does not count.
  EXPECT_TRUE(e2e::WaitUntil([&] {
    return observer.IsMapped(*first.main) &&
           !observer.HasState(*first.main, "_NET_WM_STATE_HIDDEN") &&
           observer.ActiveWindow() == *first.main && observer.IsAbove(*first.main, other);
  })) << "the main window was not brought back, on top and active";
  EXPECT_TRUE(observer.IsMapped(*first.clicks));
  EXPECT_FALSE(first.process.WaitExit(0ms)) << first.process.Output();
}

INSTANTIATE_TEST_SUITE_P(MainWindow, UnderAWindowManagerTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Minimised" : "InPlace"; });

TEST(InstanceTest, AnOpenErrorBoxStaysAboveTheRaisedWindows) {
  e2e::XvfbServer server;
  e2e::XObserver observer(server.display());
  RunningProgram first(server, observer);
  ASSERT_TRUE(first.Up()) << first.process.Output();
  // Not a number, so pressing Start opens the error box instead of beginning a run.
  observer.ReplaceText(SecondsField(1).x, SecondsField(1).y, "zz");
  observer.Click(kStartX, kStartY);
  const auto box = observer.WaitForWindow("clickchain");
  ASSERT_TRUE(box) << first.process.Output();
  // As large as the whole screen, so it overlaps the box and both windows wherever they stand.
  const e2e::XWindow cover = observer.MapWindow(0, 0, 1280, 1024, "e2e cover");

  e2e::ChildProcess second = server.Start({CLICKCHAIN_BINARY});
  EXPECT_EQ(second.WaitExit(kExitPatience), 1) << second.Output();
  // The box is compared with each window and the main window with the cover, which puts the box
  // above the cover as well.
  EXPECT_TRUE(e2e::WaitUntil([&] {
    return observer.IsAbove(*first.main, cover) && observer.IsAbove(*box, *first.main) &&
           observer.IsAbove(*box, *first.clicks);
  })) << "the box that holds the windows' input is not on top";
}

TEST(InstanceTest, AFirstInstanceThatDoesNotAnswerIsNamedAsSuch) {
  e2e::XvfbServer server;
  e2e::XObserver observer(server.display());
  RunningProgram first(server, observer);
  ASSERT_TRUE(first.Up()) << first.process.Output();
  // A stopped process keeps its windows and its X connection but runs no code, so it still counts
  // as running yet cannot answer.
  kill(first.process.pid(), SIGSTOP);

  e2e::ChildProcess second = server.Start({CLICKCHAIN_BINARY});
  EXPECT_EQ(second.WaitExit(kExitPatience), 1);
  EXPECT_THAT(second.Output(),
              HasSubstr("clickchain: already running on display " + server.display() +
                        ", but it did not answer the request to show its "
                        "windows.\n"));
  // Continued first, because a stopped process could not exit and the check below would prove
  // nothing.
  kill(first.process.pid(), SIGCONT);
  EXPECT_FALSE(first.process.WaitExit(0ms));
}

TEST(InstanceTest, OfTwoStartsAtOnceExactlyOneRuns) {
  e2e::XvfbServer server;
  e2e::ChildProcess one = server.Start({CLICKCHAIN_BINARY});
  e2e::ChildProcess two = server.Start({CLICKCHAIN_BINARY});
  std::optional<int> ended;
  // The assignments keep the status of whichever process is found to have ended; the second is
  // asked only while the first still runs. A status of 0 also ends the wait and is then caught by
  // the comparison with 1.
  ASSERT_TRUE(e2e::WaitUntil(
      [&] { return (ended = one.WaitExit(0ms)) || (ended = two.WaitExit(0ms)); }, kExitPatience))
      << "neither start gave way:\n"
      << one.Output() << two.Output();
  EXPECT_EQ(ended, 1);
  // The other one keeps running.
  EXPECT_FALSE(one.WaitExit(500ms) && two.WaitExit(0ms)) << one.Output() << two.Output();
}

TEST(InstanceTest, AnotherDisplayGetsItsOwnInstance) {
  e2e::XvfbServer server_a, server_b;
  e2e::XObserver observer_a(server_a.display()), observer_b(server_b.display());
  RunningProgram a(server_a, observer_a);
  RunningProgram b(server_b, observer_b);
  EXPECT_TRUE(a.Up()) << a.process.Output();
  EXPECT_TRUE(b.Up()) << b.process.Output();
  EXPECT_FALSE(a.process.WaitExit(0ms));
  EXPECT_FALSE(b.process.WaitExit(0ms));
}

TEST(InstanceTest, AKilledInstanceLeavesNoLockBehind) {
  e2e::XvfbServer server;
  e2e::XObserver observer(server.display());
  {
    RunningProgram crashed(server, observer);
    ASSERT_TRUE(crashed.Up()) << crashed.process.Output();
    kill(crashed.process.pid(), SIGKILL);
    // A death by signal is reported as 128 plus its number, here 137. Waiting for it also makes
    // sure the old process is gone before the next one starts on the same display.
    ASSERT_EQ(crashed.process.WaitExit(kExitPatience), 128 + SIGKILL);
  }
  RunningProgram next(server, observer);
  EXPECT_TRUE(next.Up()) << next.process.Output();
  EXPECT_FALSE(next.process.WaitExit(0ms)) << next.process.Output();
}

TEST(LostServerTest, ARunWhoseXServerEndsSaysSoOnceAndExitsWithStatus1) {
  e2e::XvfbServer server;
  // Held in an optional so that its connection can be closed before the server is stopped.
  std::optional<e2e::XObserver> observer(std::in_place, server.display());
  RunningProgram program(server, *observer);
  ASSERT_TRUE(program.Up()) << program.process.Output();
  // A run in progress: the design's first step waits and clicks.
  observer->Click(kStartX, kStartY);

  // This order matters: the test's own connection must not be open when the server goes away,
  // leaving the program as the one to notice the loss.
  observer.reset();
  server.Stop();
  EXPECT_EQ(program.process.WaitExit(kExitPatience), 1) << program.process.Output();
  EXPECT_EQ(
      CountOf(program.process.Output(), "clickchain: lost the connection to the X server on " +
                                            server.display() + "; the run ended.\n"),
      1u)
      << program.process.Output();
}

}  // namespace
