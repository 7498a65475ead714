#pragma once
// A fresh folder per test, removed with everything in it at the end. Names
// are UTF-8 on every system (on Windows the folder's names reach the system
// as UTF-16), so tests can use folders with non-ASCII letters.
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#if !defined(_WIN32)
#include <stdlib.h>
#endif

#include <gtest/gtest.h>

namespace velmoran::testing {

// A UTF-8 path as the standard library's path, whatever the system's code page.
inline std::filesystem::path FsPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class TempDir {
 public:
  TempDir() {
#if defined(_WIN32)
    // No mkdtemp: a random name, made only when nobody has it yet.
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const auto candidate = base / ("velmoran-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) path_ = Utf8(candidate);
    }
    if (path_.empty()) throw std::runtime_error("no temporary folder");
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "velmoran-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
#endif
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // A test may have taken the write permission away.
    std::error_code ignored;
    std::filesystem::permissions(FsPath(path_), std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(FsPath(path_), ignored);
  }

  const std::string& Path() const { return path_; }
  // `name` inside the folder.
  std::string Path(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Writes `bytes` to `name` (inside the folder, or as it is when absolute)
  // with `mode`; returns the file's path.
  std::string Write(std::string_view name, std::string_view bytes, mode_t mode = 0644) const {
    const std::string file = FsPath(name).is_absolute() || name.starts_with('/') ? std::string(name) : Path(name);
    std::ofstream(FsPath(file), std::ios::binary) << bytes;
    std::error_code ignored;
    std::filesystem::permissions(FsPath(file), static_cast<std::filesystem::perms>(mode),
                                 std::filesystem::perm_options::replace, ignored);
    return file;
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(FsPath(path), std::ios::binary);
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
