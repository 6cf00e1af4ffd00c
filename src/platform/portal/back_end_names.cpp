// A .portal file is a small key file:
//   [portal]
//   DBusName=org.freedesktop.impl.portal.desktop.gnome
//   Interfaces=org.freedesktop.impl.portal.RemoteDesktop;...
//   UseIn=gnome
// read here by hand: QSettings takes ';' for the start of a comment.
#include "platform/portal/back_end_names.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace platform::portal {

namespace {

// What one description file yields. An empty name means the file could not be opened or gave no
// DBusName, and the caller then skips it.
struct Description {
  QString name;
  QStringList interfaces;
  QStringList use_in;
};

// Goes through the file line by line and keeps three keys of the [portal] section; if a key occurs
// twice, the later line wins.
Description Read(const QString& path) {
  Description description;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return description;
  QTextStream text(&file);
  bool in_portal = false;
  while (!text.atEnd()) {
    const QString line = text.readLine().trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      // Any other section header switches this off again, so a key of the same name elsewhere is
      // not picked up.
      in_portal = line == QLatin1String("[portal]");
      continue;
    }
    // Splits at the first '=' only, so a value may itself contain one. A blank line has none and
    // is skipped.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (!in_portal || equals < 0) continue;
    const QString key = line.left(equals).trimmed();
    const QString value = line.mid(equals + 1).trimmed();
    // Lists may end in ';': "a;b;" gives two entries, not a third empty one.
    const QStringList list = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (key == QLatin1String("DBusName")) description.name = value;
    if (key == QLatin1String("Interfaces")) description.interfaces = list;
    if (key == QLatin1String("UseIn")) description.use_in = list;
  }
  return description;
}

}  // namespace

QStringList RemoteDesktopBackEnds(const QString& portal_dir, const QString& current_desktop) {
  // "X:GNOME" becomes "x" and "gnome"; the UseIn entries are lowered too before they are compared.
  const QStringList desktops =
      current_desktop.toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
  QStringList all, used_here;
  const QDir dir(portal_dir);
  // Sorting by file name gives the result a repeatable order; a directory that does not exist
  // gives no entries and so an empty result.
  for (const QString& entry :
       dir.entryList({QStringLiteral("*.portal")}, QDir::Files, QDir::Name)) {
    const Description description = Read(dir.filePath(entry));
    if (description.name.isEmpty() || !description.interfaces.contains(QStringLiteral(
                                          "org.freedesktop.impl.portal.RemoteDesktop"))) {
      continue;
    }
    all.append(description.name);
    for (const QString& desktop : description.use_in) {
      if (desktops.contains(desktop.toLower())) {
        used_here.append(description.name);
        // One match is enough: without the break, a back end whose UseIn names two of the current
        // desktops would be listed twice.
        break;
      }
    }
  }
  // With back ends A and B, where only B names the current desktop, the result is B alone; if
  // neither does, it is both.
  return used_here.isEmpty() ? all : used_here;
}

QString PortalDescriptionDirectory() {
  // The portal's own override, as xdg-desktop-portal reads it.
  const QString chosen = qEnvironmentVariable("XDG_DESKTOP_PORTAL_DIR");
  // A variable set to an empty string counts as unset.
  return chosen.isEmpty() ? QStringLiteral("/usr/share/xdg-desktop-portal/portals") : chosen;
}

}  // namespace platform::portal
