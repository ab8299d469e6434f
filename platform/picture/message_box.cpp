#include "platform/picture/message_box.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/picture/font.h"
#include "platform/picture/palette.h"
#include "platform/picture/visible_screen.h"

namespace {

constexpr int kGlyph = 8;
constexpr int kColumns = 70;     // characters a line of the box holds
constexpr int kLineStep = 12;    // pixels from one text line to the next
constexpr int kMargin = 16;      // between the frame and the text
constexpr int kMostLines = 24;   // the rest of a longer message is not shown
constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 18;

struct Picture {
  unsigned char* pixels;
  int width, height;

  void fill(int left, int top, int right, int bottom, unsigned char colour) const {
    for (int y = top < 0 ? 0 : top; y <= bottom && y < height; ++y) {
      for (int x = left < 0 ? 0 : left; x <= right && x < width; ++x) {
        pixels[y * width + x] = colour;
      }
    }
  }
  void frame(int left, int top, int right, int bottom, unsigned char colour) const {
    fill(left, top, right, top, colour);
    fill(left, bottom, right, bottom, colour);
    fill(left, top, left, bottom, colour);
    fill(right, top, right, bottom, colour);
  }
  void text(int x, int y, const std::string& line, unsigned char colour) const {
    for (const char character : line) {
      const std::uint8_t* rows = fontGlyph(static_cast<unsigned char>(character));
      for (int r = 0; r < kGlyph; ++r) {
        for (int c = 0; c < kGlyph; ++c) {
          if ((rows[r] & (0x80 >> c)) != 0) fill(x + c, y + r, x + c, y + r, colour);
        }
      }
      x += kGlyph;
    }
  }
};

struct Line {
  std::string text;
  bool hint;
};

// Each paragraph cut into lines of at most kColumns characters, at a blank where there is
// one; a word longer than a line (a folder's name) is cut where the line ends.
std::vector<Line> wrap(const char* message) {
  std::vector<Line> lines;
  std::string paragraph;
  bool hint = false;
  auto flush = [&] {
    std::size_t start = 0;
    do {
      std::size_t end = paragraph.size();
      if (end - start > kColumns) {
        end = start + kColumns;
        const std::size_t blank = paragraph.rfind(' ', end);
        if (blank != std::string::npos && blank > start) end = blank;
      }
      lines.push_back({paragraph.substr(start, end - start), hint});
      start = end;
      while (start < paragraph.size() && paragraph[start] == ' ') ++start;
    } while (start < paragraph.size());
    paragraph.clear();
    hint = true;
  };
  for (const char* p = message; *p != '\0'; ++p) {
    if (*p == '\n') {
      flush();
    } else {
      // Only what the font can draw; a control character would show as nothing.
      const unsigned char code = static_cast<unsigned char>(*p);
      paragraph.push_back(code >= 32 && code <= 126 ? *p : '?');
    }
  }
  flush();
  if (lines.size() > kMostLines) lines.resize(kMostLines);
  return lines;
}

}  // namespace

MessageBoxButton drawMessageBox(unsigned char* pixels, int width, int height, const char* title,
                                const char* message) {
  const Picture picture{pixels, width, height};
  const std::vector<Line> lines = wrap(message);
  const int boxWidth = kColumns * kGlyph + 2 * kMargin;
  const int textTop = kMargin + kLineStep + 8;  // below the title and its rule
  const int boxHeight = textTop + static_cast<int>(lines.size()) * kLineStep + 12 +
                        kButtonHeight + kMargin;
  const int left = (width - boxWidth) / 2;
  const int top = (height - boxHeight) / 2;
  const int right = left + boxWidth - 1;
  const int bottom = top + boxHeight - 1;

  // Black inside a double frame in white, as the program's screens are framed.
  picture.fill(left, top, right, bottom, kBlack);
  picture.frame(left, top, right, bottom, kWhite);
  picture.frame(left + 3, top + 3, right - 3, bottom - 3, kWhite);

  const std::string heading(title);
  picture.text(left + (boxWidth - static_cast<int>(heading.size()) * kGlyph) / 2, top + kMargin,
               heading, kLightRed);
  picture.fill(left + kMargin, top + kMargin + kLineStep + 2, right - kMargin,
               top + kMargin + kLineStep + 2, kLightGrey);

  int y = top + textTop;
  for (const Line& line : lines) {
    picture.text(left + kMargin, y, line.text, line.hint ? kYellow : kWhite);
    y += kLineStep;
  }

  // OK: black on white in a light green outline, like the highlighted menu box.
  const MessageBoxButton button{(width - kButtonWidth) / 2, y + 12,
                                (width - kButtonWidth) / 2 + kButtonWidth - 1,
                                y + 12 + kButtonHeight - 1};
  picture.fill(button.left, button.top, button.right, button.bottom, kWhite);
  picture.frame(button.left, button.top, button.right, button.bottom, kLightGreen);
  picture.frame(button.left + 1, button.top + 1, button.right - 1, button.bottom - 1, kLightGreen);
  picture.text(button.left + (kButtonWidth - 2 * kGlyph) / 2, button.top + (kButtonHeight - kGlyph) / 2,
               "OK", kBlack);
  return button;
}

MessageBoxButton composeEndMessage(unsigned char* pixels, int& width, int& height,
                                   const char* programName, const char* message) {
  renderVisibleScreen(pixels, width, height);
  char title[64];
  std::snprintf(title, sizeof title, "%s has stopped", programName);
  return drawMessageBox(pixels, width, height, title, message);
}
