// Not a test: bench/wine_click_timing runs it. clickchain.exe under Wine
// plays the schedule of bench/click_timing (steps 1-20 wait 1 s each at
// (100 + 25n, 100 + 35n), odd steps Left and even Right, steps 21-40 passed
// over, click delay 100 ms), loaded from a step file; the tests' Windows
// recorder times each press by its performance counter as it reads the
// message.
//
//   e2e_wine_timing CLICKCHAIN_EXE RECORDER_EXE [PRESSES]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screen_layout.h"
#include "sorted_figures.h"
#include "timed_schedule.h"
#include "wine_harness.h"
#include "x_harness.h"

namespace {

using e2e::Median;
using e2e::Quantile;

using namespace std::chrono_literals;
using namespace e2e::layout;

using namespace e2e::schedule;

// Four CR LF lines a step: whole seconds, X, Y, button code. Step 2 gives 1, 150, 170, 2; a step
// past kPlayedSteps gives 0, 0, 0, 1. The division drops any part of a second, while Run expects
// the full kWaitMs, so kWaitMs has to stay a multiple of 1000.
std::string ScheduleFile() {
  std::string file;
  for (int n = 1; n <= kSteps; ++n) {
    const bool played = n <= kPlayedSteps;
    file += std::to_string(played ? kWaitMs / 1000 : 0) + "\r\n" +
            std::to_string(played ? StepX(n) : 0) + "\r\n" + std::to_string(played ? StepY(n) : 0) +
            "\r\n" + (played && n % 2 == 0 ? "2" : "1") + "\r\n";
  }
  return file;
}

// Returns 0 only when every press matched its step; the timing figures are printed but never
// change the result. The order of the locals matters: the session keeps a reference to the server,
// and its destructor still starts Wine processes, so the server must be declared first to outlive
// it.
int Run(const std::string& program, const std::string& recorder_exe, int presses) {
  e2e::XvfbServer server;
  e2e::WineSession wine(server);
  e2e::XObserver observer(server.display());
  // Left of the program's windows, which lie from x 768 on.
  e2e::WindowsRecorder recorder(wine, recorder_exe, 0, 0, 760, 1024);
  if (!recorder.WaitReady()) {
    std::fprintf(stderr, "the recorder never showed its window:\n%s", recorder.Output().c_str());
    return 1;
  }
  const std::filesystem::path directory = std::filesystem::temp_directory_path() /
                                          ("clickchain-wine-timing-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  { std::ofstream(directory / "timing.txt", std::ios::binary) << ScheduleFile(); }

  e2e::ChildProcess clickchain = wine.Start(program, {}, directory.string());
  const auto main = observer.WaitForWindow("Main Menu", 30s);
  // A window that never came and one without a geometry both end in the branch below.
  const auto place = main ? observer.Geometry(*main) : std::nullopt;
  if (!place) {
    std::fprintf(stderr, "clickchain.exe showed no main window:\n%s", clickchain.Output().c_str());
    return 1;
  }
  // A form's place is its frame's: the client area lies lower by the title bar.
  const int dx = place->x - kMainLeft, dy = place->y - kMainTop;
  // The name goes in without its extension: the program finds timing.txt in its working directory.
  observer.ReplaceText(kMainLeft + 104 + dx, kMainTop + 66 + dy, "timing");
  observer.Click(kMainLeft + 44 + dx, kMainTop + 88 + dy);  // Load
  observer.ReplaceText(kDelayX + dx, kDelayY + dy, std::to_string(kDelayMs));
  observer.Click(kStartX + dx, kStartY + dy);

  // 21 presses get 45.2 s: 1.2 s for each interval of about 1.1 s, and 20 s on top.
  const bool all =
      recorder.WaitForPresses(size_t(presses), std::chrono::milliseconds(presses * 1200 + 20000));
  observer.Click(kStopX + dx, kStopY + dy);
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  std::vector<e2e::WindowsPress> pressed = recorder.Presses();
  if (!all) {
    std::fprintf(stderr, "the recorder got %zu of %d presses:\n%s%s", pressed.size(), presses,
                 recorder.Output().c_str(), clickchain.Output().c_str());
    return 1;
  }
  // The wait ends at this many presses or more, so this only cuts off extras that landed before
  // Stop.
  pressed.resize(size_t(presses));
  int wrong = 0;
  for (size_t k = 0; k < pressed.size(); ++k) {
    // The schedule wraps: with 20 played steps, k = 19 is step 20 and k = 20 is step 1 again.
    const int step = int(k % kPlayedSteps) + 1;
    if (pressed[k].button != StepButton(step) || pressed[k].x != StepX(step) ||
        pressed[k].y != StepY(step)) {
      ++wrong;
      std::printf("  press %zu: %s at (%d, %d), step %d is %s at (%d, %d)\n", k + 1,
                  pressed[k].button.c_str(), pressed[k].x, pressed[k].y, step, StepButton(step),
                  StepX(step), StepY(step));
    }
  }
  std::vector<double> sizes;
  double scheduled_total = 0;
  for (size_t k = 1; k < pressed.size(); ++k) {
    const int step = int(k % kPlayedSteps) + 1;
    // Going back to step 1 also passes over the unplayed steps, so that interval alone is longer
    // by kPassedOver.
    const double expected = kWaitMs + kDelayMs + (step == 1 ? kPassedOver : 0);
    scheduled_total += expected;
    sizes.push_back(std::abs(pressed[k].ms - pressed[k - 1].ms - expected));
  }
  // The last element is printed as the maximum, which holds only once sorted.
  std::sort(sizes.begin(), sizes.end());
  // Signed, unlike the deviations: intervals 3 ms long and 3 ms short give two deviations of 3 but
  // no drift.
  const double drift = pressed.back().ms - pressed.front().ms - scheduled_total;
  std::printf(
      "clickchain.exe under Wine, %zu presses, %zu intervals: |deviation| median %.2f ms, p95 "
      "%.2f ms, max %.2f ms; drift %+.2f ms; wrong presses %d\n",
      pressed.size(), sizes.size(), Median(sizes), Quantile(sizes, 0.95), sizes.back(), drift,
      wrong);
  return wrong == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s CLICKCHAIN_EXE RECORDER_EXE [PRESSES]\n", argv[0]);
    return 2;
  }
  // The default of 21 plays each step once and then step 1 again, so the wrap is timed too. Text
  // that is no number reads as 0 and becomes 3, which keeps the interval list from being empty.
  const int presses = argc == 4 ? std::max(3, std::atoi(argv[3])) : 21;
  try {
    return Run(argv[1], argv[2], presses);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "e2e_wine_timing: %s\n", e.what());
    return 1;
  }
}
