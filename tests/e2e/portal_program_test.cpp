// The real program on the portal route: an X server for its windows, a
// private D-Bus bus and a stand-in of the desktop's portal. A granted session
// carries a step's move and click to the portal; a declined one makes Start
// show its error box and nothing goes out.
#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "screen_layout.h"
#include "x_harness.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e::layout;

const std::string kDeclinedStart = "The desktop's permission to control the pointer was declined";
const std::string kNoSessionBus = "No D-Bus session bus is reachable";

bool HaveDbusmock() {
  return std::system("/usr/bin/python3 -c 'import dbusmock' >/dev/null 2>&1") == 0;
}

class PortalProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDbusmock()) GTEST_SKIP() << "python3-dbusmock is not installed";
    bus.emplace(
        e2e::ChildProcess::Options{{"dbus-daemon", "--config-file=" CLICKCHAIN_PORTAL_BUS_CONFIG,
                                    "--nofork", "--print-address=1"}});
    // The address is complete only once its newline is there; reading sooner could cut it short.
    ASSERT_TRUE(e2e::WaitUntil([&] { return bus->Output().find('\n') != std::string::npos; }));
    address = bus->Output().substr(0, bus->Output().find('\n'));
    record = std::filesystem::temp_directory_path() /
             ("clickchain-portal-calls-" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(record);
  }

  void TearDown() override {
    // TearDown runs after a skip in SetUp as well, and then no path has been set.
    if (!record.empty()) std::filesystem::remove(record);
  }

  // The stand-in answers with these parameters (JSON, without the braces).
  void StartPortal(const std::string& parameters) {
    const std::string json = "{\"record_to\": \"" + record.string() + "\"" +
                             (parameters.empty() ? "" : ", " + parameters) + "}";
    portal.emplace(e2e::ChildProcess::Options{{"/usr/bin/python3", "-m", "dbusmock", "--session",
                                               "-t", CLICKCHAIN_PORTAL_STAND_IN, "-p", json},
                                              {{"DBUS_SESSION_BUS_ADDRESS", address}}});
    ASSERT_TRUE(e2e::WaitUntil([&] { return std::filesystem::exists(record); }, 30000ms))
        << portal->Output();
  }

  void StartProgram() {
    StartProgram({CLICKCHAIN_BINARY}, {{"DBUS_SESSION_BUS_ADDRESS", address}});
  }
  // WatchMaps comes before the start so that no window is missed. The main window is the second to
  // be mapped, hence index 1.
  void StartProgram(std::vector<std::string> argv,
                    std::vector<std::pair<std::string, std::string>> environment) {
    environment.emplace_back("CLICKCHAIN_INPUT", "portal");
    observer.WatchMaps();
    program.emplace(server.Start(std::move(argv), std::move(environment)));
    ASSERT_TRUE(observer.WaitForMaps(2)) << program->Output();
    main_window = observer.maps()[1].window;
  }

  QJsonArray Calls() const {
    QFile file(QString::fromStdString(record.string()));
    // A file that is missing or caught half written gives an empty array, so a caller that polls
    // simply tries again.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).array();
  }

  // [method, values after the session and the options] of every Notify call.
  std::vector<std::string> Notifications() const {
    std::vector<std::string> lines;
    for (const QJsonValue& value : Calls()) {
      const QJsonArray call = value.toArray();
      const QString method = call.at(0).toString();
      if (!method.startsWith(QLatin1String("Notify"))) continue;
      std::string line = method.toStdString();
      const QJsonArray arguments = call.at(1).toArray();
      // A call recorded as ["NotifyPointerButton", [session, options, 272, 1]] becomes
      // "NotifyPointerButton 272 1".
      for (qsizetype i = 2; i < arguments.size(); ++i) {
        line += ' ' + std::to_string(arguments.at(i).toInt());
      }
      lines.push_back(line);
    }
    return lines;
  }

  void SetStep(int n, int seconds, int x, int y) {
    const Point s = SecondsField(n), fx = XField(n), fy = YField(n);
    observer.ReplaceText(s.x, s.y, std::to_string(seconds));
    observer.ReplaceText(fx.x, fx.y, std::to_string(x));
    observer.ReplaceText(fy.x, fy.y, std::to_string(y));
  }

  // Members are destroyed in reverse order, so the program ends before the X server and the bus it
  // is connected to. The observer needs the server's display and must stay declared after it.
  std::optional<e2e::ChildProcess> bus;
  std::string address;
  std::filesystem::path record;
  std::optional<e2e::ChildProcess> portal;
  e2e::XvfbServer server;
  e2e::XObserver observer{server.display()};
  std::optional<e2e::ChildProcess> program;
  e2e::XWindow main_window = 0;
};

