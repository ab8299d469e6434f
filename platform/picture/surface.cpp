// The drawing operations of the surface. Each one works in viewport coordinates: it
// translates by the viewport origin, intersects the result with the clip rectangle once
// (the viewport when clipping is on, always the screen) and then writes raw pixels, so no
// argument, however large, negative or reversed, reaches outside the framebuffer.
#include "platform/picture/surface.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/picture/font.h"
#include "platform/picture/palette.h"

namespace {

// Coordinates are widened to 64 bits before translating, so an int argument plus an int
// viewport origin cannot overflow.
using Coord = long long;
// The exact line clip multiplies two widened coordinates.
__extension__ using Wide = __int128;

Surface::TickHook tickHook = nullptr;
int operationsSinceTick = 0;
constexpr int kOperationsPerTick = 256;

// A colour number as the framebuffer holds it: only the low four bits, as on a display
// with four colour planes, so 16 shows black, 17 blue, ... and the screens may pass
// pattern numbers above 15 unchanged.
std::uint8_t planes(int colour) { return static_cast<std::uint8_t>(colour & 15); }

Coord ceilDiv(Wide numerator, Wide divisor) {  // divisor > 0
  Wide quotient = numerator / divisor;
  if (numerator % divisor != 0 && numerator > 0) ++quotient;
  return static_cast<Coord>(quotient);
}

constexpr SurfaceSettings kDefaultSettings = {
    .colour = kWhite,
    .fillPattern = 1,
    .fillColour = kWhite,
    .lineStyle = 0,
    .lineThickness = 1,
    .textFont = 0,
    .textDirection = 0,
    .textSize = 1,
    .justifyHorizontal = 0,
    .justifyVertical = 2,
    .viewport = {0, 0, kScreenWidth - 1, kScreenHeight - 1, true},
    .currentX = 0,
    .currentY = 0,
};

constexpr int kGlyphSize = 8;

// The shortest run a memset fills. In the page a memset leaves the module for the
// browser's own fill, which costs more than a line's writes.
#if defined(__EMSCRIPTEN__)
constexpr std::size_t kLongRun = 256;
#else
constexpr std::size_t kLongRun = 32;
#endif

// `width` pixels of one colour from `at`. Most runs of a Run's display (the bars' faces and
// edges, the panel cells) are a few pixels wide, where starting a memset costs more than
// the writes: those are written as overlapping words, sixteen pixels at a time and less.
void fillRun(std::uint8_t* at, std::size_t width, std::uint8_t colour) {
  if (width >= kLongRun) {
    std::memset(at, colour, width);
    return;
  }
  const std::uint64_t word = 0x0101010101010101U * colour;
  if (width >= 16) {
    const std::uint64_t words[2] = {word, word};
    for (std::size_t done = 0; done + 16 < width; done += 16) std::memcpy(at + done, words, 16);
    std::memcpy(at + width - 16, words, 16);
  } else if (width >= 8) {
    for (std::size_t done = 0; done + 8 < width; done += 8) std::memcpy(at + done, &word, 8);
    std::memcpy(at + width - 8, &word, 8);
  } else if (width >= 4) {
    std::memcpy(at, &word, 4);
    std::memcpy(at + width - 4, &word, 4);
  } else if (width > 0) {
    at[0] = colour;
    at[width / 2] = colour;
    at[width - 1] = colour;
  }
}

}  // namespace

struct Surface::Area {
  Coord left, top, right, bottom;  // screen coordinates, both corners included
  bool empty() const { return left > right || top > bottom; }
  Area intersect(const Area& other) const {
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
  }
};

Surface::Surface() { reset(); }

void Surface::setTickHook(TickHook hook) { tickHook = hook; }

void Surface::reset() {
  settings_ = kDefaultSettings;
  std::memset(pixels_, 0, sizeof pixels_);
  shownTextCount_ = 0;
  oldestShownText_ = 0;
  std::memset(textsOnRow_, 0, sizeof textsOnRow_);
  drawn();
}

// Every drawing operation ends here once: the draw count tells the picture-takers that
// something was drawn, and every few hundred operations a window may present. Never
// called in the middle of a primitive, so a presented frame never shows half a shape.
void Surface::drawn() {
  ++drawCount_;
  if (++operationsSinceTick >= kOperationsPerTick) {
    operationsSinceTick = 0;
    if (tickHook != nullptr) tickHook();
  }
}

