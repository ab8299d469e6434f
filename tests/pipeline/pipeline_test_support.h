// Helpers of the pipeline tests: a scratch working directory, whole files as strings, a
// backend with a fixed list of keys, and a fresh screen and state.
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
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/text_file.h"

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

// Keys from a list; counts how many were taken. Past the end the key input has ended.
class ScriptedKeys final : public Backend {
 public:
  explicit ScriptedKeys(std::string keys) : keys_(std::move(keys)) {}
  bool open(std::string&) override { return true; }
  void close() override {}
  bool keyWaiting() override { return true; }
  int nextKey() override {
    if (next_ == keys_.size()) return -1;
    return static_cast<unsigned char>(keys_[next_++]);
  }
  void present() override {}
  void bell() override { ++bells_; }
  std::size_t taken() const { return next_; }
  int bells() const { return bells_; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
  int bells_ = 0;
};

// Installs a ScriptedKeys and keeps a pointer to it for the test to inspect.
inline ScriptedKeys& installKeys(const std::string& keys) {
  auto owned = std::make_unique<ScriptedKeys>(keys);
  ScriptedKeys& keysRef = *owned;
  installBackend(std::move(owned));
  return keysRef;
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
