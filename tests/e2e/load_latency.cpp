// Not a test: bench/load_latency runs it. How long Load holds the windows
// still, on the forms in-process on their own Xvfb: a 1 ms heartbeat timer
// runs beside them, and the longest gap between its ticks from the click on
// Load until the windows have repainted is the time nothing else could
// happen. The files are the largest Load takes, in the shapes that cost it
// most (one long line; all 120 fields long), a plain step file, and three
// it refuses: one byte over the bound, /dev/zero through a symbolic link and
// a 1 GiB file without a line end. Beside the time, the most memory the
// process held above what it held before the click (VmHWM, reset through
// /proc/self/clear_refs). LOAD_LATENCY_RUNS sets the runs per file
// (default 5).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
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
#include "storage/step_file.h"
#include "toolkit/application.h"

namespace {

int Runs() {
  const char* text = std::getenv("LOAD_LATENCY_RUNS");
  const int runs = text != nullptr ? std::atoi(text) : 5;
  return runs > 0 ? runs : 5;
}

const QByteArray kDefaultRecord = "0\r\n0\r\n0\r\n1\r\n";

// The first 160 lines of each file that Load reads whole take exactly the
// bound, line ends included.
QByteArray OneLongLine() {
  const qsizetype rest = 159 * 3;
  QByteArray file(qsizetype(storage::kStepFileBound) - rest - 2, '7');
  file += "\r\n" + QByteArray("0\r\n").repeated(159 - 39) + QByteArray("1\r\n").repeated(39);
  return file;
}

QByteArray LongFields() {
  const qsizetype field = (qsizetype(storage::kStepFileBound) - 40 * 3) / 120 - 2;
  const QByteArray line = QByteArray(field, '7') + "\r\n";
  QByteArray file = (line + line + line + "1\r\n").repeated(40);
  // Whatever the division left goes into the first field.
  file.prepend(QByteArray(qsizetype(storage::kStepFileBound) - file.size(), '7'));
  return file;
}

long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == key) {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return -1;
}

// Lets the peak resident size start again from what is resident now.
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

void RunLoopFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QMessageBox* OpenBox() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  }
  return nullptr;
}

struct Sample {
  double frozen_ms = 0;
  double handler_ms = 0;
  long peak_kib = 0;
  QString outcome;
};

// Sets the table back to the design defaults, so that the measured Load
// changes every field, and lets the windows repaint.
void LoadDefaults(const QString& defaults) {
  Form1->Edit3->SetText(defaults);
  Form1->Button3->Click();
  RunLoopFor(100);
}

Sample Measure(const QString& name) {
  Form1->Edit3->SetText(name);
  Form1->Label5->SetCaption("-");
  RunLoopFor(50);
  std::vector<qint64> beats;
  beats.reserve(10000);
  QElapsedTimer clock;
  clock.start();
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  heartbeat.setInterval(1);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] { beats.push_back(clock.nsecsElapsed()); });
  heartbeat.start();
  Sample sample;
  qint64 clicked = 0;
  long resident = 0;
  QTimer::singleShot(20, [&] {
    resident = StatusKiB("VmRSS:");
    ResetPeak();
    clicked = clock.nsecsElapsed();
    Form1->Button3->Click();
    sample.handler_ms = double(clock.nsecsElapsed() - clicked) / 1e6;
    sample.peak_kib = StatusKiB("VmHWM:") - resident;
  });
  RunLoopFor(400);
  heartbeat.stop();
  // The gap that ends at the first beat after the click holds the click.
  qint64 longest = 0;
  for (size_t i = 1; i < beats.size(); ++i) {
    if (beats[i] > clicked) longest = std::max(longest, beats[i] - beats[i - 1]);
  }
  sample.frozen_ms = double(longest) / 1e6;
  if (QMessageBox* box = OpenBox()) {
    sample.outcome = box->text();
    box->buttons()[0]->click();
    RunLoopFor(50);
  } else {
    sample.outcome = Form1->Label5->Caption();
  }
  return sample;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

TEST(LoadLatency, Measure) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto put = [&](const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name + ".txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  };
  put("defaults", kDefaultRecord.repeated(40));
  put("plain", QByteArray("1\r\n640\r\n480\r\n2\r\n").repeated(40));
  put("one-line", OneLongLine());
  put("fields", LongFields());
  put("over", OneLongLine().insert(0, '7'));
  ASSERT_EQ(symlink("/dev/zero", QFile::encodeName(dir.filePath("zero.txt")).constData()), 0);
  {
    QFile sparse(dir.filePath("no-line-end.txt"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(sparse.resize(qint64(1) << 30));
  }

  CreateForms();
  Form1->show();
  Form2->show();
  RunLoopFor(300);
  const int runs = Runs();
  std::printf(
      "bound: %zu bytes; %d runs a file; ms the windows stood still, of which in the "
      "handler; peak memory above the resident before the click\n",
      storage::kStepFileBound, runs);
  const struct {
    const char* file;
    const char* what;
  } files[] = {
      {"plain", "a step file (640 bytes)"},
      {"one-line", "one line of the bound"},
      {"fields", "120 fields of a 120th of the bound"},
      {"over", "one byte over the bound"},
      {"zero", "/dev/zero through a symbolic link"},
      {"no-line-end", "1 GiB without a line end"},
  };
  for (const auto& f : files) {
    std::vector<double> frozen, handler, peak;
    QString outcome;
    for (int run = 0; run < runs; ++run) {
      LoadDefaults(dir.filePath("defaults"));
      const Sample s = Measure(dir.filePath(f.file));
      frozen.push_back(s.frozen_ms);
      handler.push_back(s.handler_ms);
      peak.push_back(double(s.peak_kib));
      outcome = s.outcome;
    }
    std::printf(
        "%-36s still median %6.1f, max %6.1f ms; handler median %6.1f ms; "
        "peak +%.0f KiB; %s\n",
        f.what, Median(frozen), *std::max_element(frozen.begin(), frozen.end()), Median(handler),
        *std::max_element(peak.begin(), peak.end()), outcome.toStdString().c_str());
  }
  DestroyForms();
  toolkit::ResetApplication();
}

}  // namespace
