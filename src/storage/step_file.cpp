// The step file's writer and reader over the click-step window's controls.
// Any failure leaves the command by an exception, so whatever follows it,
// the status message included, does not happen.
#include "storage/step_file.h"

#include <cerrno>
#include <exception>
#include <vector>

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
constexpr size_t kLines = 4 * TForm2::kSteps;

// Sets the steps from the lines, four to a step, as far as they go.
void SetSteps(const std::vector<QByteArray>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const TForm2::Step& step = Form2->StepAt(int(i / 4) + 1);
    if (i % 4 < 3) {
      toolkit::TEdit* const fields[] = {step.Seconds, step.X, step.Y};
      fields[i % 4]->SetText(rtl::AnsiToString(lines[i]));
    } else {
      // Whole-line byte comparison: " 1", "01" or "Left" choose nothing.
      if (lines[i] == kLeftCode) step.Left->SetChecked(true);
      if (lines[i] == kRightCode) step.Right->SetChecked(true);
    }
  }
}

}  // namespace

QString StepFileName() {
  return Form1->Edit3->Text() + QStringLiteral(".txt");
}

void SaveSteps() {
  std::vector<QByteArray> lines;
  lines.reserve(kLines);
  size_t bytes = 0;
  for (int n = 1; n <= TForm2::kSteps; ++n) {
    const TForm2::Step& step = Form2->StepAt(n);
    for (const toolkit::TEdit* field : {step.Seconds, step.X, step.Y}) {
      lines.push_back(rtl::StringToAnsi(field->Text()));
    }
    // The step's two radios keep exactly one of them checked.
    lines.push_back(step.Left->Checked() ? kLeftCode : kRightCode);
  }
  for (const QByteArray& line : lines) bytes += size_t(line.size()) + 2;
  // A file Load would refuse is not written: the old one stays loadable.
  if (bytes > kStepFileBound) {
    throw rtl::EInOutError(EFBIG, QStringLiteral("Steps too large to be a step file"));
  }
  rtl::TextFileWriter file(StepFileName());
  for (const QByteArray& line : lines) file.WriteLine(line);
  file.Close();
  Form1->CheckBox1->SetChecked(false);
  Form1->Label5->SetCaption(i18n::SavedStatus(EnglishInForce()));
}

void LoadSteps() {
  rtl::TextFileReader file(StepFileName(), kStepFileBound);
  // Every line is read before any is set, so that a file too large to be a
  // step file leaves the table as it was.
  std::vector<QByteArray> lines;
  lines.reserve(kLines);
  std::exception_ptr failure;
  try {
    while (lines.size() < kLines) lines.push_back(file.ReadLine());
    file.Close();
  } catch (const rtl::ELimitPassed&) {
    throw rtl::EInOutError(EFBIG, QStringLiteral("File too large to be a step file"));
  } catch (const rtl::EInOutError&) {
    failure = std::current_exception();
  }
  SetSteps(lines);
  if (failure) std::rethrow_exception(failure);
  Form1->Label5->SetCaption(i18n::LoadedStatus(EnglishInForce()));
}

}  // namespace storage
