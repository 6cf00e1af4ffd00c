// Colour-key see-through: which pixels the window's mask keeps, in either
// order of the flag and colour writes; that unchanged writes and a switched
// off window cost nothing; that repaints, scrolling and resizing re-mask;
// what the desktop is told, and that no mask is made where it keys itself.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms_fixture.h"
#include "platform/recording/recording.h"
#include "toolkit/application.h"
#include "toolkit/form.h"

namespace {

using namespace toolkit;

// Whether the window shows the pixel at `point` of its client area.
bool Shown(const QWidget* window, QPoint point) {
  return window->mask().isEmpty() || window->mask().contains(point);
}

const FormDesign kSmallFormDesign{
    .name = "SmallForm", .caption = "Small", .left = 10, .top = 10, .width = 200, .height = 150};

class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    paints += event->type() == QEvent::Paint;
    return false;
  }
};

class SeeThroughTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm>(kSmallFormDesign);
    form->SetTransparentColorValue(clMaroon);
    edit = new TEdit(form.get(), "Edit1", {10, 10, 60, 21, 0}, "text");
    own_box = new TGroupBox(form.get(), "GroupBox1", {100, 10, 90, 50, 1}, "Own");
    own_box->SetOwnColor(clBtnFace);
    plain_box = new TGroupBox(form.get(), "GroupBox2", {10, 60, 120, 70, 2}, "Plain");
    new TLabel(plain_box, "Label1", {8, 16, 10, 13}, "Label");
    new TCheckBox(plain_box, "CheckBox1", {8, 36, 100, 17, 0}, "Check", false);
    label = new TLabel(form.get(), "Label2", {10, 134, 0, 13}, "A");
    form->FinishLayout();
  }
  void TearDown() override {
    form.reset();
    DestroyForms();
    ResetApplication();
  }

  void ShowForm() {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // The two writes of one see-through poll, in either order.
  void Switch(bool on, bool flag_first) {
    if (flag_first) form->SetTransparentColor(on);
    form->SetColor(on ? clMaroon : clBtnFace);
    if (!flag_first) form->SetTransparentColor(on);
  }
  // Waits until repaints that are still due have been looked at.
  void Settle() { QTest::qWait(3 * ColourKey::kSettleMs); }
  int Grabs() const { return form->SeeThrough().Grabs(); }

  std::unique_ptr<TForm> form;
  TEdit* edit;
  TGroupBox* own_box;
  TGroupBox* plain_box;
  TLabel* label;
};

class SwitchOrderTest : public SeeThroughTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SwitchOrderTest, OnCutsTheKeyColourAwayAndOffShowsTheWholeWindowAgain) {
  ShowForm();
  Switch(true, GetParam());
  ASSERT_SOON(!form->mask().isEmpty());
  struct Place {
    const char* what;
    QPoint point;
    bool shown;
  };
  const Place places[] = {
      {"window background", {180, 140}, false},
      {"plain group box interior", {120, 90}, false},
      {"check box background", {110, 104}, false},
      {"label's own width beside its text", {12, 146}, false},
      {"edit field", {40, 20}, true},
      {"own-coloured group box interior", {145, 45}, true},
      {"plain group box frame", {10, 100}, true},
  };
  for (const Place& place : places)
    EXPECT_EQ(Shown(form.get(), place.point), place.shown) << place.what;

  // Another key leaves nothing to cut; the key back cuts again.
  form->SetTransparentColorValue(clRed);
  ASSERT_SOON(form->mask().isEmpty());
  form->SetTransparentColorValue(clMaroon);
  ASSERT_SOON(!Shown(form.get(), {180, 140}));

  Switch(false, GetParam());
  ASSERT_SOON(form->mask().isEmpty());
  Settle();
  EXPECT_TRUE(form->mask().isEmpty()) << "a late look at the pixels cut the window again";
  EXPECT_EQ(form->grab().toImage().pixel(180, 140), ColorToQColor(clBtnFace).rgb());
}

INSTANTIATE_TEST_SUITE_P(BothOrders, SwitchOrderTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "FlagFirst" : "ColourFirst"; });

