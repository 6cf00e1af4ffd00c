// The portal route against a stand-in of the desktop's portal on a private
// D-Bus bus: what it asks for, which stream each point goes to, and the
// sentence Start shows for each way the desktop can refuse.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/portal/portal_pointer.h"
#include "platform/portal/portal_texts.h"
#include "platform/portal/stream_layout.h"
#include "stand_in_processes.h"

namespace {

using platform::portal::LocateOnStreams;
using platform::portal::PlaceStreams;
using platform::portal::PlanMove;
using platform::portal::PortalStream;
using platform::portal::ScreenRect;
using platform::routes::PointerButton;
using platform::routes::PointerSink;
namespace texts = platform::portal;

using portal_test::kPatienceMs;
using portal_test::PrivateBus;
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kStandInControl = QStringLiteral("org.clickchain.test.PortalStandIn");

// ---- where points land, no bus needed ----

TEST(StreamLayout, APointGoesToTheStreamThatHoldsItOrTheNearestEdge) {
  // Two monitors side by side, the left one lower than the right one.
  const std::vector<PortalStream> streams = {{40, 0, 200, 1920, 1080}, {41, 1920, 0, 1280, 1024}};
  // A desktop point, the stream expected to take it, and the point measured from that stream's
  // origin: (100, 300) on a stream that starts at (0, 200) is local (100, 100).
  struct Case {
    const char* name;
    int32_t x, y;
    uint32_t node;
    double local_x, local_y;
  };
  // A stream covers its origin up to, but not including, origin plus size, so x = 1919 is still
  // the left monitor and 1920 the right one. A point in neither is clamped: (2000, 1100) lies 77
  // pixels below the right monitor's last row (1023) and 81 beside the left one's last column
  // (1919), so the right one takes it at local y 1023.
  const Case cases[] = {
      {"inside the left monitor", 100, 300, 40, 100, 100},
      {"its top-left pixel", 0, 200, 40, 0, 0},
      {"its last pixel", 1919, 1279, 40, 1919, 1079},
      {"first pixel of the right monitor", 1920, 0, 41, 0, 0},
      {"inside the right monitor", 2000, 50, 41, 80, 50},
      {"above the lower monitor: its top edge", 10, 10, 40, 10, 0},
      {"below the right monitor, beside the left: the right's bottom edge", 2000, 1100, 41, 80,
       1023},
      {"past the right edge of everything", 5000, 0, 41, 1279, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto point = LocateOnStreams(streams, c.x, c.y);
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(point->node_id, c.node);
    EXPECT_EQ(point->x, c.local_x);
    EXPECT_EQ(point->y, c.local_y);
  }
}

TEST(StreamLayout, NoStreamNoPointAndAnUnknownSizeTakesAnyPoint) {
  EXPECT_FALSE(LocateOnStreams({}, 10, 10).has_value());
  // With a size of 0 by 0 there are no edges to clamp to, so the point is merely shifted by the
  // origin: 5000 - 100 = 4900, and 50 - 100 = -50 stays negative.
  const auto point = LocateOnStreams({{7, 100, 100, 0, 0}}, 5000, 50);
  ASSERT_TRUE(point.has_value());
  EXPECT_EQ(point->node_id, 7u);
  EXPECT_EQ(point->x, 4900);
  EXPECT_EQ(point->y, -50);
}

// KDE Plasma's streams: a size in device pixels, no position, one per
// monitor; its absolute motion lands on the last stream's monitor.
TEST(StreamLayout, StreamsWithoutPositionsTakeTheMonitorsAndReachOthersThroughTheLastOne) {
  // Built afresh for each case, because PlaceStreams writes into the vector it is given. The
  // trailing false marks a stream that came without a position.
  const auto kde_streams = [] {
    return std::vector<PortalStream>{{40, 0, 0, 1280, 800, false}, {41, 0, 0, 1280, 800, false}};
  };
  struct Case {
    const char* name;
    std::vector<ScreenRect> monitors;
    int32_t x, y;
    // Absolute on the last stream at (ax, ay), then relative by (dx, dy)
    // when `relative` (from the last monitor's middle).
    double ax, ay;
    // False when the target is on the last monitor: the absolute motion is then enough, and dx and
    // dy stay 0.
    bool relative;
    double dx, dy;
  };
  const std::vector<ScreenRect> side_by_side = {{0, 0, 1280, 800}, {1280, 0, 1280, 800}};
  const std::vector<ScreenRect> stacked = {{0, 0, 1280, 800}, {0, 800, 1280, 800}};
  // The second at scale 2: half as large in logical pixels as its stream.
  const std::vector<ScreenRect> sizes = {{0, 0, 1280, 800}, {1280, 0, 640, 400}};
  // A desktop whose top-left corner is not at (0, 0), so a plan that left out the monitors'
  // origins would show here.
  const std::vector<ScreenRect> offset = {{200, 50, 1280, 800}, {1480, 0, 640, 400}};
  // Worked for "side by side, on the first": the last monitor's middle is local (640, 400), which
  // is (1920, 400) on the desktop, so reaching (100, 150) takes (-1820, -250). For "left of
  // everything", (0, 60) is first clamped to (200, 60); from the middle at (1800, 200) that leaves
  // (-1600, -140). On the small monitor, local points stay in logical pixels: 1900 - 1280 = 620,
  // not doubled.
  const Case cases[] = {
      {"side by side, on the last monitor: directly", side_by_side, 1500, 300, 220, 300, false, 0,
       0},
      {"side by side, on the first", side_by_side, 100, 150, 640, 400, true, -1820, -250},
      {"stacked, on the first", stacked, 640, 700, 640, 400, true, 0, -500},
      {"stacked, on the last", stacked, 1280 - 1, 1599, 1279, 799, false, 0, 0},
      {"different sizes, on the small last one", sizes, 1900, 399, 620, 399, false, 0, 0},
      {"different sizes, below the small one: its bottom edge", sizes, 1900, 700, 620, 399, false,
       0, 0},
      {"different sizes, beside the small one on the first", sizes, 1000, 700, 320, 200, true, -600,
       500},
      {"offset origin, on the first", offset, 300, 100, 320, 200, true, -1500, -100},
      {"offset origin, left of everything: the first's edge", offset, 0, 60, 320, 200, true, -1600,
       -140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PortalStream> streams = kde_streams();
    ASSERT_TRUE(PlaceStreams(&streams, c.monitors));
    // True plans for a desktop whose absolute motion lands on the last stream; the test with the
    // portal's own positions passes false.
    const auto move = PlanMove(streams, true, c.x, c.y);
    ASSERT_TRUE(move.has_value());
    // Node 41 in every case, also where the target is on the first monitor: there the pointer
    // enters through the last stream and the relative step carries it over.
    EXPECT_EQ(move->absolute.node_id, 41u);
    EXPECT_EQ(move->absolute.x, c.ax);
    EXPECT_EQ(move->absolute.y, c.ay);
    EXPECT_EQ(move->relative, c.relative);
    EXPECT_EQ(move->dx, c.dx);
    EXPECT_EQ(move->dy, c.dy);
  }
}

TEST(StreamLayout, StreamsThatCannotBePlacedKeepTheirOwnPlaces) {
  // Positions from the portal (GNOME): kept, and absolute motion on the
  // stream that holds the point.
  std::vector<PortalStream> gnome = {{40, 0, 0, 1280, 800}, {41, 1280, 0, 1280, 800}};
  // The monitors are as many as the streams but deliberately of other sizes and places: had the
  // streams been placed after all, the second would now start at 10 instead of 1280.
  EXPECT_FALSE(PlaceStreams(&gnome, {{0, 0, 10, 10}, {10, 0, 10, 10}}));
  EXPECT_EQ(gnome[1].x, 1280);
  const auto move = PlanMove(gnome, false, 100, 150);
  ASSERT_TRUE(move.has_value());
  EXPECT_EQ(move->absolute.node_id, 40u);
  EXPECT_FALSE(move->relative);
  // As many streams as monitors or nothing is placed: a stream cannot be
  // told from another.
  std::vector<PortalStream> kde = {{40, 0, 0, 1280, 800, false}, {41, 0, 0, 1280, 800, false}};
  // Two streams and one monitor: the call reports false and leaves the vector as it was.
  EXPECT_FALSE(PlaceStreams(&kde, {{0, 0, 1280, 800}}));
  EXPECT_EQ(kde[1].x, 0);
}

// ---- the route against the stand-in ----

bool Have(const QString& program, const QStringList& arguments) {
  // Runs a program to its end and tells whether it succeeded. One that cannot start, outlasts the
  // patience, crashes or exits with another code than 0 counts as absent.
  QProcess probe;
  probe.start(program, arguments);
  return probe.waitForFinished(kPatienceMs) && probe.exitStatus() == QProcess::NormalExit &&
         probe.exitCode() == 0;
}

class PortalRouteTest : public testing::Test {
 protected:
  // Probes for the Python module once per suite. Without it no bus is started, and the reason left
  // behind makes SetUp skip each test. A fixture derived from this one is a suite of its own and
  // runs this again, on the same static members.
  static void SetUpTestSuite() {
    if (!Have(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral("-c"), QStringLiteral("import dbusmock")})) {
      skip_reason_ = "python3-dbusmock is not installed (scripts/setup.sh installs it)";
      return;
    }
    bus_ = std::make_unique<PrivateBus>();
  }
  // Ends the bus with its suite instead of leaving it to the destruction of statics after main;
  // with no bus started it does nothing.
  static void TearDownTestSuite() { bus_.reset(); }

  void SetUp() override {
    if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
    ASSERT_FALSE(bus_->address().isEmpty()) << "dbus-daemon could not start a private bus";
    // A new name per test, because Qt keeps connections by name: a reused one could hand a test
    // the connection of the test before it.
    connection_name_ = QStringLiteral("portal-test-%1").arg(++connections_);
  }

  // The order matters: the sink goes first, while the portal and the bus it talks to still exist,
  // and the connection last, because Owned() needs it to see the name released. Nothing here ends
  // the fixture's use: the next Bus() connects again under the same name, so a test may call this
  // between rounds.
  void TearDown() override {
    sink_.reset();
    if (stand_in_.state() != QProcess::NotRunning) {
      stand_in_.terminate();
      stand_in_.waitForFinished(kPatienceMs);
      // The next test's stand-in must not meet this one's name.
      (void)QTest::qWaitFor([&] { return !Owned(); }, kPatienceMs);
    }
    QDBusConnection::disconnectFromBus(connection_name_);
  }

  // The first call opens the connection, later ones get the same one back by its name until
  // TearDown disconnects it.
  QDBusConnection Bus() const {
    return QDBusConnection::connectToBus(bus_->address(), connection_name_);
  }

  // A question to the bus itself, so it is answered also when no portal is there.
  bool Owned() const { return Bus().interface()->isServiceRegistered(kPortal); }

  // Starts the stand-in with these parameters and waits for it to own the
  // portal's name.
  void StartStandIn(const QJsonObject& parameters) {
    portal_test::StartStandIn(stand_in_, bus_->address(), parameters);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Owned(); }, kPatienceMs))
        << "the stand-in portal never took its name";
  }

  // Takes the opener as a parameter so a test can hand the route a bus that cannot be reached. The
  // lines the route would report are collected in said_.
  void OpenSink(platform::portal::BusOpener open_bus) {
    sink_ = platform::portal::OpenPortalPointerOn(
        std::move(open_bus), [this](const std::string& line) { said_.push_back(line); });
  }
  void OpenSink() {
    OpenSink([this] { return Bus(); });
  }

  // Starts asking and waits until the desktop's answer is in.
  std::string Answer() {
    sink_->Start();
    std::string why;
    (void)QTest::qWaitFor(
        [&] {
          // Emptied at each look, so that a sink that became ready yields an empty string and not
          // the reason of an earlier look.
          why.clear();
          // Ends on ready or on any reason other than waiting. If the patience runs out, the
          // waiting sentence itself is returned and fails the caller's comparison.
          return sink_->Ready(&why) || why != texts::kWaiting;
        },
        kPatienceMs);
    return why;
  }

  QJsonArray Calls() const {
    const QDBusMessage reply = Bus().call(
        QDBusMessage::createMethodCall(kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
                                       kStandInControl, QStringLiteral("RecordedCalls")));
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).array();
  }

  static std::vector<QString> Methods(const QJsonArray& calls) {
    std::vector<QString> names;
    for (const QJsonValue& call : calls) names.push_back(call.toArray().at(0).toString());
    return names;
  }

  // The arguments of the calls that come after the handshake's four.
  // The desktop ends the session, as a user's "stop sharing" does: the route
  // answers that it cannot click, and why.
  void DesktopClosesTheSession() {
    Bus().call(QDBusMessage::createMethodCall(kPortal,
                                              QStringLiteral("/org/freedesktop/portal/desktop"),
                                              kStandInControl, QStringLiteral("CloseSession")));
    std::string why;
    // The reply to CloseSession does not show that the sink has heard of the end, so the event
    // loop runs until Ready() turns false.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sink_->Ready(&why); }, kPatienceMs));
    EXPECT_EQ(why, texts::kSessionClosed);
  }

  // Leaves out the handshake's four calls and returns what follows. When the patience runs out it
  // returns what has come so far, and it may hold more than count, so a caller that depends on the
  // number checks the size.
  QJsonArray WaitForNotifications(qsizetype count) {
    QJsonArray calls;
    (void)QTest::qWaitFor(
        [&] {
          calls = Calls();
          return calls.size() >= 4 + count;
        },
        kPatienceMs);
    QJsonArray notifications;
    for (qsizetype i = 4; i < calls.size(); ++i) notifications.append(calls.at(i));
    return notifications;
  }

  static inline std::unique_ptr<PrivateBus> bus_;
  static inline std::string skip_reason_;
  // Counts on across suites, which keeps connection names apart for the whole run.
  static inline int connections_ = 0;
  QString connection_name_;
  QProcess stand_in_;
  std::unique_ptr<PointerSink> sink_;
  // Each line the route reported, in order; tests compare the whole vector, so a sentence said
  // twice fails.
  std::vector<std::string> said_;
};

