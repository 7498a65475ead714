#pragma once
// The classifier's file access, one implementation a system: an image file
// opened for reading (others may read and write it meanwhile) and read at
// given positions.
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmoran::console::detail {

class ImageFile {
 public:
  // Throws InOutError with FileErrorMessage when the file cannot be opened.
  explicit ImageFile(const std::string& fileName);
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // Fills `size` bytes at `out` from `position` on. Returns 0, the system's
  // error code, or kShortRead when the file ends first. A negative position
  // is refused with the code a seek to it would give.
  int ReadAt(std::int64_t position, unsigned char* out, std::size_t size) const noexcept;

 private:
  std::intptr_t handle_;  // a descriptor or a HANDLE
};

}  // namespace velmoran::console::detail
