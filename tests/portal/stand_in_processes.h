// The processes behind the portal tests: a private D-Bus bus (never the
// desktop's) and the stand-in portal on it, both ended with the test binary,
// even one that crashed.
#pragma once

#include <sys/prctl.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <csignal>

namespace portal_test {

// Generous: a Python stand-in starting on a busy machine, never a timing test.
constexpr int kPatienceMs = 30000;

inline void EndWithParent(QProcess& process) {
  process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

class PrivateBus {
 public:
  PrivateBus() {
    EndWithParent(daemon_);
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=" CLICKCHAIN_PORTAL_BUS_CONFIG),
                   QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(kPatienceMs)) return;
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(kPatienceMs)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    daemon_.kill();
    daemon_.waitForFinished(kPatienceMs);
  }
  // Empty when the bus did not come up.
  const QString& address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

// Starts the stand-in portal with these parameters on the bus at `address`;
// the caller waits for it to take the portal's name.
inline void StartStandIn(QProcess& stand_in, const QString& address,
                         const QJsonObject& parameters) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
  stand_in.setProcessEnvironment(environment);
  EndWithParent(stand_in);
  stand_in.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  stand_in.setStandardOutputFile(QProcess::nullDevice());
  stand_in.start(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
       QStringLiteral("-t"), QStringLiteral(CLICKCHAIN_PORTAL_STAND_IN), QStringLiteral("-p"),
       QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact))});
}

}  // namespace portal_test