// A pixel that mixes the key colour with the greys, black and white the
// window draws in: green and blue stay equal and red stays above both.
int MixedWithTheKey(const QImage& image) {
  int mixed = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (pixel == ColorToQColor(clMaroon).rgb()) continue;
      const int red = qRed(pixel), green = qGreen(pixel), blue = qBlue(pixel);
      mixed += std::abs(green - blue) <= 8 && red >= std::max(green, blue) + 12;
    }
  }
  return mixed;
}

// Captions, check marks and radio rings over the key colour are drawn
// without smoothing while the window is see-through (smoothed, their edges
// mix with the key into pixels no cut takes away); once it is off, the
// window is drawn exactly as it was before.
TEST_F(SeeThroughTest, NothingIsMixedWithTheKeyWhileOnAndOffLooksAsBefore) {
  new TRadioButton(plain_box, "RadioButton1", {60, 16, 50, 17, 1}, "Radio", true);
  new TButton(form.get(), "Button1", {100, 64, 60, 21, 3}, "Button");
  ShowForm();
  const QImage before = form->grab().toImage();
  Switch(true, true);
  Settle();
  EXPECT_EQ(MixedWithTheKey(form->grab().toImage()), 0);
  Switch(false, true);
  Settle();
  EXPECT_TRUE(form->grab().toImage() == before);
}

TEST_F(SeeThroughTest, UnchangedWritesAndRepaintsWhileOffCostNothing) {
  ShowForm();
  PaintCounter counter;
  form->installEventFilter(&counter);
  for (QWidget* child : form->findChildren<QWidget*>()) child->installEventFilter(&counter);

  Switch(true, true);
  ASSERT_SOON(!form->mask().isEmpty());
  Settle();
  const int grabs_on = Grabs();
  counter.paints = 0;
  for (int i = 0; i < 100; ++i) {
    form->SetTransparentColorValue(clMaroon);
    Switch(true, i % 2 == 0);
  }
  Settle();
  EXPECT_EQ(Grabs(), grabs_on);
  EXPECT_EQ(counter.paints, 0);

  Switch(false, true);
  Settle();
  const int grabs_off = Grabs();
  counter.paints = 0;
  for (int i = 0; i < 100; ++i) Switch(false, i % 2 == 0);
  Settle();
  EXPECT_EQ(counter.paints, 0);
  label->SetCaption("Repainted while off");
  Settle();
  EXPECT_GT(counter.paints, 0);
  EXPECT_EQ(Grabs(), grabs_off);
}

TEST_F(SeeThroughTest, ALabelsNewTextIsMaskedAfterTheSettlingTimeAndABurstSharesFewLooks) {
  ShowForm();
  Switch(true, true);
  ASSERT_SOON(!form->mask().isEmpty());
  Settle();
  const QRect text_area(30, 134, 60, 13);
  ASSERT_TRUE(form->mask().intersected(text_area).isEmpty());

  label->SetCaption("WWWWWWWWWWWW");
  ASSERT_SOON(!form->mask().intersected(text_area).isEmpty());
  // A shorter text leaves key pixels where the letters were.
  label->SetCaption("A");
  ASSERT_SOON(form->mask().intersected(text_area).isEmpty());

  // A look that falls into event-loop pass i happened after pass i-1 began,
  // so two looks seen in passes i <= j lie at most stamps[j] - stamps[i-1]
  // apart: that span must hold a whole settling time, however slow the
  // machine is. Without the limit every pass of the burst looks again.
  Settle();
  QElapsedTimer burst;
  burst.start();
  std::vector<qint64> stamps{0};
  std::vector<size_t> passes_with_a_look;
  int seen = Grabs();
  for (int i = 0; i < 50; ++i) {
    label->SetCaption(QString(i % 12 + 1, u'W'));
    QCoreApplication::processEvents();
    stamps.push_back(burst.nsecsElapsed());
    for (; seen < Grabs(); ++seen) passes_with_a_look.push_back(stamps.size() - 1);
  }
  for (size_t k = 1; k < passes_with_a_look.size(); ++k) {
    const qint64 span = stamps[passes_with_a_look[k]] - stamps[passes_with_a_look[k - 1] - 1];
    EXPECT_GE(span, qint64(ColourKey::kSettleMs) * 1000000)
        << "looks " << k - 1 << " and " << k << " of the burst less than a settling time apart";
  }
  label->SetCaption("WWWWWWWWWWWW");
  ASSERT_SOON(!form->mask().intersected(text_area).isEmpty());

  // Once the repaints have stopped, so do the looks: a spell of several
  // settling times passes without one. A look every settling time never
  // lets it.
  const auto no_look_for_a_while = [this] {
    const int before = Grabs();
    QTest::qWait(5 * ColourKey::kSettleMs);
    return Grabs() == before;
  };
  ASSERT_SOON(no_look_for_a_while()) << "the window keeps looking at pixels that do not change";
}

