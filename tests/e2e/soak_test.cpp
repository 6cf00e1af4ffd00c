// A long run of all 40 steps against a real X server: every click the
// program makes must reach an X client at its step's point with its step's
// button, the clicks counter must agree, and memory must stay flat.
//
// The forms run in this process on Qt's X11 platform (so the counter and the
// error reporter can be read directly) with the real XTest back end; a
// separate X client records the presses. CLICKCHAIN_SOAK_SECONDS sets the
// length of the run (default 600); CI runs it briefly, bench/soak in full.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "in_process.h"
#include "toolkit/application.h"
#include "toolkit/error_reporter.h"
#include "x_harness.h"

namespace {

constexpr int kWaitSeconds = 1;
constexpr int kClickDelayMs = 10;
// Each step waits its second, moves, waits the click delay and clicks.
constexpr int kStepMs = kWaitSeconds * 1000 + kClickDelayMs;

// Points left of the program's windows, spread over the recorder's window.
struct Target {
  int x, y;
  unsigned button;
};
Target TargetOf(int n) {
  const int i = n - 1;
  return {20 + (i % 8) * 80, 40 + (i / 8) * 150, (n % 3 == 0) ? 3u : 1u};
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

int SoakSeconds() {
  const char* text = std::getenv("CLICKCHAIN_SOAK_SECONDS");
  const int seconds = text != nullptr ? std::atoi(text) : 600;
  return seconds > 0 ? seconds : 600;
}

// Runs the event loop for `ms`, reading the recorder's connection now and
// then so the server never holds its events for long.
void RunFor(qint64 ms, e2e::XRecorder& recorder) {
  QEventLoop loop;
  QTimer pump;
  QObject::connect(&pump, &QTimer::timeout,
                   [&] { recorder.WaitForEvents(0, e2e::Milliseconds(0)); });
  pump.start(1000);
  QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
  loop.exec();
}

TEST(SoakTest, FortyStepsPlayForTheWholeRunWithEveryClickCountedAndMemoryFlat) {
  e2e::XRecorder recorder(e2e::InProcessServer().display());
  CreateForms();
  Form1->show();
  for (int n = 1; n <= TForm2::kSteps; ++n) {
    const TForm2::Step& step = Form2->StepAt(n);
    const Target target = TargetOf(n);
    step.Seconds->SetText(QString::number(kWaitSeconds));
    step.X->SetText(QString::number(target.x));
    step.Y->SetText(QString::number(target.y));
    (target.button == 3 ? step.Right : step.Left)->SetChecked(true);
  }
  Form1->Edit4->SetText(QString::number(kClickDelayMs));
  RunFor(500, recorder);  // windows mapped and painted

  // Stop half-way through a wait, well away from any move or click.
  const int expected = SoakSeconds() * 1000 / kStepMs;
  const qint64 stop_at_ms = qint64(expected) * kStepMs + kStepMs / 2;

  const long rss_start = ResidentKiB();
  long rss_after_first_round = -1;
  Form1->Button1->Click();
  QElapsedTimer elapsed;
  elapsed.start();
  if (stop_at_ms > 41 * kStepMs) {
    RunFor(41 * kStepMs, recorder);
    rss_after_first_round = ResidentKiB();
  }
  RunFor(stop_at_ms - elapsed.elapsed(), recorder);
  Form1->Button2->Click();
  const qint64 stopped_at_ms = elapsed.elapsed();
  const long rss_end = ResidentKiB();
  RunFor(2 * kStepMs, recorder);  // nothing may follow Stop

  recorder.WaitForEvents(2 * size_t(expected), e2e::Milliseconds(2000));
  std::vector<e2e::ButtonEvent> presses;
  for (const auto& event : recorder.events()) {
    if (event.press) presses.push_back(event);
  }
  int misplaced = 0;
  for (size_t k = 0; k < presses.size(); ++k) {
    const Target target = TargetOf(int(k % TForm2::kSteps) + 1);
    if (presses[k].x_root != target.x || presses[k].y_root != target.y ||
        presses[k].button != target.button) {
      if (++misplaced <= 5) ADD_FAILURE() << "press " << k + 1 << " is not step " << k % 40 + 1;
    }
  }
  // The schedule is kept from the first click's time: the k-th click comes
  // (k - 1) steps after it.
  std::vector<long> distance_ms;
  for (size_t k = 1; k < presses.size(); ++k) {
    const long due = long(presses[0].time_ms) + long(k) * kStepMs;
    distance_ms.push_back(std::labs(long(presses[k].time_ms) - due));
  }
  std::sort(distance_ms.begin(), distance_ms.end());
  const auto quantile = [&](double q) {
    return distance_ms.empty() ? 0L : distance_ms[size_t(q * double(distance_ms.size() - 1))];
  };

  std::printf(
      "soak: %.1f s, %d steps of %d ms: expected %d clicks, counter %s, recorded %zu presses "
      "(%d misplaced); distance from the schedule: median %ld ms, p99 %ld ms, max %ld ms\n"
      "soak: RSS %ld KiB at Start, %ld KiB after the first 41 steps, %ld KiB at Stop (%+ld KiB)\n",
      double(stopped_at_ms) / 1000.0, TForm2::kSteps, kStepMs, expected,
      qPrintable(Form1->Label10->Caption()), presses.size(), misplaced, quantile(0.5),
      quantile(0.99), quantile(1.0), rss_start, rss_after_first_round, rss_end,
      rss_end - rss_start);

  EXPECT_EQ(Form1->Label10->Caption(), QString::number(expected));
  EXPECT_EQ(presses.size(), size_t(expected));
  EXPECT_EQ(misplaced, 0);
  EXPECT_FALSE(toolkit::Application().Errors().BoxOpen());
  EXPECT_EQ(toolkit::Application().Errors().PendingBoxes(), 0u);
  // ASan keeps freed memory in quarantine, so its RSS grows by design.
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(rss_end - rss_start, 1024) << "KiB grown";
#endif

  DestroyForms();
  toolkit::ResetApplication();
}

}  // namespace
