// The wlroots route against a stand-in compositor: what goes out for a move
// and a press, and what the user is told when the compositor cannot be had
// or fails later.
#include <linux/input-event-codes.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <thread>

#include "platform/routes/pointer_sink.h"
#include "wlroots_stand_in.h"

namespace {

using platform::routes::OpenWlrootsPointer;
using platform::routes::PointerButton;
using platform::routes::PointerSink;
using testing::HasSubstr;
using wlroots_test::PointerRequest;
using wlroots_test::StandInCompositor;
using wlroots_test::StandInOptions;

// Sets an environment variable (or unsets it, for nullopt) for a scope.
class ScopedVariable {
 public:
  // The old value is copied before the variable changes, since the pointer from getenv may not
  // survive setenv or unsetenv. The name is kept only as a pointer and must outlive this object;
  // the callers pass literals.
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // An old value that was empty is set back to empty, and one that was absent is unset again, so
  // the two cases stay distinct for later tests.
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Points WAYLAND_DISPLAY at a stand-in by its absolute path.
struct AtStandIn {
  // An absolute path needs no runtime directory, so XDG_RUNTIME_DIR is emptied to show that the
  // route does not lean on it. Both variables go back to their old values when this object leaves
  // scope.
  explicit AtStandIn(const StandInCompositor& compositor)
      : display("WAYLAND_DISPLAY", compositor.socket_path()), runtime("XDG_RUNTIME_DIR", "") {}
  ScopedVariable display;
  ScopedVariable runtime;
};

// Cuts to whole milliseconds and keeps the low 32 bits, the width of a Wayland timestamp: 5 s and
// 7900000 ns give 5007.
uint32_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// Counts line ends, so a last line without a newline is not counted.
int LineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A bound that only catches a hang.
bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tried before the deadline is looked at, so one that already holds returns
  // without sleeping.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(WlrootsPointerTest, MovesAndPressesLeaveAtOnceEachInItsOwnFrame) {
  StandInOptions options;
  // A scale-2 output reports its logical size; the second sits lower down.
  options.outputs = {{0, 0, 640, 360}, {640, 100, 1920, 1080}};
  // Declared before the environment guard and the pointer, so it is destroyed last: the pointer
  // disconnects while its compositor still exists.
  StandInCompositor compositor(options);
  AtStandIn at(compositor);
  std::string error;
  std::unique_ptr<PointerSink> pointer = OpenWlrootsPointer(&error);
  ASSERT_NE(pointer, nullptr) << error;
  std::string why_not;
  EXPECT_TRUE(pointer->Ready(&why_not)) << why_not;

  // Taken before the first call and again after the last request has arrived, so the two readings
  // bracket each timestamp sent in between.
  const uint32_t before = NowMs();
  // Each wait is for what one call sent, with nothing after it to push it out.
  ASSERT_TRUE(pointer->MoveTo(700, 150));
  // The count is a running total since the start: a move and its frame make 2, then each button
  // change and its frame add 2 more.
  ASSERT_TRUE(compositor.WaitForRequests(2));
  ASSERT_TRUE(pointer->SetButton(PointerButton::Left, true));
  ASSERT_TRUE(compositor.WaitForRequests(4));
  ASSERT_TRUE(pointer->SetButton(PointerButton::Right, false));
  ASSERT_TRUE(compositor.WaitForRequests(6));
  const uint32_t after = NowMs();

