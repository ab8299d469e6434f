// The surface primitives at their edges (clipping, corners, thick lines, text placement),
// the font's layout rules, and the library bookkeeping of graphics.h.
#include "platform/picture/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/picture/font.h"
#include "platform/picture/graphics.h"
#include "platform/picture/text_screen.h"

namespace {

struct Box {
  int left, top, right, bottom;  // screen coordinates, both included
  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

const Box kScreen{0, 0, kScreenWidth - 1, kScreenHeight - 1};

class SurfaceTest : public ::testing::Test {
 protected:
  // Pixels of `colour` inside `box`.
  int count(int colour, const Box& box = kScreen) const {
    int n = 0;
    for (int y = box.top; y <= box.bottom; ++y)
      for (int x = box.left; x <= box.right; ++x) n += s->pixel(x, y) == colour;
    return n;
  }
  // Pixels that are not 0 outside `box`.
  int paintedOutside(const Box& box) const {
    int n = 0;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) n += !box.contains(x, y) && s->pixel(x, y) != 0;
    return n;
  }
  // The bounding box of the pixels that are not 0; left > right when there are none.
  Box paintedBounds() const {
    Box b{kScreenWidth, kScreenHeight, -1, -1};
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        if (s->pixel(x, y) != 0) {
          b.left = std::min(b.left, x);
          b.right = std::max(b.right, x);
          b.top = std::min(b.top, y);
          b.bottom = std::max(b.bottom, y);
        }
    return b;
  }
  std::set<std::pair<int, int>> paintedSet() const {
    std::set<std::pair<int, int>> set;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        if (s->pixel(x, y) != 0) set.insert({x, y});
    return set;
  }

  std::unique_ptr<Surface> s = std::make_unique<Surface>();
};

TEST_F(SurfaceTest, ResetRestoresEverySettingAndClearsTheScreen) {
  s->setviewport(10, 20, 300, 200, 0);
  s->setcolor(4);
  s->setfillstyle(0, 9);
  s->setlinestyle(1, 0xF0F0, 3);
  s->settextstyle(2, 1, 4);
  s->settextjustify(1, 0);
  s->bar(0, 0, 50, 50);
  s->line(0, 0, 100, 100);

  s->reset();

  const SurfaceSettings& st = s->settings();
  EXPECT_EQ(st.colour, 15);
  EXPECT_EQ(st.fillPattern, 1);
  EXPECT_EQ(st.fillColour, 15);
  EXPECT_EQ(st.lineStyle, 0);
  EXPECT_EQ(st.lineThickness, 1);
  EXPECT_EQ(st.textFont, 0);
  EXPECT_EQ(st.textDirection, 0);
  EXPECT_EQ(st.textSize, 1);
  EXPECT_EQ(st.justifyHorizontal, 0);
  EXPECT_EQ(st.justifyVertical, 2);
  EXPECT_EQ(st.viewport.left, 0);
  EXPECT_EQ(st.viewport.top, 0);
  EXPECT_EQ(st.viewport.right, 639);
  EXPECT_EQ(st.viewport.bottom, 479);
  EXPECT_TRUE(st.viewport.clip);
  EXPECT_EQ(st.currentX, 0);
  EXPECT_EQ(st.currentY, 0);
  EXPECT_EQ(count(0), kScreenWidth * kScreenHeight);
}

TEST_F(SurfaceTest, BarColoursExactlyItsPixelsWithBothCornersIncluded) {
  struct Case {
    int left, top, right, bottom;
    Box expected;
  };
  const Case cases[] = {
      {10, 20, 30, 25, {10, 20, 30, 25}},
      {30, 25, 10, 20, {10, 20, 30, 25}},  // reversed corners
      {5, 7, 5, 7, {5, 7, 5, 7}},          // one pixel
      {0, 0, 639, 479, kScreen},
      {600, 450, 700, 500, {600, 450, 639, 479}},  // cut at the screen edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
    s->reset();
    s->setfillstyle(1, 6);
    s->bar(c.left, c.top, c.right, c.bottom);
    const Box& e = c.expected;
    EXPECT_EQ(count(6, e), (e.right - e.left + 1) * (e.bottom - e.top + 1));
    EXPECT_EQ(paintedOutside(e), 0);
  }
}

// Every narrow width is written in its own way: each must colour exactly its pixels, at
// the screen's left and right edges and between, over a background of another colour.
TEST_F(SurfaceTest, BarsOfEveryWidthColourExactlyTheirPixels) {
  for (int width = 1; width <= 70; ++width) {
    for (const int left : {0, 5, kScreenWidth - width}) {
      SCOPED_TRACE(testing::Message() << "width " << width << " from " << left);
      s->reset();
      s->setfillstyle(1, 9);
      s->bar(0, 9, kScreenWidth - 1, 13);
      s->setfillstyle(1, 6);
      s->bar(left, 10, left + width - 1, 12);
      EXPECT_EQ(count(6, {left, 10, left + width - 1, 12}), 3 * width);
      EXPECT_EQ(count(9), 5 * kScreenWidth - 3 * width);
    }
  }
}

TEST_F(SurfaceTest, BarStraddlingTheViewportColoursOnlyThePixelsInside) {
  s->setviewport(100, 100, 199, 149, 1);
  s->setfillstyle(1, 2);
  s->bar(-10, -10, 20, 20);  // over the top left corner
  s->bar(90, 40, 150, 300);  // over the bottom right corner
  EXPECT_EQ(count(2, {100, 100, 120, 120}), 21 * 21);
  EXPECT_EQ(count(2, {190, 140, 199, 149}), 10 * 10);
  EXPECT_EQ(count(2), 21 * 21 + 10 * 10);
}

TEST_F(SurfaceTest, ShapesEntirelyOutsideTheViewportDrawNothing) {
  s->setviewport(200, 200, 299, 299, 1);
  s->setlinestyle(0, 0, 3);
  s->bar(-50, -50, -1, -1);
  s->bar(100, 0, 150, 99);
  s->line(-100, -2, 300, -2);  // thick: rows -3 to -1
  s->line(102, -50, 102, 200);
  s->rectangle(-30, -30, -2, 120);
  s->bar3d(-40, 10, -10, 50, 5, 1);
  s->putpixel(-1, 0, 15);
  s->putpixel(100, 50, 15);
  s->outtextxy(101, 10, "Outside");
  s->outtextxy(-56, 10, "Outside");  // its cells end one pixel left of the viewport
  EXPECT_EQ(count(0), kScreenWidth * kScreenHeight);
}

TEST_F(SurfaceTest, HugeCoordinatesAreSafeAndStillExact) {
  // A viewport origin near the corner makes an unwidened translation overflow.
  s->setviewport(639, 479, 639, 479, 0);
  s->bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(count(15), kScreenWidth * kScreenHeight);  // clip off: cut to the screen only
  s->reset();
  s->setviewport(639, 479, 639, 479, 0);
  s->setlinestyle(0, 0, 3);
  s->bar3d(INT_MAX, INT_MAX, INT_MIN, INT_MIN, INT_MAX, 1);
  s->bar3d(0, 0, 10, 10, INT_MIN, 1);
  s->rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  s->outtextxy(INT_MAX, INT_MIN, "far away");
  s->outtextxy(INT_MIN, INT_MAX, "far away");
  s->putpixel(INT_MAX, INT_MIN, 15);
  s->reset();

  // Lines from one end of the int range to the other keep their exact pixels.
  s->line(INT_MIN, 0, INT_MAX, 0);
  EXPECT_EQ(count(15, {0, 0, 639, 0}), kScreenWidth);
  EXPECT_EQ(paintedOutside({0, 0, 639, 0}), 0);
  s->reset();
  s->line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);  // passes through (0, 0) on the diagonal
  for (int i = 0; i < kScreenHeight; ++i) EXPECT_EQ(s->pixel(i, i), 15) << i;
  EXPECT_EQ(count(15), kScreenHeight);
  s->reset();
  s->line(5, INT_MAX, 5, INT_MIN);
  EXPECT_EQ(count(15, {5, 0, 5, 479}), kScreenHeight);
  EXPECT_EQ(count(15), kScreenHeight);
}

