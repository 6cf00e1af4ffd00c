// The point picker under XWayland on a headless Sway: it covers the X
// screen, draws no picture (the compositor draws its tint), and a click at a
// known point, by another X client's XTest or by the compositor's virtual
// pointer, fills the step with the point the "Actual" box shows there;
// Escape changes nothing.
#include <gtest/gtest.h>

#include <QTest>
#include <optional>
#include <string>

#include "app/startup.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "platform/input.h"
#include "platform/input_route.h"
#include "sway_in_process.h"
#include "toolkit/application.h"
#include "toolkit/controls/point_picker.h"
#include "x_harness.h"

namespace {

using toolkit::PointPicker;

// Only a hang runs out of this.
constexpr int kHangMs = 10000;
constexpr int kHoverMs = 1000;
constexpr int kHoverMoves = 50;

bool Soon(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, kHangMs);
}

enum class Clicker { XTest, VirtualPointer };

class PointPickerXWaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (e2e::InProcessSway() == nullptr) GTEST_SKIP() << e2e::SwayMissing();
    observer.emplace(e2e::InProcessSway()->display());
    CreateForms();
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1) && QTest::qWaitForWindowExposed(Form2));
  }
  void TearDown() override {
    if (Form1 != nullptr) DestroyForms();
    toolkit::ResetApplication();
  }

  // The picker for step 3, as its X field's menu entry opens it; returns
  // once it holds the keyboard and the pointer.
  void OpenPickerOnStep3() {
    Form2->PickPoint(3);
    ASSERT_TRUE(Soon([] {
      return PointPicker::Current() != nullptr && PointPicker::Current()->isVisible() &&
             PointPicker::Current()->HoldsInput();
    })) << "the picker never held the keyboard and the pointer";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(PointPicker::Current()));
  }

  void Click(Clicker clicker, int x, int y) {
    if (clicker == Clicker::XTest) {
      observer->Click(x, y);
      return;
    }
    // Sway shows a newly mapped X window once XWayland has committed its
    // first frame, which no X client can see happen; until then its
    // pointer focus stays on the surface beneath, and a press there lands
    // at a stale place (measured: up to some 300 ms on a busy machine). A
    // user clicks what is shown, so the pointer hovers for a second first,
    // and the click comes once the X server has the point.
    for (int i = 0; i < kHoverMoves; ++i) {
      platform::SetCursorPos(x + i % 2, y);
      QTest::qWait(kHoverMs / kHoverMoves);
    }
    ASSERT_TRUE(Soon([&] {
      platform::SetCursorPos(x, y);
      QTest::qWait(20);
      platform::TPoint now;
      return platform::GetCursorPos(&now) && now.x == x && now.y == y;
    })) << "the virtual pointer never reached "
        << x << "," << y;
    platform::mouse_event(platform::MOUSEEVENTF_LEFTDOWN | platform::MOUSEEVENTF_LEFTUP, 0, 0, 0,
                          0);
  }

  std::optional<e2e::XObserver> observer;
};

class PickClickTest : public PointPickerXWaylandTest,
                      public ::testing::WithParamInterface<Clicker> {};

TEST_P(PickClickTest, ALeftClickFillsTheStepWithThePointTheReadoutShows) {
  if (GetParam() == Clicker::VirtualPointer) {
    std::string why;
    if (platform::ChosenInputRoute() != platform::InputRoute::Wlroots ||
        !platform::InputRouteReady(&why)) {
      GTEST_SKIP() << "no virtual pointer: " << platform::DescribeInputRoute() << " " << why;
    }
  }
  ASSERT_NO_FATAL_FAILURE(OpenPickerOnStep3());
  PointPicker* picker = PointPicker::Current();
  const e2e::XWindow window = picker->winId();
  const std::optional<e2e::WindowGeometry> geometry = observer->Geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->x, 0);
  EXPECT_EQ(geometry->y, 0);
  EXPECT_EQ(geometry->width, e2e::InProcessSway()->width());
  EXPECT_EQ(geometry->height, e2e::InProcessSway()->height());
  EXPECT_FALSE(picker->ShowsPicture()) << "the compositor draws the picker's alpha";

  Click(GetParam(), 321, 654);
  ASSERT_TRUE(Soon([] { return PointPicker::Current() == nullptr; })) << "the picker stays";
  const TForm2::Step& step = Form2->StepAt(3);
  EXPECT_EQ(step.X->Text(), "321");
  EXPECT_EQ(step.Y->Text(), "654");
  ASSERT_TRUE(Soon([] { return Form1->Edit1->Text() == "321"; }))
      << "the Actual box shows " << Form1->Edit1->Text().toStdString();
  EXPECT_EQ(Form1->Edit2->Text(), "654");
  ASSERT_TRUE(Soon([&] { return !observer->IsMapped(window); })) << "left on the screen";
}

TEST_F(PointPickerXWaylandTest, EscapeClosesThePickerAndChangesNothing) {
  Form2->StepAt(3).X->SetText("12");
  Form2->StepAt(3).Y->SetText("34");
  ASSERT_NO_FATAL_FAILURE(OpenPickerOnStep3());
  const e2e::XWindow window = PointPicker::Current()->winId();
  observer->PressKeys("Escape");
  ASSERT_TRUE(Soon([] { return PointPicker::Current() == nullptr; })) << "the picker stays";
  ASSERT_TRUE(Soon([&] { return !observer->IsMapped(window); })) << "left on the screen";
  EXPECT_EQ(Form2->StepAt(3).X->Text(), "12");
  EXPECT_EQ(Form2->StepAt(3).Y->Text(), "34");
}

INSTANTIATE_TEST_SUITE_P(Clickers, PickClickTest,
                         ::testing::Values(Clicker::XTest, Clicker::VirtualPointer),
                         [](const auto& info) {
                           return info.param == Clicker::XTest ? "XTest" : "VirtualPointer";
                         });

}  // namespace