TEST_F(PortalRouteTest, AsksForThePointerAndEveryMonitorThenClicksOnTheStreamOfEachPoint) {
  StartStandIn({{"streams", QJsonArray{QJsonArray{40, 0, 200, 1920, 1080},
                                       QJsonArray{41, 1920, 0, 1280, 1024}}}});
  OpenSink();
  std::string why;
  // Start() has not been called yet: an open sink is not a ready one, and it turns moves down
  // instead of keeping them for later.
  EXPECT_FALSE(sink_->Ready(&why));
  EXPECT_FALSE(sink_->MoveTo(1, 1)) << "nothing goes out before the desktop answers";
  ASSERT_EQ(Answer(), "");
  EXPECT_TRUE(said_.empty());

  // A step's move and click, on each monitor, and a point on neither.
  EXPECT_TRUE(sink_->MoveTo(100, 300));
  EXPECT_TRUE(sink_->SetButton(PointerButton::Left, true));
  EXPECT_TRUE(sink_->SetButton(PointerButton::Left, false));
  EXPECT_TRUE(sink_->MoveTo(2000, 50));
  EXPECT_TRUE(sink_->SetButton(PointerButton::Right, true));
  EXPECT_TRUE(sink_->SetButton(PointerButton::Right, false));
  EXPECT_TRUE(sink_->MoveTo(10, 10));
  // Waiting for all seven first means that the record read next holds the handshake and every
  // click.
  const QJsonArray notifications = WaitForNotifications(7);

  const QJsonArray calls = Calls();
  ASSERT_GE(calls.size(), 4);
  std::vector<QString> handshake = Methods(calls);
  // Cuts off the notifications. The size check above matters here, since resize would fill a
  // shorter list with empty names.
  handshake.resize(4);
  EXPECT_EQ(handshake,
            (std::vector<QString>{"CreateSession", "SelectDevices", "SelectSources", "Start"}));
  const QJsonObject create = calls.at(0).toArray().at(1).toArray().at(0).toObject();
  // CreateSession has no session to name yet, so the path is taken from SelectDevices, the first
  // call that carries it.
  const QString session = calls.at(1).toArray().at(1).toArray().at(0).toString();
  EXPECT_TRUE(session.endsWith(QLatin1Char('/') + create.value("session_handle_token").toString()));
  QStringList tokens;
  for (int i = 0; i < 4; ++i) {
    const QJsonArray arguments = calls.at(i).toArray().at(1).toArray();
    // The options come last in each of the four calls, whatever stands before them: nothing in
    // CreateSession, the session in the two Selects, the session and the parent window in Start.
    const QJsonObject options = arguments.last().toObject();
    SCOPED_TRACE(calls.at(i).toArray().at(0).toString().toStdString());
    if (i > 0) {
      EXPECT_EQ(arguments.at(0).toString(), session) << "one session throughout";
    }
    tokens << options.value("handle_token").toString();
    EXPECT_FALSE(tokens.last().isEmpty());
    EXPECT_FALSE(options.contains("persist_mode")) << "nothing is stored";
    EXPECT_FALSE(options.contains("restore_token"));
  }
  // If two requests shared a token, fewer than four would be left.
  tokens.removeDuplicates();
  EXPECT_EQ(tokens.size(), 4) << "a fresh token per request";
  const QJsonObject devices = calls.at(1).toArray().at(1).toArray().at(1).toObject();
  EXPECT_EQ(devices.value("types").toInt(), 2) << "the pointer only";
  const QJsonObject sources = calls.at(2).toArray().at(1).toArray().at(1).toObject();
  EXPECT_EQ(sources.value("types").toInt(), 1) << "monitors";
  EXPECT_EQ(sources.value("multiple").toBool(), true);
  EXPECT_EQ(calls.at(3).toArray().at(1).toArray().at(1).toString(), "") << "no parent window";

  // [method, [session, options, ...]]; the values after the options.
  struct Expected {
    const char* method;
    std::vector<double> values;
  };
  // The first point is (100 - 0, 300 - 200) on stream 40, the fourth (2000 - 1920, 50 - 0) on
  // stream 41. (10, 10) is above stream 40 and lands on its top row. Left goes out as 272 and
  // Right as 273, followed by 1 for down and 0 for up.
  const Expected expected[] = {
      {"NotifyPointerMotionAbsolute", {40, 100, 100}},
      {"NotifyPointerButton", {272, 1}},
      {"NotifyPointerButton", {272, 0}},
      {"NotifyPointerMotionAbsolute", {41, 80, 50}},
      {"NotifyPointerButton", {273, 1}},
      {"NotifyPointerButton", {273, 0}},
      {"NotifyPointerMotionAbsolute", {40, 10, 0}},
  };
  // Fatal on a mismatch, because the loop uses the same index for both lists.
  ASSERT_EQ(notifications.size(), std::size(expected));
  for (qsizetype i = 0; i < notifications.size(); ++i) {
    SCOPED_TRACE(i);
    const QJsonArray call = notifications.at(i).toArray();
    EXPECT_EQ(call.at(0).toString(), expected[i].method);
    const QJsonArray arguments = call.at(1).toArray();
    EXPECT_EQ(arguments.at(0).toString(), session);
    std::vector<double> values;
    // Starts at 2 to pass over the session and the options.
    for (qsizetype a = 2; a < arguments.size(); ++a) values.push_back(arguments.at(a).toDouble());
    EXPECT_EQ(values, expected[i].values);
  }
}