// A run passes over steps with a wait of 0 one timer period apart, and each
// rewrites the status line. The look at the window's pixels, with its cut
// and repaint, keeps out of the chain's way: none falls between two of its
// ticks, however many settling times the chain lasts, and once it has
// ticked through, the last text is cut.
TEST_F(SeeThroughTest, ABurstOfStatusRewritesIsLookedAtOnlyOnceItsTicksHavePassed) {
  ShowForm();
  Switch(true, true);
  ASSERT_SOON(!form->mask().isEmpty());
  Settle();
  const QRect text_area(40, 134, 100, 13);
  ASSERT_TRUE(form->mask().intersected(text_area).isEmpty());

  constexpr int kPassedOver = 39;
  std::vector<int> grabs_at_tick;
  std::vector<std::unique_ptr<TTimer>> chain;
  for (int k = 0; k < kPassedOver; ++k) {
    chain.push_back(std::make_unique<TTimer>(form.get(), QStringLiteral("Timer%1").arg(k + 2)));
    chain.back()->SetEnabled(false);
    chain.back()->SetInterval(1);
  }
  for (int k = 0; k < kPassedOver; ++k) {
    chain[size_t(k)]->SetOnTimer([&, k] {
      grabs_at_tick.push_back(Grabs());
      label->SetCaption(QStringLiteral("Click %1. Wait for Click %2").arg(k + 2).arg(k + 3));
      chain[size_t(k)]->SetEnabled(false);
      if (k + 1 < kPassedOver) chain[size_t(k) + 1]->SetEnabled(true);
    });
  }
  const int before = Grabs();
  chain.front()->SetEnabled(true);
  ASSERT_SOON(grabs_at_tick.size() == size_t(kPassedOver));
  EXPECT_EQ(grabs_at_tick.front(), before);
  EXPECT_EQ(grabs_at_tick.back(), grabs_at_tick.front())
      << "the window was looked at between two ticks of the chain";
  ASSERT_SOON(!form->mask().intersected(text_area).isEmpty());
}

TEST_F(SeeThroughTest, AHiddenWindowIsLookedAtWhenShownBeforeItIsMapped) {
  Switch(true, true);
  Settle();
  EXPECT_EQ(Grabs(), 0);
  form->show();
  EXPECT_FALSE(Shown(form.get(), {180, 140}));
  EXPECT_TRUE(Shown(form.get(), {40, 20}));
}

TEST_F(SeeThroughTest, AWindowAllInTheKeyColourShowsNothingAndOneWithoutItHasNoMask) {
  TForm bare(kSmallFormDesign);
  bare.SetTransparentColorValue(clMaroon);
  bare.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bare));
  bare.SetTransparentColor(true);
  ASSERT_SOON(bare.SeeThrough().Grabs() > 0);
  EXPECT_TRUE(bare.mask().isEmpty());

  bare.SetColor(clMaroon);
  ASSERT_SOON(!bare.mask().isEmpty());
  EXPECT_TRUE(bare.mask().intersected(bare.rect()).isEmpty());
}

// The recording desktop answers as X11 does (no colour key of its own) until
// a test says otherwise.
class DesktopColourKeyTest : public SeeThroughTest {
 protected:
  void SetUp() override {
    SeeThroughTest::SetUp();
    platform::recording::Reset();
  }
  void TearDown() override {
    platform::recording::Reset();
    SeeThroughTest::TearDown();
  }
};

