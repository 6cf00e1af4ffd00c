// The headless Sway harness itself: both displays take clients, also with
// a private TMPDIR; Stop leaves no process, lock file or directory behind,
// and the directory of a test that died with its Sway is removed by the
// next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "sway_harness.h"
#include "x_harness.h"

namespace {

// A runtime directory as a test killed with its Sway leaves it: owned by a
// process that is gone.
std::string OrphanedDirectory() {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  std::string path = e2e::HeadlessSway::ParentDirectory() + "/clickchain-sway.XXXXXX";
  if (mkdtemp(path.data()) == nullptr) return {};
  std::ofstream(path + "/owner") << gone << "\n";
  return path;
}

// TMPDIR set to a directory only this user can enter, as a developer's
// may be; Sway, when run as another user, must still reach its own.
class PrivateTmpdir {
 public:
  PrivateTmpdir() {
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) old_ = old;
    if (mkdtemp(path_.data()) != nullptr) setenv("TMPDIR", path_.c_str(), 1);
  }
  ~PrivateTmpdir() {
    if (old_) {
      setenv("TMPDIR", old_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::string path_ = "/tmp/clickchain-private.XXXXXX";
  std::optional<std::string> old_;
};

TEST(HeadlessSwayTest, BothDisplaysTakeClientsAndStopLeavesNothingBehind) {
  if (const std::string missing = e2e::HeadlessSway::Missing(); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  const PrivateTmpdir private_tmpdir;
  const std::string orphan = OrphanedDirectory();
  ASSERT_FALSE(orphan.empty());
  e2e::HeadlessSway sway({.outputs = {{1280, 1024}, {800, 600}}});
  EXPECT_FALSE(std::filesystem::exists(orphan)) << "a dead test's directory is still there";
  const std::string socket = sway.wayland_display();
  const std::string runtime_dir = sway.runtime_dir();
  const std::string number = sway.display().substr(1);
  const pid_t group = sway.pid();
  EXPECT_TRUE(std::filesystem::is_socket(socket)) << socket;
  EXPECT_EQ(std::filesystem::status(runtime_dir).permissions(), std::filesystem::perms::owner_all);
  { e2e::XConnection client(sway.display()); }
  EXPECT_EQ(sway.width(), 2080);
  EXPECT_EQ(sway.height(), 1024);

  sway.Stop();
  // XWayland, detached from Sway, is reaped by init a moment later.
  EXPECT_TRUE(e2e::WaitUntil([&] { return kill(-group, 0) == -1; }))
      << "a process of Sway's group is still there";
  EXPECT_FALSE(std::filesystem::exists(runtime_dir));
  // Other tests may take the display number as soon as it is free, so only
  // a lock file that still names this Sway is a leftover.
  std::ifstream lock("/tmp/.X" + number + "-lock");
  pid_t owner = 0;
  EXPECT_FALSE(lock >> owner && owner == group) << "display :" << number << " still locked";
}

}  // namespace
