// The controls the forms are built from, over Qt widgets: each keeps its
// designer name and place, and a property write with the value it already
// has does nothing (no repaint, no signal, no cursor or undo reset).
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <optional>
#include <vector>

#include "toolkit/controls/colors.h"

namespace toolkit {

// Where a control sits in its parent, in design pixels, and its place in
// the parent's tab order (none: takes no focus by tabbing).
struct Placement {
  Placement(int left, int top, int width, int height, std::optional<int> tab_order = {})
      : left(left), top(top), width(width), height(height), tab_order(tab_order) {}
  int left;
  int top;
  int width;
  int height;
  std::optional<int> tab_order;
};

// Names, places and orders a freshly made control.
void PlaceControl(QWidget* control, const QString& name, const Placement& placement);
std::optional<int> TabOrderOf(const QWidget* control);

// Chains the focus of a form's controls: depth first, each parent's
// children by their tab order.
void ApplyTabOrder(QWidget* form);

// Names a control for screen readers. Writing the name it already has does
// nothing: Qt would announce it to them as a change every time.
void SetAccessibleName(QWidget* control, const QString& name);

// The desktop draws some parts of its controls in its own face colour
// (a scroll bar's trough, the inner edge of an edit field's sunken frame),
// where Qt's style takes the window colour: this keeps them in the face
// colour whatever colour the form around them takes, so they are never cut
// away as see-through.
void KeepDesktopFaceColour(QWidget* control);

// A see-through window draws its text without smoothing, where it meets the
// key colour; a control that draws its text on a face of its own (a button,
// an edit field) keeps it smoothed, as it never meets the key there.
void KeepSmoothText(QWidget* control);

// Sets the colour a widget fills its background with (role: Window for
// containers, Base for edits) unless it already has that colour.
class ColorProperty {
 public:
  ColorProperty(QWidget* widget, QPalette::ColorRole role, TColor initial);
  TColor Get() const { return color_; }
  void Set(TColor color);
  // Puts the colour into the widget's palette whatever it held before.
  void Apply();

 private:
  QWidget* widget_;
  QPalette::ColorRole role_;
  TColor color_;
};

class TLabel : public QLabel {
 public:
  TLabel(QWidget* parent, const QString& name, const Placement& placement, const QString& caption);
  QString Caption() const { return text(); }
  // Sizes the label to its caption and keeps its left edge.
  void SetCaption(const QString& caption);

 protected:
  // A font drawn without smoothing may take other widths.
  void changeEvent(QEvent* event) override;

 private:
  void FitToCaption();
};

// An entry a field's context menu shows below Qt's own edit entries.
struct MenuEntry {
  std::function<QString()> caption;  // read each time the menu opens
  std::function<bool()> enabled;     // likewise; always enabled when empty
  std::function<void()> run;         // runs as a user's command
};

class TEdit : public QLineEdit {
 public:
  TEdit(QWidget* parent, const QString& name, const Placement& placement, const QString& text);
  QString Text() const { return text(); }
  // Sets the text as the field would hold it (see LimitToAnsi).
  void SetText(const QString& text);
  TColor Color() const { return color_.Get(); }
  void SetColor(TColor color) { color_.Set(color); }

  // Makes an 8-bit field of it, for text that goes into the Windows-1250
  // step file: a character the code page cannot hold becomes "?" as it is
  // typed, pasted or set, so the field shows what the file will hold.
  void LimitToAnsi();

  void AddMenuEntry(MenuEntry entry) { menu_entries_.push_back(std::move(entry)); }
  // The context menu as the user would get it at this moment: Qt's edit
  // entries, then the field's own. The caller owns it.
  QMenu* CreateContextMenu();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Typed text is made to fit before the field takes it, so that undo goes
  // on as for any text; the validator's late fix would restart the history.
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  ColorProperty color_;
  bool ansi_only_ = false;
  std::vector<MenuEntry> menu_entries_;
};

// Caption and checked state shared by push, check and radio buttons.
template <class QtButton>
class TButtonControl : public QtButton {
 public:
  TButtonControl(QWidget* parent, const QString& name, const Placement& placement,
                 const QString& caption)
      : QtButton(caption, parent) {
    PlaceControl(this, name, placement);
  }
  QString Caption() const { return this->text(); }
  void SetCaption(const QString& caption) {
    if (caption != this->text()) this->setText(caption);
  }
  bool Checked() const { return this->isChecked(); }
  void SetChecked(bool checked) {
    if (checked != this->isChecked()) this->setChecked(checked);
  }
};

class TButton : public TButtonControl<QPushButton> {
 public:
  TButton(QWidget* parent, const QString& name, const Placement& placement, const QString& caption);
  void SetOnClick(std::function<void()> handler) { on_click_ = std::move(handler); }
  // Runs the click handler as a user's click would, whatever the button's
  // enabled state.
  void Click();

 private:
  std::function<void()> on_click_;
};

class TCheckBox : public TButtonControl<QCheckBox> {
 public:
  TCheckBox(QWidget* parent, const QString& name, const Placement& placement,
            const QString& caption, bool checked)
      : TButtonControl(parent, name, placement, caption) {
    setChecked(checked);
  }
};

// Radio buttons with the same parent form one exclusive group. As on a
// desktop, the group is one tab stop, on its checked button (the first in
// tab order while none is checked); the arrow keys move within the group.
class TRadioButton : public TButtonControl<QRadioButton> {
 public:
  TRadioButton(QWidget* parent, const QString& name, const Placement& placement,
               const QString& caption, bool checked);

 private:
  void MoveGroupTabStop();
};

class TGroupBox : public QGroupBox {
 public:
  TGroupBox(QWidget* parent, const QString& name, const Placement& placement,
            const QString& caption);
  QString Caption() const { return title(); }
  void SetCaption(const QString& caption);
  // A box with a colour of its own draws its background; without one it
  // shows its parent's.
  void SetOwnColor(TColor color);

 private:
  std::optional<ColorProperty> color_;
};

}  // namespace toolkit