// Pattern 0 is the empty fill, which paints the background; every other pattern is drawn
// solid in the fill colour.
std::uint8_t Surface::fillColour() const {
  return settings_.fillPattern == 0 ? std::uint8_t{0} : planes(settings_.fillColour);
}

Surface::Area Surface::clipArea() const {
  Area screen{0, 0, kScreenWidth - 1, kScreenHeight - 1};
  const ViewPort& v = settings_.viewport;
  if (!v.clip) return screen;
  return screen.intersect({v.left, v.top, v.right, v.bottom});
}

// Writes an area that the caller has already cut to the screen or the clip rectangle.
// Texts under it stay noted: only fills and texts take them away.
void Surface::paintArea(const Area& area, std::uint8_t colour) {
  if (area.empty()) return;
  if (area.left == area.right) {
    // The column's pixels may alias the area: its ends are read once.
    const Coord bottom = area.bottom;
    std::uint8_t* at = &pixels_[area.top][area.left];
    for (Coord y = area.top; y <= bottom; ++y, at += kScreenWidth) *at = colour;
    return;
  }
  const auto width = static_cast<std::size_t>(area.right - area.left + 1);
  for (Coord y = area.top; y <= area.bottom; ++y) fillRun(&pixels_[y][area.left], width, colour);
}

void Surface::fillArea(const Area& area, std::uint8_t colour) {
  if (area.empty()) return;
  forgetTexts(area);
  paintArea(area, colour);
}

// The rows where texts start are counted, each with the span of the places its texts start
// at, so that the many fills of a Run's display that cover no text's start cost a look at
// their rows only, eight rows at a time where no text starts. The span may be wider than
// its texts after one of them went, never narrower.
bool Surface::textsMayStartIn(const Area& area) const {
  for (Coord y = area.top; y <= area.bottom; ++y) {
    if (y + 8 <= area.bottom + 1) {
      std::uint64_t eightRows;
      std::memcpy(&eightRows, &textsOnRow_[y], sizeof eightRows);
      if (eightRows == 0) {
        y += 7;
        continue;
      }
    }
    const RowTexts& row = rowTexts_[y];
    if (textsOnRow_[y] != 0 && row.left <= area.right && row.right >= area.left) return true;
  }
  return false;
}

void Surface::textStarts(int left, int top) {
  RowTexts& row = rowTexts_[top];
  if (textsOnRow_[top]++ == 0) row = {left, left};
  row.left = std::min(row.left, left);
  row.right = std::max(row.right, left);
}

void Surface::forgetTexts(const Area& area) {
  if (area.empty() || !textsMayStartIn(area)) return;
  int kept = 0;
  for (int i = 0; i < shownTextCount_; ++i) {
    const ShownText& shown = shownTextAt(i);
    const bool covered = shown.left >= area.left && shown.left <= area.right &&
                         shown.top >= area.top && shown.top <= area.bottom;
    if (covered) {
      --textsOnRow_[shown.top];
    } else {
      // Moved only behind a text that went: most fills cover none.
      if (kept != i) shownTextAt(kept) = shown;
      ++kept;
    }
  }
  shownTextCount_ = kept;
}

// A text whose first character is shown; blanks alone say nothing, nor does a text with
// nothing of another colour round its strokes (one drawn on its own colour, which is
// unseen or only erases). When the store is full the oldest text gives way.
void Surface::noteText(const Area& box, const char* text, std::uint8_t colour) {
  if (text[std::strspn(text, " ")] == '\0') return;
  bool seen = false;
  for (Coord y = box.top; y <= box.bottom && !seen; ++y) {
    for (Coord x = box.left; x <= box.right && !seen; ++x) seen = pixels_[y][x] != colour;
  }
  if (!seen) return;
  if (shownTextCount_ == kMostShownTexts) {
    --textsOnRow_[shownTextAt(0).top];
    oldestShownText_ = (oldestShownText_ + 1) % kMostShownTexts;
    --shownTextCount_;
  }
  textStarts(static_cast<int>(box.left), static_cast<int>(box.top));
  ShownText& shown = shownTextAt(shownTextCount_++);
  shown.left = static_cast<int>(box.left);
  shown.top = static_cast<int>(box.top);
  const std::size_t length = std::min(std::strlen(text), std::size_t{kShownTextLength});
  std::memcpy(shown.text, text, length);
  shown.text[length] = '\0';
}

void Surface::setviewport(int left, int top, int right, int bottom, int clip) {
  // Kept as given: a viewport partly off the screen is cut at the screen edge when
  // clipping, and one with reversed corners clips everything away.
  settings_.viewport = {left, top, right, bottom, clip != 0};
  settings_.currentX = 0;
  settings_.currentY = 0;
}

