// The portal's documented conversation: every method answers at once with a
// Request object, and the real answer comes later as that object's Response
// signal (0 granted, 1 cancelled by the user, 2 anything else), possibly
// after a dialog. Subscribing before the call, at the path the portal will
// use, keeps a quick answer from slipping past.
#include "platform/portal/portal_session.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QRandomGenerator>
#include <utility>

#include "platform/portal/back_end_names.h"
#include "platform/portal/portal_names.h"
#include "platform/portal/portal_texts.h"
#include "platform/portal/restore_token.h"

namespace platform::portal {

namespace {

const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");

constexpr uint32_t kDevicePointer = 2;
constexpr uint32_t kSourceMonitor = 1;
// Kept until the user revokes it in the desktop's settings.
constexpr uint32_t kPersistUntilRevoked = 2;
// The first version of RemoteDesktop that can remember a grant.
constexpr uint32_t kPersistenceVersion = 2;

// Tokens need only be unique for this connection, but the portal's advice is
// to make them hard to guess as well.
QString NewToken() {
  return QStringLiteral("clickchain_%1")
      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// The reply to a call made on the portal itself, as opposed to its later
// Response: the bus or the portal turning the call down at once.
std::string CallFailure(const QDBusError& error) {
  const QString name = error.name();
  const auto is = [&](const char* suffix) {
    return name == QLatin1String("org.freedesktop.DBus.Error.") + QLatin1String(suffix);
  };
  if (is("ServiceUnknown") || is("NameHasNoOwner")) return kPortalMissing;
  if (is("UnknownMethod") || is("UnknownInterface") || is("UnknownObject")) {
    return kNoRemoteDesktop;
  }
  return PortalRefused((name + QStringLiteral(": ") + error.message()).toStdString());
}

// streams: a(ua{sv}), each a PipeWire node id and its properties; a monitor's
// stream carries position (ii) and size (ii) in logical pixels.
std::pair<int32_t, int32_t> IntPair(const QVariant& value) {
  int32_t first = 0, second = 0;
  if (value.canConvert<QDBusArgument>()) {
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginStructure();
    argument >> first >> second;
    argument.endStructure();
  }
  return {first, second};
}

std::vector<PortalStream> ReadStreams(const QVariant& value) {
  std::vector<PortalStream> streams;
  if (!value.canConvert<QDBusArgument>()) return streams;
  const QDBusArgument argument = value.value<QDBusArgument>();
  argument.beginArray();
  while (!argument.atEnd()) {
    PortalStream stream;
    QVariantMap properties;
    argument.beginStructure();
    argument >> stream.node_id >> properties;
    argument.endStructure();
    stream.positioned = properties.contains(QStringLiteral("position"));
    std::tie(stream.x, stream.y) = IntPair(properties.value(QStringLiteral("position")));
    std::tie(stream.width, stream.height) = IntPair(properties.value(QStringLiteral("size")));
    streams.push_back(stream);
  }
  argument.endArray();
  return streams;
}

}  // namespace

PortalSession::PortalSession(BusOpener open_bus, Say say, MonitorReader read_monitors)
    : open_bus_(std::move(open_bus)),
      say_(std::move(say)),
      read_monitors_(std::move(read_monitors)),
      bus_(QString()) {}

void PortalSession::Begin(std::uintptr_t parent_window) {
  if (phase_ != Phase::NotBegun) return;
  phase_ = Phase::Asking;
  // The portal's notation for an X window: "x11:" and its id in hexadecimal.
  if (parent_window != 0)
    parent_window_ = QStringLiteral("x11:%1").arg(quint64(parent_window), 0, 16);
  bus_ = open_bus_();
  if (!bus_.isConnected()) {
    End(kNoSessionBus);
    return;
  }
  WatchThePortal();
  // Whether the desktop can remember a grant is known from the portal's
  // version, asked before anything else.
  QDBusMessage ask = QDBusMessage::createMethodCall(
      kService, kObject, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  ask.setArguments({kRemoteDesktop, QStringLiteral("version")});
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *finished;
            if (phase_ != Phase::Asking) return;
            // No answer: an old portal, or none, which CreateSession says.
            if (!reply.isError())
              remembers_ = reply.value().variant().toUInt() >= kPersistenceVersion;
            CreateSession();
          });
}

void PortalSession::CreateSession() {
  const QString session_token = NewToken();
  session_path_ = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                      .arg(SenderPart(bus_), session_token);
  Request(Ask::CreateSession, kRemoteDesktop, QStringLiteral("CreateSession"), {},
          {{QStringLiteral("session_handle_token"), session_token}});
}

void PortalSession::WatchThePortal() {
  // Neither the front end nor the back end that holds the desktop's side of
  // the session says anything when it dies, and the session dies with
  // either: clicks would go nowhere while the run went on.
  QStringList names = RemoteDesktopBackEnds(PortalDescriptionDirectory(),
                                            qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
  names.prepend(kService);
  auto* watcher =
      new QDBusServiceWatcher(QString(), bus_, QDBusServiceWatcher::WatchForUnregistration, this);
  watcher->setWatchedServices(names);
  connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &PortalSession::OnNameGone);
}

void PortalSession::OnNameGone(const QString& name) {
  if (phase_ == Phase::Ended) return;
  End(name == kService ? kFrontEndGone : BackEndGone(name.toStdString()));
}

void PortalSession::Request(Ask ask, const QString& interface, const QString& method,
                            QVariantList arguments, QVariantMap options) {
  asking_ = ask;
  ForgetRequests();
  const QString token = NewToken();
  options.insert(QStringLiteral("handle_token"), token);
  ListenToRequest(
      QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(SenderPart(bus_), token));
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, interface, method);
  arguments.append(options);
  call.setArguments(arguments);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, ask](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *finished;
            if (phase_ != Phase::Asking || asking_ != ask) return;
            if (reply.isError()) {
              End(CallFailure(reply.error()));
              return;
            }
            // A portal older than the path rule answers on a path of its own.
            const QString path = reply.value().path();
            if (!request_paths_.contains(path)) ListenToRequest(path);
          });
}

