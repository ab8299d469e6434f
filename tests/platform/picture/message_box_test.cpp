// The box of a run-time error: centred over the picture, within it whatever the message,
// the picture around it untouched, the hint in its own colour, OK where it says.
#include "platform/picture/message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <string>
#include <vector>

namespace {

// Draws the box into a plain byte buffer filled with one colour and finds it again by the pixels
// that differ. draw() makes the buffer and measures the changed area; the tests compare that area
// and the returned button with the picture size. A box pixel of the fill colour would count as
// untouched.
constexpr unsigned char kBackground = 3;

struct Drawn {
  std::vector<unsigned char> pixels;
  MessageBoxButton button;
  // The extents start inside out, so the first changed pixel sets all four. With nothing drawn,
  // left + right stays far above any picture width and the centring check fails.
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;  // what the box changed
  bool has(unsigned char colour) const {
    for (const unsigned char pixel : pixels) {
      if (pixel == colour) return true;
    }
    return false;
  }
};

Drawn draw(int width, int height, const std::string& message) {
  Drawn drawn;
  drawn.pixels.assign(static_cast<std::size_t>(width * height), kBackground);
  drawn.button = drawMessageBox(drawn.pixels.data(), width, height, "zorvane has stopped",
                                message.c_str());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (drawn.pixels[static_cast<std::size_t>(y * width + x)] == kBackground) continue;
      drawn.left = std::min(drawn.left, x);
      drawn.right = std::max(drawn.right, x);
      drawn.top = std::min(drawn.top, y);
      drawn.bottom = std::max(drawn.bottom, y);
    }
  }
  return drawn;
}

TEST(MessageBoxTest, TheBoxIsCentredWithinThePictureWhateverTheMessage) {
  const std::string report = "Runtime error 2 at opening anninn1.dat for reading (file not found).";
  const struct {
    int width, height;
    std::string message;
  } cases[] = {
      {640, 480, report},
      {640, 400, report},  // the text screen
      {640, 480, report + "\nThere is no anninn1.dat in /" + std::string(300, 'x') + "."},
      {640, 480, std::string(5000, 'y')},  // beyond the lines a box shows
      {640, 480, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.substr(0, 40));
    const Drawn drawn = draw(c.width, c.height, c.message);
    EXPECT_GE(drawn.left, 0);
    EXPECT_GE(drawn.top, 0);
    EXPECT_LT(drawn.bottom, c.height);
    // Both edges are included, so columns 100 to 539 of 640 add up to 639.
    EXPECT_EQ(drawn.left + drawn.right, c.width - 1);  // centred across
    // An odd box height cannot be centred exactly in an even picture: rows 190 to 290 of 480 add
    // up to 480, not 479, hence the tolerance of 1.
    EXPECT_LE(std::abs(drawn.top + drawn.bottom - (c.height - 1)), 1);
    EXPECT_EQ(drawn.button.left + drawn.button.right, c.width - 1);
    EXPECT_GT(drawn.button.top, drawn.top);
    EXPECT_LT(drawn.button.bottom, drawn.bottom);
    const int middleX = (drawn.button.left + drawn.button.right) / 2;
    const int middleY = (drawn.button.top + drawn.button.bottom) / 2;
    EXPECT_TRUE(drawn.button.contains(middleX, middleY));
    EXPECT_FALSE(drawn.button.contains(drawn.button.left - 1, middleY));
    EXPECT_FALSE(drawn.button.contains(middleX, drawn.button.bottom + 1));
  }
}

// The one-line report is the control: it shows that colour 14 comes from the line after the break,
// not from the frame, title or button.
TEST(MessageBoxTest, TheHintAfterTheReportIsInYellow) {
  EXPECT_FALSE(draw(640, 480, "Runtime error 106 at reading.").has(14));
  EXPECT_TRUE(draw(640, 480, "Runtime error 2 at opening.\nThere is no anninn1.dat here.").has(14));
}

}  // namespace