struct Refusal {
  const char* name;
  // Empty: no portal on the bus at all.
  QJsonObject stand_in;
  // What Start shows, and also the one line expected in said_.
  std::string sentence;
};

TEST_F(PortalRouteTest, EachRefusalGivesItsSentenceAndNothingGoesOut) {
  // "refuse" lets the call through and answers the request with a response code: 1 is read as the
  // user's no, 2 as another failure. "fail" makes the call itself return the named D-Bus error: an
  // unknown method at CreateSession means no remote desktop, while AccessDenied is quoted in the
  // sentence. The two near the end are granted sessions that lack what clicking needs: devices 1
  // without the pointer that was asked for as 2, and an empty list of streams.
  const Refusal refusals[] = {
      {"the user declined the dialog",
       QJsonObject{{"refuse", QJsonObject{{"call", "Start"}, {"response", 1}}}}, texts::kDeclined},
      {"the portal answered with another error",
       QJsonObject{{"refuse", QJsonObject{{"call", "SelectSources"}, {"response", 2}}}},
       texts::kPortalFailed},
      {"the portal has no remote desktop interface",
       QJsonObject{{"fail", "CreateSession"},
                   {"error_name", "org.freedesktop.DBus.Error.UnknownMethod"}},
       texts::kNoRemoteDesktop},
      {"the portal turned a call down at once",
       QJsonObject{{"fail", "SelectDevices"},
                   {"error_name", "org.freedesktop.DBus.Error.AccessDenied"}},
       texts::PortalRefused("org.freedesktop.DBus.Error.AccessDenied: the stand-in fails "
                            "SelectDevices")},
      {"the pointer was not granted", QJsonObject{{"devices", 1}}, texts::kNoPointerGranted},
      {"no screen was shared", QJsonObject{{"streams", QJsonArray{}}}, texts::kNoScreenShared},
      {"no portal service on the bus", QJsonObject{}, texts::kPortalMissing},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    if (!refusal.stand_in.isEmpty()) StartStandIn(refusal.stand_in);
    // TearDown leaves the collected lines alone, so without this a round would also see those of
    // the rounds before it.
    said_.clear();
    OpenSink();
    EXPECT_EQ(Answer(), refusal.sentence);
    std::string why;
    EXPECT_FALSE(sink_->Ready(&why));
    EXPECT_EQ(why, refusal.sentence) << "the same sentence at every Start";
    EXPECT_FALSE(sink_->MoveTo(10, 10));
    EXPECT_FALSE(sink_->SetButton(PointerButton::Left, true));
    // Compared after repeated Ready() calls, a move and a press, none of which may say the
    // sentence again.
    EXPECT_EQ(said_, std::vector<std::string>{refusal.sentence}) << "said once on stderr";
    if (!refusal.stand_in.isEmpty()) {
      for (const QString& method : Methods(Calls())) {
        EXPECT_FALSE(method.startsWith("Notify")) << method.toStdString();
      }
    }
    TearDown();
  }
}

