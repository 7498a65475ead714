#pragma once
// A fresh folder per test, removed with everything in it at the end.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace velmoran::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmoran-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // A test may have taken the write permission away.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

  const std::string& Path() const { return path_; }
  // `name` inside the folder.
  std::string Path(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Writes `bytes` to `name` (inside the folder, or as it is when absolute)
  // with `mode`; returns the file's path.
  std::string Write(std::string_view name, std::string_view bytes, mode_t mode = 0644) const {
    const std::string file = name.starts_with('/') ? std::string(name) : Path(name);
    std::ofstream(file, std::ios::binary) << bytes;
    ::chmod(file.c_str(), mode);
    return file;
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::string path_;
};

// A test fixture over one TempDir.
class TempDirTest : public ::testing::Test {
 protected:
  std::string Path(std::string_view name) const { return dir_.Path(name); }
  std::string Write(std::string_view name, std::string_view bytes) const { return dir_.Write(name, bytes); }
  static std::string Read(const std::string& path) { return TempDir::Read(path); }

  TempDir dir_;
};

}  // namespace velmoran::testing