TEST_F(DesktopColourKeyTest, TheDesktopGetsTheStoredKeyFromTheWindowsCreationOnAndOnEachChange) {
  Switch(true, true);
  EXPECT_TRUE(platform::recording::WindowKeyCalls().empty());
  EXPECT_FALSE(form->testAttribute(Qt::WA_WState_Created))
      << "the native window was made before the form was shown";
  ShowForm();
  form->SetTransparentColorValue(clRed);
  form->SetTransparentColorValue(clRed);
  form->SetTransparentColor(false);
  form->SetTransparentColor(false);
  form->SetTransparentColorValue(clBtnFace);

  const platform::NativeWindow id = form->internalWinId();
  const std::vector<std::tuple<platform::NativeWindow, bool, uint32_t>> expected = {
      {id, true, clMaroon}, {id, true, clRed}, {id, false, clRed}, {id, false, clBtnFace}};
  std::vector<std::tuple<platform::NativeWindow, bool, uint32_t>> calls;
  for (const auto& call : platform::recording::WindowKeyCalls())
    calls.emplace_back(call.window, call.on, call.key);
  EXPECT_EQ(calls, expected);
}

TEST_F(DesktopColourKeyTest, WhereTheDesktopKeysTheColourNoMaskIsMade) {
  platform::recording::SetDesktopKeysColours(true);
  Switch(true, true);
  ShowForm();
  label->SetCaption("Repainted");
  form->SetTransparentColorValue(clRed);
  form->SetTransparentColorValue(clMaroon);
  Settle();
  EXPECT_EQ(Grabs(), 0);
  EXPECT_TRUE(form->mask().isEmpty());
}

// The click-step window as the options poll switches it: its scrolled
// content and the scroll area's viewport follow the window's colour, and the
// mask follows scrolling and resizing.
class ClickStepWindowTest : public gui_test::FormsFixture {
 protected:
  void SetUp() override {
    gui_test::FormsFixture::SetUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
    Form3->CheckBox1->SetChecked(true);
    Form3->Timer1Timer();
    ASSERT_SOON(!Form2->mask().isEmpty());
  }
};

TEST_F(ClickStepWindowTest, StepOneAndTheFieldsStayTheRestIsCut) {
  struct Place {
    const char* what;
    QPoint point;
    bool shown;
  };
  const Place places[] = {
      {"step 1's box interior", {75, 34}, true},
      {"step 1's seconds field", {28, 26}, true},
      {"step 2's seconds field", {28, 66}, true},
      {"step 2's box interior", {188, 70}, false},
      {"viewport below the last row", {100, 420}, false},
      {"scroll bar", {100, 445}, true},
  };
  for (const Place& place : places) EXPECT_EQ(Shown(Form2, place.point), place.shown) << place.what;
}

// The scroll bar and the edit fields' sunken frames are the desktop's, in
// its face colour: the style fills the bar's trough with a pattern over the
// window colour and draws the frame's inner edge in it, which cut every
// other pixel of the bar and a line inside every field away.
TEST_F(ClickStepWindowTest, TheScrollBarAndTheFieldsFramesStayWhole) {
  struct Control {
    const char* what;
    const QWidget* widget;
  };
  const Control controls[] = {
      {"scroll bar", Form2->ScrollArea()->horizontalScrollBar()},
      {"step 2's seconds field", Form2->Edit(4)},
      {"step 3's Y field", Form2->Edit(9)},
  };
  for (const Control& control : controls) {
    ASSERT_TRUE(control.widget->isVisible()) << control.what;
    const QRect area(control.widget->mapTo(Form2, QPoint(0, 0)), control.widget->size());
    int cut = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) cut += !Shown(Form2, {x, y});
    }
    EXPECT_EQ(cut, 0) << control.what << ": of " << area.width() * area.height() << " pixels";
  }
}

TEST_F(ClickStepWindowTest, TheMaskFollowsScrollingAndResizing) {
  // Beyond the design width, step 11's seconds field comes into view.
  const QPoint step11_seconds(265, 26);
  ASSERT_FALSE(Shown(Form2, step11_seconds));
  Form2->resize(400, 452);
  ASSERT_SOON(Shown(Form2, step11_seconds));
  EXPECT_FALSE(Shown(Form2, {300, 420}));

  // Scrolled 100 pixels to the right, step 1's box ends at 149.
  const QPoint right_of_step1(200, 34);
  ASSERT_TRUE(Shown(Form2, right_of_step1));
  Form2->ScrollArea()->horizontalScrollBar()->setValue(100);
  ASSERT_SOON(!Shown(Form2, right_of_step1));
  EXPECT_TRUE(Shown(Form2, {120, 34}));
  EXPECT_TRUE(Shown(Form2, {160, 26})) << "step 11's seconds field";
}

}  // namespace