TEST_F(PortalRouteTest, WithoutASessionBusStartSaysSo) {
  // Nothing listens at this path, so the opener returns a connection that is not connected. It has
  // a name of its own and leaves the fixture's connection alone.
  OpenSink([] {
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/clickchain-bus"),
                                         QStringLiteral("portal-test-no-bus"));
  });
  EXPECT_EQ(Answer(), texts::kNoSessionBus);
  EXPECT_FALSE(sink_->MoveTo(10, 10));
}

TEST_F(PortalRouteTest, ASessionTheDesktopClosesMidRunStopsClickingAndSaysWhy) {
  StartStandIn({});
  OpenSink();
  ASSERT_EQ(Answer(), "");
  EXPECT_TRUE(sink_->MoveTo(10, 10));
  // Makes sure that the session has carried a move before it is closed, so the end comes in the
  // middle of a run.
  WaitForNotifications(1);
  // A fatal failure inside a helper returns from the helper alone; this wrapper ends the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(DesktopClosesTheSession());
  EXPECT_FALSE(sink_->MoveTo(20, 20));
  EXPECT_FALSE(sink_->SetButton(PointerButton::Left, true));
  EXPECT_EQ(said_, std::vector<std::string>{texts::kSessionClosed});
}

// A portal older than the path rule names its own request and session
// objects: the route follows the paths it is given, for the answers, the
// calls and the session's end.
TEST_F(PortalRouteTest, APortalThatNamesItsOwnPathsIsFollowed) {
  StartStandIn({{"legacy", true}});
  OpenSink();
  ASSERT_EQ(Answer(), "");
  EXPECT_TRUE(sink_->SetButton(PointerButton::Left, true));
  const QJsonArray notifications = WaitForNotifications(1);
  ASSERT_EQ(notifications.size(), 1);
  // A fixed path without the token the route chose, so a route that worked the path out for itself
  // would not match it.
  const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/legacy");
  EXPECT_EQ(notifications.at(0).toArray().at(1).toArray().at(0).toString(), session);
  // Shows that the route listens for the session's end at the path it was given, too.
  ASSERT_NO_FATAL_FAILURE(DesktopClosesTheSession());
}

