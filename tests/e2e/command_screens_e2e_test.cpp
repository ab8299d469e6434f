// The command level of a real program (ZORVANE_PROGRAM), headless, driven by key bytes on
// standard input in a scratch directory: the ways out, the options, and the pictures that
// --screenshots and --gif save (of the example sets in ZORVANE_EXAMPLES).
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/picture/palette.h"
#include "platform/system/backend.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

std::string program() {
  const char* path = std::getenv("ZORVANE_PROGRAM");
  return path != nullptr ? path : "";
}

bool is48() {
  const std::string name = fs::path(program()).filename().string();
  return name.size() >= 2 && name.compare(name.size() - 2, 2, "48") == 0;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string lastLine(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  const std::size_t start = trimmed.rfind('\n');
  return start == std::string::npos ? trimmed : trimmed.substr(start + 1);
}

struct Outcome {
  int exitCode = -1;
  std::string out, err;
  fs::path directory;
};

class CommandScreensE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(program().empty()) << "ZORVANE_PROGRAM names the program under test";
    std::string pattern = (fs::temp_directory_path() / "zorvane_e2e_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  // Runs the program in the scratch directory with `keys` as its standard input.
  Outcome run(const std::string& options, const std::string& keys) {
    {
      std::ofstream out(directory_ / "keys", std::ios::binary);
      out << keys;
    }
    const std::string command = "cd '" + directory_.string() + "' && '" + program() + "' " +
                                options + " < keys > out 2> err";
    const int status = std::system(command.c_str());
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = readFile(directory_ / "out");
    outcome.err = readFile(directory_ / "err");
    outcome.directory = directory_;
    return outcome;
  }

  fs::path directory_;
};

struct WayOut {
  const char* name;
  const char* options;
  std::string keys;
  int exitCode;
  const char* lastLine;
};

TEST_F(CommandScreensE2e, WaysOut) {
  const char* kStop = "Son........................................";
  const WayOut cases[] = {
      {"STOP", "--headless", "PPPP\r", 0, kStop},
      {"STOP with /H", "--headless /H", "PPPP\r", 0, kStop},
      {"Escape at the help screen", "--headless", "\r\x1b", 1, "All done."},
      {"Escape at the refusal of Results", "--headless", "PPP\r\x1b", 1, "All done."},
      {"a key at the refusal, then STOP", "--headless", "PPP\r PPPP\r", 0, kStop},
      {"Escape in the menu is ignored", "--headless",
       "\x1b"
       "PPPP\r",
       0, kStop},
      {"the keys end in the menu", "--headless", "PP", 1, "All done."},
      {"Up and Down as extended keys", "--headless", "\0P\0P\0H\0PPP\r"s, 0, kStop},
  };
  for (const WayOut& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run(c.options, c.keys);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(lastLine(outcome.out), c.lastLine);
    EXPECT_EQ(outcome.err, "");
  }
}

// The window system is loaded only to open a window: a headless start, a batch or --help
// loads none of it (the dynamic loader names every library it loads).
TEST_F(CommandScreensE2e, NoWindowLibraryWithoutAWindow) {
  const struct {
    const char* options;
    std::string keys;
  } cases[] = {{"--headless", "PPPP\r"}, {"--batch", ""}, {"--help", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    std::ofstream(directory_ / "keys", std::ios::binary) << c.keys;
    const std::string command = "cd '" + directory_.string() + "' && LD_DEBUG=files '" +
                                program() + "' " + c.options + " < keys > out 2> loads";
    ASSERT_NE(std::system(command.c_str()), -1);
    const std::string loads = readFile(directory_ / "loads");
    EXPECT_NE(loads.find("libc.so"), std::string::npos) << "the loader named nothing";
    EXPECT_EQ(loads.find("SDL"), std::string::npos);
    EXPECT_EQ(loads.find("zorvane-window"), std::string::npos);
  }
}

// Without its window module beside it (or in its library folder) a program that is to open
// a window starts as it does without a display: a failed graphics start that says why.
TEST_F(CommandScreensE2e, AMissingWindowModuleIsAFailedGraphicsStart) {
  const fs::path module = fs::path(program()).parent_path() / "zorvane-window.so";
  if (!fs::exists(module)) GTEST_SKIP() << "a build without the window";
  const fs::path copy = directory_ / "bin" / fs::path(program()).filename();
  fs::create_directories(copy.parent_path());
  fs::copy_file(program(), copy);
  const std::string command = "cd '" + directory_.string() + "' && DISPLAY=:0 '" +
                              copy.string() + "' < /dev/null > out 2> err";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(readFile(directory_ / "out").rfind("Graphics error: ", 0), 0U);
  EXPECT_NE(readFile(directory_ / "out").find("zorvane-window.so was found neither"),
            std::string::npos);
}

struct OptionCase {
  const char* options;
  int exitCode;
  const char* inOut;  // expected in standard output ("" for nothing at all)
  const char* inErr;  // expected in standard error ("" for nothing at all)
};

TEST_F(CommandScreensE2e, OptionsOfOurOwn) {
  const std::string version =
      is48() ? "zorvane48 1.0.0 (48-bit reals)\n" : "zorvane 1.0.0 (single-precision reals)\n";
  const OptionCase cases[] = {
      {"--bogus", 2, "", "--bogus"},       {"--headless --screenshots", 2, "", "--screenshots"},
      {"--set nosuch=1", 2, "", "nosuch"}, {"--set net1Cycles=abc", 2, "", "net1Cycles"},
      {"--help", 0, "--headless", ""},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.options);
    const Outcome outcome = run(c.options, "PPPP\r");
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    if (c.inOut[0] == '\0') {
      EXPECT_EQ(outcome.out, "");
    } else {
      EXPECT_NE(outcome.out.find(c.inOut), std::string::npos) << outcome.out;
    }
    if (c.inErr[0] == '\0') {
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_NE(outcome.err.find(c.inErr), std::string::npos) << outcome.err;
      // A refusal is one line, then where the options are told.
      const std::string program = is48() ? "zorvane48" : "zorvane";
      const std::size_t end = outcome.err.find('\n');
      EXPECT_EQ(outcome.err.substr(end + 1), "Try '" + program + " --help'.\n") << outcome.err;
    }
  }
  const Outcome shown = run("--version", "");
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_EQ(shown.out, version);

  // Checked settings start the program; the menu still answers.
  const Outcome set = run("--headless --set net1Cycles=5 --set learningRate=0.25", "PPPP\r");
  EXPECT_EQ(set.exitCode, 0);
  EXPECT_EQ(lastLine(set.out), "Son........................................");
}

// A saved picture as colour numbers of the standard palette.
struct Picture {
  int width = 0, height = 0;
  std::vector<int> colours;
  int at(int x, int y) const { return colours[static_cast<std::size_t>(y * width + x)]; }
  int count(int x1, int y1, int x2, int y2, int colour) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) n += at(x, y) == colour;
    }
    return n;
  }
};

