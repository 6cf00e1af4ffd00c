// Desktops without a separate window manager to ask: the window's own flags
// already say which buttons it has, and its size is the client area's.
#include "toolkit/desktop/window_frame.h"

namespace toolkit {

void AskForNoTitleBarButtons(QWidget*) {}

void KeepOuterSize(QWidget*, QSize) {}

void RefitOuterSize(QWidget*) {}

}  // namespace toolkit