// The viewport is cleared whether or not it clips, and only the part on the screen.
void Surface::clearviewport() {
  const ViewPort& v = settings_.viewport;
  const Area screen{0, 0, kScreenWidth - 1, kScreenHeight - 1};
  fillArea(screen.intersect({v.left, v.top, v.right, v.bottom}), 0);
  settings_.currentX = 0;
  settings_.currentY = 0;
  drawn();
}

// Settings keep their arguments as given; colours are cut to four bits only where a pixel
// is written, so a caller reading the settings back sees what it passed.
void Surface::setcolor(int colour) { settings_.colour = colour; }

void Surface::setfillstyle(int pattern, int colour) {
  settings_.fillPattern = pattern;
  settings_.fillColour = colour;
}

// Every style draws solid lines and the user pattern is ignored (the program uses only
// solid lines); a thickness of 3 gives thick lines, any other value thin ones.
void Surface::setlinestyle(int style, unsigned /*pattern*/, int thickness) {
  settings_.lineStyle = style;
  settings_.lineThickness = thickness;
}

// Kept, but every text is drawn in the one 8 x 8 font at size 1, horizontally.
void Surface::settextstyle(int font, int direction, int size) {
  settings_.textFont = font;
  settings_.textDirection = direction;
  settings_.textSize = size;
}

// A value outside 0..2 leaves that justification as it was.
void Surface::settextjustify(int horizontal, int vertical) {
  if (horizontal >= 0 && horizontal <= 2) settings_.justifyHorizontal = horizontal;
  if (vertical >= 0 && vertical <= 2) settings_.justifyVertical = vertical;
}

// One-pixel Bresenham line in screen coordinates, both end points included. Along the
// major axis step i (0..a) the minor offset is floor((2 i b + a) / (2 a)), i.e. i b / a
// rounded with halves away from the start. The end points are ordered so that the major
// coordinate grows: a line and its reverse colour the same pixels. The steps that fall
// inside the clip rectangle are found exactly first, so the loop runs only over visible
// pixels and a line with huge end points costs no more than a short one; a line wholly
// inside needs none of that.
void Surface::drawSlantedSegment(Coord x1, Coord y1, Coord x2, Coord y2, std::uint8_t colour,
                                 const Area& clip) {
  if (clip.empty()) return;
  const bool xMajor = (x2 > x1 ? x2 - x1 : x1 - x2) >= (y2 > y1 ? y2 - y1 : y1 - y2);
  Coord p1 = xMajor ? x1 : y1, q1 = xMajor ? y1 : x1;
  Coord p2 = xMajor ? x2 : y2, q2 = xMajor ? y2 : x2;
  if (p1 > p2) {
    std::swap(p1, p2);
    std::swap(q1, q2);
  }
  const Coord pMin = xMajor ? clip.left : clip.top, pMax = xMajor ? clip.right : clip.bottom;
  const Coord qMin = xMajor ? clip.top : clip.left, qMax = xMajor ? clip.bottom : clip.right;
  const Coord a = p2 - p1;
  const Coord b = q2 >= q1 ? q2 - q1 : q1 - q2;
  const Coord qStep = q2 >= q1 ? 1 : -1;
  const Coord twiceA = 2 * a, twiceB = 2 * b;

  // From step 0, at offset 0 with the remainder 2 * 0 * b + a (mod 2 a).
  Coord first = 0, last = a, offset = 0, remainder = a;
  const bool inside = p1 >= pMin && p2 <= pMax && std::min(q1, q2) >= qMin &&
                      std::max(q1, q2) <= qMax;
  if (!inside) {
    // Steps whose major coordinate is visible.
    first = std::max<Coord>(0, pMin - p1);
    last = std::min<Coord>(a, pMax - p1);
    // Minor offsets that are visible.
    Coord low = qStep > 0 ? qMin - q1 : q1 - qMax;
    Coord high = qStep > 0 ? qMax - q1 : q1 - qMin;
    low = std::max<Coord>(low, 0);
    high = std::min<Coord>(high, b);
    if (low > high) return;
    if (b > 0) {
      // offset(i) >= low   <=>  2 i b >= 2 a low - a
      // offset(i) <= high  <=>  2 i b <  2 a (high + 1) - a
      first = std::max(first, ceilDiv(Wide{2} * a * low - a, Wide{2} * b));
      last = std::min(last, ceilDiv(Wide{2} * a * (high + 1) - a, Wide{2} * b) - 1);
    }
    if (first > last) return;
    if (a > 0) {
      const Wide numerator = Wide{2} * first * b + a;
      offset = static_cast<Coord>(numerator / twiceA);
      remainder = static_cast<Coord>(numerator % twiceA);
    }
  }
  for (Coord i = first; i <= last; ++i) {
    const Coord p = p1 + i, q = q1 + qStep * offset;
    if (xMajor) {
      pixels_[q][p] = colour;
    } else {
      pixels_[p][q] = colour;
    }
    remainder += twiceB;
    if (remainder >= twiceA) {
      remainder -= twiceA;
      ++offset;
    }
  }
}

