// Where the real program's windows and controls lie on a server without a
// window manager: each window's client area starts at its design position.
#pragma once

namespace e2e::layout {

constexpr int kMainLeft = 819, kMainTop = 515;
constexpr int kClicksLeft = 768, kClicksTop = 87;
constexpr int kOptionsLeft = 463, kOptionsTop = 95;

// Main window buttons and the click delay field (centres).
constexpr int kStartX = kMainLeft + 152, kStartY = kMainTop + 8;
constexpr int kStopX = kMainLeft + 152, kStopY = kMainTop + 28;
constexpr int kSpecialOptionsX = kMainLeft + 92, kSpecialOptionsY = kMainTop + 200;
constexpr int kDelayX = kMainLeft + 32, kDelayY = kMainTop + 130;

// Step n's fields in the click-step window's first column (steps 1..10).
struct Point {
  int x, y;
};
constexpr int StepRow(int n) {
  return kClicksTop + 40 * (n - 1) + 26;
}
constexpr Point SecondsField(int n) {
  return {kClicksLeft + 28, StepRow(n)};
}
constexpr Point XField(int n) {
  return {kClicksLeft + 112, StepRow(n)};
}
constexpr Point YField(int n) {
  return {kClicksLeft + 168, StepRow(n)};
}
constexpr Point RightChoice(int n) {
  return {kClicksLeft + 200, StepRow(n) + 4};
}

}  // namespace e2e::layout
