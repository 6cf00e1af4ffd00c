// Not a test: bench/key_latency runs it. How long F8, pressed by another X
// client through XTest while that client's window has the focus, takes to
// stop a running table: from the moment the client sends the press to the
// first paint of the stop message, which the Stop handler writes after it
// has turned every step timer off. KEY_LATENCY_SAMPLES sets the samples
// (default 100).
#include <gtest/gtest.h>

#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "in_process.h"
#include "toolkit/application.h"
#include "x_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

int Samples() {
  const char* text = std::getenv("KEY_LATENCY_SAMPLES");
  const int samples = text != nullptr ? std::atoi(text) : 100;
  return samples > 0 ? samples : 100;
}

double MsSince(int64_t sent_ns) {
  return double(Clock::now().time_since_epoch().count() - sent_ns) / 1e6;
}

struct Press {
  std::atomic<int64_t> sent_ns{0};
  std::atomic<bool> pending{false};
  std::mutex mutex;
  std::condition_variable shown;
};

// Notes the first paint of the stop message after the pending press.
class StopWatch : public QObject {
 public:
  explicit StopWatch(Press* press) : press_(press) {}
  std::vector<double> painted_ms;

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint || !press_->pending.load()) return false;
    if (Form1->Label5->Caption() != "Clicks Stoped") return false;
    painted_ms.push_back(MsSince(press_->sent_ns.load()));
    {
      std::lock_guard lock(press_->mutex);
      press_->pending = false;
    }
    press_->shown.notify_one();
    return false;
  }

 private:
  Press* press_;
};

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5));
  return values[index];
}

void Print(const char* name, const std::vector<double>& ms, int missed) {
  if (ms.empty()) {
    std::printf("%-40s none\n", name);
    return;
  }
  std::printf("%-40s n %zu, missed %d: median %.1f, p90 %.1f, p95 %.1f, max %.1f\n", name,
              ms.size(), missed, Quantile(ms, 0.5), Quantile(ms, 0.9), Quantile(ms, 0.95),
              *std::max_element(ms.begin(), ms.end()));
}

TEST(KeyLatency, Measure) {
  const auto keys = ListenToGlobalKeys();
  ASSERT_TRUE(keys);
  CreateForms();
  Form1->show();
  // A run that never clicks: step 1 waits 100 s.
  Form2->StepAt(1).Seconds->SetText("100");
  const int samples = Samples();
  Press press;
  StopWatch watch(&press);
  Form1->Label5->installEventFilter(&watch);
  std::atomic<int> missed{0};
  QEventLoop loop;
  std::thread sender([&] {
    e2e::XObserver client(e2e::InProcessServer().display());
    client.Focus(client.MapWindow(300, 250, 200, 100, "another program"));
    std::mt19937 random(42);
    for (int i = 0; i < samples; ++i) {
      QMetaObject::invokeMethod(
          &watch, [] { Form1->Button1->Click(); }, Qt::BlockingQueuedConnection);
      // 100 to 300 ms apart, at any phase of the program's timers.
      std::this_thread::sleep_for(std::chrono::milliseconds(100 + int(random() % 200)));
      press.sent_ns = Clock::now().time_since_epoch().count();
      press.pending = true;
      client.PressKeys("F8");
      std::unique_lock lock(press.mutex);
      if (!press.shown.wait_for(lock, std::chrono::seconds(2), [&] { return !press.pending; })) {
        press.pending = false;
        ++missed;
      }
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  sender.join();
  Form1->Label5->removeEventFilter(&watch);
  std::printf("samples: %d; ms from the other client's F8 press\n", samples);
  Print("F8 to the stop message painted", watch.painted_ms, missed.load());
  DestroyForms();
  toolkit::ResetApplication();
}

}  // namespace
