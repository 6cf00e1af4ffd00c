// Probe: three ways to time a chain of steps (wait, then click delay, then
// "press") in a Qt event loop, without X, to price a change to the
// sequencer before making it. The press times are taken with
// CLOCK_MONOTONIC; a 10 ms PreciseTimer ticks alongside, as the pointer
// read-out does during a run.
//
//   timer_chain MODE [INTERVALS [WAIT_MS [DELAY_MS]]]   (default 20 1000 100)
//
//   restart   as the program does now: each tick restarts a PreciseTimer
//             with the next interval, so the countdown starts when the
//             tick ran, however late.
//   anchored  the same timer, but each interval is measured from when the
//             previous tick was due: the timer gets the whole milliseconds
//             left until the next due time.
//   timerfd   anchored due times on a timerfd (absolute CLOCK_MONOTONIC)
//             watched by a QSocketNotifier: the kernel wakes the loop at the
//             due time itself, with no rounding to whole milliseconds.
//
// Prints each interval's deviation from WAIT + DELAY in microseconds, then
// median, p95 and max of its size and the drift, in µs and as Xvfb would
// see them (press times truncated to whole ms).
#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

int64_t NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void Summarize(const char* unit, const std::vector<int64_t>& presses, int64_t scheduled) {
  std::vector<int64_t> sizes;
  for (size_t i = 1; i < presses.size(); ++i) {
    sizes.push_back(std::llabs(presses[i] - presses[i - 1] - scheduled));
  }
  std::sort(sizes.begin(), sizes.end());
  const size_t n = sizes.size();
  const double median = n % 2 ? double(sizes[n / 2]) : (sizes[n / 2 - 1] + sizes[n / 2]) / 2.0;
  const size_t rank = size_t(std::ceil(0.95 * double(n)));
  std::printf("%-3s median %.1f  p95 %lld  max %lld  drift %+lld\n", unit, median,
              static_cast<long long>(sizes[rank - 1]), static_cast<long long>(sizes[n - 1]),
              static_cast<long long>(presses.back() - presses.front() - scheduled * int64_t(n)));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: timer_chain restart|anchored|timerfd [INTERVALS [WAIT_MS [DELAY_MS]]]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int intervals = argc > 2 ? std::atoi(argv[2]) : 20;
  const int64_t wait_ms = argc > 3 ? std::atoi(argv[3]) : 1000;
  const int64_t delay_ms = argc > 4 ? std::atoi(argv[4]) : 100;
  if (mode != "restart" && mode != "anchored" && mode != "timerfd") return 2;

  QTimer sampler;
  sampler.setTimerType(Qt::PreciseTimer);
  QObject::connect(&sampler, &QTimer::timeout, [] {});
  sampler.start(10);

  std::vector<int64_t> presses;
  bool waiting = true;  // the next tick ends a wait (then the delay starts)
  int64_t due_ns = NowNs();

  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setSingleShot(true);
  const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  QSocketNotifier notifier(fd, QSocketNotifier::Read);
  notifier.setEnabled(false);

  auto arm = [&](int64_t interval_ms) {
    due_ns += interval_ms * 1000000;
    if (mode == "restart") {
      timer.start(int(interval_ms));
    } else if (mode == "anchored") {
      timer.start(int(std::max<int64_t>(0, (due_ns - NowNs()) / 1000000)));
    } else {
      itimerspec at{};
      at.it_value.tv_sec = due_ns / 1000000000;
      at.it_value.tv_nsec = due_ns % 1000000000;
      timerfd_settime(fd, TFD_TIMER_ABSTIME, &at, nullptr);
      notifier.setEnabled(true);
    }
  };
  auto tick = [&] {
    if (mode == "restart") due_ns = NowNs();  // its next countdown starts now
    if (waiting) {
      waiting = false;
      arm(delay_ms);
      return;
    }
    presses.push_back(NowNs());
    if (int(presses.size()) > intervals) {
      app.quit();
      return;
    }
    waiting = true;
    arm(wait_ms);
  };
  QObject::connect(&timer, &QTimer::timeout, tick);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    uint64_t expirations = 0;
    if (read(fd, &expirations, sizeof expirations) != sizeof expirations) return;
    notifier.setEnabled(false);
    tick();
  });
  arm(wait_ms);
  app.exec();
  close(fd);

  std::vector<int64_t> us, ms;
  for (int64_t t : presses) {
    us.push_back(t / 1000);
    ms.push_back(t / 1000000);
  }
  std::printf("%s, %d intervals of %lld + %lld ms; deviations in us:", mode.c_str(), intervals,
              static_cast<long long>(wait_ms), static_cast<long long>(delay_ms));
  for (size_t i = 1; i < us.size(); ++i) {
    std::printf(" %lld", static_cast<long long>(us[i] - us[i - 1] - (wait_ms + delay_ms) * 1000));
  }
  std::printf("\n");
  Summarize("us", us, (wait_ms + delay_ms) * 1000);
  Summarize("ms", ms, wait_ms + delay_ms);
  return 0;
}
