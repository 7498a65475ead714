#pragma once
// Small helpers shared by the console tests.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace velmoran::console::testing {

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmoran-console-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

  std::string Write(const std::string& name, const std::string& bytes, mode_t mode = 0644) const {
    const std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    ::chmod(file.c_str(), mode);
    return file;
  }

 private:
  std::string path_;
};

// The number of descriptors this process holds open.
inline int CountOpenFds() {
  DIR* dir = ::opendir("/proc/self/fd");
  int count = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count - 1;  // the directory's own
}

// Little-endian field writers for building image fixtures.
inline void Put16(std::string& image, std::size_t offset, std::uint16_t value) {
  if (image.size() < offset + 2) image.resize(offset + 2);
  std::memcpy(image.data() + offset, &value, 2);
}
inline void Put32(std::string& image, std::size_t offset, std::uint32_t value) {
  if (image.size() < offset + 4) image.resize(offset + 4);
  std::memcpy(image.data() + offset, &value, 4);
}

}  // namespace velmoran::console::testing
