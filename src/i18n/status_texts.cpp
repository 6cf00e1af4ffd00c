/*
 * Each function picks between two fixed texts by its flag and keeps no state, so text already
 * shown needs a fresh call after a change of language.
 */
#include "i18n/status_texts.h"

namespace i18n {

// The caller supplies next; it is not derived from n. With 3 and 4 the result is "Click 3. Wait
// for Click 4".
QString StepStatus(int n, int next, bool english) {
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

QString SavedStatus(bool english) {
  return english ? QStringLiteral("Data saved") : QStringLiteral("Data uložena");
}

// "Nata" is how the program has always put it.
QString LoadedStatus(bool english) {
  return english ? QStringLiteral("Data loaded") : QStringLiteral("Nata nahrána");
}

}  // namespace i18n
