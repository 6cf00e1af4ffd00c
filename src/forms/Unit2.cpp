/*
 * Builds the window of 40 click steps and routes timer ticks and points to them. The constructor
 * fills steps_ through BuildStep, and the other methods find their controls there by step or
 * designer number. A tick goes on to the sequencer. A point comes through TakePoint for the
 * focused step or PickPoint for a given one, and both end in SetPoint.
 */
#include "forms/Unit2.h"

#include "forms/Unit3.h"
#include "i18n/accessible_names.h"
#include "i18n/captions.h"
#include "rtl/int_conversion.h"
#include "sequencer/step_player.h"
#include "toolkit/controls/point_picker.h"

using namespace toolkit;

TForm2* Form2 = nullptr;

namespace {

// At 256 pixels the window shows about one column of the grid, whose right edge lies at 3 * 248 +
// 249 = 993; auto_scroll keeps the rest within reach.
FormDesign ClickStepWindowDesign() {
  FormDesign design;
  design.name = QStringLiteral("Form2");
  design.caption = QStringLiteral("Clicks");
  design.left = 768;
  design.top = 87;
  design.width = 256;
  design.height = 452;
  design.outer_size = true;
  design.border = TBorderStyle::Sizeable;
  design.stay_on_top = true;
  design.title_bar_buttons = false;
  design.auto_scroll = true;
  return design;
}

// The steps fill a 4 x 10 grid column by column; neighbouring boxes share
// their edge pixel.
constexpr int kRows = 10;
constexpr int kColumnPitch = 248;
constexpr int kRowPitch = 40;

QString Numbered(const char* name, int number) {
  return QString::fromLatin1(name) + QString::number(number);
}

}  // namespace

TForm2::TForm2() : TForm(ClickStepWindowDesign()) {
  // The steps come first: the bindings below read Timer(N) from steps_, which holds null pointers
  // until BuildStep has run.
  for (int n = 1; n <= kSteps; ++n) BuildStep(n);
#define CLICKCHAIN_BIND_STEP_HANDLER(N) Timer(N)->SetOnTimer([this] { Timer##N##Timer(); });
  CLICKCHAIN_FOR_EACH_STEP(CLICKCHAIN_BIND_STEP_HANDLER)
#undef CLICKCHAIN_BIND_STEP_HANDLER
  // Only step 1's box has a colour of its own: it stays opaque when the
  // window's colour is keyed out.
  GroupBox(1)->SetOwnColor(clBtnFace);
  SetTransparentColorValue(clMaroon);
  FinishLayout();
  show();
}

void TForm2::BuildStep(int n) {
  // Step 13, for example, gets column 1 and row 2, so its box lands at 248, 80.
  const int column = (n - 1) / kRows;
  const int row = (n - 1) % kRows;
  Step& step = steps_.at(size_t(n - 1));
  step.GroupBox = new TGroupBox(Client(), Numbered("GroupBox", n),
                                {kColumnPitch * column, kRowPitch * row, 249, 41, n - 1},
                                Numbered("Click ", n));
  TGroupBox* box = step.GroupBox;
  step.Seconds = new TEdit(box, Numbered("Edit", 3 * n - 2), {8, 16, 41, 21, 0}, "0");
  step.SecondsLabel = new TLabel(box, Numbered("Label", 3 * n - 2), {48, 16, 20, 13}, "sec.");
  step.XLabel = new TLabel(box, Numbered("Label", 3 * n - 1), {80, 16, 10, 13}, "X:");
  step.X = new TEdit(box, Numbered("Edit", 3 * n - 1), {96, 16, 33, 21, 1}, "0");
  step.YLabel = new TLabel(box, Numbered("Label", 3 * n), {136, 16, 10, 13}, "Y:");
  step.Y = new TEdit(box, Numbered("Edit", 3 * n), {152, 16, 33, 21, 2}, "0");
  // Their texts go into the step file, which holds Windows-1250 only.
  for (TEdit* field : {step.Seconds, step.X, step.Y}) field->LimitToAnsi();
  for (TEdit* field : {step.X, step.Y}) {
    // The language is asked for in a lambda because Form3, which EnglishInForce reads, does not
    // exist yet while this window is built.
    field->AddMenuEntry({[] { return i18n::PickPointEntry(EnglishInForce()); },
                         [] { return !sequencer::Playing(); }, [this, n] { PickPoint(n); }});
  }
  step.Left =
      new TRadioButton(box, Numbered("RadioButton", 2 * n - 1), {192, 6, 41, 17, 3}, "Left", true);
  step.Right =
      new TRadioButton(box, Numbered("RadioButton", 2 * n), {192, 22, 49, 17, 4}, "Right", false);
  step.Timer = new TTimer(this, Numbered("Timer", n));
  step.Timer->SetEnabled(false);
}

void TForm2::TimerTimer(int n) {
  sequencer::PlayStepTick(n);
}

int TForm2::FocusedStep() const {
  // Qt keeps a window's focus child while another window is active.
  const QWidget* focus = focusWidget();
  for (int n = 1; n <= kSteps && focus != nullptr; ++n) {
    if (StepAt(n).GroupBox->isAncestorOf(focus)) return n;
  }
  return 1;
}

void TForm2::TakePoint(const QString& x, const QString& y) {
  const int n = FocusedStep();
  SetPoint(n, x, y);
  // The new focus decides which step the next point fills: 39 % 40 + 1 gives 40, and 40 % 40 + 1
  // wraps to 1.
  StepAt(n % kSteps + 1).Seconds->setFocus(Qt::OtherFocusReason);
}

void TForm2::SetPoint(int n, const QString& x, const QString& y) {
  StepAt(n).X->SetText(x);
  StepAt(n).Y->SetText(y);
}

void TForm2::PickPoint(int n) {
  PointPicker::Open(this, i18n::PointPickerName(EnglishInForce()),
                    [this, n](platform::TPoint point) {
                      // Goes to the step the picker was opened for, wherever the focus is by then,
                      // and leaves the focus alone.
                      SetPoint(n, rtl::IntToStr(point.x), rtl::IntToStr(point.y));
                    });
}

// Takes 1 to 120: Edit(5) is in step (5 + 2) / 3 = 2 and, as 5 % 3 is 2, its X; Edit(6) is the
// same step's Y. For 0 the step is 0 and StepAt throws.
TEdit* TForm2::Edit(int i) const {
  const Step& step = StepAt((i + 2) / 3);
  switch (i % 3) {
    case 1:
      return step.Seconds;
    case 2:
      return step.X;
    default:
      return step.Y;
  }
}

TLabel* TForm2::Label(int i) const {
  const Step& step = StepAt((i + 2) / 3);
  switch (i % 3) {
    case 1:
      return step.SecondsLabel;
    case 2:
      return step.XLabel;
    default:
      return step.YLabel;
  }
}

// Takes 1 to 80: 3 and 4 both give step 2, the odd one its Left and the even one its Right.
TRadioButton* TForm2::RadioButton(int m) const {
  const Step& step = StepAt((m + 1) / 2);
  return m % 2 == 1 ? step.Left : step.Right;
}