// Whatever the arguments, nothing lands outside a clipping viewport.
TEST_F(SurfaceTest, NoArgumentsPaintOutsideTheViewport) {
  const int extremes[] = {INT_MIN, INT_MIN + 1, -1000000, -641, -1,  0,       1,
                          8,       479,         480,      639,  640, 1000000, INT_MAX};
  std::mt19937 random(7);
  auto pick = [&] {
    if (random() % 2 == 0) return extremes[random() % std::size(extremes)];
    return static_cast<int>(random() % 1400) - 380;
  };
  const Box views[] = {{0, 0, 639, 479}, {1, 1, 637, 464}, {300, 200, 300, 200}, {600, 0, 639, 9}};
  for (const Box& v : views) {
    s->reset();
    s->setviewport(v.left, v.top, v.right, v.bottom, 1);
    for (int n = 0; n < 300; ++n) {
      s->setcolor(pick());
      s->setfillstyle(static_cast<int>(random() % 2), pick());
      s->setlinestyle(0, 0, random() % 2 == 0 ? 1 : 3);
      s->settextjustify(static_cast<int>(random() % 3), static_cast<int>(random() % 3));
      switch (random() % 6) {
        case 0:
          s->line(pick(), pick(), pick(), pick());
          break;
        case 1:
          s->rectangle(pick(), pick(), pick(), pick());
          break;
        case 2:
          s->bar(pick(), pick(), pick(), pick());
          break;
        case 3:
          s->bar3d(pick(), pick(), pick(), pick(), pick(), pick() % 2);
          break;
        case 4:
          s->putpixel(pick(), pick(), pick());
          break;
        default:
          s->outtextxy(pick(), pick(), "Wg_|");
          break;
      }
    }
    EXPECT_EQ(paintedOutside(v), 0);
    EXPECT_EQ(s->settings().viewport.left, v.left);  // the settings were not overwritten
    EXPECT_EQ(s->settings().viewport.bottom, v.bottom);
  }
}

// The clipped line must colour exactly what an unclipped one-pixel-at-a-time line would
// colour inside the clip rectangle, from either end; lines wholly inside it as well as
// lines that cross it.
// The pixels of a one-pixel line inside `view`, step by step in viewport coordinates with
// the error term of the integer line, the start chosen so that the major coordinate grows.
void addStepByStepLine(int x1, int y1, int x2, int y2, const Box& view, bool clip,
                       std::set<std::pair<int, int>>& pixels) {
  const bool xMajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
  int px = x1, py = y1, qx = x2, qy = y2;
  if ((xMajor && x1 > x2) || (!xMajor && y1 > y2)) std::swap(px, qx), std::swap(py, qy);
  const int a = xMajor ? qx - px : qy - py, b = std::abs(xMajor ? qy - py : qx - px);
  const int step = (xMajor ? qy >= py : qx >= px) ? 1 : -1;
  int error = a;  // 2 i b + a, kept below 2 a
  int offset = 0;
  for (int i = 0; i <= a; ++i) {
    const int x = (xMajor ? px + i : px + step * offset) + view.left;
    const int y = (xMajor ? py + step * offset : py + i) + view.top;
    if ((!clip || view.contains(x, y)) && kScreen.contains(x, y)) pixels.insert({x, y});
    error += 2 * b;
    if (error >= 2 * a) error -= 2 * a, ++offset;
  }
}