void PortalSession::ListenToRequest(const QString& path) {
  request_paths_.insert(path);
  bus_.connect(kService, path, kRequest, QStringLiteral("Response"), this,
               SLOT(OnResponse(QDBusMessage)));
}

void PortalSession::ForgetRequests() {
  for (const QString& path : request_paths_) {
    bus_.disconnect(kService, path, kRequest, QStringLiteral("Response"), this,
                    SLOT(OnResponse(QDBusMessage)));
  }
  request_paths_.clear();
}

void PortalSession::OnResponse(const QDBusMessage& message) {
  if (phase_ != Phase::Asking || !request_paths_.contains(message.path())) return;
  const QVariantList arguments = message.arguments();
  if (arguments.size() < 2) return;
  const uint32_t response = arguments.at(0).toUInt();
  const QVariantMap results = qdbus_cast<QVariantMap>(arguments.at(1));
  ForgetRequests();
  Answered(asking_, response, results);
}

void PortalSession::Answered(Ask ask, uint32_t response, const QVariantMap& results) {
  // A grant declined or failed leaves nothing to restore: the next start
  // asks afresh.
  if (response != 0 && remembers_) ForgetRestoreToken();
  if (response == 1) {
    End(kDeclined);
    return;
  }
  if (response != 0) {
    End(kPortalFailed);
    return;
  }
  const QDBusObjectPath session(session_path_);
  switch (ask) {
    case Ask::CreateSession: {
      // Documented as a string; older portals may differ from the path the
      // token asked for, and theirs is the one that counts.
      const QString handle = results.value(QStringLiteral("session_handle")).toString();
      if (!handle.isEmpty()) session_path_ = handle;
      bus_.connect(kService, session_path_, kSession, QStringLiteral("Closed"), this,
                   SLOT(OnSessionClosed(QDBusMessage)));
      QVariantMap options = {{QStringLiteral("types"), kDevicePointer}};
      if (remembers_) {
        options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        if (const QString token = LoadRestoreToken(); !token.isEmpty()) {
          options.insert(QStringLiteral("restore_token"), token);
        }
      }
      Request(Ask::SelectDevices, kRemoteDesktop, QStringLiteral("SelectDevices"),
              {QVariant::fromValue(QDBusObjectPath(session_path_))}, options);
      return;
    }
    case Ask::SelectDevices:
      // Several monitors, each its own stream: absolute motion is given
      // relative to a stream, so every screen the steps may point at needs
      // one.
      Request(Ask::SelectSources, kScreenCast, QStringLiteral("SelectSources"),
              {QVariant::fromValue(session)},
              {{QStringLiteral("types"), kSourceMonitor}, {QStringLiteral("multiple"), true}});
      return;
    case Ask::SelectSources:
      // With the main window as its parent the desktop puts the dialog
      // above the program's windows, which stay on top and would otherwise
      // cover it. No persist_mode: nothing is stored, and the desktop asks
      // again at the next start.
      Request(Ask::Start, kRemoteDesktop, QStringLiteral("Start"),
              {QVariant::fromValue(session), parent_window_}, {});
      return;
    case Ask::Start: {
      // A token is good for one use: the desktop hands out the next one
      // with each grant, and none when it will not remember this one.
      if (remembers_) {
        const QString token = results.value(QStringLiteral("restore_token")).toString();
        if (token.isEmpty()) {
          ForgetRestoreToken();
        } else if (!StoreRestoreToken(token)) {
          say_(kTokenNotKept + RestoreTokenPath().toStdString() + ".");
        }
      }
      const uint32_t devices = results.value(QStringLiteral("devices")).toUInt();
      if ((devices & kDevicePointer) == 0) {
        End(kNoPointerGranted);
        return;
      }
      streams_ = ReadStreams(results.value(QStringLiteral("streams")));
      if (streams_.empty()) {
        End(kNoScreenShared);
        return;
      }
      if (read_monitors_) streams_placed_ = PlaceStreams(&streams_, read_monitors_());
      phase_ = Phase::Granted;
      return;
    }
  }
}

