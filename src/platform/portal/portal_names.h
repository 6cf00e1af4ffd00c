// The desktop portal's bus names, shared by its conversations (RemoteDesktop
// with ScreenCast, and GlobalShortcuts), and the part of its object paths
// that names the caller.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace platform::portal {

inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kObject = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
inline const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// The portal names its Request and Session objects after the caller:
// ":1.42" becomes "1_42".
inline QString SenderPart(const QDBusConnection& bus) {
  QString sender = bus.baseService();
  if (sender.startsWith(QLatin1Char(':'))) sender.remove(0, 1);
  return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
}

}  // namespace platform::portal