TEST_F(SurfaceTest, ClippedLinesMatchAStepByStepLine) {
  const Box view{150, 100, 449, 379};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> crossing(-900, 900), inside(0, 279);
  for (int n = 0; n < 800; ++n) {
    auto& coordinate = n % 2 == 0 ? crossing : inside;
    const int x1 = coordinate(random), y1 = coordinate(random);
    const int x2 = coordinate(random), y2 = coordinate(random);
    SCOPED_TRACE(testing::Message() << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")");
    std::set<std::pair<int, int>> expected;
    addStepByStepLine(x1, y1, x2, y2, view, true, expected);
    s->reset();
    s->setviewport(view.left, view.top, view.right, view.bottom, 1);
    s->line(x1, y1, x2, y2);
    EXPECT_EQ(paintedSet(), expected);
    s->reset();
    s->setviewport(view.left, view.top, view.right, view.bottom, 1);
    s->line(x2, y2, x1, y1);
    EXPECT_EQ(paintedSet(), expected);
  }
}

// Level and upright lines, single points and near-level ones drawn as the step-by-step
// line, thin and thick (three side by side), with their ends at and beside every edge of
// a clipping viewport and of the screen, in every line style.
TEST_F(SurfaceTest, LevelAndUprightLinesMatchAStepByStepLine) {
  const Box view{150, 100, 449, 379};
  // Viewport coordinates near the viewport's edges (0 and 299 across, 279 down) and the
  // screen's (-150 and 489 across, -100 and 379 down), and far beyond.
  const int along[] = {-5000, -101, -100, -1, 0, 1, 279, 280, 299, 300, 379, 380, 489, 490, 5000};
  const int across[] = {-151, -150, -101, -100, -1, 0, 279, 280, 299, 300, 379, 380, 489, 490};
  std::vector<std::uint8_t> expected(kScreenWidth * kScreenHeight);
  for (const bool clip : {true, false}) {
    for (const int thickness : {1, 3}) {
      for (const int from : along) {
        for (const int to : along) {
          for (const int at : across) {
            const int style = (from + to + at) & 3;
            for (const bool upright : {false, true}) {
              for (const int slant : {0, 1}) {
                const int ax = upright ? at : from, ay = upright ? from : at;
                const int bx = upright ? at + slant : to, by = upright ? to : at + slant;
                std::set<std::pair<int, int>> pixels;
                for (int d = thickness == 3 ? -1 : 0; d <= (thickness == 3 ? 1 : 0); ++d) {
                  const bool xMajor = std::abs(bx - ax) >= std::abs(by - ay);
                  const int dx = xMajor ? 0 : d, dy = xMajor ? d : 0;
                  addStepByStepLine(ax + dx, ay + dy, bx + dx, by + dy, view, clip, pixels);
                }
                std::fill(expected.begin(), expected.end(), 0);
                for (const auto& [x, y] : pixels) expected[y * kScreenWidth + x] = 15;
                s->reset();
                s->setviewport(view.left, view.top, view.right, view.bottom, clip);
                s->setlinestyle(style, 0xF0F0, thickness);
                s->line(ax, ay, bx, by);
                for (int y = 0; y < kScreenHeight; ++y) {
                  ASSERT_EQ(0, std::memcmp(s->row(y), &expected[y * kScreenWidth], kScreenWidth))
                      << "(" << ax << "," << ay << ")-(" << bx << "," << by << ") thickness "
                      << thickness << " clip " << clip << ", row " << y;
                }
              }
            }
          }
        }
      }
    }
  }
}

TEST_F(SurfaceTest, LinesIncludeBothEndPoints) {
  using Pixels = std::set<std::pair<int, int>>;
  struct Case {
    int x1, y1, x2, y2;
    Pixels expected;
  };
  const Case cases[] = {
      {3, 3, 3, 3, {{3, 3}}},
      {10, 4, 14, 4, {{10, 4}, {11, 4}, {12, 4}, {13, 4}, {14, 4}}},
      {7, 9, 7, 6, {{7, 6}, {7, 7}, {7, 8}, {7, 9}}},
      {20, 20, 24, 24, {{20, 20}, {21, 21}, {22, 22}, {23, 23}, {24, 24}}},
      {24, 20, 20, 24, {{24, 20}, {23, 21}, {22, 22}, {21, 23}, {20, 24}}},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},  // halves round away from the start
      {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},  // the same pixels backwards
      {50, 10, 51, 15, {{50, 10}, {50, 11}, {50, 12}, {51, 13}, {51, 14}, {51, 15}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    s->reset();
    s->line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(paintedSet(), c.expected);
  }
}

// A pixel column is the putpixels of its rows: cut at the clip rectangle and the screen,
// empty when its top lies below its bottom, its colour cut to four bits.
TEST_F(SurfaceTest, PixelColumnIsItsPutpixels) {
  struct Case {
    Box view;
    bool clip;
    int x, top, bottom, colour;
  };
  const Case cases[] = {
      {kScreen, true, 20, 100, 169, 12},
      {{10, 10, 100, 100}, true, 5, -20, 200, 28},   // cut at the viewport, colour 28 shows 12
      {{10, 10, 100, 100}, false, 5, -20, 600, 3},   // cut at the screen only
      {{10, 10, 100, 100}, true, 95, 0, 50, 9},      // x outside the viewport
      {kScreen, true, 639, 478, 481, 2},             // the last column and row
      {kScreen, true, 30, 50, 49, 4},                // empty
      {kScreen, true, -1, 0, 479, 5},                // off the screen
  };
  Surface expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.top << ".." << c.bottom);
    s->reset();
    expected.reset();
    for (Surface* surface : {s.get(), &expected}) {
      surface->setviewport(c.view.left, c.view.top, c.view.right, c.view.bottom, c.clip);
    }
    s->putpixelColumn(c.x, c.top, c.bottom, c.colour);
    for (int y = c.top; y <= c.bottom; ++y) expected.putpixel(c.x, y, c.colour);
    for (int y = 0; y < kScreenHeight; ++y) {
      ASSERT_EQ(0, std::memcmp(s->row(y), expected.row(y), kScreenWidth)) << "row " << y;
    }
  }
}

