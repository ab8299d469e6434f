// Pictures of the visible screen: rendering of both screens, the indexed PNG read back
// with libpng, and the pictures taken at key waits.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/picture/font.h"
#include "platform/picture/graphics.h"
#include "platform/picture/palette.h"
#include "platform/picture/text_screen.h"
#include "platform/picture/visible_screen.h"
#include "platform/session/indexed_png.h"
#include "platform/session/screenshots.h"
#include "platform/system/backend.h"

namespace {

namespace fs = std::filesystem;

// Checks the path from the visible screen to a picture on disk. Tests draw on the graphics surface
// or the text screen, renderVisibleScreen turns what is shown into one colour index per pixel, and
// writeIndexedPng stores that frame. This struct receives the file as readPng decodes it, so the
// pixels can be compared with the frame. The later tests go through noteKeyWait, which numbers its
// pictures and depends on the directory set beforehand. Failures that end the program run in child
// processes, whose exit code and report are compared.
struct Png {
  int width = 0, height = 0, bitDepth = 0, colourType = 0;
  std::vector<unsigned int> palette;   // 0xRRGGBB
  std::vector<unsigned char> indices;  // one byte per pixel
};

// Reads an indexed PNG with libpng; false when it cannot.
bool readPng(const std::string& path, Png& out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  // libpng reports an error by jumping back here, so one branch frees its structures and closes
  // the file for the calls below. The row vector is declared above it and is still released by the
  // return.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.bitDepth = png_get_bit_depth(png, info);
  out.colourType = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  // A file without a palette chunk leaves out.palette as it was.
  if (png_get_PLTE(png, info, &palette, &entries) != 0) {
    for (int i = 0; i < entries; ++i)
      out.palette.push_back((palette[i].red << 16) | (palette[i].green << 8) | palette[i].blue);
  }
  // Unpacking turns a byte holding two 4-bit pixels into two bytes. It must be requested before
  // png_read_update_info, and bitDepth, read earlier, still tells the depth in the file.
  if (out.bitDepth < 8) png_set_packing(png);  // one index per byte
  png_read_update_info(png, info);
  out.indices.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  // The row pointers lead into out.indices, so the vector gets its full size first and must not
  // grow until the image is read.
  for (int y = 0; y < out.height; ++y) rows.push_back(&out.indices[y * out.width]);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

// Gives each test a directory named after the test, so that tests do not meet each other's files.
// SetUp removes leftovers but does not create the directory; a test that writes there directly has
// to do so.
class Screenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("zorvane_shots_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    setGraphicsFailureDetail(nullptr);
    int driver = VGA, mode = VGAHI;
    initgraph(driver, mode, "");
    textScreen().clear();
  }
  void TearDown() override {
    // The screenshot directory is set for the whole process and would otherwise outlast this
    // test's folder.
    setScreenshotDirectory("");
    fs::remove_all(dir);
  }
  std::vector<std::string> pictures() const {
    std::vector<std::string> names;
    if (!fs::exists(dir)) return names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    // Directory iteration has no fixed order, so the names are sorted before they are compared
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir;
  // Large enough for the 640 by 480 graphics screen; the text screen fills just the first 640 *
  // 400 entries.
  std::vector<unsigned char> frame = std::vector<unsigned char>(kScreenWidth * kScreenHeight);
};

TEST_F(Screenshots, GraphicsScreenRoundTripsThroughTheIndexedPng) {
  Surface& s = screenSurface();
  // The bars start 40 pixels apart and end at offset 38, which leaves a column free between
  // neighbours: colour 3 covers x 120 to 158, and 159 stays empty.
  for (int colour = 0; colour < 16; ++colour) {
    s.setfillstyle(1, colour);
    s.bar(colour * 40, 0, colour * 40 + 38, 479);
  }
  s.setcolor(15);
  s.line(0, 0, 639, 479);
  s.outtextxy(101, 201, "Zorvane");  // odd x: glyphs straddle the packed pixel pairs

  int width = 0, height = 0;
  renderVisibleScreen(frame.data(), width, height);
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 480);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ASSERT_EQ(frame[y * width + x], s.pixel(x, y)) << x << "," << y;

  fs::create_directories(dir);
  const std::string path = (dir / "round.png").string();
  ASSERT_TRUE(writeIndexedPng(path, frame.data(), width, height));
  Png png;
  ASSERT_TRUE(readPng(path, png));
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_TRUE(png.bitDepth == 4 || png.bitDepth == 8) << png.bitDepth;
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 480);
  // The size is asserted because the next line indexes 16 entries.
  ASSERT_EQ(png.palette.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(png.palette[i], kPalette[i]) << i;
  EXPECT_EQ(png.indices, frame);
}

TEST_F(Screenshots, TextScreenIsDrawnInTheFontWithDoubledRows) {
  restorecrtmode();
  TextScreen& t = textScreen();
  t.gotoXY(3, 2);
  t.setColour(14);
  t.put('H');
  t.gotoXY(79, 25);  // the last cell would scroll the screen
  t.setColour(28);   // kept as 12, light red
  t.put('g');

  int width = 0, height = 0;
  renderVisibleScreen(frame.data(), width, height);
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 400);
  auto pixel = [&](int x, int y) { return frame[y * 640 + x]; };
  // Columns and rows count from 1, and a cell is 8 by 16 pixels: column 79, row 25 begins at x
  // 624, y 384. Halving y shows each of the glyph's 8 rows twice, and bit 0x80 is the leftmost
  // pixel.
  auto cellMatches = [&](int column, int row, char character, int colour) {
    const std::uint8_t* glyph = fontGlyph(static_cast<unsigned char>(character));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool set = glyph[y / 2] & (0x80 >> x);
        const int got = pixel((column - 1) * 8 + x, (row - 1) * 16 + y);
        if (got != (set ? colour : 0)) return false;
      }
    return true;
  };
  EXPECT_TRUE(cellMatches(3, 2, 'H', 14));
  EXPECT_TRUE(cellMatches(79, 25, 'g', 12));
  int painted = 0;
  for (int i = 0; i < 640 * 400; ++i) painted += frame[i] != 0;
  // A set glyph bit paints two pixels because of the doubled rows. Equal totals prove that nothing
  // outside the two letters is painted.
  int expected = 0;
  for (char c : {'H', 'g'})
    for (int r = 0; r < 8; ++r)
      expected += 2 * std::popcount(fontGlyph(static_cast<unsigned char>(c))[r]);
  EXPECT_EQ(painted, expected);  // the blanks of the cleared screen and no cursor

  fs::create_directories(dir);
  const std::string path = (dir / "text.png").string();
  ASSERT_TRUE(writeIndexedPng(path, frame.data(), width, height));
  Png png;
  ASSERT_TRUE(readPng(path, png));
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 400);
  EXPECT_EQ(png.indices, std::vector<unsigned char>(frame.begin(), frame.begin() + 640 * 400));
}

