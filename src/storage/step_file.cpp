// The step file's writer and reader over the click-step window's controls.
// Any failure leaves the command by an exception, so whatever follows it,
// the status message included, does not happen.
#include "storage/step_file.h"

#include <limits>

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "i18n/status_texts.h"
#include "rtl/code_page.h"
#include "rtl/text_file.h"

namespace storage {
namespace {

constexpr char kLeftCode[] = "1";
constexpr char kRightCode[] = "2";

}  // namespace

QString StepFileName() {
  return Form1->Edit3->Text() + QStringLiteral(".txt");
}

void SaveSteps() {
  rtl::TextFileWriter file(StepFileName());
  for (int n = 1; n <= TForm2::kSteps; ++n) {
    const TForm2::Step& step = Form2->StepAt(n);
    file.WriteLine(rtl::StringToAnsi(step.Seconds->Text()));
    file.WriteLine(rtl::StringToAnsi(step.X->Text()));
    file.WriteLine(rtl::StringToAnsi(step.Y->Text()));
    // The step's two radios keep exactly one of them checked.
    file.WriteLine(step.Left->Checked() ? kLeftCode : kRightCode);
  }
  file.Close();
  Form1->CheckBox1->SetChecked(false);
  Form1->Label5->SetCaption(i18n::SavedStatus(EnglishInForce()));
}

void LoadSteps() {
  rtl::TextFileReader file(StepFileName());
  for (int n = 1; n <= TForm2::kSteps; ++n) {
    const TForm2::Step& step = Form2->StepAt(n);
    step.Seconds->SetText(rtl::AnsiToString(file.ReadLine()));
    step.X->SetText(rtl::AnsiToString(file.ReadLine()));
    step.Y->SetText(rtl::AnsiToString(file.ReadLine()));
    // Whole-line byte comparison: " 1", "01" or "Left" choose nothing.
    const QByteArray code = file.ReadLine();
    if (code == kLeftCode) step.Left->SetChecked(true);
    if (code == kRightCode) step.Right->SetChecked(true);
  }
  file.Close();
  Form1->Label5->SetCaption(i18n::LoadedStatus(EnglishInForce()));
}

}  // namespace storage
