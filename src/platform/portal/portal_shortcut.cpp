// The GlobalShortcuts conversation: CreateSession, then BindShortcuts, each
// answered later by its Request's Response; Activated for each press; the
// session's Close gives the key back. KDE Plasma 5.27 binds the shortcuts
// given to CreateSession already and says so in its Response, while its
// BindShortcuts opens System Settings' shortcut page: BindShortcuts is asked
// only of a portal whose CreateSession bound nothing. The session's token is
// always the same, because KDE keeps the shortcuts under it between runs.
#include "platform/portal/portal_shortcut.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QList>
#include <QRandomGenerator>
#include <QVariantMap>
#include <cstdint>
#include <utility>

#include "platform/portal/portal_names.h"

namespace platform::portal {

namespace {

const QString kGlobalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSessionToken = QStringLiteral("clickchain_stop");
// The id sent with the binding request is the one OnActivated compares against; if the two
// differed, each press would be dropped.
const QString kStop = QStringLiteral("stop");

// One entry of the portal's shortcut list, D-Bus type (sa{sv}). It travels both ways: StopShortcut
// sends a list of them and OnResponse reads one back from CreateSession's results.
struct Shortcut {
  QString id;
  QVariantMap properties;
};

// The structure brackets and the order of the two fields make up the D-Bus signature, so the
// reading operator below must mirror them exactly.
QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

}  // namespace

}  // namespace platform::portal

// The macro has to stand at global scope, hence the namespace closed above and reopened below, and
// it must come before the first QVariant::fromValue on a list of Shortcut.
Q_DECLARE_METATYPE(platform::portal::Shortcut)

