// Not a test: bench/wayland_click_timing runs it. The timing accuracy of a
// run through the compositor's virtual pointer on a headless Sway, with the
// schedule of bench/click_timing: steps 1-20 wait 1 s each at (100 + 25n,
// 100 + 35n), odd steps Left and even steps Right, steps 21-40 passed over,
// click delay 100 ms, so a press is due every 1100 ms and the interval back
// to step 1 also holds the 20 passed-over steps of 1 ms each. The forms run
// in this process on Sway's XWayland; the native Wayland recorder notes each
// press on its own CLOCK_MONOTONIC as it reads it. Prints, per interval
// between consecutive presses, the median, p95 and max of the size of its
// deviation from the schedule, the drift over the run, and the process's
// CPU from Start to Stop. WAYLAND_TIMING_PRESSES sets the presses (21).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "platform/input_route.h"
#include "sway_in_process.h"
#include "toolkit/application.h"

namespace {

constexpr int kPlayedSteps = 20;
constexpr int kWaitMs = 1000;
constexpr int kDelayMs = 100;
constexpr int kPassedOver = TForm2::kSteps - kPlayedSteps;

int Presses() {
  const char* text = std::getenv("WAYLAND_TIMING_PRESSES");
  const int presses = text != nullptr ? std::atoi(text) : 21;
  return presses >= 3 ? presses : 21;
}

int StepX(int n) {
  return 100 + 25 * n;
}
int StepY(int n) {
  return 100 + 35 * n;
}
const char* StepButton(int n) {
  return n % 2 == 1 ? "left" : "right";
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Median(const std::vector<double>& sorted) {
  const size_t n = sorted.size();
  return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double Quantile(const std::vector<double>& sorted, double q) {
  // The rank of the X11 bench: the smallest value at or above a q share.
  const size_t rank = size_t(std::ceil(q * double(sorted.size())));
  return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

TEST(WlrootsTiming, PressesKeepTheirSchedule) {
  if (e2e::InProcessSway() == nullptr) GTEST_SKIP() << e2e::SwayMissing();
  std::string why;
  ASSERT_TRUE(platform::InputRouteReady(&why)) << why;
  ASSERT_EQ(platform::ChosenInputRoute(), platform::InputRoute::Wlroots);
  const int presses = Presses();

  e2e::WaylandRecorder recorder(*e2e::InProcessSway());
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
  QTest::qWait(500);  // windows mapped and painted

  const double cpu_before = CpuSeconds();
  const auto started = std::chrono::steady_clock::now();
  Form1->Button1->Click();
  const auto count_presses = [&] {
    size_t count = 0;
    for (const e2e::WaylandButtonEvent& event : recorder.Events()) count += event.press;
    return count;
  };
  const bool all = QTest::qWaitFor([&] { return count_presses() >= size_t(presses); },
                                   presses * (kWaitMs + kDelayMs) + 10000);
  Form1->Button2->Click();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double cpu = CpuSeconds() - cpu_before;
  ASSERT_TRUE(all) << "the recorder got " << count_presses() << " of " << presses << " presses";

  std::vector<e2e::WaylandButtonEvent> pressed;
  for (const e2e::WaylandButtonEvent& event : recorder.Events()) {
    if (event.press && pressed.size() < size_t(presses)) pressed.push_back(event);
  }
  std::vector<double> sizes;
  double scheduled_total = 0;
  double wrap = NAN;
  for (size_t k = 0; k < pressed.size(); ++k) {
    const int step = int(k % kPlayedSteps) + 1;
    EXPECT_EQ(pressed[k].button, StepButton(step)) << "press " << k + 1;
    EXPECT_EQ(pressed[k].x, StepX(step)) << "press " << k + 1;
    EXPECT_EQ(pressed[k].y, StepY(step)) << "press " << k + 1;
    if (k == 0) continue;
    const double expected = kWaitMs + kDelayMs + (step == 1 ? kPassedOver : 0);
    scheduled_total += expected;
    const double deviation =
        double(pressed[k].received_us - pressed[k - 1].received_us) / 1000.0 - expected;
    sizes.push_back(std::abs(deviation));
    if (step == 1) wrap = deviation;
  }
  std::sort(sizes.begin(), sizes.end());
  const double drift =
      double(pressed.back().received_us - pressed.front().received_us) / 1000.0 - scheduled_total;
  std::printf(
      "wlroots route, %zu presses, %zu intervals: |deviation| median %.2f ms, p95 %.2f ms, "
      "max %.2f ms; drift %+.2f ms",
      pressed.size(), sizes.size(), Median(sizes), Quantile(sizes, 0.95), sizes.back(), drift);
  if (!std::isnan(wrap)) std::printf("; interval back to step 1 %+.2f ms off", wrap);
  std::printf("; CPU of the program %.2f %% of one core\n", 100.0 * cpu / seconds);

  DestroyForms();
  toolkit::ResetApplication();
}

}  // namespace
