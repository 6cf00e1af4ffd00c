// The click-step window: the 40 steps of the table, each a group box with
// its wait, X, Y and Left/Right choice, and the 40 step timers.
#pragma once

#include <array>

#include "toolkit/form.h"
#include "toolkit/timer.h"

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

  // The handler of step timer n (the designer's Timer1Timer .. Timer40Timer):
  // plays step n.
  void TimerTimer(int n);

  // Step n, 1-based.
  const Step& StepAt(int n) const { return steps_.at(size_t(n - 1)); }

  // Controls by designer number.
  toolkit::TGroupBox* GroupBox(int n) const { return StepAt(n).GroupBox; }
  toolkit::TTimer* Timer(int n) const { return StepAt(n).Timer; }
  toolkit::TEdit* Edit(int i) const;
  toolkit::TLabel* Label(int i) const;
  toolkit::TRadioButton* RadioButton(int m) const;

 private:
  void BuildStep(int n);

  std::array<Step, kSteps> steps_{};
};

extern TForm2* Form2;