TEST_F(SurfaceTest, ThickLinesAreThreeParallelLinesCutAtTheScreenBorder) {
  s->setlinestyle(0, 4, 3);
  s->setcolor(12);
  s->line(0, 0, 639, 0);  // the row above the screen is cut away
  EXPECT_EQ(count(12, {0, 0, 639, 1}), 2 * kScreenWidth);
  EXPECT_EQ(count(12), 2 * kScreenWidth);

  s->reset();
  s->setlinestyle(0, 4, 3);
  s->line(639, 0, 639, 479);  // the column right of the screen is cut away
  EXPECT_EQ(count(15, {638, 0, 639, 479}), 2 * kScreenHeight);
  EXPECT_EQ(count(15), 2 * kScreenHeight);

  s->reset();
  s->setlinestyle(0, 4, 3);
  s->line(100, 50, 110, 55);    // more horizontal: offset in y
  s->line(300, 50, 303, 60);    // more vertical: offset in x
  s->line(400, 100, 410, 110);  // diagonal: counts as horizontal, offset in y
  EXPECT_EQ(count(15), 3 * 11 + 3 * 11 + 3 * 11);
  EXPECT_EQ(s->pixel(400, 99), 15);
  EXPECT_EQ(s->pixel(399, 100), 0);
  for (int d = -1; d <= 1; ++d) {
    EXPECT_EQ(s->pixel(100, 50 + d), 15);
    EXPECT_EQ(s->pixel(110, 55 + d), 15);
    EXPECT_EQ(s->pixel(300 + d, 50), 15);
    EXPECT_EQ(s->pixel(303 + d, 60), 15);
  }
}

TEST_F(SurfaceTest, RectangleOutlinesBothCornersAndLeavesTheInsideAlone) {
  s->setcolor(10);
  s->rectangle(30, 40, 20, 10);  // reversed corners
  const Box outline{20, 10, 30, 40};
  EXPECT_EQ(count(10, outline), 2 * 11 + 2 * 31 - 4);
  EXPECT_EQ(count(0, {21, 11, 29, 39}), 9 * 29);
  EXPECT_EQ(paintedOutside(outline), 0);
  for (auto [x, y] : {std::pair{20, 10}, {30, 10}, {20, 40}, {30, 40}})
    EXPECT_EQ(s->pixel(x, y), 10);

  s->reset();
  s->setlinestyle(0, 4, 3);
  s->rectangle(20, 10, 30, 40);
  EXPECT_EQ(paintedBounds().left, 19);
  EXPECT_EQ(paintedBounds().right, 31);
  EXPECT_EQ(paintedBounds().top, 9);
  EXPECT_EQ(paintedBounds().bottom, 41);
  EXPECT_EQ(count(0, {22, 12, 28, 38}), 7 * 27);
}

TEST_F(SurfaceTest, ViewportOriginTranslatesEveryOperation) {
  s->setviewport(10, 20, 300, 200, 1);
  s->putpixel(0, 0, 3);
  s->setcolor(4);
  s->line(5, 0, 7, 0);
  s->setfillstyle(1, 5);
  s->bar(0, 10, 1, 11);
  s->outtextxy(40, 40, "I");  // row 0 of I is .XXXXX..
  EXPECT_EQ(s->pixel(10, 20), 3);
  EXPECT_EQ(count(4, {15, 20, 17, 20}), 3);
  EXPECT_EQ(count(5, {10, 30, 11, 31}), 4);
  EXPECT_EQ(s->pixel(50, 60), 0);
  EXPECT_EQ(count(4, {51, 60, 55, 60}), 5);
  EXPECT_EQ(count(0, {0, 0, 9, 479}), 10 * 480);
}

TEST_F(SurfaceTest, ClearViewportPaintsOnlyTheViewportAndKeepsTheFill) {
  s->bar(0, 0, 639, 479);
  s->setviewport(100, 100, 199, 149, 1);
  s->setfillstyle(1, 4);
  s->clearviewport();
  EXPECT_EQ(count(0, {100, 100, 199, 149}), 100 * 50);
  EXPECT_EQ(count(15), kScreenWidth * kScreenHeight - 100 * 50);
  EXPECT_EQ(s->settings().fillPattern, 1);
  EXPECT_EQ(s->settings().fillColour, 4);
  EXPECT_EQ(s->settings().currentX, 0);
  EXPECT_EQ(s->settings().currentY, 0);
}