// A press the desktop did not take ends the session, said once however
// many moves were still on their way: the run is held up, not played on
// without presses.
TEST_F(PortalRouteTest, AFailingPressEndsTheSessionAndIsSaidOnce) {
  StartStandIn({{"fail", "NotifyPointerMotionAbsolute"}});
  OpenSink();
  ASSERT_EQ(Answer(), "");
  // True although the portal will refuse each of them: a move is handed over without waiting for
  // its reply, so the failure shows later, in Ready().
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(sink_->MoveTo(10 + i, 10));
  WaitForNotifications(3);
  std::string why;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sink_->Ready(&why); }, kPatienceMs));
  // The reason names both the call that failed and the error the portal gave, whatever the wording
  // around them.
  EXPECT_NE(why.find("NotifyPointerMotionAbsolute"), std::string::npos) << why;
  EXPECT_NE(why.find("AccessDenied"), std::string::npos) << why;
  EXPECT_FALSE(sink_->MoveTo(20, 20));
  // Let the other two failures come back too.
  QTest::qWait(200);
  // Three failures, one line, and the same text that Ready() gives.
  EXPECT_EQ(said_, std::vector<std::string>{why});
}

// The portal's front end goes away (it crashed, the desktop is ending): the
// session went with it, though nobody says so on the bus but the bus.
TEST_F(PortalRouteTest, APortalThatGoesAwayEndsTheSession) {
  StartStandIn({});
  OpenSink();
  ASSERT_EQ(Answer(), "");
  // Killed, not terminated, so the process cannot close the session on its way out; what remains
  // is the bus noticing that the name lost its owner.
  stand_in_.kill();
  stand_in_.waitForFinished(kPatienceMs);
  std::string why;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sink_->Ready(&why); }, kPatienceMs));
  EXPECT_EQ(why, texts::kFrontEndGone);
  EXPECT_FALSE(sink_->SetButton(PointerButton::Left, true));
}

