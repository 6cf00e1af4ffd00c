// A see-through window on a real X server, in-process so the test can
// render the window itself: after each change the screen must show the
// window's own pixel wherever it is not the key colour and the desktop
// wherever it is, also when changes come faster than the window re-masks.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QExposeEvent>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "in_process.h"
#include "toolkit/application.h"
#include "toolkit/desktop/x11/qt_xcb.h"
#include "toolkit/form.h"
#include "x_harness.h"

namespace {

using namespace toolkit;
using namespace std::chrono_literals;

constexpr uint32_t kDesktop = 0x00C000;

const FormDesign kWindowDesign{.name = "SeeThrough",
                               .caption = "See-through",
                               .left = 100,
                               .top = 100,
                               .width = 240,
                               .height = 120,
                               .border = TBorderStyle::Sizeable};

// Where the screen differs from what the window renders with its key
// colour replaced by the desktop; empty when it does not.
std::string Mismatches(QWidget* window, const e2e::Screenshot& screen, QRgb key) {
  const QImage pixels = window->grab().toImage();
  const QPoint origin = window->mapToGlobal(QPoint(0, 0));
  int count = 0;
  std::string first;
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      const QRgb own = pixels.pixel(x, y);
      const uint32_t expected = own == key ? kDesktop : (own & 0xFFFFFF);
      const uint32_t shown = screen.At(origin.x() + x, origin.y() + y);
      if (shown == expected) continue;
      if (count++ < 5) {
        char text[64];
        std::snprintf(text, sizeof text, "(%d,%d) shows %06x, not %06x; ", x, y, shown, expected);
        first += text;
      }
    }
  }
  return count == 0 ? std::string() : std::to_string(count) + " pixels differ: " + first;
}

class SeeThroughX11Test : public ::testing::TestWithParam<
                              std::pair<const char*, std::function<void(TForm&, TLabel&)>>> {
 protected:
  void SetUp() override {
    observer.SetRootColor(kDesktop);
    form = std::make_unique<TForm>(kWindowDesign);
    form->SetTransparentColorValue(clMaroon);
    new TEdit(form.get(), "Edit1", {8, 8, 60, 21, 0}, "field");
    label = new TLabel(form.get(), "Label1", {8, 40, 0, 13}, "READY");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->SetTransparentColor(true);
    form->SetColor(clMaroon);
  }
  void TearDown() override {
    form.reset();
    ResetApplication();
  }

  // Lets the window settle, then compares the screen with it.
  std::string ScreenAgainstWindow() {
    std::string mismatches;
    e2e::WaitUntil(
        [&] {
          QTest::qWait(2 * ColourKey::kSettleMs);
          mismatches =
              Mismatches(form.get(), observer.TakeScreenshot(), ColorToQColor(clMaroon).rgb());
          return mismatches.empty();
        },
        2s);
    return mismatches;
  }

  e2e::XObserver observer{e2e::InProcessServer().display()};
  std::unique_ptr<TForm> form;
  TLabel* label = nullptr;
};

TEST_P(SeeThroughX11Test, TheScreenShowsTheWindowWithItsKeyColourCutAway) {
  ASSERT_EQ(ScreenAgainstWindow(), "") << "once switched on";
  GetParam().second(*form, *label);
  EXPECT_EQ(ScreenAgainstWindow(), "") << GetParam().first;
}

