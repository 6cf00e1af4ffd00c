#include "forms/Unit3.h"

#include <cstdio>
#include <stdexcept>
#include <unordered_map>

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "i18n/accessible_names.h"
#include "i18n/captions.h"
#include "platform/input_route.h"
#include "sequencer/step_player.h"
#include "toolkit/keys/global_key_commands.h"
#include "toolkit/outside_world.h"

using namespace toolkit;

TForm3* Form3 = nullptr;

namespace {

// The options' own boxes end at 89 and the hand-on-the-mouse option sits
// below them; F8's line, F7's line and F8's note follow, one 16-pixel row
// each, and the window grows by the note's row while it shows.
constexpr int kHandOptionTop = 94;
constexpr int kKeyRowsTop = 114;
constexpr int kKeyRowPitch = 16;

int KeyRowsHeight(bool note_shown) {
  return kKeyRowsTop - 2 + kKeyRowPitch * (note_shown ? 3 : 2);
}

FormDesign OptionsWindowDesign() {
  FormDesign design;
  design.name = QStringLiteral("Form3");
  design.caption = QStringLiteral("Special options");
  design.left = 463;
  design.top = 95;
  design.width = 297;
  design.height = KeyRowsHeight(false);
  return design;
}

TForm* FormOfRow(const i18n::CaptionRow& row, TForm* options) {
  TForm* form = row.window == i18n::Window::Options ? options : FormOf(row.window);
  if (!form) {
    throw std::logic_error("captions are resolved before all three windows exist");
  }
  return form;
}

// The windows' controls by name, each window walked once: a findChild per
// table row walked the click-step window's 370 controls for each of its
// 120 rows, twice (captions and names), at every start.
class ControlsByName {
 public:
  // What form->findChild<T>(name) gives. A name that two controls of a
  // window share, or that names something else first, is left to
  // findChild, whose search order decides between them.
  template <typename T>
  T Find(TForm* form, const QString& name) {
    auto [windows, added] = windows_.try_emplace(form);
    Names& names = windows->second;
    if (added) {
      for (QObject* child : form->findChildren<QObject*>()) {
        const auto [entry, first] = names.try_emplace(child->objectName(), child);
        if (!first) entry->second = nullptr;
      }
    }
    const auto found = names.find(name);
    if (found != names.end() && found->second != nullptr) {
      if (T control = qobject_cast<T>(found->second)) return control;
    }
    return form->findChild<T>(name);
  }

 private:
  using Names = std::unordered_map<QString, QObject*>;
  std::unordered_map<TForm*, Names> windows_;
};

std::function<void(const QString&)> CaptionWriter(ControlsByName& controls, TForm* form,
                                                  const QString& control_name) {
  if (control_name.isEmpty()) return [form](const QString& text) { form->SetCaption(text); };
  QObject* control = controls.Find<QObject*>(form, control_name);
  if (auto* label = dynamic_cast<TLabel*>(control)) {
    return [label](const QString& text) { label->SetCaption(text); };
  }
  if (auto* box = dynamic_cast<TGroupBox*>(control)) {
    return [box](const QString& text) { box->SetCaption(text); };
  }
  if (auto* button = dynamic_cast<TButton*>(control)) {
    return [button](const QString& text) { button->SetCaption(text); };
  }
  if (auto* check = dynamic_cast<TCheckBox*>(control)) {
    return [check](const QString& text) { check->SetCaption(text); };
  }
  if (auto* radio = dynamic_cast<TRadioButton*>(control)) {
    return [radio](const QString& text) { radio->SetCaption(text); };
  }
  throw std::logic_error("caption table names no captioned control " + control_name.toStdString());
}

}  // namespace

std::vector<std::function<void(const QString&)>> CaptionWriters(
    const std::vector<i18n::CaptionRow>& table, TForm* options) {
  std::vector<std::function<void(const QString&)>> writers;
  ControlsByName controls;
  for (const auto& row : table)
    writers.push_back(CaptionWriter(controls, FormOfRow(row, options), row.control));
  return writers;
}

std::vector<std::function<void(const QString&)>> AccessibleNameWriters(
    const std::vector<i18n::CaptionRow>& table, TForm* options) {
  std::vector<std::function<void(const QString&)>> writers;
  ControlsByName controls;
  for (const auto& row : table) {
    auto* control = row.control.isEmpty()
                        ? nullptr
                        : controls.Find<QWidget*>(FormOfRow(row, options), row.control);
    if (!control) {
      throw std::logic_error("name table names no control " + row.control.toStdString());
    }
    writers.push_back([control](const QString& name) { SetAccessibleName(control, name); });
  }
  return writers;
}