// A level or upright segment (most lines of a Run's display) is every pixel between its
// end points, cut like an area: the same pixels as the stepped line.
void Surface::drawSegment(Coord x1, Coord y1, Coord x2, Coord y2, std::uint8_t colour,
                          const Area& clip) {
  if (x1 == x2 || y1 == y2) {
    paintArea(Area{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}
                  .intersect(clip),
              colour);
  } else {
    drawSlantedSegment(x1, y1, x2, y2, colour, clip);
  }
}

// What every line of one operation is drawn with, found once.
struct Surface::Pen {
  Coord originX, originY;
  std::uint8_t colour;
  bool thick;
  Area clip;
};

Surface::Pen Surface::pen() const {
  return {settings_.viewport.left, settings_.viewport.top, planes(settings_.colour),
          settings_.lineThickness == 3, clipArea()};
}

// A line in viewport coordinates with the pen. A thick line is three one-pixel lines side
// by side, offset across its major direction.
void Surface::drawLine(const Pen& pen, Coord x1, Coord y1, Coord x2, Coord y2) {
  const Coord sx1 = pen.originX + x1, sy1 = pen.originY + y1;
  const Coord sx2 = pen.originX + x2, sy2 = pen.originY + y2;
  if (!pen.thick) {
    drawSegment(sx1, sy1, sx2, sy2, pen.colour, pen.clip);
    return;
  }
  const Coord dx = sx2 > sx1 ? sx2 - sx1 : sx1 - sx2;
  const Coord dy = sy2 > sy1 ? sy2 - sy1 : sy1 - sy2;
  for (Coord d = -1; d <= 1; ++d) {
    if (dx >= dy) {
      drawSegment(sx1, sy1 + d, sx2, sy2 + d, pen.colour, pen.clip);
    } else {
      drawSegment(sx1 + d, sy1, sx2 + d, sy2, pen.colour, pen.clip);
    }
  }
}

void Surface::line(int x1, int y1, int x2, int y2) {
  drawLine(pen(), x1, y1, x2, y2);
  drawn();
}

void Surface::drawOutline(const Pen& pen, Coord left, Coord top, Coord right, Coord bottom) {
  drawLine(pen, left, top, right, top);
  drawLine(pen, right, top, right, bottom);
  drawLine(pen, right, bottom, left, bottom);
  drawLine(pen, left, bottom, left, top);
}

void Surface::rectangle(int left, int top, int right, int bottom) {
  drawOutline(pen(), left, top, right, bottom);
  drawn();
}

void Surface::bar(int left, int top, int right, int bottom) {
  const Coord ox = settings_.viewport.left, oy = settings_.viewport.top;
  Area a{ox + std::min(left, right), oy + std::min(top, bottom), ox + std::max(left, right),
         oy + std::max(top, bottom)};
  fillArea(a.intersect(clipArea()), fillColour());
  drawn();
}

// The front face filled and outlined, then the receding edges `depth` pixels to the right
// and up (the same in x and y: the pixels are square); only the front face is filled.
void Surface::bar3d(int left, int top, int right, int bottom, int depth, int topFlag) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const Coord ox = settings_.viewport.left, oy = settings_.viewport.top;
  fillArea(Area{ox + left, oy + top, ox + right, oy + bottom}.intersect(clipArea()), fillColour());
  const Pen drawing = pen();
  drawOutline(drawing, left, top, right, bottom);
  const Coord backLeft = Coord{left} + depth, backRight = Coord{right} + depth;
  const Coord backTop = Coord{top} - depth, backBottom = Coord{bottom} - depth;
  drawLine(drawing, right, bottom, backRight, backBottom);
  drawLine(drawing, backRight, backBottom, backRight, backTop);
  if (topFlag != 0) {
    drawLine(drawing, left, top, backLeft, backTop);
    drawLine(drawing, backLeft, backTop, backRight, backTop);
    drawLine(drawing, right, top, backRight, backTop);
  }
  drawn();
}

