#include "platform/portal/restore_token.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform::portal {

QString RestoreTokenPath() {
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  // XDG base directories: a relative path is to be ignored.
  if (state.isEmpty() || QDir::isRelativePath(state)) {
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) return {};
    state = home + QStringLiteral("/.local/state");
  }
  return state + QStringLiteral("/clickchain/portal-restore-token");
}

QString LoadRestoreToken() {
  const QString path = RestoreTokenPath();
  if (path.isEmpty()) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).trimmed();
}

bool StoreRestoreToken(const QString& token) {
  const QString path = RestoreTokenPath();
  if (path.isEmpty()) return false;
  const QString dir = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(dir)) return false;
  QFile::setPermissions(dir,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // The token lets whoever holds it control the pointer without asking:
  // the file is its owner's only from the moment it exists.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(token.toUtf8());
  file.write("\n");
  return file.commit();
}

void ForgetRestoreToken() {
  const QString path = RestoreTokenPath();
  if (!path.isEmpty()) QFile::remove(path);
}

}  // namespace platform::portal
