// The status-line messages of a run, in English and Czech.
#pragma once

#include <QString>

namespace sequencer {

// Step n's message, naming the step awaited next (40 is followed by 1).
QString StepStatus(int n, bool english);
QString StartStatus(bool english);
QString StopStatus(bool english);

}  // namespace sequencer