TEST_F(SurfaceTest, Bar3dFillsAndOutlinesTheFrontFaceAndDrawsTheDepthEdges) {
  s->setcolor(12);
  s->setfillstyle(1, 9);
  s->bar3d(100, 100, 110, 120, 5, 1);
  EXPECT_EQ(count(9, {101, 101, 109, 119}), 9 * 19);  // the inside of the face
  EXPECT_EQ(count(12, {100, 100, 110, 120}), 2 * 11 + 2 * 21 - 4);
  // Receding side and top, each a line of depth + 1 pixels or the back edges.
  for (auto [x, y] : {std::pair{115, 115},
                      {113, 117},
                      {115, 95},
                      {115, 105},
                      {105, 95},
                      {102, 98},
                      {110, 95},
                      {113, 97}}) {
    EXPECT_EQ(s->pixel(x, y), 12) << x << "," << y;
  }
  // Only the front face is filled: the side and the top stay black inside.
  EXPECT_EQ(s->pixel(112, 110), 0);
  EXPECT_EQ(s->pixel(106, 98), 0);
  EXPECT_EQ(paintedOutside({100, 95, 115, 120}), 0);
  // The five edges have 6 + 21 + 6 + 11 + 6 pixels; 7 of them are shared with the face or
  // with another edge ((115, 95) is on three).
  const int sideAndTop = 50 - 7;
  EXPECT_EQ(count(12), 2 * 11 + 2 * 21 - 4 + sideAndTop);

  s->reset();
  s->setcolor(12);
  s->bar3d(100, 100, 110, 120, 5, 0);  // without the top
  EXPECT_EQ(s->pixel(115, 95), 12);
  EXPECT_EQ(s->pixel(105, 95), 0);
  EXPECT_EQ(s->pixel(113, 97), 0);
  EXPECT_EQ(s->pixel(102, 98), 0);
}

TEST_F(SurfaceTest, FlatBar3dHasAOneRowFace) {
  // A bar of height 0 as the bar diagrams draw it: front face y 384, x 299 to 304.
  s->setcolor(12);
  s->setfillstyle(1, 3);
  s->bar3d(299, 384, 304, 384, 2, 1);
  EXPECT_EQ(count(12, {299, 384, 304, 384}), 6);
  EXPECT_EQ(count(12, {0, 385, 639, 479}), 0);
  EXPECT_EQ(s->pixel(306, 382), 12);
  EXPECT_EQ(s->pixel(301, 382), 12);
  EXPECT_EQ(paintedBounds().top, 382);
}

TEST_F(SurfaceTest, EmptyFillPaintsTheBackground) {
  s->bar(0, 0, 99, 99);
  s->setfillstyle(0, 14);
  s->bar(10, 10, 19, 19);
  s->setcolor(15);
  s->bar3d(40, 40, 50, 50, 3, 1);
  EXPECT_EQ(count(0, {10, 10, 19, 19}), 100);
  EXPECT_EQ(count(0, {41, 41, 49, 49}), 81);
  EXPECT_EQ(count(14), 0);
}

TEST_F(SurfaceTest, ColoursKeepTheirLowFourBits) {
  const std::pair<int, int> cases[] = {{15, 15}, {16, 0}, {17, 1}, {30, 14}, {255, 15}, {-1, 15}};
  for (auto [given, shown] : cases) {
    SCOPED_TRACE(given);
    s->reset();
    s->putpixel(0, 0, given);
    s->setcolor(given);
    s->line(0, 1, 9, 1);
    s->setfillstyle(1, given);
    s->bar(0, 2, 9, 2);
    EXPECT_EQ(s->pixel(0, 0), shown);
    EXPECT_EQ(count(shown, {0, 1, 9, 2}), 20);
    EXPECT_EQ(s->getcolor(), given);  // the setting keeps what was passed
    EXPECT_EQ(s->settings().fillColour, given);
  }
}

// Pixels of `text` drawn with its first cell at (left, top), screen coordinates.
std::set<std::pair<int, int>> glyphPixels(const char* text, int left, int top) {
  std::set<std::pair<int, int>> set;
  for (int i = 0; text[i] != '\0'; ++i) {
    const std::uint8_t* glyph = fontGlyph(static_cast<unsigned char>(text[i]));
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (glyph[r] & (0x80 >> c)) set.insert({left + 8 * i + c, top + r});
  }
  return set;
}

TEST_F(SurfaceTest, TextIsPlacedByTheJustification) {
  struct Case {
    int horizontal, vertical, left, top;  // where the first cell lands for "Hg" at (100, 50)
  };
  const Case cases[] = {
      {0, 2, 100, 50},  // left, top
      {1, 2, 92, 50},   // centred: starts half the width (16) left
      {2, 2, 84, 50},   // right: ends at x
      {0, 0, 100, 43},  // bottom row at y
      {0, 1, 100, 46},  // centred vertically
      {1, 1, 92, 46},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.horizontal << "," << c.vertical);
    s->reset();
    s->settextjustify(c.horizontal, c.vertical);
    s->setcolor(11);
    s->outtextxy(100, 50, "Hg");
    EXPECT_EQ(paintedSet(), glyphPixels("Hg", c.left, c.top));
    EXPECT_EQ(count(11), static_cast<int>(glyphPixels("Hg", 0, 0).size()));
  }
}

TEST_F(SurfaceTest, CentredTextStaysInItsCells) {
  // The work area as the status line leaves it; "Memory" at (430, 85) covers x 406 to
  // 453 and y 85 to 92 of the viewport, which is x 407 to 454, y 86 to 93 of the screen.
  s->setviewport(1, 1, 637, 464, 1);
  s->settextjustify(1, 2);
  s->outtextxy(430, 85, "Memory");
  const Box b = paintedBounds();
  EXPECT_EQ(b.left, 407);   // the left stroke of M
  EXPECT_EQ(b.top, 86);     // the top of M
  EXPECT_EQ(b.bottom, 93);  // the tail of y
  EXPECT_LE(b.right, 454);
  EXPECT_EQ(paintedSet(), glyphPixels("Memory", 407, 86));
  EXPECT_EQ(s->textwidth("Memory"), 48);
  EXPECT_EQ(s->textheight("M"), 8);
}

