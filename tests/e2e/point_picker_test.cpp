// The point picker on a real X server, used as the user does: a right click
// on step 3's X field, a click on the menu's entry, then another client's
// XTest click at a known point fills step 3 with the point the "Actual" box
// shows there; Escape changes nothing. The suite runs a second time at
// QT_SCALE_FACTOR=2, where Qt's pixels are not the desktop's; bare and under
// openbox.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <optional>
#include <string>

#include "app/startup.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "in_process.h"
#include "toolkit/application.h"
#include "toolkit/controls/point_picker.h"
#include "x_harness.h"

namespace {

using toolkit::PointPicker;

// Only a hang runs out of this.
constexpr int kHangMs = 5000;
constexpr uint32_t kDesktopGrey = 0x808080;

struct DevicePoint {
  int x, y;
};

// A point of a widget in the desktop's pixels (the one screen starts at 0, 0).
DevicePoint OnDesktop(QWidget* widget, QPoint local) {
  const QPointF global = widget->mapToGlobal(QPointF(local));
  const qreal ratio = widget->screen()->devicePixelRatio();
  return {int(std::lround(global.x() * ratio)), int(std::lround(global.y() * ratio))};
}

bool Soon(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, kHangMs);
}

int Channel(uint32_t rgb, int shift) {
  return int((rgb >> shift) & 0xff);
}

// Bare, and under a window manager, which must neither frame nor stack the
// picker nor keep the keys from it.
class PointPickerTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    observer.SetRootColor(kDesktopGrey);
    if (*GetParam() != '\0') window_manager.emplace(e2e::InProcessServer(), GetParam());
    CreateForms();
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1) && QTest::qWaitForWindowExposed(Form2));
  }
  void TearDown() override {
    if (Form1 != nullptr) DestroyForms();
    toolkit::ResetApplication();
    window_manager.reset();
  }

  // Right-clicks step 3's X field and clicks "Pick point on screen" in the
  // menu that opens; returns once the picker holds the keyboard and the
  // pointer.
  void OpenPickerOnStep3() {
    TEdit* field = Form2->StepAt(3).X;
    QMenu* menu = nullptr;
    const auto menu_shown = [&] {
      menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      return menu != nullptr && QTest::qWaitForWindowExposed(menu, 0);
    };
    // Under a window manager the program places its windows again once they
    // are framed, which on a busy machine can come after they were first
    // exposed (12 px at load 14 under openbox, 1 run in 4): the field's point
    // is read anew for each click, and a click that fell beside the field,
    // on its step's box, which opens no menu, is made again.
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
      const DevicePoint at = OnDesktop(field, field->rect().center());
      observer.Click(at.x, at.y, 3);
      shown = QTest::qWaitFor(menu_shown, 1000);
    }
    ASSERT_TRUE(shown) << "no context menu";
    QAction* entry = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->text() == "Pick point on screen") entry = action;
    }
    ASSERT_NE(entry, nullptr);
    const DevicePoint item = OnDesktop(menu, menu->actionGeometry(entry).center());
    observer.Click(item.x, item.y);
    ASSERT_TRUE(Soon([] {
      return PointPicker::Current() != nullptr && PointPicker::Current()->isVisible() &&
             PointPicker::Current()->HoldsInput();
    })) << "the picker never held the keyboard and the pointer";
    // Painted: the screen shows it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(PointPicker::Current()));
  }

  e2e::XObserver observer{e2e::InProcessServer().display()};
  std::optional<e2e::WindowManager> window_manager;
  using TEdit = toolkit::TEdit;
};

TEST_P(PointPickerTest, ALeftClickFillsTheStepWithThePointTheReadoutShows) {
  ASSERT_NO_FATAL_FAILURE(OpenPickerOnStep3());
  PointPicker* picker = PointPicker::Current();
  const e2e::XWindow window = picker->winId();
  // Over every window, the whole screen, unframed.
  const std::vector<e2e::XWindow> stack = observer.TopLevelWindows();
  ASSERT_FALSE(stack.empty());
  EXPECT_EQ(stack.back(), window);
  const std::optional<e2e::WindowGeometry> geometry = observer.Geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->x, 0);
  EXPECT_EQ(geometry->y, 0);
  EXPECT_EQ(geometry->width, e2e::InProcessServer().width());
  EXPECT_EQ(geometry->height, e2e::InProcessServer().height());
  // No compositor runs here: the desktop shows through as its picture,
  // tinted, never black.
  EXPECT_TRUE(picker->ShowsPicture());
  const uint32_t seen = observer.TakeScreenshot(5, 1000, 1, 1).At(0, 0);
  for (int shift : {16, 8, 0}) {
    EXPECT_NEAR(Channel(seen, shift), Channel(kDesktopGrey, shift), 40)
        << std::hex << "desktop seen through the picker as " << seen;
  }

  observer.Click(321, 654);
  ASSERT_TRUE(Soon([] { return PointPicker::Current() == nullptr; })) << "the picker stays";
  const TForm2::Step& step = Form2->StepAt(3);
  EXPECT_EQ(step.X->Text(), "321");
  EXPECT_EQ(step.Y->Text(), "654");
  EXPECT_EQ(Form2->StepAt(2).X->Text(), "0");
  EXPECT_EQ(Form2->StepAt(4).X->Text(), "0");
  ASSERT_TRUE(Soon([] { return Form1->Edit1->Text() == "321"; }))
      << "the Actual box shows " << Form1->Edit1->Text().toStdString();
  EXPECT_EQ(Form1->Edit2->Text(), "654");
  ASSERT_TRUE(Soon([&] { return !observer.IsMapped(window); })) << "left on the screen";
}

TEST_P(PointPickerTest, EscapeClosesThePickerAndChangesNothing) {
  Form2->StepAt(3).X->SetText("12");
  Form2->StepAt(3).Y->SetText("34");
  ASSERT_NO_FATAL_FAILURE(OpenPickerOnStep3());
  const e2e::XWindow window = PointPicker::Current()->winId();
  observer.PressKeys("Escape");
  ASSERT_TRUE(Soon([] { return PointPicker::Current() == nullptr; })) << "the picker stays";
  ASSERT_TRUE(Soon([&] { return !observer.IsMapped(window); })) << "left on the screen";
  EXPECT_EQ(Form2->StepAt(3).X->Text(), "12");
  EXPECT_EQ(Form2->StepAt(3).Y->Text(), "34");
  // The keyboard and the pointer are the desktop's again.
  observer.Click(5, 5);
  QTest::qWait(100);
  EXPECT_EQ(Form2->StepAt(3).X->Text(), "12");
}

INSTANTIATE_TEST_SUITE_P(Desktops, PointPickerTest, ::testing::Values("", "openbox"),
                         [](const auto& info) {
                           return *info.param == '\0' ? std::string("Bare")
                                                      : std::string(info.param);
                         });

}  // namespace
