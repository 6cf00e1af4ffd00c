// The schedule every timed run plays, whatever the desktop: steps 1-20 wait
// 1 s each at (100 + 25n, 100 + 35n), odd steps Left and even steps Right,
// steps 21-40 passed over, click delay 100 ms. Fits a 1280x1024 screen left
// of the program's windows.
#pragma once

namespace e2e::schedule {

constexpr int kSteps = 40;
constexpr int kPlayedSteps = 20;
constexpr int kWaitMs = 1000;
constexpr int kDelayMs = 100;
constexpr int kPassedOver = kSteps - kPlayedSteps;

constexpr int StepX(int n) {
  return 100 + 25 * n;
}
constexpr int StepY(int n) {
  return 100 + 35 * n;
}
constexpr const char* StepButton(int n) {
  return n % 2 == 1 ? "left" : "right";
}

}  // namespace e2e::schedule
