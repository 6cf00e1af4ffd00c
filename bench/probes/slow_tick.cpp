// LD_PRELOAD probe: every QTimer started at 10 ms runs at $SLOW_TICK_MS
// instead, to price the pointer read-out at a lower tick rate. (The 10 ms
// options poller is slowed too, but it sleeps in an idle program.)
#include <dlfcn.h>

#include <QTimer>
#include <cstdlib>

void QTimer::start(int msec) {
  using Start = void (*)(QTimer*, int);
  static const Start real = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "_ZN6QTimer5startEi"));
  static const int slow = std::getenv("SLOW_TICK_MS") ? std::atoi(std::getenv("SLOW_TICK_MS")) : 10;
  real(this, msec == 10 ? slow : msec);
}
