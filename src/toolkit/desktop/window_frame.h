// What a form asks of the window manager's frame around it: a title bar with
// no buttons, and an outer size that includes the frame.
#pragma once

#include <QSize>

class QWidget;

namespace toolkit {

// Asks, in every way window managers read, for a title bar and a border
// without system menu, minimise, maximise or close box. Creates the native
// window if it has none yet; call before the window is first shown.
void AskForNoTitleBarButtons(QWidget* window);

// Keeps the whole frame at `outer` (top-left where it is) once the window
// manager says how wide its frame is, then again whenever that changes; the
// client area shows less. Without a window manager the client area keeps
// the size it has. Creates the native window if it has none yet.
void KeepOuterSize(QWidget* window, QSize outer);

// Fits the frame to its outer size again after the window was moved through
// Qt, which sends the client's size along as Qt last knew it: before the
// fit's own resize has come back, the size that fills the whole frame.
void RefitOuterSize(QWidget* window);

}  // namespace toolkit
