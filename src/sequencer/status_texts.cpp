/*
 * Picks the English or Czech wording afresh on each call and keeps no state, so a shown text
 * changes language only when set again.
 */
#include "sequencer/status_texts.h"

#include "sequencer/step_player.h"

namespace sequencer {

QString StepStatus(int n, bool english) {
  // For n = 40 this is 40 % 40 + 1 = 1.
  const int next = NextStep(n);
  return english ? QStringLiteral("Click %1. Wait for Click %2").arg(n).arg(next)
                 : QStringLiteral("Klik %1. Čekání na klik %2").arg(n).arg(next);
}

QString StartStatus(bool english) {
  return english ? QStringLiteral("Clicks Runing. Wait for Click 1")
                 : QStringLiteral("Klikání zahájeno. Čekám na 1. klik");
}

QString StopStatus(bool english) {
  return english ? QStringLiteral("Clicks Stoped") : QStringLiteral("Klikání zastaveno");
}

}  // namespace sequencer
