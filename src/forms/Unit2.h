// The click-step window: the 40 steps of the table, each a group box with
// its wait, X, Y and Left/Right choice, and the 40 step timers.
#pragma once

#include <array>

#include "toolkit/form.h"
#include "toolkit/timer.h"

// Expands X(1) .. X(40).
// clang-format off
#define CLICKCHAIN_FOR_EACH_STEP(X) \
  X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19) X(20) \
  X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31) X(32) X(33) X(34) X(35) X(36) X(37) X(38) X(39) X(40)
// clang-format on

class TForm2 : public toolkit::TForm {
 public:
  static constexpr int kSteps = 40;

  // Step N's controls; the designer numbers them by the rule
  // Edit 3N-2 / 3N-1 / 3N, Label 3N-2 / 3N-1 / 3N, RadioButton 2N-1 / 2N,
  // GroupBox N and Timer N.
  struct Step {
    toolkit::TGroupBox* GroupBox;
    toolkit::TEdit* Seconds;
    toolkit::TLabel* SecondsLabel;
    toolkit::TLabel* XLabel;
    toolkit::TEdit* X;
    toolkit::TLabel* YLabel;
    toolkit::TEdit* Y;
    toolkit::TRadioButton* Left;
    toolkit::TRadioButton* Right;
    toolkit::TTimer* Timer;
  };

  TForm2();

  // The handler of step timer n: plays step n.
  void TimerTimer(int n);

  // The designer's names of the 40 handlers, Timer1Timer .. Timer40Timer;
  // each is TimerTimer of its own step.
#define CLICKCHAIN_STEP_HANDLER(N) \
  void Timer##N##Timer() {         \
    TimerTimer(N);                 \
  }
  CLICKCHAIN_FOR_EACH_STEP(CLICKCHAIN_STEP_HANDLER)
#undef CLICKCHAIN_STEP_HANDLER

  // The step whose field or choice holds the keyboard focus in this window,
  // or held it last while another window has the focus; 1 before any has.
  int FocusedStep() const;
  // Writes a point into the focused step's X and Y and moves the focus on
  // to the next step's wait (40 to 1), so the table fills one point at a
  // time.
  void TakePoint(const QString& x, const QString& y);
  // Writes a point into step n's X and Y.
  void SetPoint(int n, const QString& x, const QString& y);
  // Covers the desktop with the point picker, whose left click fills step
  // n's X and Y; what each X and Y field's context menu offers while no run
  // plays (the run's own clicks would land on the picker).
  void PickPoint(int n);

  // Step n, 1-based.
  const Step& StepAt(int n) const {
    return steps_.at(size_t(n - 1));
  }

  // Controls by designer number.
  toolkit::TGroupBox* GroupBox(int n) const {
    return StepAt(n).GroupBox;
  }
  toolkit::TTimer* Timer(int n) const {
    return StepAt(n).Timer;
  }
  toolkit::TEdit* Edit(int i) const;
  toolkit::TLabel* Label(int i) const;
  toolkit::TRadioButton* RadioButton(int m) const;

 private:
  void BuildStep(int n);

  std::array<Step, kSteps> steps_{};
};

extern TForm2* Form2;
