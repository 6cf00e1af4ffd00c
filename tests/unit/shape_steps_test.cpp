// The requests that take a window's shape from one region to another: they
// must end on exactly the new region, and a window full of text cut at once
// must cost the desktop's repaint far less than one request would.
#include <gtest/gtest.h>

#include <QList>
#include <QRegion>
#include <vector>

#include "toolkit/see_through/shape_steps.h"

namespace {

using toolkit::ShapeStep;
using toolkit::ShapeSteps;

QRegion Apply(const QRegion& shape, const ShapeStep& step) {
  switch (step.operation) {
    case ShapeStep::Operation::Set:
      return step.region;
    case ShapeStep::Operation::Unite:
      return shape | step.region;
    case ShapeStep::Operation::Subtract:
      return shape - step.region;
  }
  return shape;
}

// A window of two columns of labels, rows staggered as in the click-step
// window; each letter 6 by 9 pixels, strokes differing from row to row.
QRegion TextWindowShown(const QRect& window) {
  QRegion shown(8, 150, 100, 21);  // a field
  for (int y = 0; y < window.height(); ++y) {
    QList<QRect> spans;
    for (int label = 0; label < 2; ++label) {
      const int left = label == 0 ? 8 : 130;
      const int row = (y - (label == 0 ? 12 : 20)) % 24;
      if (y < (label == 0 ? 12 : 20) || row >= 9 || y > 140) continue;
      for (int letter = 0; letter < 14; ++letter) {
        for (int x = 0; x < 6; ++x) {
          if ((letter * 7 + row * 3 + x) % 5 >= 2) continue;
          const int at = left + letter * 7 + x;
          // Neighbouring pixels make one span, as in any region.
          if (!spans.isEmpty() && spans.back().right() == at - 1) {
            spans.back().setRight(at);
          } else {
            spans.append(QRect(at, y, 1, 1));
          }
        }
      }
    }
    QRegion line;
    line.setRects(spans.constData(), int(spans.size()));
    shown |= line;
  }
  return shown;
}

// The X server repaints the desktop behind every request's newly cut pixels,
// rectangle by rectangle, each clipped by a pass over all the rectangles of
// the desktop then in view: the work is the product of the two counts.
long long DesktopRepaintWork(const QRect& screen, const QRect& window, QRegion shape,
                             const std::vector<ShapeStep>& steps) {
  long long work = 0;
  for (const ShapeStep& step : steps) {
    const QRegion next = Apply(shape, step);
    const QRegion desktop = QRegion(screen) - next.translated(window.topLeft());
    work += (shape - next).rectCount() * desktop.rectCount();
    shape = next;
  }
  return work;
}

TEST(ShapeSteps, EndOnExactlyTheNewShape) {
  const QRect whole(0, 0, 256, 200);
  const QRegion text = TextWindowShown(whole);
  const QRegion longer_text = text | QRegion(200, 40, 40, 9);
  const QRegion shorter_text = text - QRegion(60, 12, 60, 100);
  struct Case {
    const char* what;
    QRegion before, after;
  };
  const Case cases[] = {
      {"whole window cut", whole, text},
      {"a label grows", text, longer_text},
      {"a label shrinks", text, shorter_text},
      {"one grows as another shrinks", longer_text, shorter_text},
      {"cut to nothing", text, QRegion()},
      {"shown from nothing", QRegion(), text},
      {"a cut right of the first column only", whole, QRegion(whole) - QRegion(100, 10, 3, 3)},
      {"unchanged", text, text},
  };
  for (const Case& test : cases) {
    QRegion shape = test.before;
    for (const ShapeStep& step : ShapeSteps(test.before, test.after)) shape = Apply(shape, step);
    EXPECT_TRUE((shape ^ test.after).isEmpty()) << test.what;
  }
  EXPECT_TRUE(ShapeSteps(text, text).empty()) << "an unchanged shape is sent again";
}

TEST(ShapeSteps, UncoverBeforeTheyCutSoNoPixelShownBeforeAndAfterIsEverCut) {
  const QRect whole(0, 0, 256, 200);
  const QRegion before = TextWindowShown(whole);
  const QRegion after = (before - QRegion(0, 0, 128, 200)) | QRegion(150, 60, 50, 30);
  QRegion shape = before;
  for (const ShapeStep& step : ShapeSteps(before, after)) {
    shape = Apply(shape, step);
    EXPECT_TRUE(((before & after) - shape).isEmpty());
  }
}

TEST(ShapeSteps, CuttingAWindowOfTextCostsTheDesktopsRepaintFarLessThanOneRequest) {
  const QRect screen(0, 0, 1280, 1024);
  const QRect window(768, 87, 256, 200);
  const QRegion text = TextWindowShown(QRect(QPoint(), window.size()));
  const QRegion whole(0, 0, window.width(), window.height());
  const long long at_once =
      DesktopRepaintWork(screen, window, whole, {{ShapeStep::Operation::Set, text}});
  const long long in_steps = DesktopRepaintWork(screen, window, whole, ShapeSteps(whole, text));
  EXPECT_LE(in_steps * 4, at_once * 3) << "at once " << at_once << ", in steps " << in_steps;
}

}  // namespace
