// The timed run shared by the timing binaries: see click_timing_run.h.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "click_timing_run.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "platform/input_route.h"
#include "sorted_figures.h"
#include "timed_schedule.h"
#include "toolkit/application.h"

namespace {

using e2e::Median;
using e2e::Quantile;

using namespace e2e::schedule;

// Falls back to 21 for an unset variable, for text atoi cannot read (it returns 0) and for counts
// below 3, so there are always at least two intervals for PrintFigures.
int Presses() {
  const char* text = std::getenv("WAYLAND_TIMING_PRESSES");
  const int presses = text != nullptr ? std::atoi(text) : 21;
  return presses >= 3 ? presses : 21;
}

// User plus system time of all threads of this process, the polling below included; child
// processes are not counted. Only the difference of two calls is of use.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop until `done` holds or `timeout_ms` has passed; true
// when it holds. Unlike QTest::qWaitFor, which sleeps 10 ms between its
// looks, the loop stays asleep in the dispatcher between timers, so the
// step timers tick when they fall due.
bool RunUntil(const std::function<bool()>& done, int timeout_ms) {
  // `done` is looked at every 50 ms, so the return can lag the condition by about that much; press
  // times come from the recorder and are not affected.
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  look.start(50);
  // With `loop` as its context, the timeout is dropped when the loop is destroyed after an early
  // finish.
  QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
  loop.exec();
  // Asked once more, so a condition met between the last look and the timeout still counts.
  return done();
}

// Per interval between consecutive presses, the size of its deviation from
// the schedule; the drift over the run; the interval back to step 1.
void PrintFigures(const char* what, const std::vector<double>& times_ms, int decimals) {
  // Needs at least two times, in order of arrival, because sizes.back() is read below.
  std::vector<double> sizes;
  double scheduled_total = 0;
  double wrap = NAN;
  for (size_t k = 1; k < times_ms.size(); ++k) {
    // The step that ends the interval: with 20 played steps, k = 1 gives step 2 and k = 20 gives
    // step 1, whose wait also includes the passed-over steps.
    const int step = int(k % kPlayedSteps) + 1;
    const double expected = kWaitMs + kDelayMs + (step == 1 ? kPassedOver : 0);
    scheduled_total += expected;
    const double deviation = times_ms[k] - times_ms[k - 1] - expected;
    sizes.push_back(std::abs(deviation));
    // Signed, and the last return to step 1 wins when a run goes round more than once; NAN stays
    // when there was none.
    if (step == 1) wrap = deviation;
  }
  std::sort(sizes.begin(), sizes.end());
  // Signed deviations cancel here: +3 ms and -2 ms give a drift of +1 ms, while their sizes are 3
  // and 2.
  const double drift = times_ms.back() - times_ms.front() - scheduled_total;
  std::printf("%s: |deviation| median %.*f ms, p95 %.*f ms, max %.*f ms; drift %+.*f ms", what,
              decimals, Median(sizes), decimals, Quantile(sizes, 0.95), decimals, sizes.back(),
              decimals, drift);
  if (!std::isnan(wrap)) std::printf("; back to step 1 %+.*f ms off", decimals, wrap);
  std::printf("\n");
}

}  // namespace

void e2e::TimePresses(const char* route, const e2e::WaylandRecorder& recorder, bool sender_times) {
  const int presses = Presses();
  CreateForms();
  Form1->show();
  for (int n = 1; n <= kPlayedSteps; ++n) {
    const TForm2::Step& step = Form2->StepAt(n);
    step.Seconds->SetText(QString::number(kWaitMs / 1000));
    step.X->SetText(QString::number(StepX(n)));
    step.Y->SetText(QString::number(StepY(n)));
    (n % 2 == 1 ? step.Left : step.Right)->SetChecked(true);
  }
  Form1->Edit4->SetText(QString::number(kDelayMs));
  RunUntil([] { return false; }, 500);  // windows mapped and painted

  const double cpu_before = CpuSeconds();
  const auto started = std::chrono::steady_clock::now();
  Form1->Button1->Click();
  const auto count_presses = [&] {
    size_t count = 0;
    for (const e2e::WaylandButtonEvent& event : recorder.Events()) count += event.press;
    return count;
  };
  // The limit grows with the run: 21 presses at 1100 ms each, plus 10 s of slack, make 33.1 s.
  const bool all = RunUntil([&] { return count_presses() >= size_t(presses); },
                            presses * (kWaitMs + kDelayMs) + 10000);
  // Stop comes before the assertion, so a run that fell short is also ended.
  Form1->Button2->Click();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double cpu = CpuSeconds() - cpu_before;
  ASSERT_TRUE(all) << "the recorder got " << count_presses() << " of " << presses << " presses";

  // Presses that arrived between the last look and Stop are cut off, leaving exactly the requested
  // number.
  std::vector<e2e::WaylandButtonEvent> pressed;
  for (const e2e::WaylandButtonEvent& event : recorder.Events()) {
    if (event.press && pressed.size() < size_t(presses)) pressed.push_back(event);
  }
  for (size_t k = 0; k < pressed.size(); ++k) {
    const int step = int(k % kPlayedSteps) + 1;
    EXPECT_EQ(pressed[k].button, StepButton(step)) << "press " << k + 1;
    EXPECT_EQ(pressed[k].x, StepX(step)) << "press " << k + 1;
    EXPECT_EQ(pressed[k].y, StepY(step)) << "press " << k + 1;
  }
  // The dump shows every event, releases and surplus presses too, to set a mismatch in context.
  if (::testing::Test::HasFailure()) {
    for (const e2e::WaylandButtonEvent& event : recorder.Events()) {
      std::printf("  recorded: %s %s at (%d, %d), %.3f ms\n", event.press ? "press" : "release",
                  event.button.c_str(), event.x, event.y, double(event.received_us) / 1000.0);
    }
  }
  std::vector<double> received_ms, sent_ms, delivery_ms;
  // The sent time is a 32-bit millisecond count that wraps, so the subtraction is done modulo 2^32
  // and then read as signed. Received at 5000250 us and sent at 4999 ms gives 1 + 0.25 = 1.25 ms.
  for (const e2e::WaylandButtonEvent& event : pressed) {
    received_ms.push_back(double(event.received_us) / 1000.0);
    sent_ms.push_back(double(event.event_time_ms));
    // Both on this host's CLOCK_MONOTONIC, the sent time cut to whole ms.
    delivery_ms.push_back(
        double(int32_t(uint32_t(event.received_us / 1000) - event.event_time_ms)) +
        double(event.received_us % 1000) / 1000.0);
  }
  // Only the delivery times are sorted, for the maximum at the back; the other two lists keep
  // their order for PrintFigures.
  std::sort(delivery_ms.begin(), delivery_ms.end());
  std::printf("%s, %zu presses, %zu intervals:\n", route, pressed.size(), pressed.size() - 1);
  PrintFigures("  as received by the Wayland client", received_ms, 2);
  if (sender_times) {
    PrintFigures("  by the time the program put into each press", sent_ms, 0);
    std::printf(
        "  press sent to received: median %.2f ms, max %.2f ms (the sent time is cut to "
        "whole ms, so up to 1 ms too long)\n",
        Median(delivery_ms), delivery_ms.back());
  }
  std::printf("  CPU of the program %.2f %% of one core\n", 100.0 * cpu / seconds);

  DestroyForms();
  toolkit::ResetApplication();
}
