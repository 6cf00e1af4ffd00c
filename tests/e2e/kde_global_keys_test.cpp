// F8 through KDE Plasma's GlobalShortcuts portal on a headless KWin, with a
// Wayland window focused, as after a press on a full-screen Wayland window:
// while the keys are taken the press is the program's and not the window's;
// before and after, the window has it and the program hears nothing.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTest>
#include <string>
#include <vector>

#include "kwin_harness.h"
#include "platform/portal/portal_shortcut.h"
#include "sway_harness.h"

namespace {

using platform::GlobalKey;

constexpr int kKeyF8 = 66;

// The X11 grab's place, which no X window's focus ever wakes here.
class QuietKeys final : public platform::GlobalKeys {
 public:
  QuietKeys() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~QuietKeys() override { close(fd_); }
  int FileDescriptor() const override { return fd_; }
  void Take() override {}
  void GiveBack() override {}
  void ReadPresses(std::vector<GlobalKey>*) override {}
  platform::KeyHold Hold(GlobalKey) const override { return platform::KeyHold::Grabbed; }

 private:
  int fd_;
};

size_t F8s(const e2e::WaylandRecorder& recorder) {
  size_t count = 0;
  for (int code : recorder.KeyPresses()) count += code == kKeyF8 ? 1 : 0;
  return count;
}

TEST(KdeGlobalKeysTest, F8IsTheProgramsWhileTakenWhateverWaylandWindowHasTheFocus) {
  if (const std::string missing = e2e::HeadlessKWin::Missing(); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  e2e::HeadlessKWin kwin({});
  e2e::WaylandRecorder window(kwin.ClientEnvironment());
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(kwin.bus_address()),
                                                      QStringLiteral("kde-keys"));
  std::string said;
  auto keys = platform::portal::WithDesktopShortcutOn(
      std::make_unique<QuietKeys>(), [&] { return bus; },
      [&](const std::string& line) { said += line + "\n"; });
  std::vector<GlobalKey> heard;
  const auto hear = [&] {
    keys->ReadPresses(&heard);
    return !heard.empty();
  };

  // Nothing taken while no run plays: the focused window has the key.
  QTest::qWait(500);
  kwin.PressKey(kKeyF8);
  ASSERT_TRUE(QTest::qWaitFor([&] { return F8s(window) == 1; }, 5000)) << kwin.Log();
  EXPECT_FALSE(hear());

  // Taken: the desktop binds it within a moment, and a press is the
  // program's, not the window's.
  keys->Take();
  QTest::qWait(1000);
  kwin.PressKey(kKeyF8);
  EXPECT_TRUE(QTest::qWaitFor(hear, 5000)) << said << kwin.Log();
  EXPECT_EQ(heard, std::vector<GlobalKey>{GlobalKey::Stop});
  EXPECT_EQ(F8s(window), 1u) << "the focused window had F8 while it was taken";

  // Given back: the window has it again, and the program hears nothing.
  keys->GiveBack();
  heard.clear();
  QTest::qWait(1000);
  kwin.PressKey(kKeyF8);
  EXPECT_TRUE(QTest::qWaitFor([&] { return F8s(window) == 2; }, 5000)) << kwin.Log();
  QTest::qWait(300);
  EXPECT_FALSE(hear());

  // And taken again for the next run.
  keys->Take();
  QTest::qWait(1000);
  kwin.PressKey(kKeyF8);
  EXPECT_TRUE(QTest::qWaitFor(hear, 5000)) << said << kwin.Log();
  EXPECT_EQ(F8s(window), 2u);
  keys.reset();
  bus.disconnectFromBus(QStringLiteral("kde-keys"));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
