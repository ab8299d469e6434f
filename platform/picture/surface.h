// Surface: the 640 x 480 framebuffer of colour numbers with every setting the graphics
// operations keep. Pure code, no window: the screens draw into it through graphics.h,
// the backends and the screenshots read its pixels.
#pragma once

#include <cstdint>

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

struct ViewPort {
  int left, top, right, bottom;  // screen coordinates, both corners included
  bool clip;
};

// Everything setgraphmode resets, in one place.
struct SurfaceSettings {
  int colour;
  int fillPattern;  // 0 empty (paints colour 0), 1 solid
  int fillColour;
  int lineStyle;
  int lineThickness;  // 1 or 3
  int textFont, textDirection, textSize;
  int justifyHorizontal;  // 0 left, 1 centre, 2 right
  int justifyVertical;    // 0 bottom, 1 centre, 2 top
  ViewPort viewport;
  int currentX, currentY;  // relative to the viewport
};

class Surface {
 public:
  Surface();

  // The state after setgraphmode: settings reset, the whole screen colour 0.
  void reset();
  SurfaceSettings& settings() { return settings_; }
  const SurfaceSettings& settings() const { return settings_; }

  // Colour number of a screen pixel, 0..15. Every colour argument keeps only its low four
  // bits, as a display with four colour planes does: 16 shows black, 17 blue, ...
  std::uint8_t pixel(int x, int y) const { return pixels_[y][x]; }
  const std::uint8_t* row(int y) const { return pixels_[y]; }

  // Counts every drawing operation and is never cleared, so that several picture-takers
  // (the window, the screenshots) can each tell whether anything was drawn since they
  // last looked.
  std::uint64_t drawCount() const { return drawCount_; }

  // The operations, with the graphics library's arguments and meaning.
  void setviewport(int left, int top, int right, int bottom, int clip);
  void clearviewport();
  void setcolor(int colour);
  int getcolor() const { return settings_.colour; }
  void setfillstyle(int pattern, int colour);
  void setlinestyle(int style, unsigned pattern, int thickness);
  void settextstyle(int font, int direction, int size);
  void settextjustify(int horizontal, int vertical);
  void line(int x1, int y1, int x2, int y2);
  void rectangle(int left, int top, int right, int bottom);
  void bar(int left, int top, int right, int bottom);
  void bar3d(int left, int top, int right, int bottom, int depth, int topFlag);
  void putpixel(int x, int y, int colour);
  // putpixel at x for every y from top to bottom, as one operation.
  void putpixelColumn(int x, int top, int bottom, int colour);
  void outtextxy(int x, int y, const char* text);
  int textheight(const char* text) const;
  int textwidth(const char* text) const;

  // The texts drawn and still shown, each by the screen place of its first character, so
  // that what the screen says can be read out in words (the page's copy for a screen
  // reader). A fill over that place or a text laid over it takes it away; a text drawn on
  // its own colour is not seen and only erases. Kept without the heap: the networks'
  // display draws texts.
  static constexpr int kShownTextLength = 80;
  static constexpr int kMostShownTexts = 128;
  struct ShownText {
    int left, top;
    char text[kShownTextLength + 1];
  };
  int shownTextCount() const { return shownTextCount_; }
  const ShownText& shownText(int index) const { return shownTexts_[shownTextPlace(index)]; }

  // Called every few hundred drawing operations so that a window can present at most
  // once per display frame while the program computes.
  using TickHook = void (*)();
  static void setTickHook(TickHook hook);

 private:
  struct Area;  // a clipped rectangle in screen coordinates
  Area clipArea() const;
  std::uint8_t fillColour() const;
  void paintArea(const Area& area, std::uint8_t colour);
  void fillArea(const Area& area, std::uint8_t colour);
  struct Pen;  // the colour, width and clip rectangle of one operation's lines
  Pen pen() const;
  void drawLine(const Pen& pen, long long x1, long long y1, long long x2, long long y2);
  void drawOutline(const Pen& pen, long long left, long long top, long long right,
                   long long bottom);
  void drawSegment(long long x1, long long y1, long long x2, long long y2, std::uint8_t colour,
                   const Area& clip);
  void drawSlantedSegment(long long x1, long long y1, long long x2, long long y2,
                          std::uint8_t colour, const Area& clip);
  void drawn();
  bool textsMayStartIn(const Area& area) const;
  void textStarts(int left, int top);
  void forgetTexts(const Area& area);
  void noteText(const Area& box, const char* text, std::uint8_t colour);
  void drawGlyphRows(const std::uint8_t* rows, const Area& cell, std::uint8_t colour);

  SurfaceSettings settings_{};
  std::uint8_t pixels_[kScreenHeight][kScreenWidth];
  std::uint64_t drawCount_ = 0;
  // A ring, oldest first from oldestShownText_: a full store lets the oldest go in place.
  int shownTextPlace(int index) const { return (oldestShownText_ + index) % kMostShownTexts; }
  ShownText& shownTextAt(int index) { return shownTexts_[shownTextPlace(index)]; }
  ShownText shownTexts_[kMostShownTexts];
  int shownTextCount_ = 0;
  int oldestShownText_ = 0;
  std::uint8_t textsOnRow_[kScreenHeight] = {};  // the shown texts starting on each row
  struct RowTexts {
    int left, right;  // the span of their first characters' places
  };
  RowTexts rowTexts_[kScreenHeight];
};