// ---- a grant the desktop remembers ----

class RestoreTokenTest : public PortalRouteTest {
 protected:
  // Points the state directory at a temporary one before a sink is opened, so the token file is
  // the test's own and starts out absent.
  void SetUp() override {
    PortalRouteTest::SetUp();
    ASSERT_TRUE(state_.isValid());
    qputenv("XDG_STATE_HOME", state_.path().toUtf8());
  }
  // The sink is gone before the variable is, so it cannot turn to the user's real state directory.
  void TearDown() override {
    PortalRouteTest::TearDown();
    qunsetenv("XDG_STATE_HOME");
  }

  QString TokenPath() const {
    return state_.path() + QStringLiteral("/clickchain/portal-restore-token");
  }
  // Without the line end that StoreToken writes. A missing file reads as an empty string; tests
  // that must tell the two apart ask QFile::exists.
  QString StoredToken() const {
    QFile file(TokenPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
  }
  void StoreToken(const QString& token) {
    QDir().mkpath(state_.path() + QStringLiteral("/clickchain"));
    QFile file(TokenPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(token.toUtf8() + "\n");
  }
  // A start of the program: a new session asked for and answered.
  std::string StartAgain() {
    sink_.reset();
    OpenSink();
    return Answer();
  }
  // What each SelectDevices asked for about persistence, in order.
  std::vector<QJsonObject> PersistenceAsked() const {
    std::vector<QJsonObject> asked;
    for (const QJsonValue& value : Calls()) {
      const QJsonArray call = value.toArray();
      if (call.at(0).toString() != QLatin1String("SelectDevices")) continue;
      QJsonObject options = call.at(1).toArray().at(1).toObject();
      // Both are present whether or not anything is remembered, and the handle token differs per
      // request. Without them, what is left can be compared whole.
      options.remove(QStringLiteral("types"));
      options.remove(QStringLiteral("handle_token"));
      asked.push_back(options);
    }
    return asked;
  }
  qsizetype Dialogs() const {
    const std::vector<QString> methods = Methods(Calls());
    return std::count(methods.begin(), methods.end(), QStringLiteral("Dialog"));
  }

  QTemporaryDir state_;
};

TEST_F(RestoreTokenTest, ADesktopThatRemembersAsksOnceAndTheTokenIsItsOwnersOnly) {
  StartStandIn({{"version", 2}, {"tokens", QJsonArray{QStringLiteral("token-1")}}});
  ASSERT_EQ(StartAgain(), "");
  EXPECT_EQ(Dialogs(), 1);
  EXPECT_EQ(StoredToken(), QStringLiteral("token-1"));
  // An exact comparison: any right for the group or for others would fail it. Qt reports the
  // owner's rights and the current user's separately, hence both pairs.
  EXPECT_EQ(QFile::permissions(TokenPath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser);

  ASSERT_EQ(StartAgain(), "");
  EXPECT_EQ(Dialogs(), 1) << "the second start brought the dialog again";
  EXPECT_EQ(StoredToken(), QStringLiteral("token-2")) << "each grant's token replaces the last";
  const std::vector<QJsonObject> asked = PersistenceAsked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], (QJsonObject{{"persist_mode", 2}}));
  // The second start hands in the token that the first one stored; the first had none and left the
  // key out.
  EXPECT_EQ(asked[1], (QJsonObject{{"persist_mode", 2}, {"restore_token", "token-1"}}));
}

// The desktop no longer knows the token (the user revoked the grant, the
// desktop forgot it): it asks again, and the new grant's token replaces it;
// a declined dialog leaves none.
TEST_F(RestoreTokenTest, ARefusedTokenBringsTheDialogAndADeclinedOneLeavesNone) {
  StoreToken(QStringLiteral("stale"));
  StartStandIn({{"version", 2}});
  ASSERT_EQ(StartAgain(), "");
  EXPECT_EQ(Dialogs(), 1);
  EXPECT_EQ(StoredToken(), QStringLiteral("token-1"));

  stand_in_.terminate();
  stand_in_.waitForFinished(kPatienceMs);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Owned(); }, kPatienceMs));
  StartStandIn({{"version", 2}, {"refuse", QJsonObject{{"call", "Start"}, {"response", 1}}}});
  EXPECT_EQ(StartAgain(), texts::kDeclined);
  // The first half stored token-1, so the declined dialog has removed a file that was there.
  EXPECT_FALSE(QFile::exists(TokenPath()));
}

TEST_F(RestoreTokenTest, NothingIsStoredWhereThePortalCannotRemember) {
  StartStandIn({});
  ASSERT_EQ(StartAgain(), "");
  // One SelectDevices call with nothing about persistence in it, neither a mode nor a token.
  EXPECT_EQ(PersistenceAsked(), std::vector<QJsonObject>{QJsonObject{}});
  // Not even the directory is created, which is a stricter check than the missing file.
  EXPECT_FALSE(QFile::exists(state_.path() + QStringLiteral("/clickchain")));
}

}  // namespace

int main(int argc, char** argv) {
  // Has to exist before any test runs: the processes, the D-Bus replies and the waits all depend
  // on its event loop.
  QCoreApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
