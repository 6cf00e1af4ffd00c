// The portal's session lost during a run on KDE Plasma: the forms run in this
// process on a headless KWin's XWayland, the session on KDE's portal, a
// native Wayland client on the output records what reaches it. Each way of
// losing the session is its own ctest entry: a lost session cannot be had
// back in the same process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <functional>
#include <optional>
#include <string>

#include "app/startup.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "kwin_in_process.h"
#include "platform/input_route.h"
#include "portal_loss_run.h"
#include "sway_harness.h"
#include "toolkit/application.h"

namespace {

class KdeLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (e2e::InProcessKWin() == nullptr) GTEST_SKIP() << e2e::KWinMissing();
    std::string why;
    ASSERT_TRUE(platform::InputRouteReady(&why)) << why;
    ASSERT_EQ(platform::ChosenInputRoute(), platform::InputRoute::Portal)
        << platform::DescribeInputRoute();
    recorder_.emplace(KWin().ClientEnvironment(), e2e::HeadlessKWin::OutputName(0));
    CreateForms();
    Form1->show();
    Form1->Edit4->SetText("100");
  }
  void TearDown() override {
    if (Form1 != nullptr) DestroyForms();
    toolkit::ResetApplication();
  }

  static e2e::HeadlessKWin& KWin() { return *e2e::InProcessKWin(); }

  // Kills, as a crash would, the process `victim` names at the loss.
  void RunThenLose(const std::function<pid_t()>& victim, const std::string& said) {
    e2e::RunThenLose(
        {.x = 100, .y = 150, .presses = [this] { return recorder_->Events().size(); }},
        [&] {
          const pid_t pid = victim();
          ASSERT_GT(pid, 0);
          kill(pid, SIGKILL);
        },
        said);
  }

  std::optional<e2e::WaylandRecorder> recorder_;
};

// The process that holds `name` on the session bus: the bus may have started
// its own copy of a portal before the harness's copy could take the name.
pid_t Owner(const char* name) {
  return pid_t(QDBusConnection::sessionBus().interface()->servicePid(name).value());
}

// The case first seen on KDE: the run went on silently.
TEST_F(KdeLossTest, TheBackEndDies) {
  RunThenLose([] { return Owner("org.freedesktop.impl.portal.desktop.kde"); },
              "(org.freedesktop.impl.portal.desktop.kde) ended");
}

TEST_F(KdeLossTest, TheFrontEndDies) {
  RunThenLose([] { return Owner("org.freedesktop.portal.Desktop"); },
              "(org.freedesktop.portal.Desktop) ended");
}

TEST_F(KdeLossTest, TheDesktopClosesTheSession) {
  RunThenLose([] { return KWin().pipewire()->pid(); }, "The desktop ended");
}

}  // namespace
