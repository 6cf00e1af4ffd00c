#include "toolkit/controls/accessible_label.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace toolkit {

namespace {

// Qt's own view of a label names it by its text and offers no text to read,
// so a named label would hide its value from screen readers.
class AccessibleLabel : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit AccessibleLabel(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) return Caption();
    return QAccessibleWidget::text(kind);
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(int start, int end) const override { return Caption().mid(start, end - start); }
  int characterCount() const override { return int(Caption().size()); }

  // Read-only and without a cursor: nothing to select or scroll.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  QString Caption() const { return static_cast<QLabel*>(widget())->text(); }
};

QAccessibleInterface* LabelFactory(const QString&, QObject* object) {
  // Qt asks from the most derived class up; QLabel is the first name it
  // knows, and the factory installed last is asked first.
  if (auto* label = qobject_cast<QLabel*>(object)) return new AccessibleLabel(label);
  return nullptr;
}

}  // namespace

void InstallAccessibleLabels() {
  static const bool installed = (QAccessible::installFactory(&LabelFactory), true);
  (void)installed;
}

void AnnounceCaptionChange(QLabel* label, const QString& old) {
  if (label->accessibleName().isEmpty() || !QAccessible::isActive()) return;
  QAccessibleTextUpdateEvent event(label, 0, old, label->text());
  QAccessible::updateAccessibility(&event);
}

}  // namespace toolkit
