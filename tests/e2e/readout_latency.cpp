// Not a test: bench/readout_latency runs it. How long the main window's
// pointer read-out takes to show a pointer moved by another X client, from
// the moment the client sends the move to the first paint of the new
// numbers in Edit1/Edit2, in three ways: XTest motion after a still spell
// (the read-out asleep), XTest motion while the pointer keeps moving (the
// read-out ticking), and a warp after a still spell (which no device
// reports). READOUT_LATENCY_SAMPLES sets the samples per way (default 30).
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
#include "in_process.h"
#include "toolkit/application.h"
#include "x_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

// Clear of the program's windows; each differs from the next in X and Y.
constexpr std::pair<int, int> kPoints[] = {{100, 100},  {300, 800}, {600, 200},
                                           {1200, 950}, {50, 1000}, {700, 650}};

int Samples() {
  const char* text = std::getenv("READOUT_LATENCY_SAMPLES");
  const int samples = text != nullptr ? std::atoi(text) : 30;
  return samples > 0 ? samples : 30;
}

// What the sending client has moved the pointer to, and when.
struct Move {
  std::atomic<int> x{-1}, y{-1};
  std::atomic<int64_t> sent_ns{0};
  std::atomic<bool> pending{false};
  std::mutex mutex;
  std::condition_variable shown;
};

// Notes the first paint of Edit1/Edit2 that shows the pending move.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(Move* move) : move_(move) {}
  std::vector<double> latencies_ms;

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint || !move_->pending.load()) return false;
    if (Form1->Edit1->Text() != QString::number(move_->x.load()) ||
        Form1->Edit2->Text() != QString::number(move_->y.load())) {
      return false;
    }
    const int64_t now = Clock::now().time_since_epoch().count();
    latencies_ms.push_back(double(now - move_->sent_ns.load()) / 1e6);
    {
      std::lock_guard lock(move_->mutex);
      move_->pending = false;
    }
    move_->shown.notify_one();
    return false;
  }

 private:
  Move* move_;
};

enum class Way { MotionAfterStill, MotionWhileMoving, WarpAfterStill };

// The other client: moves the pointer `samples` times and waits for each
// move to be shown (2 s at most, else it counts as missed).
void SendMoves(Way way, int samples, Move* move, std::atomic<int>* missed) {
  e2e::XObserver client(e2e::InProcessServer().display());
  std::mt19937 random(42);
  for (int i = 0; i < samples; ++i) {
    // Still spells: past the read-out's quiet second, 1.3 to 1.5 s. Moving:
    // 23 to 47 ms apart, at any phase of the read-out's 10 ms tick.
    const int pause_ms =
        way == Way::MotionWhileMoving ? 23 + int(random() % 25) : 1300 + int(random() % 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    const auto [x, y] = kPoints[size_t(i) % std::size(kPoints)];
    move->x = x;
    move->y = y;
    move->sent_ns = Clock::now().time_since_epoch().count();
    move->pending = true;
    if (way == Way::WarpAfterStill) {
      client.WarpPointer(x, y);
    } else {
      client.MovePointer(x, y);
    }
    std::unique_lock lock(move->mutex);
    if (!move->shown.wait_for(lock, std::chrono::seconds(2), [&] { return !move->pending; })) {
      move->pending = false;
      ++*missed;
    }
  }
}

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5));
  return values[index];
}

TEST(ReadoutLatency, Measure) {
  CreateForms();
  Form1->show();
  const int samples = Samples();
  struct Run {
    Way way;
    const char* name;
  };
  const Run runs[] = {{Way::MotionAfterStill, "XTest motion after 1.3-1.5 s still"},
                      {Way::MotionWhileMoving, "XTest motion while moving (23-47 ms apart)"},
                      {Way::WarpAfterStill, "XWarpPointer after 1.3-1.5 s still"}};
  std::printf("samples per way: %d; ms from the other client's request to the first paint\n",
              samples);
  for (const Run& run : runs) {
    Move move;
    PaintWatch watch(&move);
    Form1->Edit1->installEventFilter(&watch);
    Form1->Edit2->installEventFilter(&watch);
    std::atomic<int> missed{0};
    // The event loop as the program runs it: asleep until something comes.
    QEventLoop loop;
    std::thread sender([&] {
      SendMoves(run.way, samples, &move, &missed);
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    sender.join();
    Form1->Edit1->removeEventFilter(&watch);
    Form1->Edit2->removeEventFilter(&watch);
    const std::vector<double>& ms = watch.latencies_ms;
    ASSERT_FALSE(ms.empty()) << run.name;
    std::printf("%-44s n %zu, missed %d: median %.1f, p90 %.1f, p95 %.1f, max %.1f\n", run.name,
                ms.size(), missed.load(), Quantile(ms, 0.5), Quantile(ms, 0.9), Quantile(ms, 0.95),
                *std::max_element(ms.begin(), ms.end()));
  }
  DestroyForms();
  toolkit::ResetApplication();
}

}  // namespace
