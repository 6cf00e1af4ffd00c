// A remote desktop session with the desktop's portal: asks for pointer
// control and the screens' streams without ever blocking on the user's
// answer, then sends pointer motion and button events on the granted session.
#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/portal/stream_layout.h"

namespace platform::portal {

// Opens the bus the portal lives on. Called once, from Begin(), when the
// event loop already exists.
using BusOpener = std::function<QDBusConnection()>;
// The desktop session's bus, or an unconnected one when the session has
// none.
QDBusConnection DesktopSessionBus();
// Takes one line for standard error.
using Say = std::function<void(const std::string&)>;
// The X screen's monitors, asked once the desktop grants the session.
using MonitorReader = std::function<std::vector<ScreenRect>()>;

class PortalSession final : public QObject {
  Q_OBJECT

 public:
  PortalSession(BusOpener open_bus, Say say, MonitorReader read_monitors = {});

  // Starts asking: CreateSession, SelectDevices, SelectSources, Start, each
  // waiting for its request's answer. Once only. The desktop's dialog is
  // put above X window `parent_window` (0: none).
  void Begin(std::uintptr_t parent_window = 0);

  // True once the desktop granted the pointer; otherwise false and a
  // sentence for the user saying what to do.
  bool Granted(std::string* why_not) const;

  // Sent without waiting for the reply; false when the session is not
  // granted or has ended.
  bool MoveTo(int32_t x, int32_t y);
  // button: the evdev code (BTN_LEFT, BTN_RIGHT).
  bool SetButton(int32_t button, bool pressed);

 private slots:
  void OnResponse(const QDBusMessage& message);
  void OnSessionClosed(const QDBusMessage& message);
  void OnNotified();
  void OnNotifyFailed(const QDBusError& error);
  void OnNameGone(const QString& name);

 private:
  enum class Phase { NotBegun, Asking, Granted, Ended };
  enum class Ask { CreateSession, SelectDevices, SelectSources, Start };

  void Request(Ask ask, const QString& interface, const QString& method, QVariantList arguments,
               QVariantMap options);
  void Answered(Ask ask, uint32_t response, const QVariantMap& results);
  void ListenToRequest(const QString& path);
  void ForgetRequests();
  void End(const std::string& why);
  void CreateSession();
  void WatchThePortal();
  void Notify(const QString& method, QVariantList arguments);
  void SendNextNotification();
  // A press that did not reach the desktop ends the session: the run is
  // held up at its step instead of going on without presses.
  void NotifyFailed(const QString& method, const QDBusError& error);

  BusOpener open_bus_;
  Say say_;
  MonitorReader read_monitors_;
  QDBusConnection bus_;
  Phase phase_ = Phase::NotBegun;
  Ask asking_ = Ask::CreateSession;
  // Request objects whose Response is awaited: the one computed from the
  // handle token and, from an older portal, the one its reply names.
  std::set<QString> request_paths_;
  QString session_path_;
  QString parent_window_;
  // The desktop can remember the grant (RemoteDesktop version 2 and later).
  bool remembers_ = false;
  std::vector<PortalStream> streams_;
  // The streams came without positions and were placed on the monitors.
  bool streams_placed_ = false;
  std::string why_ended_;
  // Calls not yet sent, and the method of the one awaiting its reply (empty
  // when none is).
  std::deque<QDBusMessage> notifications_;
  QString notification_in_flight_;
};

}  // namespace platform::portal
