// Helpers of the pipeline tests: a scratch working directory, whole files as strings, the
// key script, and a fresh screen and state.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "core/network_state.h"
#include "platform/picture/graphics.h"
#include "platform/system/text_file.h"
#include "scripted_keys.h"

// The test runs in a directory of its own, removed afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char name[] = "/tmp/zorvane-pipeline-XXXXXX";
    path_ = mkdtemp(name);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_, previous_;
};

inline void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

inline std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The state as start-up leaves it, and the graphics mode entered afresh.
inline void freshStateAndScreen() {
  setDefaults();
  clearGrids();
  clearWeights();
  clearUnits();
  screenSurface().reset();
}

// Text of 8 rows of a grid: '1' and '0' as stored, '.' for any other value.
inline std::string gridText(const RealGrid& grid) {
  std::string text;
  for (int row = 1; row <= 8; ++row) {
    for (int column = 1; column <= 8; ++column) {
      const Real value = grid[row][column];
      text += value == Real(1) ? '1' : value == Real(0) ? '0' : '.';
    }
    text += '/';
  }
  return text;
}