Picture readPicture(const fs::path& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return picture;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.colours.resize(static_cast<std::size_t>(picture.width) * picture.height, -1);
  for (std::size_t i = 0; i < picture.colours.size(); ++i) {
    const unsigned value =
        (unsigned{rgb[3 * i]} << 16) | (unsigned{rgb[3 * i + 1]} << 8) | unsigned{rgb[3 * i + 2]};
    for (int c = 0; c < 16; ++c) {
      if (kPalette[c] == value) picture.colours[i] = c;
    }
  }
  return picture;
}

std::vector<fs::path> picturesIn(const fs::path& directory) {
  std::vector<fs::path> names;
  for (int n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.png", n);
    if (!fs::exists(directory / name)) break;
    names.push_back(directory / name);
  }
  return names;
}

// Screen row of the inside of menu box n: one pixel below the box's work-area position.
int boxInside(int item) { return 355 + 15 * (item - 1); }

TEST_F(CommandScreensE2e, ScreenshotsOfTheMenuAndTheRefusalOfResults) {
  const Outcome outcome = run("--headless --screenshots shots", "PPP\r\x1b");
  EXPECT_EQ(outcome.exitCode, 1);
  const std::vector<fs::path> names = picturesIn(outcome.directory / "shots");
  // One picture per wait with a new screen: the menu, three moves, the refusal.
  ASSERT_EQ(names.size(), 5U);

  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(names[static_cast<std::size_t>(n)].filename().string());
    const Picture menu = readPicture(names[static_cast<std::size_t>(n)]);
    ASSERT_EQ(menu.width, 640);
    ASSERT_EQ(menu.height, 480);
    for (int item = 1; item <= 5; ++item) {
      EXPECT_EQ(menu.at(219, boxInside(item)), item == n + 1 ? 15 : 0) << "box " << item;
      EXPECT_EQ(menu.at(213, boxInside(item) - 4), 10) << "box " << item;
    }
    EXPECT_EQ(menu.at(0, 0), 15);  // the frame
    EXPECT_EQ(menu.at(638, 465), 15);
    EXPECT_EQ(menu.at(200, 332), 15);                  // the header bar of "Commands"
    EXPECT_GT(menu.count(239, 469, 294, 476, 14), 0);  // "Zorvane" left of the centre
    EXPECT_EQ(menu.count(295, 467, 639, 479, 14), 0);
    EXPECT_GT(menu.count(202, 60, 257, 67, 14), 0);  // the title
  }

  const Picture refusal = readPicture(names[4]);
  ASSERT_EQ(refusal.width, 640);
  // The status text in light green, centred; the request in white round x 100 of the
  // work area; nothing else in the work area.
  EXPECT_GT(refusal.count(187, 469, 450, 476, 10), 0);
  EXPECT_EQ(refusal.count(0, 467, 186, 479, 10) + refusal.count(451, 467, 639, 479, 10), 0);
  EXPECT_EQ(refusal.count(0, 467, 639, 479, 14), 0);
  EXPECT_GT(refusal.count(25, 101, 176, 108, 15), 0);
  EXPECT_EQ(refusal.count(1, 1, 637, 464, 0), 637 * 464 - refusal.count(25, 101, 176, 108, 15));
}

