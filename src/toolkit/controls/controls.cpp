#include "toolkit/controls/controls.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QValidator>
#include <algorithm>
#include <limits>
#include <vector>

#include "rtl/code_page.h"
#include "toolkit/application.h"
#include "toolkit/controls/accessible_label.h"

namespace toolkit {

namespace {

const char kTabOrderProperty[] = "clickchainTabOrder";

void CollectFocusChain(QWidget* parent, std::vector<QWidget*>* chain) {
  struct Child {
    QWidget* widget;
    std::optional<int> order;
  };
  // Each order read once: a form's 370 controls are sorted box by box.
  std::vector<Child> children;
  for (QObject* object : parent->children()) {
    if (!object->isWidgetType()) continue;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow()) children.push_back({widget, TabOrderOf(widget)});
  }
  // Controls without a tab order (inner containers such as a scroll area's
  // viewport) keep their creation order after the ordered ones.
  std::stable_sort(children.begin(), children.end(), [](const Child& a, const Child& b) {
    if (a.order && b.order) return *a.order < *b.order;
    return a.order.has_value() && !b.order.has_value();
  });
  for (const Child& child : children) {
    // Radio buttons that are no tab stop now keep their place for when
    // they are checked.
    if (child.order && child.widget->focusPolicy() != Qt::NoFocus) chain->push_back(child.widget);
    CollectFocusChain(child.widget, chain);
  }
}

// QLineEdit runs its validator after every change, whatever made it (keys,
// input methods, paste, drop, setText), so this one place keeps the field
// within the code page. A text it changes restarts the undo history (Qt's
// own rule), which typing never meets: TEdit converts typed text first.
class AnsiValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override {
    QString kept = rtl::AnsiRoundTrip(input);
    if (kept != input) {
      // One "?" may stand for two UTF-16 units, so the cursor keeps its
      // place among characters rather than units.
      position = int(rtl::AnsiRoundTrip(input.left(position)).size());
      input = std::move(kept);
    }
    return Acceptable;
  }
};

}  // namespace

void PlaceControl(QWidget* control, const QString& name, const Placement& placement) {
  control->setObjectName(name);
  control->setGeometry(placement.left, placement.top, placement.width, placement.height);
  if (placement.tab_order) {
    control->setProperty(kTabOrderProperty, *placement.tab_order);
  } else if (control->focusPolicy() & Qt::TabFocus) {
    control->setFocusPolicy(Qt::ClickFocus);
  }
}

std::optional<int> TabOrderOf(const QWidget* control) {
  const QVariant order = control->property(kTabOrderProperty);
  if (!order.isValid()) return std::nullopt;
  return order.toInt();
}

void ApplyTabOrder(QWidget* form) {
  std::vector<QWidget*> chain;
  CollectFocusChain(form, &chain);
  for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void KeepDesktopFaceColour(QWidget* control) {
  QPalette palette = control->palette();
  palette.setColor(QPalette::Window, ColorToQColor(clBtnFace));
  control->setPalette(palette);
}

// The application's strategy, set as the control's own, is no longer
// inherited: the control draws as it would without see-through, whatever
// its window's font does.
void KeepSmoothText(QWidget* control) {
  QFont own = control->testAttribute(Qt::WA_SetFont) ? control->font() : QFont();
  own.setStyleStrategy(QApplication::font(control).styleStrategy());
  control->setFont(own);
}

ColorProperty::ColorProperty(QWidget* widget, QPalette::ColorRole role, TColor initial)
    : widget_(widget), role_(role), color_(initial) {}

void ColorProperty::Set(TColor color) {
  if (color == color_) return;
  color_ = color;
  Apply();
}

void ColorProperty::Apply() {
  QPalette palette = widget_->palette();
  palette.setColor(role_, ColorToQColor(color_));
  widget_->setPalette(palette);
}

TLabel::TLabel(QWidget* parent, const QString& name, const Placement& placement,
               const QString& caption)
    : QLabel(caption, parent) {
  InstallAccessibleLabels();
  PlaceControl(this, name, placement);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FitToCaption();
}

void TLabel::SetCaption(const QString& caption) {
  if (caption == text()) return;
  const QString old = text();
  setText(caption);
  AnnounceCaptionChange(this, old);
  FitToCaption();
}

void TLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) FitToCaption();
}

void TLabel::FitToCaption() {
  const int width = fontMetrics().horizontalAdvance(text());
  if (width != this->width()) resize(width, height());
}

TEdit::TEdit(QWidget* parent, const QString& name, const Placement& placement, const QString& text)
    : QLineEdit(text, parent), color_(this, QPalette::Base, clWindow) {
  PlaceControl(this, name, placement);
  KeepDesktopFaceColour(this);
  KeepSmoothText(this);
  // At a scale factor the style leaves some of the sunken frame's inner
  // lines unpainted, where the form would show through: the field fills its
  // whole rectangle first.
  setAutoFillBackground(true);
  // A field holds any text, however long (a loaded step file's line);
  // QLineEdit would cut it at 32767 characters.
  setMaxLength(std::numeric_limits<int>::max());
  // Scroll the text to its start as a fresh edit shows it.
  setCursorPosition(0);
}