TEST_F(Screenshots, KeyWaitsSaveNumberedPicturesOnlyWhenTheScreenChanged) {
  setScreenshotDirectory((dir / "nested" / "").string());  // created, trailing slash dropped
  // From here pictures() and the paths below look into the nested directory.
  dir /= "nested";
  // The first wait saves a picture although the test has drawn nothing yet.
  noteKeyWait();
  EXPECT_EQ(pictures(), (std::vector<std::string>{"0001.png"}));
  noteKeyWait();  // nothing drawn
  EXPECT_EQ(pictures().size(), 1u);

  screenSurface().putpixel(5, 5, 0);  // drawn, but the pixels are the same
  noteKeyWait();
  EXPECT_EQ(pictures().size(), 1u);

  screenSurface().putpixel(5, 5, 9);
  noteKeyWait();
  noteKeyWait();
  EXPECT_EQ(pictures(), (std::vector<std::string>{"0001.png", "0002.png"}));
  Png png;
  ASSERT_TRUE(readPng((dir / "0002.png").string(), png));
  // Row 5, column 5 is index 5 * 640 + 5 = 3205.
  EXPECT_EQ(png.indices[5 * 640 + 5], 9);
  EXPECT_EQ(png.height, 480);

  restorecrtmode();  // another screen shown, nothing drawn
  noteKeyWait();
  ASSERT_TRUE(readPng((dir / "0003.png").string(), png));
  EXPECT_EQ(png.height, 400);

  textScreen().put('x');
  noteKeyWait();
  setgraphmode(VGAHI);  // back to the surface, now cleared
  noteKeyWait();
  EXPECT_EQ(pictures(),
            (std::vector<std::string>{"0001.png", "0002.png", "0003.png", "0004.png", "0005.png"}));
  ASSERT_TRUE(readPng((dir / "0005.png").string(), png));
  // All zeros also shows that the pixel of colour 9 did not survive the return to graphics mode.
  EXPECT_EQ(png.indices, std::vector<unsigned char>(640 * 480, 0));
}