TEST_F(CommandScreensE2e, ScreenshotOfTheHelpScreen) {
  const Outcome outcome = run("--headless --screenshots shots", "\r\x1b");
  EXPECT_EQ(outcome.exitCode, 1);
  const std::vector<fs::path> names = picturesIn(outcome.directory / "shots");
  ASSERT_EQ(names.size(), 2U);
  const Picture help = readPicture(names[1]);
  ASSERT_EQ(help.width, 640);
  // Yellow text from x 50 on its rows, the status "HELP" round the centre, the frame.
  EXPECT_GT(help.count(50, 45, 337, 52, 14), 0);
  EXPECT_EQ(help.count(0, 45, 49, 52, 14), 0);
  EXPECT_GT(help.count(400, 400, 487, 407, 14), 0);
  EXPECT_GT(help.count(303, 469, 334, 476, 14), 0);
  EXPECT_EQ(help.count(0, 467, 302, 479, 14) + help.count(335, 467, 639, 479, 14), 0);
  EXPECT_EQ(help.at(0, 0), 15);
  EXPECT_EQ(help.at(219, boxInside(1)), 0);  // no menu on the help screen
}

// The animated picture of a batch Run, every frame painted over the one before (each frame
// covers the rectangle that changed), as colour numbers; empty if it cannot be decoded.
struct Animation {
  int frames = 0;
  bool standardPalette = false;
  Picture last;
};