  const std::vector<PointerRequest> expected = {
      {"motion_absolute", {700, 150, 2560, 1180}},
      {"frame", {}},
      {"button", {BTN_LEFT, 1}},
      {"frame", {}},
      {"button", {BTN_RIGHT, 0}},
      {"frame", {}},
  };
  // Comparing the whole list also catches an extra request, a missing frame or a changed order.
  EXPECT_EQ(compositor.requests(), expected);
  // Milliseconds of the monotonic clock, as the compositor's own devices.
  for (uint32_t time : compositor.times()) {
    EXPECT_GE(time, before);
    EXPECT_LE(time, after);
  }
}

TEST(WlrootsPointerTest, MovesFollowTheCompositorsLayoutAsItChanges) {
  StandInOptions options;
  options.outputs = {{0, 0, 640, 360}, {640, 100, 1920, 1080}};
  StandInCompositor compositor(options);
  AtStandIn at(compositor);
  std::string error;
  std::unique_ptr<PointerSink> pointer = OpenWlrootsPointer(&error);
  ASSERT_NE(pointer, nullptr) << error;

  // The output goes away after the route was opened, so a layout remembered from opening would
  // still give 700 of 2560. With only 640x360 left, x=700 is held to 639, while y=150 fits and
  // stays.
  compositor.RemoveLastOutput();
  ASSERT_TRUE(pointer->MoveTo(700, 150));
  ASSERT_TRUE(compositor.WaitForRequests(2));
  EXPECT_EQ(compositor.requests().front(),
            (PointerRequest{"motion_absolute", {639, 150, 640, 360}}));
}

TEST(WlrootsPointerTest, LeavingRightAfterAClickLosesNoneOfIt) {
  StandInCompositor compositor;
  AtStandIn at(compositor);
  std::string error;
  std::unique_ptr<PointerSink> pointer = OpenWlrootsPointer(&error);
  ASSERT_NE(pointer, nullptr) << error;
  ASSERT_TRUE(pointer->MoveTo(10, 20));
  ASSERT_TRUE(pointer->SetButton(PointerButton::Left, true));
  ASSERT_TRUE(pointer->SetButton(PointerButton::Left, false));
  // Destroyed with no wait after the last call, so requests still on their way must survive the
  // disconnect.
  pointer.reset();

  // A compositor drops what it has not read when it sees the connection end.
  // (The device's own destroy may go that way: the compositor destroys it
  // with the connection anyway.)
  ASSERT_TRUE(compositor.WaitForRequests(6));
  std::vector<PointerRequest> got = compositor.requests();
  // Only a destroy in the seventh and last place is forgiven. Anywhere else it stays in the list
  // and fails the comparison.
  if (got.size() == 7 && got.back().name == "destroy") got.pop_back();
  const std::vector<PointerRequest> expected = {
      {"motion_absolute", {10, 20, 1920, 1080}},
      {"frame", {}},
      {"button", {BTN_LEFT, 1}},
      {"frame", {}},
      {"button", {BTN_LEFT, 0}},
      {"frame", {}},
  };
  EXPECT_EQ(got, expected);
}

TEST(WlrootsPointerTest, WhenTheRouteCannotBeHadTheUserIsToldWhatToDoAndNothingElseIsSaid) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char scratch[] = "/tmp/clickchain-wayland-none-XXXXXX";
  ASSERT_NE(mkdtemp(scratch), nullptr);
  const std::string nowhere = std::string(scratch) + "/wayland-0";
  // Accepts connections (the kernel does, up to its backlog) and never answers.
  const std::string silent = std::string(scratch) + "/silent";
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and the copy stops one byte short, so the path stays terminated.
  std::strncpy(address.sun_path, silent.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  StandInOptions without_protocol;
  without_protocol.offers_virtual_pointer = false;
  // Lives outside the loop because one row below looks up its socket by name in its folder.
  StandInCompositor plain(without_protocol);

  struct Case {
    const char* name;
    // nullopt means the variable is unset for the row, which is not the same as being empty.
    std::optional<std::string> wayland_display;
    std::optional<std::string> runtime_dir;
    std::vector<std::string> says;
  };
  // The rows cover the ways to name a socket: none at all, an absolute path (which works without a
  // runtime directory), and a bare name, which needs XDG_RUNTIME_DIR to be found. The last row
  // gets as far as connecting, so it ends only when the route itself gives up waiting for a reply.
  const Case cases[] = {
      {"no WAYLAND_DISPLAY",
       std::nullopt,
       "/tmp",
       {"WAYLAND_DISPLAY is not set", "start clickchain from within the Wayland session"}},
      {"no socket where WAYLAND_DISPLAY points",
       nowhere,
       std::nullopt,
       {"cannot be reached at '" + nowhere + "'", "No such file or directory",
        "start clickchain from within the Wayland session"}},
      {"a socket name without XDG_RUNTIME_DIR",
       "wayland-1",
       std::nullopt,
       {"XDG_RUNTIME_DIR is not set", "start clickchain from within the Wayland session"}},
      {"a compositor without the virtual pointer, found by name in XDG_RUNTIME_DIR",
       "wayland-stand-in",
       plain.folder(),
       {"offers no virtual pointer (zwlr_virtual_pointer_manager_v1)",
        "set CLICKCHAIN_INPUT=portal on GNOME or KDE Plasma, or log in to an X11 session"}},
      {"a socket nobody answers on",
       silent,
       std::nullopt,
       {"did not answer", "restart clickchain within the Wayland session"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Scoped to one pass of the loop, so each row starts from the environment the test was run in.
    ScopedVariable display("WAYLAND_DISPLAY", c.wayland_display);
    ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime_dir);
    std::string error;
    // The capture spans just the opening, and ends before the checks so that only the route's own
    // output is judged.
    testing::internal::CaptureStderr();
    std::unique_ptr<PointerSink> pointer = OpenWlrootsPointer(&error);
    const std::string said = testing::internal::GetCapturedStderr();
    // A non-fatal check lets the remaining rows run and the cleanup after the loop take place.
    EXPECT_EQ(pointer, nullptr);
    for (const std::string& fragment : c.says) EXPECT_THAT(error, HasSubstr(fragment));
    // The default route goes on to the portal: this attempt stays quiet.
    EXPECT_EQ(said, "");
  }
  close(listener);
  // The socket file has to go first, since rmdir removes only an empty directory.
  unlink(silent.c_str());
  rmdir(scratch);
}

TEST(WlrootsPointerTest, ACompositorThatFailsMidRunStopsTheRouteWithOneLineAndAReason) {
  struct Case {
    const char* name;
    // Gets both ends, because a failure may start at the compositor or need a request from the
    // pointer to provoke it.
    std::function<void(StandInCompositor&, PointerSink&)> fail;
    std::vector<std::string> says;
  };
  // The result of the refused press is not checked: a protocol error comes back later, so sending
  // can still succeed. The expected text stops at "@" because the object's number follows it and
  // is not fixed here.
  const Case cases[] = {
      {"the compositor goes away",
       [](StandInCompositor& compositor, PointerSink&) { compositor.DropClients(); },
       {"closed clickchain's connection"}},
      {"the compositor answers a press with a protocol error",
       [](StandInCompositor& compositor, PointerSink& pointer) {
         compositor.RefuseButtons();
         pointer.SetButton(PointerButton::Left, true);
       },
       {"protocol error (zwlr_virtual_pointer_v1@", "the stand-in refuses buttons"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own compositor and connection, as a failed one cannot be used again.
    StandInCompositor compositor;
    AtStandIn at(compositor);
    std::string error;
    std::unique_ptr<PointerSink> pointer = OpenWlrootsPointer(&error);
    ASSERT_NE(pointer, nullptr) << error;
    // Shows that the route worked before the failure, so what follows is not an opening error.
    ASSERT_TRUE(pointer->MoveTo(10, 10));

    // The capture starts before the failure and ends after the pointer is destroyed, so a second
    // message from a later call or from the destructor would be counted.
    testing::internal::CaptureStderr();
    c.fail(compositor, *pointer);
    std::string why_not;
    // The failure reaches the client some time after it is caused, so Ready is polled until it
    // turns false and leaves its reason in why_not.
    EXPECT_TRUE(Eventually([&] { return !pointer->Ready(&why_not); }));
    // Every later call fails too, without crashing or a further word.
    EXPECT_FALSE(pointer->MoveTo(20, 20));
    EXPECT_FALSE(pointer->SetButton(PointerButton::Left, false));
    EXPECT_FALSE(pointer->Ready(&why_not));
    pointer.reset();
    const std::string said = testing::internal::GetCapturedStderr();

    for (const std::string& fragment : c.says) EXPECT_THAT(why_not, HasSubstr(fragment));
    EXPECT_THAT(why_not,
                HasSubstr("moves and presses cannot reach it any more; restart clickchain"));
    EXPECT_EQ(LineCount(said), 1) << said;
    // What is printed and what Ready reports must be the same text, apart from the program's
    // prefix and the newline.
    EXPECT_EQ(said, "clickchain: " + why_not + "\n");
  }
}

}  // namespace
