// Qt ends the program with exit(1) when its own connection to the desktop
// breaks, with a warning of its own; this adds the program's line
// (platform/desktop_lost.h) to that ending.
#pragma once

namespace toolkit {

// Installs, once per process, an exit hook that says the desktop was lost
// when Qt's connection to it is broken at exit.
void SayWhenQtLosesDesktop();

}  // namespace toolkit
