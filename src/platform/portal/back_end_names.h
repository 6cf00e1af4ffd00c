// Which of the desktop portal's back ends carry its remote desktop service,
// as the portal's own description files say: the names whose loss ends the
// session behind the portal's front end.
#pragma once

#include <QString>
#include <QStringList>

namespace platform::portal {

// The D-Bus names of the back ends described in `portal_dir` (*.portal
// files) that offer org.freedesktop.impl.portal.RemoteDesktop: those used in
// `current_desktop` (XDG_CURRENT_DESKTOP, colon-separated, any case) when
// some are, else all of them.
QStringList RemoteDesktopBackEnds(const QString& portal_dir, const QString& current_desktop);

// Where this system's portal looks for those files.
QString PortalDescriptionDirectory();

}  // namespace platform::portal