void PortalSession::OnSessionClosed(const QDBusMessage&) {
  if (phase_ == Phase::Ended) return;
  End(kSessionClosed);
}

void PortalSession::End(const std::string& why) {
  phase_ = Phase::Ended;
  why_ended_ = why;
  ForgetRequests();
  say_(why);
}

bool PortalSession::Granted(std::string* why_not) const {
  std::string why;
  switch (phase_) {
    case Phase::Granted:
      return true;
    case Phase::NotBegun:
    case Phase::Asking:
      why = kWaiting;
      break;
    case Phase::Ended:
      why = why_ended_;
      break;
  }
  if (why_not != nullptr) *why_not = why;
  return false;
}

bool PortalSession::MoveTo(int32_t x, int32_t y) {
  if (phase_ != Phase::Granted) return false;
  const std::optional<PortalMove> move = PlanMove(streams_, streams_placed_, x, y);
  if (!move) return false;
  const QVariant session = QVariant::fromValue(QDBusObjectPath(session_path_));
  Notify(QStringLiteral("NotifyPointerMotionAbsolute"),
         {session, QVariantMap(), QVariant::fromValue(move->absolute.node_id), move->absolute.x,
          move->absolute.y});
  if (move->relative) {
    Notify(QStringLiteral("NotifyPointerMotion"), {session, QVariantMap(), move->dx, move->dy});
  }
  return true;
}

bool PortalSession::SetButton(int32_t button, bool pressed) {
  if (phase_ != Phase::Granted) return false;
  Notify(QStringLiteral("NotifyPointerButton"),
         {QVariant::fromValue(QDBusObjectPath(session_path_)), QVariantMap(), button,
          static_cast<uint32_t>(pressed ? 1 : 0)});
  return true;
}

void PortalSession::Notify(const QString& method, QVariantList arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kRemoteDesktop, method);
  call.setArguments(arguments);
  notifications_.push_back(call);
  if (notification_in_flight_.isEmpty()) SendNextNotification();
}

// A step's press must not wait for a round trip, so no call blocks; but the
// portal may carry out calls that are in flight together in any order (its
// front end answers them on several threads), and a press that overtakes its
// move lands where the pointer was. So each call goes out when the one before
// has been answered, from the event loop, and a failure ends the session.
void PortalSession::SendNextNotification() {
  notification_in_flight_.clear();
  if (notifications_.empty()) return;
  const QDBusMessage call = notifications_.front();
  notifications_.pop_front();
  notification_in_flight_ = call.member();
  bus_.callWithCallback(call, this, SLOT(OnNotified()), SLOT(OnNotifyFailed(QDBusError)));
}

void PortalSession::OnNotified() {
  SendNextNotification();
}

void PortalSession::OnNotifyFailed(const QDBusError& error) {
  NotifyFailed(notification_in_flight_, error);
  SendNextNotification();
}

void PortalSession::NotifyFailed(const QString& method, const QDBusError& error) {
  if (phase_ != Phase::Granted) return;
  End(PressesFailed(method.toStdString(),
                    (error.name() + QStringLiteral(": ") + error.message()).toStdString()));
}

}  // namespace platform::portal
