// A top-level window built from a fixed design: its place, size, frame,
// stacking and close behaviour, its caption and colours.
#pragma once

#include <QWidget>

#include "toolkit/controls/colors.h"
#include "toolkit/see_through/colour_key.h"
#include "toolkit/controls/controls.h"

class QScrollArea;

namespace toolkit {

enum class TBorderStyle { Single, Sizeable };

struct FormDesign {
  QString name;
  QString caption;
  int left = 0;
  int top = 0;
  int width = 0;  // client area, or the outer size (see outer_size)
  int height = 0;
  // The size is the whole frame's once the window manager says how wide its
  // frame is; until then, and without one, the client area's.
  bool outer_size = false;
  TBorderStyle border = TBorderStyle::Single;
  bool stay_on_top = false;
  // Without them the window has a title bar only and refuses to close, also
  // when the window manager asks; minimised or maximised anyway (a window
  // manager that shows the buttons regardless), it returns to its normal
  // place at once. Closing the main form ends the program; closing another
  // form hides it.
  bool title_bar_buttons = true;
  bool auto_scroll = false;  // scroll bars whenever the controls reach beyond the client area
};

class TForm : public QWidget {
 public:
  explicit TForm(const FormDesign& design);
  ~TForm() override;

  // Parent of the form's controls: the window itself, or the scrolled
  // content of an auto-scrolling form.
  QWidget* Client() const { return client_; }

  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& caption);
  TColor Color() const { return color_.Get(); }
  void SetColor(TColor color) { color_.Set(color); }

  // Colour-key see-through: while the flag is on, every pixel of the window
  // in the key colour is not drawn and what lies behind shows through.
  bool TransparentColor() const { return transparent_color_; }
  void SetTransparentColor(bool on);
  TColor TransparentColorValue() const { return transparent_color_value_; }
  void SetTransparentColorValue(TColor key);
  // What the see-through machinery is doing, for diagnostics and tests.
  const ColourKey& SeeThrough() const { return colour_key_; }

  // Once all controls exist: tab order, and the scrolled content's extent.
  void FinishLayout();

  QScrollArea* ScrollArea() const { return scroll_area_; }

  void setVisible(bool visible) override;

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  QWidget* client_ = this;
  QScrollArea* scroll_area_ = nullptr;
  bool closable_ = true;
  bool shown_before_ = false;
  ColorProperty color_;
  bool transparent_color_ = false;
  TColor transparent_color_value_ = 0;
  ColourKey colour_key_{this};
};

}  // namespace toolkit
