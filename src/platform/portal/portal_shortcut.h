// F8 through the desktop's GlobalShortcuts portal (KDE Plasma has it; GNOME
// 43 does not): the desktop tells the program of each press whichever window
// has the focus, a Wayland window too, which no X11 grab reaches. Bound only
// while asked (a run plays) and released as soon as it ends, so that while
// nothing plays the key stays with every other program.
#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <memory>

#include "platform/global_keys.h"
#include "platform/portal/portal_session.h"

namespace platform::portal {

class PortalShortcut final : public QObject {
  Q_OBJECT

 public:
  // Asks at once, without waiting, whether the desktop's portal has
  // GlobalShortcuts.
  PortalShortcut(BusOpener open_bus, Say say);
  ~PortalShortcut() override;
  PortalShortcut(const PortalShortcut&) = delete;
  PortalShortcut& operator=(const PortalShortcut&) = delete;

  // Readable while presses wait.
  int FileDescriptor() const { return presses_fd_; }

  // Binds F8 with the desktop (at once, or once the portal has answered
  // whether it has GlobalShortcuts); Release closes the binding. Presses
  // heard between them are counted.
  void Bind();
  void Release();

  // The presses counted since the last call; the descriptor is quiet after.
  int TakePresses();

  // False once the portal is known to have no GlobalShortcuts (or there is
  // no bus).
  bool Offered() const { return phase_ != Phase::Missing; }

 private slots:
  void OnVersion(const QDBusMessage& reply);
  void OnVersionError(const QDBusError& error);
  void OnResponse(const QDBusMessage& message);
  void OnActivated(const QDBusMessage& message);

 private:
  enum class Phase { Asking, Missing, Idle, Creating, Binding, Bound };

  void CreateSession();
  void CloseSession();
  void Request(const QString& method, QVariantList arguments, QVariantMap options);
  void Fail(const std::string& line);

  Say say_;
  QDBusConnection bus_;
  Phase phase_ = Phase::Asking;
  bool wanted_ = false;
  QString request_path_;
  QString session_path_;
  int presses_fd_ = -1;
  bool failure_said_ = false;
};

// The X11 keys with the desktop's shortcut beside them, on a bus of the
// caller's choice.
std::unique_ptr<GlobalKeys> WithDesktopShortcutOn(std::unique_ptr<GlobalKeys> x11_keys,
                                                  BusOpener open_bus, Say say);

}  // namespace platform::portal
