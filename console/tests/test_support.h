#pragma once
// Small helpers of the console tests; the shared ones are in testing/.
#include <dirent.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace velmoran::testing {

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

}  // namespace velmoran::testing