void Surface::putpixel(int x, int y, int colour) {
  const Coord sx = Coord{settings_.viewport.left} + x, sy = Coord{settings_.viewport.top} + y;
  Area clip = clipArea();
  if (sx >= clip.left && sx <= clip.right && sy >= clip.top && sy <= clip.bottom) {
    pixels_[sy][sx] = planes(colour);
  }
  drawn();
}

void Surface::putpixelColumn(int x, int top, int bottom, int colour) {
  const Coord sx = Coord{settings_.viewport.left} + x;
  const Coord oy = settings_.viewport.top;
  paintArea(Area{sx, oy + top, sx, oy + bottom}.intersect(clipArea()), planes(colour));
  drawn();
}

int Surface::textheight(const char* /*text*/) const { return kGlyphSize; }

int Surface::textwidth(const char* text) const {
  return text == nullptr ? 0 : kGlyphSize * static_cast<int>(std::strlen(text));
}

// A glyph row's eight pixels at once: the row's bits spread to a byte mask, column 0 (the
// top bit) in the first byte.
constexpr auto kGlyphRowMasks = [] {
  std::array<std::array<std::uint8_t, kGlyphSize>, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (int column = 0; column < kGlyphSize; ++column) {
      masks[bits][column] = (bits & (0x80u >> column)) != 0 ? 0xFF : 0x00;
    }
  }
  return masks;
}();

// The rows of a glyph cell whose eight columns are all inside the clip rectangle.
void Surface::drawGlyphRows(const std::uint8_t* rows, const Area& cell, std::uint8_t colour) {
  const std::uint64_t colours = 0x0101010101010101U * colour;
  for (Coord sy = cell.top; sy <= cell.bottom; ++sy, ++rows) {
    if (*rows == 0) continue;
    std::uint64_t mask, shown;
    std::memcpy(&mask, kGlyphRowMasks[*rows].data(), sizeof mask);
    std::memcpy(&shown, &pixels_[sy][cell.left], sizeof shown);
    shown = (shown & ~mask) | (colours & mask);
    std::memcpy(&pixels_[sy][cell.left], &shown, sizeof shown);
  }
}

// Only the set pixels of each glyph are written, in the current colour. The text is cut
// pixel by pixel at the clip rectangle: a character half inside the viewport shows its
// inside half.
void Surface::outtextxy(int x, int y, const char* text) {
  if (text != nullptr) {
    const Coord length = static_cast<Coord>(std::strlen(text));
    const Coord width = kGlyphSize * length;
    Coord left = Coord{settings_.viewport.left} + x;
    Coord top = Coord{settings_.viewport.top} + y;
    if (settings_.justifyHorizontal == 1) left -= width / 2;
    if (settings_.justifyHorizontal == 2) left -= width;
    if (settings_.justifyVertical == 0) top -= kGlyphSize - 1;  // the bottom row at y
    if (settings_.justifyVertical == 1) top -= kGlyphSize / 2;
    const Area clip = clipArea();
    const std::uint8_t colour = planes(settings_.colour);
    const Area box = Area{left, top, left + width - 1, top + kGlyphSize - 1}.intersect(clip);
    forgetTexts(box);
    // Only the characters that can touch the clip rectangle are looked at.
    const Coord firstChar = std::max<Coord>(0, (clip.left - left) / kGlyphSize - 1);
    for (Coord i = firstChar; i < length; ++i) {
      const Coord cellLeft = left + kGlyphSize * i;
      if (cellLeft > clip.right) break;
      Area cell =
          Area{cellLeft, top, cellLeft + kGlyphSize - 1, top + kGlyphSize - 1}.intersect(clip);
      if (cell.empty()) continue;
      const std::uint8_t* glyph = fontGlyph(static_cast<unsigned char>(text[i]));
      if (cell.left == cellLeft && cell.right == cellLeft + kGlyphSize - 1) {
        drawGlyphRows(glyph + (cell.top - top), cell, colour);
        continue;
      }
      for (Coord sy = cell.top; sy <= cell.bottom; ++sy) {
        const std::uint8_t bits = glyph[sy - top];
        for (Coord sx = cell.left; sx <= cell.right; ++sx) {
          if (bits & (0x80u >> (sx - cellLeft))) pixels_[sy][sx] = colour;
        }
      }
    }
    if (!box.empty() && box.left == left && box.top == top) noteText(box, text, colour);
  }
  drawn();
}
