// Desktops where Qt does not end the program on a lost connection of its own.
#include "toolkit/desktop/desktop_lost_report.h"

namespace toolkit {

void SayWhenQtLosesDesktop() {}

}  // namespace toolkit
