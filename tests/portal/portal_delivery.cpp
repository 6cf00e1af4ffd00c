// Not a test: bench/portal_delivery runs it to time the portal route's calls
// against the stand-in portal on a private bus: how long a move or a press
// holds the GUI thread, how long it takes to reach the portal, and, beside
// them, what one call that waited for its reply would cost.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/portal/portal_pointer.h"
#include "stand_in_processes.h"

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, as the stand-in's stamps
using platform::routes::PointerButton;

double Seconds(Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

void Print(const char* what, std::vector<double> values, const char* unit, double scale) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return;
  const auto at = [&](double q) { return values[static_cast<size_t>(q * (values.size() - 1))]; };
  std::printf("%-34s n=%4zu  median %8.3f  p95 %8.3f  max %8.3f %s\n", what, values.size(),
              at(0.5) * scale, at(0.95) * scale, values.back() * scale, unit);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const int clicks = argc > 1 ? std::atoi(argv[1]) : 200;
  portal_test::PrivateBus bus;
  if (bus.address().isEmpty()) {
    std::fprintf(stderr, "no private bus\n");
    return 1;
  }
  const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
  const QString object = QStringLiteral("/org/freedesktop/portal/desktop");
  QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "delivery");
  QProcess stand_in;
  struct EndStandIn {
    QProcess& process;
    ~EndStandIn() {
      process.terminate();
      process.waitForFinished(portal_test::kPatienceMs);
    }
  } end_stand_in{stand_in};
  portal_test::StartStandIn(stand_in, bus.address(), {});
  if (!QTest::qWaitFor([&] { return connection.interface()->isServiceRegistered(service); },
                       portal_test::kPatienceMs)) {
    std::fprintf(stderr, "the stand-in portal did not start (python3-dbusmock installed?)\n");
    return 1;
  }
  auto sink = platform::portal::OpenPortalPointerOn(
      [&] { return connection; },
      [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  sink->Start();
  if (!QTest::qWaitFor([&] { return sink->Ready(nullptr); }, portal_test::kPatienceMs)) return 1;

  // A click every 20 ms, as a fast table plays them: move, press, release.
  std::vector<double> call_seconds, sent;
  for (int i = 0; i < clicks; ++i) {
    for (int call = 0; call < 3; ++call) {
      const Clock::time_point before = Clock::now();
      if (call == 0) sink->MoveTo(100 + i % 50, 100);
      if (call == 1) sink->SetButton(PointerButton::Left, true);
      if (call == 2) sink->SetButton(PointerButton::Left, false);
      call_seconds.push_back(std::chrono::duration<double>(Clock::now() - before).count());
      sent.push_back(Seconds(before));
    }
    // The program's own event loop, which handles each reply as it comes:
    // QTest::qWait sleeps in slices of its own between looks.
    QEventLoop pause;
    QTimer::singleShot(20, &pause, &QEventLoop::quit);
    pause.exec();
  }

  const auto recorded = [&] {
    const QDBusMessage reply = connection.call(QDBusMessage::createMethodCall(
        service, object, "org.clickchain.test.PortalStandIn", "RecordedCalls"));
    return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).array();
  };
  QJsonArray calls;
  (void)QTest::qWaitFor(
      [&] { return (calls = recorded()).size() >= 4 + static_cast<qsizetype>(sent.size()); },
      portal_test::kPatienceMs);
  std::vector<double> delivery;
  for (size_t i = 0; i < sent.size() && 4 + static_cast<qsizetype>(i) < calls.size(); ++i) {
    delivery.push_back(calls.at(4 + i).toArray().at(2).toDouble() - sent[i]);
  }

  // What each press would cost if it waited for the portal's reply.
  std::vector<double> blocking;
  const QDBusObjectPath session(calls.at(1).toArray().at(1).toArray().at(0).toString());
  for (int i = 0; i < 50; ++i) {
    QDBusMessage press = QDBusMessage::createMethodCall(
        service, object, "org.freedesktop.portal.RemoteDesktop", "NotifyPointerButton");
    press.setArguments({QVariant::fromValue(session), QVariantMap(), 272, 0u});
    const Clock::time_point before = Clock::now();
    connection.call(press);
    blocking.push_back(std::chrono::duration<double>(Clock::now() - before).count());
  }

  for (int kind = 0; kind < 3; ++kind) {
    std::vector<double> part;
    for (size_t i = kind; i < call_seconds.size(); i += 3) part.push_back(call_seconds[i]);
    Print(kind == 0   ? "GUI thread per call, move"
          : kind == 1 ? "GUI thread per call, press"
                      : "GUI thread per call, release",
          part, "us", 1e6);
  }
  Print("GUI thread per call, all", call_seconds, "us", 1e6);
  Print("call to the portal's receipt", delivery, "ms", 1e3);
  Print("a call that waits for its reply", blocking, "ms", 1e3);
  return delivery.size() == sent.size() ? 0 : 1;
}