Animation readAnimation(const fs::path& path) {
  Animation animation;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return animation;
  if (DGifSlurp(gif) == GIF_OK && gif->SColorMap != nullptr) {
    const ColorMapObject* map = gif->SColorMap;
    animation.standardPalette = map->ColorCount == 16;
    for (int c = 0; c < map->ColorCount && c < 16; ++c) {
      const GifColorType& colour = map->Colors[c];
      const unsigned value = (unsigned{colour.Red} << 16) | (unsigned{colour.Green} << 8) |
                             unsigned{colour.Blue};
      animation.standardPalette = animation.standardPalette && value == kPalette[c];
    }
    Picture& canvas = animation.last;
    canvas.width = gif->SWidth;
    canvas.height = gif->SHeight;
    canvas.colours.assign(static_cast<std::size_t>(canvas.width) * canvas.height, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& frame = gif->SavedImages[i];
      const GifImageDesc& at = frame.ImageDesc;
      for (int y = 0; y < at.Height; ++y) {
        for (int x = 0; x < at.Width; ++x) {
          canvas.colours[static_cast<std::size_t>((at.Top + y) * canvas.width + at.Left + x)] =
              frame.RasterBits[y * at.Width + x];
        }
      }
    }
    animation.frames = gif->ImageCount;
  }
  DGifCloseFile(gif, &error);
  return animation;
}

// --gif of a batch Run of the letters example (its eight patterns): under 2 MB with a
// frame every second step, the standard palette, 640 x 480, and however few the frames,
// the last one is the screen the program ended on: its last screenshot.
TEST_F(CommandScreensE2e, BatchGifEndsOnTheLastScreenshot) {
  const char* examples = std::getenv("ZORVANE_EXAMPLES");
  ASSERT_NE(examples, nullptr) << "ZORVANE_EXAMPLES names the example sets";
  for (const auto& entry : fs::directory_iterator(fs::path(examples) / "letters")) {
    if (entry.path().extension() == ".dat") {
      fs::copy_file(entry.path(), directory_ / entry.path().filename());
    }
  }
  for (const int every : {2, 20}) {
    SCOPED_TRACE(testing::Message() << "--gif-every " << every);
    const std::string shots = "shots" + std::to_string(every);
    const std::string gif = "run-" + std::to_string(every) + ".gif";
    const Outcome outcome = run("--batch --set patternCount=8 --screenshots " + shots +
                                    " --gif " + gif + " --gif-every " + std::to_string(every),
                                "");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_LT(fs::file_size(directory_ / gif), 2'000'000u);
    const Animation animation = readAnimation(directory_ / gif);
    ASSERT_GT(animation.frames, 1);
    EXPECT_TRUE(animation.standardPalette);
    const std::vector<fs::path> pictures = picturesIn(directory_ / shots);
    ASSERT_FALSE(pictures.empty());
    const Picture last = readPicture(pictures.back());
    ASSERT_EQ(animation.last.width, 640);
    ASSERT_EQ(animation.last.height, 480);
    ASSERT_EQ(last.width, 640);
    ASSERT_EQ(last.height, 480);
    EXPECT_TRUE(animation.last.colours == last.colours);
  }
}

// Messages on standard error begin with the name of the program that writes them.
TEST_F(CommandScreensE2e, MessagesNameTheirProgram) {
  const std::string name = fs::path(program()).filename().string();
  struct Case {
    const char* options;
    const char* output;  // where standard output goes
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {"--headless", "/dev/full", 101,
       name + ": standard output could not be written (disk write error)\n"},
      {"--headless --record missing/keys", "out", 1, name + ": cannot write the recording"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string command = "cd '" + directory_.string() + "' && printf 'PPPP\\r' | '" +
                                program() + "' " + c.options + " > " + c.output + " 2> err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    EXPECT_EQ(readFile(directory_ / "err").substr(0, c.message.size()), c.message);
  }
}

}  // namespace