toolkit::TForm* FormOf(i18n::Window window) {
  switch (window) {
    case i18n::Window::Options:
      return Form3;
    case i18n::Window::Clicks:
      return Form2;
    default:
      return Form1;
  }
}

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
  CheckBox2 = new TCheckBox(client, "CheckBox2", {8, kHandOptionTop, 281, 17, 3},
                            "Stop when the mouse is moved by hand", false);
  Label3 = new TLabel(client, "Label3", {8, kKeyRowsTop, 130, 13}, "F8: Stop (while running)");
  Label5 = new TLabel(client, "Label5", {8, kKeyRowsTop + kKeyRowPitch, 130, 13}, "F7: take point");
  Label4 = new TLabel(client, "Label4", {8, kKeyRowsTop + 2 * kKeyRowPitch, 180, 13},
                      "F8 is held by another program too.");
  Label4->setVisible(false);
  Label8 = new TLabel(client, "Label8", {8, kKeyRowsTop + 2 * kKeyRowPitch, 280, 13},
                      "F8 works only while an X11 window has the focus.");
  Label8->setVisible(false);
  // On a plain X11 session the route goes unsaid, as before there were others.
  const bool route_said = !platform::DescribeInputRoute().empty();
  Label6 = new TLabel(client, "Label6", {176, kKeyRowsTop, 30, 13}, "Input:");
  Label7 = new TLabel(client, "Label7", {214, kKeyRowsTop, 60, 13},
                      platform::InputRouteName(platform::ChosenInputRoute()));
  Label6->setVisible(route_said);
  Label7->setVisible(route_said);

  Timer1->SetOnTimer([this] { Timer1Timer(); });
  Timer2->SetOnTimer([this] { Timer2Timer(); });
  Timer3->SetOnTimer([this] { Timer3Timer(); });
  SetTransparentColorValue(clMaroon);
  FinishLayout();
  // Made last of the three windows, this one finds every control the table
  // names now: a name that is wrong stops the start, not a later tick.
  caption_writers_ = CaptionWriters(i18n::CaptionTable(), this);
  name_writers_ = AccessibleNameWriters(i18n::AccessibleNameTable(), this);
  // Screen readers may look before the first caption tick.
  WriteColumn(i18n::AccessibleNameTable(), name_writers_, RadioButton1->Checked());
  // Asked at each touch rather than polled: a run must stop at the first
  // one, and motion while the option is off or no run goes costs nothing.
  hand_watch_ = WatchHands([this] { return CheckBox2->Checked() && sequencer::Playing(); },
                           [] { Form1->Button2Click(); });
  // Through the compositor, this program's own moves reach the X server as
  // the seat's pointer, just as the user's mouse does: the first of them
  // would stop the run it belongs to.
  const platform::InputRoute route = platform::ChosenInputRoute();
  const bool own_moves_told =
      route != platform::InputRoute::Wlroots && route != platform::InputRoute::Portal;
  if (!hand_watch_ || !own_moves_told) {
    hand_watch_.reset();
    // No touch could be told from our own: the option is greyed out rather
    // than left to be ticked in vain.
    CheckBox2->setEnabled(false);
    std::fprintf(stderr,
                 "clickchain: \"Stop when the mouse is moved by hand\" is not available: %s\n",
                 own_moves_told ? "this desktop does not say which device moves the pointer."
                                : "through the compositor, clickchain's own moves look like the "
                                  "mouse's.");
  }
}

void TForm3::WriteColumn(const std::vector<i18n::CaptionRow>& table,
                         const std::vector<std::function<void(const QString&)>>& writers,
                         bool english) {
  for (size_t row = 0; row < table.size(); ++row) {
    writers[row](english ? table[row].english : table[row].czech);
  }
}

// The options take effect through these polls; the window itself has no
// change handlers.
void TForm3::Timer1Timer() {
  const bool on = CheckBox1->Checked();
  for (TForm* form :
       {static_cast<TForm*>(Form1), static_cast<TForm*>(Form2), static_cast<TForm*>(this)}) {
    form->SetTransparentColor(on);
    form->SetColor(on ? clMaroon : clBtnFace);
  }
}

void TForm3::ShowKeyHold() {
  const bool held_elsewhere = KeyHeldByAnother(platform::GlobalKey::Stop);
  const bool x_windows_only = KeyHeardInXWindowsOnly(platform::GlobalKey::Stop);
  if (held_elsewhere == Label4->isVisibleTo(this) && x_windows_only == Label8->isVisibleTo(this)) {
    return;
  }
  Label4->setVisible(held_elsewhere);
  Label8->setVisible(x_windows_only);
  setFixedHeight(KeyRowsHeight(held_elsewhere || x_windows_only));
}

void TForm3::Timer2Timer() {
  const bool english = EnglishInForce();
  qt_texts_.Follow(english);
  WriteColumn(i18n::CaptionTable(), caption_writers_, english);
  WriteColumn(i18n::AccessibleNameTable(), name_writers_, english);
}

void TForm3::Timer3Timer() {
  // Limits are compared as text, exactly: only a plain decimal limit can
  // ever equal a counter. Stop is clicked on every tick the condition holds.
  if (RadioButton3->Checked() && Form1->Label8->Caption() == Edit1->Text()) Form1->Button2->Click();
  if (RadioButton4->Checked() && Form1->Label10->Caption() == Edit2->Text()) {
    Form1->Button2->Click();
  }
  Edit1->SetColor(Edit1->Text().isEmpty() ? clRed : clWindow);
  Edit2->SetColor(Edit2->Text().isEmpty() ? clRed : clWindow);
}