TEST_F(PortalProgramTest, AGrantedSessionCarriesTheStepsMoveAndClickToThePortal) {
  StartPortal("\"streams\": [[40, 0, 0, 1280, 1024]]");
  StartProgram();
  // Start is clicked only after the session's setup calls are on record.
  ASSERT_TRUE(e2e::WaitUntil([&] { return Calls().size() >= 4; }, 30000ms)) << program->Output();
  SetStep(1, 1, 100, 200);
  observer.ReplaceText(kDelayX, kDelayY, "20");
  observer.Click(kStartX, kStartY);
  ASSERT_TRUE(e2e::WaitUntil([&] { return Notifications().size() >= 3; }, 10000ms))
      << program->Output();
  observer.Click(kStopX, kStopY);
  std::vector<std::string> first_click = Notifications();
  // The step repeats until Stop takes effect, so more than one click may be recorded; only the
  // first is compared. Its 40 is the stream given to StartPortal, and 100 200 is the step's point.
  first_click.resize(3);
  EXPECT_EQ(first_click,
            (std::vector<std::string>{"NotifyPointerMotionAbsolute 40 100 200",
                                      "NotifyPointerButton 272 1", "NotifyPointerButton 272 0"}));
  EXPECT_EQ(observer.maps().size(), 2u) << "no error box";
  // The desktop's dialog is put above the main window.
  std::string parent;
  for (const QJsonValue& call : Calls()) {
    if (call.toArray().at(0).toString() == QLatin1String("Start")) {
      parent = call.toArray().at(1).toArray().at(1).toString().toStdString();
    }
  }
  // The portal names an X11 parent window as "x11:" and the window's id in hex, without 0x.
  char expected_parent[32];
  std::snprintf(expected_parent, sizeof expected_parent, "x11:%lx", main_window);
  EXPECT_EQ(parent, expected_parent);

  // The session is still open at the end: the program closes cleanly.
  observer.RequestClose(main_window);
  EXPECT_EQ(program->WaitExit(10000ms), std::optional<int>(0)) << program->Output();
}

TEST_F(PortalProgramTest, ADeclinedSessionMakesStartShowItsErrorBoxAndNothingGoesOut) {
  // Only the Start call is refused, so the setup before it goes through.
  StartPortal("\"refuse\": {\"call\": \"Start\", \"response\": 1}");
  StartProgram();
  ASSERT_TRUE(e2e::WaitUntil([&] { return Calls().size() >= 4; }, 30000ms)) << program->Output();
  // The program must have learned of the refusal before Start is clicked.
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return program->Output().find(kDeclinedStart) != std::string::npos;
  })) << program->Output();
  SetStep(1, 1, 100, 200);
  observer.Click(kStartX, kStartY);
  ASSERT_TRUE(observer.WaitForMaps(3, 5000ms)) << program->Output();
  EXPECT_EQ(observer.maps()[2].name, "clickchain");
  // A run would send its move after the step's wait of 1 s, so 1.5 s is enough to catch one.
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(Notifications().empty()) << "a run started without the desktop's permission";
}

// A session that names no bus, with none at the usual place: the program
// says so, instead of asking a bus that libdbus starts for the X display
// (autolaunch), where no portal can be, and saying the portal is missing.
TEST_F(PortalProgramTest, WithoutASessionBusStartSaysSo) {
  // The usual place for the bus is a socket in XDG_RUNTIME_DIR; a fresh directory has none.
  const std::filesystem::path runtime = record.parent_path() / (record.stem().string() + "-run");
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  // The environment pairs can set a variable but not take away an inherited one, so env -u does
  // that.
  StartProgram({"env", "-u", "DBUS_SESSION_BUS_ADDRESS", CLICKCHAIN_BINARY},
               {{"XDG_RUNTIME_DIR", runtime.string()}});
  // Waiting for either message lets a wrong one fail at the check below, without using up the 10
  // s.
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        return program->Output().find("clickchain: The desktop") != std::string::npos ||
               program->Output().find(kNoSessionBus) != std::string::npos;
      },
      10000ms))
      << program->Output();
  EXPECT_NE(program->Output().find(kNoSessionBus), std::string::npos) << program->Output();
  observer.Click(kStartX, kStartY);
  EXPECT_TRUE(observer.WaitForMaps(3, 5000ms)) << "Start's error box";
  std::filesystem::remove_all(runtime);
}

}  // namespace
