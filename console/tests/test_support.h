#pragma once
// Small helpers of the console tests; the shared ones are in testing/.
#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#endif

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "console/launch.h"

namespace velmoran::testing {

// The number of descriptors (on Windows: handles) this process holds open.
inline int CountOpenFds() {
#if defined(_WIN32)
  DWORD handles = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
  return static_cast<int>(handles);
#else
  DIR* dir = ::opendir("/proc/self/fd");
  int count = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count - 1;  // the directory's own
#endif
}

#if !defined(_WIN32)
// Processes whose command line holds `marker`.
inline int CountProcessesWith(const std::string& marker) {
  int count = 0;
  DIR* proc = ::opendir("/proc");
  while (const dirent* e = ::readdir(proc)) {
    std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.find(marker) != std::string::npos) ++count;
  }
  ::closedir(proc);
  return count;
}
#endif

// Little-endian field writers for building image fixtures.
inline void Put16(std::string& image, std::size_t offset, std::uint16_t value) {
  if (image.size() < offset + 2) image.resize(offset + 2);
  std::memcpy(image.data() + offset, &value, 2);
}
inline void Put32(std::string& image, std::size_t offset, std::uint32_t value) {
  if (image.size() < offset + 4) image.resize(offset + 4);
  std::memcpy(image.data() + offset, &value, 4);
}

}  // namespace velmoran::testing

namespace velmoran::console {

// Only what Run asks of the machine: which files are Windows images and
// what their probe says; every name is found as it is, Wine is installed,
// and paths keep their Linux form.
class ImageHost final : public LaunchHost {
 public:
  std::map<std::string, std::pair<ImageKind, std::int32_t>> images;
  bool probeFails = false;
  std::optional<std::string> Search(const std::string& name) const override { return name; }
  bool IsNativeProgram(const std::string& path) const override { return !images.count(path); }
  bool IsWindowsImage(const std::string& path) const override { return images.count(path) != 0; }
  void Probe(const std::string& path, ImageKind& kind, std::int32_t& subsystem) const override {
    if (probeFails) throw std::runtime_error("unreadable");
    kind = images.at(path).first;
    subsystem = images.at(path).second;
  }
  std::optional<std::string> FindWine() const override { return "/usr/bin/wine"; }
  std::string WindowsPath(const std::string& path) const override { return path; }
  std::string WindowsParams(const std::string& params) const override { return params; }
  std::optional<std::string> FindExactLauncher() const override { return std::nullopt; }
};

}  // namespace velmoran::console
