// The desktop's RemoteDesktop portal (GNOME, KDE Plasma): moves and presses
// go to the compositor through the session the user granted.
#include "platform/portal/portal_pointer.h"

#include "platform/portal/xwayland_monitors.h"

#include <linux/input-event-codes.h>

#include <QFileInfo>

#include <cstdio>
#include <utility>

namespace platform::portal {

namespace {

class PortalPointer final : public routes::PointerSink {
 public:
  PortalPointer(BusOpener open_bus, Say say, MonitorReader read_monitors)
      : open_bus_(std::move(open_bus)), say_(say), read_monitors_(std::move(read_monitors)) {}

  bool MoveTo(int32_t x, int32_t y) override { return session_ && session_->MoveTo(x, y); }

  bool SetButton(routes::PointerButton button, bool pressed) override {
    const int32_t code = button == routes::PointerButton::Left ? BTN_LEFT : BTN_RIGHT;
    return session_ && session_->SetButton(code, pressed);
  }

  // The session is made here, not at opening: opening comes before the
  // application object, and Qt's D-Bus wants that object to exist first.
  void Start(std::uintptr_t parent_window = 0) override {
    if (session_) return;
    session_ = std::make_unique<PortalSession>(std::move(open_bus_), std::move(say_),
                                               std::move(read_monitors_));
    session_->Begin(parent_window);
  }

  bool Ready(std::string* why_not) override {
    if (session_) return session_->Granted(why_not);
    if (why_not != nullptr) *why_not = kWaitingBeforeStart;
    return false;
  }

 private:
  static inline const std::string kWaitingBeforeStart =
      "clickchain has not yet asked the desktop for control of the pointer.";

  BusOpener open_bus_;
  Say say_;
  MonitorReader read_monitors_;
  std::unique_ptr<PortalSession> session_;
};

}  // namespace

std::unique_ptr<routes::PointerSink> OpenPortalPointerOn(BusOpener open_bus, Say say,
                                                         MonitorReader read_monitors) {
  return std::make_unique<PortalPointer>(std::move(open_bus), std::move(say),
                                         std::move(read_monitors));
}

// Given no address and no bus at the usual place, libdbus would start a bus
// of its own for the X display (autolaunch), which has no portal: a session
// without a bus is said as such instead.
QDBusConnection DesktopSessionBus() {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))) {
      return QDBusConnection(QStringLiteral("clickchain-no-session-bus"));
    }
  }
  return QDBusConnection::sessionBus();
}

}  // namespace platform::portal

namespace platform::routes {

std::unique_ptr<PointerSink> OpenPortalPointer(std::string* /*error*/) {
  // Whether the bus and the portal are there is learnt in Start(), without
  // blocking: the sink then says why it cannot click.
  return portal::OpenPortalPointerOn(
      portal::DesktopSessionBus,
      [](const std::string& line) { std::fprintf(stderr, "clickchain: %s\n", line.c_str()); },
      portal::XWaylandMonitors);
}

}  // namespace platform::routes
