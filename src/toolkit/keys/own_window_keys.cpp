#include "toolkit/keys/own_window_keys.h"

#include <QShortcut>
#include <QWidget>

#include "toolkit/application.h"

namespace toolkit {

void BindWindowKey(QWidget* owner, const QKeySequence& key, std::function<void()> command) {
  auto* shortcut = new QShortcut(key, owner);
  // Any of the program's windows, the one that owns the binding or not.
  shortcut->setContext(Qt::ApplicationShortcut);
  shortcut->setAutoRepeat(false);
  QObject::connect(
      shortcut, &QShortcut::activated, shortcut,
      [shortcut, command = std::move(command)] { Application().RunCommand(shortcut, command); });
}

}  // namespace toolkit
