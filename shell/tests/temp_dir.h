/*
 * Gives each test derived from the fixture a new folder of its own and deletes it with its
 * contents afterwards.
 */
#pragma once
// A scratch folder per test, removed afterwards.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace velmoran::shell::testing {

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final letters over the X's, so it needs a string it may change.
    std::string pattern = (std::filesystem::temp_directory_path() / "velmoran-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // Gives the owner full rights again, since a test may have taken them from the folder. Errors
    // go into ec and do not throw.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(std::string_view name) const { return (dir_ / name).string(); }
  static void Write(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path dir_;
};

}  // namespace velmoran::shell::testing