TEST_F(SurfaceTest, TextDrawsOnlyTheGlyphPixelsAndIsCutPixelByPixel) {
  s->setfillstyle(1, 1);
  s->bar(0, 0, 639, 479);
  s->setviewport(100, 100, 200, 200, 1);
  s->setcolor(14);
  s->outtextxy(-4, 0, "H");  // half of the H lies left of the viewport
  std::set<std::pair<int, int>> expected;
  for (auto p : glyphPixels("H", 96, 100))
    if (p.first >= 100) expected.insert(p);
  int yellow = 0;
  for (int y = 100; y < 108; ++y)
    for (int x = 96; x < 104; ++x) {
      const bool set = expected.count({x, y}) != 0;
      EXPECT_EQ(s->pixel(x, y), set ? 14 : 1) << x << "," << y;
      yellow += set;
    }
  EXPECT_GT(yellow, 0);
  EXPECT_EQ(count(14), yellow);
}

// Every character, whole and cut at each side of the clip rectangle, writes exactly its
// glyph's set pixels over a ground of another colour.
TEST_F(SurfaceTest, EveryCharacterDrawsItsGlyphPixelsWholeAndCut) {
  const Box view{100, 100, 300, 200};
  for (int code = 1; code < 256; ++code) {
    const char text[] = {static_cast<char>(code), '\0'};
    for (const auto& [x, y] : {std::pair{50, 50}, std::pair{-3, 50}, std::pair{196, 50},
                               std::pair{50, -5}, std::pair{50, 97}}) {
      s->reset();
      s->setfillstyle(1, 9);
      s->bar(0, 0, 639, 479);
      s->setviewport(view.left, view.top, view.right, view.bottom, 1);
      s->setcolor(14);
      s->outtextxy(x, y, text);
      const std::uint8_t* glyph = fontGlyph(static_cast<unsigned char>(code));
      int wrong = 0;
      for (int row = -1; row <= 8; ++row) {
        for (int column = -1; column <= 8; ++column) {
          const int sx = view.left + x + column, sy = view.top + y + row;
          if (!kScreen.contains(sx, sy)) continue;
          const bool set = row >= 0 && row < 8 && column >= 0 && column < 8 &&
                           (glyph[row] & (0x80u >> column)) != 0 && view.contains(sx, sy);
          wrong += s->pixel(sx, sy) != (set ? 14 : 9);
        }
      }
      EXPECT_EQ(wrong, 0) << "character " << code << " at " << x << "," << y;
    }
  }
}

TEST_F(SurfaceTest, CharactersOutsideThePrintableRangeDrawNothingButTakeTheirPlace) {
  s->outtextxy(0, 0, "\x01\x1f\x7f\x80\xff");
  EXPECT_EQ(count(0), kScreenWidth * kScreenHeight);
  s->outtextxy(0, 0,
               "\x01"
               "A");
  EXPECT_EQ(paintedSet(), glyphPixels("A", 8, 0));
  EXPECT_EQ(s->textwidth("\x01"
                         "A"),
            16);
}

TEST_F(SurfaceTest, DrawingCountsAndSettingsDoNot) {
  const std::uint64_t before = s->drawCount();
  s->setcolor(3);
  s->setfillstyle(1, 2);
  s->setviewport(0, 0, 10, 10, 1);
  s->settextjustify(1, 1);
  EXPECT_EQ(s->drawCount(), before);
  s->putpixel(500, 400, 7);  // clipped away, still a drawing operation
  EXPECT_GT(s->drawCount(), before);
}

int ticks = 0;
void countTick() { ++ticks; }

TEST_F(SurfaceTest, TheTickHookRunsOnceEvery256DrawingOperations) {
  Surface::setTickHook(countTick);
  ticks = 0;
  for (int i = 0; i < 1000; ++i) s->setcolor(i);
  EXPECT_EQ(ticks, 0);
  // Draw up to the next tick, wherever the count stands, then measure the period.
  for (int i = 0; i < 256 && ticks == 0; ++i) s->putpixel(i, 0, 1);
  ASSERT_EQ(ticks, 1);
  int operations = 0;
  while (ticks == 1 && operations < 1000) {
    s->rectangle(0, 0, 5, 5);  // one operation, not four
    ++operations;
  }
  EXPECT_EQ(operations, 256);
  Surface::setTickHook(nullptr);
  for (int i = 0; i < 512; ++i) s->bar(0, 0, 1, 1);
  EXPECT_EQ(ticks, 2);
}

// The font's layout rules, which keep neighbouring characters apart and lines aligned.
TEST(Font, EveryPrintableCharacterHasItsOwnGlyphAndOthersAreBlank) {
  std::set<std::string> seen;
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t* glyph = fontGlyph(static_cast<unsigned char>(c));
    int bits = 0;
    for (int r = 0; r < 8; ++r) bits += glyph[r] != 0;
    if (c > 32 && c < 127) {
      EXPECT_GT(bits, 0) << "character " << c;
      EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<const char*>(glyph), 8)).second)
          << "character " << c << " looks like another";
    } else {
      EXPECT_EQ(bits, 0) << "character " << c;
    }
  }
}

