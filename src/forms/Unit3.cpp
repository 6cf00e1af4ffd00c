#include "forms/Unit3.h"

using namespace toolkit;

TForm3* Form3 = nullptr;

namespace {

FormDesign OptionsWindowDesign() {
  FormDesign design;
  design.name = QStringLiteral("Form3");
  design.caption = QStringLiteral("Special options");
  design.left = 463;
  design.top = 95;
  design.width = 297;
  design.height = 92;
  return design;
}

}  // namespace

bool EnglishInForce() {
  return Form3->RadioButton1->Checked();
}

TForm3::TForm3() : TForm(OptionsWindowDesign()) {
  QWidget* client = Client();
  GroupBox1 = new TGroupBox(client, "GroupBox1", {0, 0, 137, 41, 0}, "General");
  CheckBox1 =
      new TCheckBox(GroupBox1, "CheckBox1", {8, 16, 121, 17, 0}, "Transparent windows", false);
  Timer1 = new TTimer(this, "Timer1", TPolls::ProgramState);
  Timer1->SetInterval(100);
  GroupBox3 = new TGroupBox(client, "GroupBox3", {0, 48, 137, 41, 1}, "Language");
  RadioButton1 = new TRadioButton(GroupBox3, "RadioButton1", {8, 16, 65, 17, 0}, "English", true);
  RadioButton2 = new TRadioButton(GroupBox3, "RadioButton2", {72, 16, 57, 17, 1}, "Czech", false);
  Timer2 = new TTimer(this, "Timer2", TPolls::ProgramState);
  Timer2->SetInterval(500);
  GroupBox4 = new TGroupBox(client, "GroupBox4", {136, 0, 161, 89, 2}, "Autostop");
  Label1 = new TLabel(GroupBox4, "Label1", {8, 16, 12, 13}, "IF:");
  RadioButton3 =
      new TRadioButton(GroupBox4, "RadioButton3", {8, 32, 89, 17, 0}, "Elapsed Time:", false);
  Edit1 = new TEdit(GroupBox4, "Edit1", {96, 32, 57, 21, 1}, "100");
  Label2 = new TLabel(GroupBox4, "Label2", {152, 32, 5, 13}, "s");
  RadioButton4 =
      new TRadioButton(GroupBox4, "RadioButton4", {8, 56, 81, 17, 2}, "Total clicks:", false);
  Edit2 = new TEdit(GroupBox4, "Edit2", {88, 56, 65, 21, 3}, "100");
  RadioButton5 = new TRadioButton(GroupBox4, "RadioButton5", {96, 8, 57, 17, 4}, "Never", true);
  Timer3 = new TTimer(this, "Timer3", TPolls::ProgramState);
  Timer3->SetInterval(10);

  Timer1->SetOnTimer([this] { Timer1Timer(); });
  Timer2->SetOnTimer([this] { Timer2Timer(); });
  Timer3->SetOnTimer([this] { Timer3Timer(); });
  SetTransparentColorValue(clMaroon);
  FinishLayout();
}

// The options take effect through these polls; the window itself has no
// change handlers. Their work arrives with the see-through windows, the
// caption table and the autostop watcher.
void TForm3::Timer1Timer() {}
void TForm3::Timer2Timer() {}
void TForm3::Timer3Timer() {}