void TEdit::SetText(const QString& text) {
  // QLineEdit::setText moves the cursor, drops the selection and the undo
  // history even when the text is unchanged; the 10 ms read-out writes
  // unchanged texts all the time while the user may be typing. A text the
  // field would hold as it stands is such a text too.
  const QString held = ansi_only_ ? rtl::AnsiRoundTrip(text) : text;
  if (held == this->text()) return;
  setText(held);
}

void TEdit::LimitToAnsi() {
  ansi_only_ = true;
  setValidator(new AnsiValidator(this));
  SetText(text());
}

void TEdit::keyPressEvent(QKeyEvent* event) {
  const QString held = ansi_only_ ? rtl::AnsiRoundTrip(event->text()) : event->text();
  if (held == event->text()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  QKeyEvent fitted(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                   event->nativeVirtualKey(), event->nativeModifiers(), held, event->isAutoRepeat(),
                   event->count(), event->device());
  QLineEdit::keyPressEvent(&fitted);
  event->setAccepted(fitted.isAccepted());
}

void TEdit::inputMethodEvent(QInputMethodEvent* event) {
  const QString& commit = event->commitString();
  const QString held = ansi_only_ ? rtl::AnsiRoundTrip(commit) : commit;
  if (held == commit) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  QInputMethodEvent fitted(event->preeditString(), event->attributes());
  fitted.setCommitString(held, event->replacementStart(), event->replacementLength());
  QLineEdit::inputMethodEvent(&fitted);
  event->setAccepted(fitted.isAccepted());
}

QMenu* TEdit::CreateContextMenu() {
  QMenu* menu = createStandardContextMenu();
  if (!menu_entries_.empty()) menu->addSeparator();
  for (const MenuEntry& entry : menu_entries_) {
    QAction* action = menu->addAction(entry.caption());
    action->setEnabled(!entry.enabled || entry.enabled());
    // Queued: the menu closes first, so the command never runs beneath it.
    QObject::connect(
        action, &QAction::triggered, this,
        [this, run = entry.run] { Application().RunCommand(this, run); }, Qt::QueuedConnection);
  }
  return menu;
}

void TEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = CreateContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

TButton::TButton(QWidget* parent, const QString& name, const Placement& placement,
                 const QString& caption)
    : TButtonControl(parent, name, placement, caption) {
  setAutoDefault(false);
  KeepSmoothText(this);
  QObject::connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

void TButton::Click() {
  Application().RunCommand(this, on_click_);
}

TRadioButton::TRadioButton(QWidget* parent, const QString& name, const Placement& placement,
                           const QString& caption, bool checked)
    : TButtonControl(parent, name, placement, caption) {
  QObject::connect(this, &QAbstractButton::toggled, this, [this] { MoveGroupTabStop(); });
  setChecked(checked);
  MoveGroupTabStop();
}

void TRadioButton::MoveGroupTabStop() {
  // Qt would make every radio button a stop of its own, and Tab would enter
  // a group at its first button whichever is checked.
  std::vector<TRadioButton*> group;
  for (QObject* sibling : parentWidget()->children()) {
    auto* radio = dynamic_cast<TRadioButton*>(sibling);
    if (radio && TabOrderOf(radio)) group.push_back(radio);
  }
  if (group.empty()) return;
  const auto checked =
      std::find_if(group.begin(), group.end(), [](TRadioButton* r) { return r->isChecked(); });
  TRadioButton* stop = checked != group.end()
                           ? *checked
                           : *std::min_element(group.begin(), group.end(), [](auto* a, auto* b) {
                               return *TabOrderOf(a) < *TabOrderOf(b);
                             });
  for (TRadioButton* radio : group) {
    const Qt::FocusPolicy policy = radio == stop ? Qt::StrongFocus : Qt::ClickFocus;
    if (radio->focusPolicy() != policy) radio->setFocusPolicy(policy);
  }
}

TGroupBox::TGroupBox(QWidget* parent, const QString& name, const Placement& placement,
                     const QString& caption)
    : QGroupBox(caption, parent) {
  PlaceControl(this, name, placement);
}

void SetAccessibleName(QWidget* control, const QString& name) {
  if (name != control->accessibleName()) control->setAccessibleName(name);
}

void TGroupBox::SetCaption(const QString& caption) {
  if (caption != title()) setTitle(caption);
}

void TGroupBox::SetOwnColor(TColor color) {
  if (!color_) {
    setAutoFillBackground(true);
    color_.emplace(this, QPalette::Window, color);
    color_->Apply();
  }
  color_->Set(color);
}

}  // namespace toolkit