TEST(Font, LettersAndDigitsKeepColumnSevenAndOnlyDescendersUseRowSeven) {
  const std::string descenders = "gjpqy";
  for (int c = 0; c < 256; ++c) {
    if (!std::isalnum(c)) continue;
    const std::uint8_t* glyph = fontGlyph(static_cast<unsigned char>(c));
    for (int r = 0; r < 8; ++r) EXPECT_EQ(glyph[r] & 1, 0) << char(c) << " row " << r;
    const bool descends = descenders.find(static_cast<char>(c)) != std::string::npos;
    EXPECT_EQ(glyph[7] != 0, descends) << char(c);
  }
}

// The library bookkeeping on the program's one surface.
class GraphicsLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    setGraphicsFailureDetail(nullptr);
    closegraph();
    graphresult();
  }
  void TearDown() override { setGraphicsFailureDetail(nullptr); }
};

TEST_F(GraphicsLibrary, DetectgraphReportsVgaUnlessTheDisplayFailed) {
  int driver = DETECT, mode = 0;
  detectgraph(driver, mode);
  EXPECT_EQ(driver, VGA);
  EXPECT_EQ(mode, VGAHI);
  EXPECT_EQ(graphresult(), grOk);

  setGraphicsFailureDetail("no display");
  driver = DETECT;
  detectgraph(driver, mode);
  EXPECT_EQ(driver, grNotDetected);
  EXPECT_EQ(graphresult(), grNotDetected);
  EXPECT_EQ(graphresult(), grOk);  // reading resets it
  EXPECT_STREQ(graphicsFailureDetail(), "no display");
}

TEST_F(GraphicsLibrary, InitgraphOpensOnlyVgaHigh) {
  screenSurface().setcolor(3);
  screenSurface().bar(0, 0, 9, 9);
  int driver = DETECT, mode = 0;
  initgraph(driver, mode, "");
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_TRUE(graphicsOpen());
  EXPECT_TRUE(inGraphicsMode());
  EXPECT_EQ(getgraphmode(), VGAHI);
  EXPECT_EQ(screenSurface().pixel(5, 5), 0);
  EXPECT_EQ(screenSurface().getcolor(), 15);
  closegraph();

  struct Case {
    int driver, mode, result;
  };
  for (const Case& c : {Case{EGA, 1, -10}, Case{VGA, 0, -10}, Case{CGA, 1, -10}}) {
    driver = c.driver;
    mode = c.mode;
    initgraph(driver, mode, "");
    EXPECT_EQ(graphresult(), c.result) << c.driver << "," << c.mode;
    EXPECT_FALSE(graphicsOpen());
  }

  setGraphicsFailureDetail("the window could not be opened");
  driver = VGA;
  mode = VGAHI;
  initgraph(driver, mode, "");
  EXPECT_EQ(graphresult(), grNotDetected);
  EXPECT_FALSE(graphicsOpen());
}

TEST_F(GraphicsLibrary, ModeSwitches) {
  int driver = VGA, mode = VGAHI;
  initgraph(driver, mode, "");
  textScreen().gotoXY(5, 7);
  textScreen().put('x');
  restorecrtmode();  // the text mode comes back empty, the cursor at the top left
  EXPECT_FALSE(inGraphicsMode());
  EXPECT_TRUE(graphicsOpen());
  EXPECT_EQ(textScreen().cell(5, 7).character, ' ');
  EXPECT_EQ(textScreen().column(), 1);
  EXPECT_EQ(textScreen().row(), 1);
  textScreen().put('y');
  restorecrtmode();  // already in text mode: what is there stays
  EXPECT_EQ(textScreen().cell(1, 1).character, 'y');
  setgraphmode(VGAHI);
  EXPECT_TRUE(inGraphicsMode());
  closegraph();
  EXPECT_FALSE(inGraphicsMode());
  EXPECT_FALSE(graphicsOpen());
  restorecrtmode();  // after closegraph, as the program end does: nothing to do
  EXPECT_FALSE(inGraphicsMode());
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 479);
  EXPECT_EQ(getmaxcolor(), 15);
}

TEST_F(GraphicsLibrary, SetgraphmodeResetsEverySetting) {
  int driver = VGA, mode = VGAHI;
  initgraph(driver, mode, "");
  setviewport(1, 1, 637, 464, 1);
  setcolor(14);
  setfillstyle(0, 0);
  setlinestyle(0, 4, 3);
  settextstyle(0, 0, 2);
  settextjustify(1, 2);
  bar3d(10, 10, 50, 50, 3, 1);
  outtextxy(100, 100, "Zorvane");

  setgraphmode(VGAHI);

  const SurfaceSettings& st = screenSurface().settings();
  EXPECT_EQ(st.colour, 15);
  EXPECT_EQ(st.fillPattern, 1);
  EXPECT_EQ(st.fillColour, 15);
  EXPECT_EQ(st.lineThickness, 1);
  EXPECT_EQ(st.textSize, 1);
  EXPECT_EQ(st.justifyHorizontal, 0);
  EXPECT_EQ(st.justifyVertical, 2);
  EXPECT_EQ(st.viewport.left, 0);
  EXPECT_EQ(st.viewport.right, 639);
  EXPECT_EQ(st.viewport.bottom, 479);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(screenSurface().pixel(x, y), 0);
  // The free functions draw on the same surface.
  bar(0, 0, 0, 0);
  EXPECT_EQ(screenSurface().pixel(0, 0), 15);
  EXPECT_EQ(textheight("M"), 8);
}