namespace platform::portal {

namespace {

// Both CreateSession and BindShortcuts carry this same list, so a portal binds the same id
// whichever of the two it acts on. The trigger is a preference: the desktop may settle on another
// key.
QVariant StopShortcut() {
  const QList<Shortcut> shortcuts = {
      {kStop,
       {{QStringLiteral("description"), QStringLiteral("Stop the run")},
        {QStringLiteral("preferred_trigger"), QStringLiteral("F8")}}}};
  return QVariant::fromValue(shortcuts);
}

}  // namespace

// The D-Bus types are registered before any message can carry them, and the descriptor is created
// before the bus is checked, so FileDescriptor() has something to give even when the phase becomes
// Missing.
PortalShortcut::PortalShortcut(BusOpener open_bus, Say say)
    : say_(std::move(say)), bus_(open_bus()) {
  qDBusRegisterMetaType<Shortcut>();
  qDBusRegisterMetaType<QList<Shortcut>>();
  // Non-blocking, so TakePresses returns 0 when no press waits instead of hanging its caller.
  presses_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (!bus_.isConnected()) {
    phase_ = Phase::Missing;
    return;
  }
  // Connected once for the object's lifetime rather than per session; OnActivated sorts out which
  // session a signal belongs to.
  bus_.connect(kService, kObject, kGlobalShortcuts, QStringLiteral("Activated"), this,
               SLOT(OnActivated(QDBusMessage)));
  QDBusMessage ask = QDBusMessage::createMethodCall(
      kService, kObject, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  ask.setArguments({kGlobalShortcuts, QStringLiteral("version")});
  bus_.callWithCallback(ask, this, SLOT(OnVersion(QDBusMessage)), SLOT(OnVersionError(QDBusError)));
}

PortalShortcut::~PortalShortcut() {
  CloseSession();
  if (presses_fd_ >= 0) close(presses_fd_);
}

// The version number is not read: a reply of any kind shows that the interface exists. A Bind()
// that came while the question was open left only wanted_ set, and its session is started here.
void PortalShortcut::OnVersion(const QDBusMessage&) {
  if (phase_ != Phase::Asking) return;
  phase_ = Phase::Idle;
  if (wanted_) CreateSession();
}

void PortalShortcut::OnVersionError(const QDBusError&) {
  // No such portal here (GNOME 43): F8 is heard where an X window has the
  // focus only, as the options window says.
  phase_ = Phase::Missing;
}

// While the portal has not yet answered, this only records the wish for OnVersion to act on. In
// Creating, Binding or Bound it starts no second session, and a Bind() that follows a Release()
// during Creating lets the session under way be used after all.
void PortalShortcut::Bind() {
  wanted_ = true;
  if (phase_ == Phase::Idle) CreateSession();
}

void PortalShortcut::Release() {
  wanted_ = false;
  // A session still being made is closed once it exists.
  if (phase_ == Phase::Bound || phase_ == Phase::Binding) CloseSession();
  // Presses left over from this binding are thrown away, or the next run would find them waiting
  // and take them for its own.
  TakePresses();
}

// Reading an eventfd returns its sum and resets it to zero: after three presses this gives 3, and
// the next call gives 0. A failed read, including one on a descriptor of -1, also counts as no
// presses.
int PortalShortcut::TakePresses() {
  uint64_t count = 0;
  if (read(presses_fd_, &count, sizeof count) != sizeof count) return 0;
  return static_cast<int>(count);
}

void PortalShortcut::CreateSession() {
  phase_ = Phase::Creating;
  session_path_.clear();
  Request(QStringLiteral("CreateSession"), {},
          {{QStringLiteral("session_handle_token"), kSessionToken},
           {QStringLiteral("shortcuts"), StopShortcut()}});
}

// Does nothing on the bus when there is no session path, so a repeated call is harmless. Missing
// and Asking survive it, because Idle would tell Bind() that the portal is known to have
// GlobalShortcuts.
void PortalShortcut::CloseSession() {
  if (!session_path_.isEmpty()) {
    bus_.call(
        QDBusMessage::createMethodCall(kService, session_path_, kSession, QStringLiteral("Close")),
        QDBus::NoBlock);
  }
  session_path_.clear();
  if (phase_ != Phase::Missing && phase_ != Phase::Asking) phase_ = Phase::Idle;
}

// One request is awaited at a time: the listener on the previous path is removed before the new
// one is set. The token is padded to eight hexadecimal digits, so a random value of 255 gives
// "clickchain_000000ff". The call does not block, and the phase moves on from the Response signal.
void PortalShortcut::Request(const QString& method, QVariantList arguments, QVariantMap options) {
  const QString token = QStringLiteral("clickchain_%1")
                            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
  options.insert(QStringLiteral("handle_token"), token);
  if (!request_path_.isEmpty()) {
    bus_.disconnect(kService, request_path_, kRequest, QStringLiteral("Response"), this,
                    SLOT(OnResponse(QDBusMessage)));
  }
  request_path_ =
      QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(SenderPart(bus_), token);
  bus_.connect(kService, request_path_, kRequest, QStringLiteral("Response"), this,
               SLOT(OnResponse(QDBusMessage)));
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kGlobalShortcuts, method);
  arguments.append(options);
  call.setArguments(arguments);
  bus_.call(call, QDBus::NoBlock);
}

// The path check drops a Response to a superseded request; after that the phase alone tells which
// method is being answered, so it must be set before each Request().
void PortalShortcut::OnResponse(const QDBusMessage& message) {
  if (message.path() != request_path_ || message.arguments().size() < 2) return;
  const uint32_t response = message.arguments().at(0).toUInt();
  const QVariantMap results = qdbus_cast<QVariantMap>(message.arguments().at(1));
  if (phase_ == Phase::Creating) {
    session_path_ = results.value(QStringLiteral("session_handle")).toString();
    if (response != 0 || session_path_.isEmpty()) {
      Fail("the desktop did not bind F8 (GlobalShortcuts answered " + std::to_string(response) +
           "); it stops a run only while a clickchain window has the focus.");
      phase_ = Phase::Idle;
      return;
    }
    // Release() came during Creating, when there was no path to close yet. Now there is one, and
    // CloseSession also returns the phase to Idle for the next Bind().
    if (!wanted_) {
      CloseSession();
      return;
    }
    const QList<Shortcut> bound =
        qdbus_cast<QList<Shortcut>>(results.value(QStringLiteral("shortcuts")));
    if (!bound.isEmpty()) {
      phase_ = Phase::Bound;
      return;
    }
    phase_ = Phase::Binding;
    Request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session_path_)), StopShortcut(), QString()}, {});
    return;
  }
  // A Release() during Binding has already set the phase to Idle, so a late answer falls through
  // here and cannot mark a closed session as Bound.
  if (phase_ == Phase::Binding) {
    if (response != 0) {
      Fail("the desktop did not bind F8 (BindShortcuts answered " + std::to_string(response) +
           "); it stops a run only while a clickchain window has the focus.");
      CloseSession();
      return;
    }
    phase_ = Phase::Bound;
  }
}

void PortalShortcut::OnActivated(const QDBusMessage& message) {
  const QVariantList arguments = message.arguments();
  if (phase_ != Phase::Bound || arguments.size() < 2) return;
  // The signal's first two arguments are the session and the shortcut's id. CloseSession clears
  // session_path_, so a late press from an ended session matches nothing.
  if (arguments.at(0).value<QDBusObjectPath>().path() != session_path_ ||
      arguments.at(1).toString() != kStop) {
    return;
  }
  // Adds one to the counter and makes the descriptor readable; two presses before a read come out
  // of TakePresses as 2.
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(presses_fd_, &one, sizeof one);
}

// Said once in the object's lifetime: each run binds anew and would otherwise repeat the line.
// Later failures stay silent, even those of the other method.
void PortalShortcut::Fail(const std::string& line) {
  if (failure_said_) return;
  failure_said_ = true;
  say_(line);
}

}  // namespace platform::portal
