// The status line's messages in English and Czech: those of a run and
// those of the step file's commands.
#pragma once

#include <QString>

namespace i18n {

// Step n's message, naming the step awaited next.
QString StepStatus(int n, int next, bool english);
QString StartStatus(bool english);
QString StopStatus(bool english);
QString SavedStatus(bool english);
QString LoadedStatus(bool english);

}  // namespace i18n