TEST_F(Screenshots, NoDirectoryNoPictures) {
  setScreenshotDirectory("");
  screenSurface().bar(0, 0, 10, 10);
  noteKeyWait();
  // SetUp removed the directory, so its absence means that nothing was created or saved.
  EXPECT_FALSE(fs::exists(dir));
}

TEST_F(Screenshots, WritingRefusesWhatItCannotWrite) {
  fs::create_directories(dir);
  const std::string path = (dir / "bad.png").string();
  // The writer does not create a missing parent directory.
  EXPECT_FALSE(writeIndexedPng((dir / "missing" / "x.png").string(), frame.data(), 640, 480));
  EXPECT_FALSE(writeIndexedPng(path, frame.data(), 641, 10));
  EXPECT_FALSE(writeIndexedPng(path, frame.data(), 0, 10));
  // Valid indices are 0 to 15, and a single pixel beyond them refuses the whole picture.
  frame[17] = 16;  // not a colour of the palette
  EXPECT_FALSE(writeIndexedPng(path, frame.data(), 640, 480));
  // The three refused calls on this path must not leave a partial file either.
  EXPECT_FALSE(fs::exists(path));
}

// The report goes to standard output: the child sends it to a file the test reads.
std::string stopReport(const fs::path& file) {
  // A report that cannot be opened reads as an empty string, so the comparison fails with a clear
  // difference.
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Screenshots, AFailedPictureStopsTheProgramWithError101) {
  // In this style the child runs the test again from its start, so it repeats the setup and the
  // steps before EXPECT_EXIT.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The directory is set while it can still be created; replacing it with a file afterwards moves
  // the failure to the write at the key wait.
  setScreenshotDirectory(dir.string());
  fs::remove_all(dir);
  { std::ofstream blocker(dir); }  // a file where the directory was
  // The report lies beside dir, which is now a plain file, and TearDown does not remove it.
  const fs::path report = dir.string() + ".out";
  EXPECT_EXIT(
      {
        if (std::freopen(report.c_str(), "w", stdout) == nullptr) std::_Exit(99);
        noteKeyWait();
      },
      ::testing::ExitedWithCode(101), "");
  EXPECT_EQ(stopReport(report),
            "Runtime error 101 at writing screenshot " + dir.string() + "/0001.png.\n");
  fs::remove(report);
}

TEST_F(Screenshots, AnUnusableDirectoryStopsAtOnceWithTheReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fs::create_directories(dir);
  { std::ofstream blocker(dir / "file"); }
  fs::create_directories(dir / "locked");
  // Without the owner's write permission nothing can be created inside, which gives error 5; a
  // plain file in the middle of the path gives error 3.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  struct Case {
    fs::path wanted;
    int error;
    const char* reason;
  };
  for (const Case& c : {Case{dir / "file" / "sub", 3, "path not found"},
                        Case{dir / "locked" / "sub", 5, "file access denied"}}) {
    SCOPED_TRACE(c.wanted);
    const fs::path report = dir.string() + ".out";
    // The report is opened before root's rights are dropped, and the group changes before the user
    // because afterwards the process may no longer do it. Codes 98 and 99 mark a failed
    // preparation, apart from the expected 3 and 5.
    EXPECT_EXIT(
        {
          if (std::freopen(report.c_str(), "w", stdout) == nullptr) std::_Exit(99);
          // Permissions bind root only when it gives up its rights.
          if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(98);
          setScreenshotDirectory(c.wanted);
        },
        ::testing::ExitedWithCode(c.error), "");
    EXPECT_EQ(stopReport(report), "Runtime error " + std::to_string(c.error) +
                                      " at creating screenshot directory " + c.wanted.string() +
                                      " (" + c.reason + ").\n");
    fs::remove(report);
  }
  // Restores the owner's rights before TearDown deletes the tree.
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

}  // namespace
