#include "toolkit/windows/bring_forward.h"

#include <QApplication>

#include "toolkit/form.h"

namespace toolkit {

void BringForward(const std::vector<TForm*>& forms) {
  QWidget* last = nullptr;
  for (TForm* form : forms) {
    // A hidden form (the options window before it is opened) stays hidden.
    if (form == nullptr || !form->isVisible()) continue;
    if (form->isMinimized()) form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    form->raise();
    last = form;
  }
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->raise();
    last = modal;
  }
  // Under a window manager this asks it for the focus (_NET_ACTIVE_WINDOW on
  // X11), which also raises the window there.
  if (last != nullptr) last->activateWindow();
}

}  // namespace toolkit
