/*
 * Lays out the main window and hands its clicks on: Start and Stop go to the sequencer, Load and
 * Save to the step file, Special options to Form3. Three timers show the pointer's position, count
 * seconds and let the check box enable Save. The elapsed time is kept in Label8's caption itself,
 * which Form3's autostop also reads, so that text must stay a plain number.
 */
#include "forms/Unit1.h"

#include "forms/Unit3.h"
#include "i18n/captions.h"
#include "rtl/int_conversion.h"
#include "sequencer/step_player.h"
#include "storage/step_file.h"

using namespace toolkit;

TForm1* Form1 = nullptr;

namespace {

// The controls fill the 185 pixels exactly, as Start spans 120 + 65, and the footer ends at 208 +
// 13 = 221 of 224.
FormDesign MainWindowDesign() {
  FormDesign design;
  design.name = QStringLiteral("Form1");
  design.caption = QStringLiteral("Main Menu");
  design.left = 819;
  design.top = 515;
  design.width = 185;
  design.height = 224;
  design.stay_on_top = true;
  return design;
}

QFont Bold(QFont font) {
  font.setBold(true);
  return font;
}

}  // namespace

TForm1::TForm1() : TForm(MainWindowDesign()) {
  QWidget* client = Client();
  Button1 = new TButton(client, "Button1", {120, 0, 65, 17, 0}, "Start");
  Button2 = new TButton(client, "Button2", {120, 16, 65, 25, 1}, "Stop");
  GroupBox1 = new TGroupBox(client, "GroupBox1", {0, 0, 121, 41, 2}, "Actual");
  Label1 = new TLabel(GroupBox1, "Label1", {8, 16, 10, 13}, "X:");
  Edit1 = new TEdit(GroupBox1, "Edit1", {24, 16, 33, 21, 0}, "0");
  Edit1->setFont(Bold(font()));
  Edit2 = new TEdit(GroupBox1, "Edit2", {80, 16, 33, 21, 1}, "0");
  Edit2->setFont(Bold(font()));
  Label2 = new TLabel(GroupBox1, "Label2", {64, 16, 10, 13}, "Y:");
  Timer1 = new TTimer(this, "Timer1", TPolls::OutsideWorld);
  Timer1->SetInterval(10);
  GroupBox2 = new TGroupBox(client, "GroupBox2", {0, 40, 185, 65, 3}, "External data");
  Label3 = new TLabel(GroupBox2, "Label3", {8, 16, 19, 13}, "File:");
  Edit3 = new TEdit(GroupBox2, "Edit3", {48, 16, 113, 21, 0}, "data");
  Label4 = new TLabel(GroupBox2, "Label4", {160, 16, 14, 13}, ".txt");
  Button3 = new TButton(GroupBox2, "Button3", {8, 40, 73, 17, 1}, "Load");
  Button4 = new TButton(GroupBox2, "Button4", {88, 40, 73, 17, 2}, "Save");
  GroupBox3 = new TGroupBox(client, "GroupBox3", {0, 152, 185, 41, 4}, "Status");
  Label5 = new TLabel(GroupBox3, "Label5", {8, 16, 37, 13}, "READY");
  GroupBox4 = new TGroupBox(client, "GroupBox4", {0, 104, 81, 49, 5}, "Click delay");
  Edit4 = new TEdit(GroupBox4, "Edit4", {8, 16, 49, 21, 0}, "1000");
  Label6 = new TLabel(GroupBox4, "Label6", {56, 16, 13, 13}, "ms");
  GroupBox5 = new TGroupBox(client, "GroupBox5", {80, 104, 105, 49, 6}, "Info");
  Label7 = new TLabel(GroupBox5, "Label7", {8, 16, 66, 13}, "Time elapsed:");
  Label8 = new TLabel(GroupBox5, "Label8", {80, 16, 6, 13}, "0");
  Label9 = new TLabel(GroupBox5, "Label9", {8, 32, 57, 13}, "Total clicks:");
  Label10 = new TLabel(GroupBox5, "Label10", {72, 32, 6, 13}, "0");
  Button5 = new TButton(client, "Button5", {0, 192, 185, 17, 7}, "Special options");
  Label11 = new TLabel(client, "Label11", {8, 208, 0, 13}, i18n::FooterCaption(true));
  Timer2 = new TTimer(this, "Timer2");
  Timer2->SetEnabled(false);
  CheckBox1 = new TCheckBox(GroupBox2, "CheckBox1", {160, 40, 17, 17, 3}, QString(), false);
  Timer3 = new TTimer(this, "Timer3", TPolls::ProgramState);
  Timer3->SetInterval(1);

  Button1->SetOnClick([this] { Button1Click(); });
  Button2->SetOnClick([this] { Button2Click(); });
  Button3->SetOnClick([this] { Button3Click(); });
  Button4->SetOnClick([this] { Button4Click(); });
  Button5->SetOnClick([this] { Button5Click(); });
  Timer1->SetOnTimer([this] { Timer1Timer(); });
  Timer2->SetOnTimer([this] { Timer2Timer(); });
  Timer3->SetOnTimer([this] { Timer3Timer(); });
  // The same maroon that Form3's Timer1Timer paints the window with while transparency is on; the
  // two must agree.
  SetTransparentColorValue(clMaroon);
  FinishLayout();
}

void TForm1::Timer1Timer() {
  // A failed read leaves the last position on show.
  platform::GetCursorPos(&pointer_);
  Edit1->SetText(rtl::IntToStr(pointer_.x));
  Edit2->SetText(rtl::IntToStr(pointer_.y));
}

void TForm1::Timer2Timer() {
  // The counter wraps like the 32-bit integer it is, 68 years on.
  const auto seconds = uint32_t(rtl::StrToInt(Label8->Caption()));
  // The sum is made unsigned because signed overflow is undefined: 2147483647 + 1 gives
  // 2147483648, shown as -2147483648.
  Label8->SetCaption(rtl::IntToStr(int32_t(seconds + 1)));
}

// The check box has no handler of its own, so Save follows it at the next tick; unticked at the
// start, it leaves Save disabled.
void TForm1::Timer3Timer() {
  Button4->setEnabled(CheckBox1->Checked());
}

void TForm1::Button1Click() {
  sequencer::Start();
}

// Form3's hand watch calls this directly, past the button, so whatever a stop needs belongs here.
// Autostop can also click Stop on tick after tick while its limit matches, so repeated calls must
// do no harm.
void TForm1::Button2Click() {
  sequencer::Stop();
}

void TForm1::Button3Click() {
  storage::LoadSteps();
}

void TForm1::Button4Click() {
  storage::SaveSteps();
}

void TForm1::Button5Click() {
  // show() on a visible window neither raises nor restores it.
  Form3->show();
}
