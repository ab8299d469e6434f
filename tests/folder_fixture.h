// For the tests of files: a fresh folder under /tmp for each test, removed after it, and
// a file's whole bytes put there or read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline std::string contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void put(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/zorvane-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
  std::string path(const char* name) const { return folder_ + "/" + name; }
  std::string folder_;
};