// Two writes within the settling time: the second one is painted before the
// window looks at its pixels again, which uncovers the rest of it later.
void Burst(TLabel& label, const QString& first, const QString& second) {
  label.SetCaption(first);
  QCoreApplication::processEvents();
  label.SetCaption(second);
  QCoreApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SeeThroughX11Test,
    ::testing::Values(
        std::pair{"longer text in a burst",
                  [](TForm&, TLabel& label) { Burst(label, "Clicks", "Clicks Stoped WWWWWW"); }},
        std::pair{"shorter text in a burst",
                  [](TForm&, TLabel& label) {
                    Burst(label, "Clicks Stoped WWWWWW", "WWWWWWWWWWWWWWWWW");
                    Burst(label, "Clicks", "A");
                  }},
        std::pair{"a wider window",
                  [](TForm& form, TLabel& label) {
                    (new TEdit(&form, "Edit2", {260, 8, 60, 21, 1}, "beyond"))->show();
                    form.resize(340, 120);
                    label.SetCaption("READY READY READY");
                  }},
        std::pair{"switched off and on again",
                  [](TForm& form, TLabel&) {
                    form.SetTransparentColor(false);
                    form.SetColor(clBtnFace);
                    QTest::qWait(50);
                    form.SetColor(clMaroon);
                    form.SetTransparentColor(true);
                  }}),
    [](const auto& info) {
      std::string name;
      for (const char* c = info.param.first; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

}  // namespace

// A change held for the settling time must not reach the screen another
// way: a window closed over the form exposes it, and Qt paints what is
// pending as it answers the exposure.
TEST(SeeThroughX11ExposeTest, AnExposureWhileARepaintWaitsShowsNoKeyColour) {
  e2e::XObserver observer{e2e::InProcessServer().display()};
  observer.SetRootColor(kDesktop);
  TForm form(kWindowDesign);
  form.SetTransparentColorValue(clMaroon);
  auto* label = new TLabel(&form, "Label1", {8, 40, 0, 13}, "WWWWWWWWWWWWWWWW");
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.SetTransparentColor(true);
  form.SetColor(clMaroon);
  QTest::qWait(3 * ColourKey::kSettleMs);
  const QRect area(form.mapToGlobal(QPoint(0, 0)), form.size());
  const auto key_pixels = [&] {
    const e2e::Screenshot shot =
        observer.TakeScreenshot(area.x(), area.y(), area.width(), area.height());
    return std::count(shot.pixels.begin(), shot.pixels.end(), 0x800000u);
  };
  ASSERT_EQ(key_pixels(), 0);

  QWidget cover;
  cover.setWindowFlags(Qt::X11BypassWindowManagerHint);
  cover.setGeometry(area);
  // Looked at now, painted now; the shorter text within the settling time
  // waits for the next look.
  label->SetCaption("WWWWWWWWWWWWWWWWWWWWWW");
  QCoreApplication::processEvents();
  label->SetCaption("A");
  QCoreApplication::processEvents();
  cover.show();
  cover.hide();
  QElapsedTimer exposing;
  exposing.start();
  while (exposing.elapsed() < ColourKey::kSettleMs / 3) QCoreApplication::processEvents();
  EXPECT_EQ(key_pixels(), 0);
  ResetApplication();
}

// Between a label's change and Qt's repaint of it, nothing has looked at the
// new pixels: an exposure then (a window moved away, the shape grown by
// the last cut) must not paint them under the shape cut for the old text.
TEST(SeeThroughX11ExposeTest, AnExposureBeforeAChangeIsRepaintedShowsNoKeyColour) {
  e2e::XObserver observer{e2e::InProcessServer().display()};
  observer.SetRootColor(kDesktop);
  TForm form(kWindowDesign);
  form.SetTransparentColorValue(clMaroon);
  auto* label = new TLabel(&form, "Label1", {8, 40, 0, 13}, "WWWWWWWWWWWWWWWW");
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.SetTransparentColor(true);
  form.SetColor(clMaroon);
  QTest::qWait(3 * ColourKey::kSettleMs);
  const QRect area(form.mapToGlobal(QPoint(0, 0)), form.size());
  const auto key_pixels = [&] {
    // Whatever Qt sent is done by the server before the screen is read.
    xcb_connection_t* qt = QtXcbConnection();
    std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    const e2e::Screenshot shot =
        observer.TakeScreenshot(area.x(), area.y(), area.width(), area.height());
    return std::count(shot.pixels.begin(), shot.pixels.end(), 0x800000u);
  };
  ASSERT_EQ(key_pixels(), 0);

  label->SetCaption("A");
  QExposeEvent exposure(QRegion(form.rect()));
  QCoreApplication::sendEvent(form.windowHandle(), &exposure);
  EXPECT_EQ(key_pixels(), 0);
  ResetApplication();
}