TEST_F(GraphicsLibrary, ErrorMessages) {
  const std::pair<int, const char*> cases[] = {
      {0, "No error"},
      {-1, "Graphics not initialized (use initgraph)"},
      {-2, "Graphics hardware not detected"},
      {-3, "Device driver file not found"},
      {-10, "Invalid graphics mode for selected driver"},
      {-11, "Graphics error"},
      {-18, "Invalid version number"},
      {-16, "Graphics error (-16)"},
      {7, "Graphics error (7)"},
  };
  for (auto [code, text] : cases) EXPECT_STREQ(grapherrormsg(code), text) << code;

  // The standard text stays the standard text when the window failed; its reason goes
  // on the line after it, written by the graphics check.
  setGraphicsFailureDetail("No available video device");
  EXPECT_STREQ(grapherrormsg(-2), "Graphics hardware not detected");
  EXPECT_STREQ(graphicsFailureDetail(), "No available video device");
}

}  // namespace

namespace {

// The shown texts as "left,top:text" in the order they were drawn.
std::vector<std::string> shownTexts(const Surface& surface) {
  std::vector<std::string> texts;
  for (int i = 0; i < surface.shownTextCount(); ++i) {
    const Surface::ShownText& shown = surface.shownText(i);
    texts.push_back(std::to_string(shown.left) + "," + std::to_string(shown.top) + ":" + shown.text);
  }
  return texts;
}

TEST_F(SurfaceTest, ShownTextsFollowWhatTheScreenSays) {
  s->setviewport(10, 20, 600, 400, 1);
  s->setcolor(14);
  s->outtextxy(5, 5, "Net 1");  // at the viewport origin plus (5, 5)
  s->settextjustify(1, 2);
  s->outtextxy(100, 50, "abcd");  // centred: it starts 16 pixels left
  s->settextjustify(0, 2);
  s->outtextxy(5, 100, "   ");  // blanks say nothing
  s->outtextxy(700, 5, "clipped away");
  EXPECT_EQ(shownTexts(*s), (std::vector<std::string>{"15,25:Net 1", "94,70:abcd"}));

  // A text over the place of another replaces it; one in the colour of its ground only
  // erases, one in black on white is read.
  s->outtextxy(5, 5, "Net 2");
  EXPECT_EQ(shownTexts(*s), (std::vector<std::string>{"94,70:abcd", "15,25:Net 2"}));
  s->setcolor(16);  // colour 0 by its four bits
  s->outtextxy(84, 50, "abcd");
  EXPECT_EQ(shownTexts(*s), (std::vector<std::string>{"15,25:Net 2"}));
  s->setfillstyle(1, 15);
  s->bar(300, 0, 400, 20);
  s->outtextxy(300, 0, "black");
  EXPECT_EQ(shownTexts(*s), (std::vector<std::string>{"15,25:Net 2", "310,20:black"}));
  s->setfillstyle(0, 0);
  s->bar(300, 0, 400, 20);

  // A fill over a text's first character takes it away, one beside it does not.
  s->setcolor(14);
  s->outtextxy(5, 200, "kept");
  s->setfillstyle(0, 0);
  s->bar(0, 0, 4, 10);
  s->bar(5, 5, 5, 5);
  EXPECT_EQ(shownTexts(*s), (std::vector<std::string>{"15,220:kept"}));
  s->clearviewport();
  EXPECT_TRUE(shownTexts(*s).empty());

  // Texts sharing a row go one by one, whichever fills come between them: the fills
  // between and beside their places keep them, also after one of them went.
  s->setcolor(14);
  for (const int x : {40, 200, 400}) s->outtextxy(x, 300, "row");
  s->setfillstyle(0, 0);
  s->bar(100, 290, 190, 310);
  s->bar(400, 300, 400, 300);
  EXPECT_EQ(shownTexts(*s), (std::vector<std::string>{"50,320:row", "210,320:row"}));
  s->bar(41, 300, 180, 305);
  s->bar(300, 280, 580, 300);
  EXPECT_EQ(shownTexts(*s), (std::vector<std::string>{"50,320:row", "210,320:row"}));
  s->outtextxy(500, 300, "late");
  s->bar(195, 300, 200, 300);
  s->bar(490, 300, 510, 300);
  EXPECT_EQ(shownTexts(*s), (std::vector<std::string>{"50,320:row"}));
  s->clearviewport();

  // A long text is cut to the store's length; a full store lets the oldest go.
  s->setviewport(0, 0, kScreenWidth - 1, kScreenHeight - 1, 1);
  const std::string longText(100, 'x');
  s->outtextxy(0, 0, longText.c_str());
  EXPECT_EQ(std::strlen(s->shownText(0).text), std::size_t{Surface::kShownTextLength});
  for (int i = 0; i < Surface::kMostShownTexts; ++i) s->outtextxy(i % 70 * 9, 100 + i / 70 * 9, "y");
  EXPECT_EQ(s->shownTextCount(), Surface::kMostShownTexts);
  EXPECT_EQ(shownTexts(*s).front(), "0,100:y");
  // Past the end of the store, texts go and come in order; a fill among them keeps the
  // order of the rest.
  s->outtextxy(0, 300, "z1");
  s->outtextxy(0, 310, "z2");
  EXPECT_EQ(s->shownTextCount(), Surface::kMostShownTexts);
  EXPECT_EQ(shownTexts(*s).front(), "18,100:y");
  s->bar(0, 100, 100, 100);
  s->outtextxy(0, 320, "z3");
  const std::vector<std::string> afterFill = shownTexts(*s);
  EXPECT_EQ(afterFill.size(), std::size_t{Surface::kMostShownTexts - 10 + 1});
  EXPECT_EQ(afterFill.front(), "108,100:y");
  EXPECT_EQ(std::vector<std::string>(afterFill.end() - 3, afterFill.end()),
            (std::vector<std::string>{"0,300:z1", "0,310:z2", "0,320:z3"}));
  s->reset();
  EXPECT_EQ(s->shownTextCount(), 0);
}

}  // namespace
