// Feeds arbitrary files to GetImageKind and checks its answer against a
// plain in-memory reading of the same header rules.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "console/image_kind.h"

using velmoran::InOutError;
using namespace velmoran::console;

namespace {

// What GetImageKind must do with an input: a non-null `error` means it has to throw InOutError
// with exactly that text, and `kind` and `subsystem` are then not compared.
struct Expected {
  ImageKind kind = ImageKind::Dos;
  std::int32_t subsystem = 0;
  const char* error = nullptr;
};

// Bytes [at, at + n) of the input, or false when they are not all there.
bool Get(const std::uint8_t* data, std::size_t size, std::int64_t at, std::size_t n, void* out) {
  // The sign test must come first: cast to unsigned, an `at` of -1 with `n` 4 would wrap round to
  // 3 and pass as inside the file.
  if (at < 0 || static_cast<std::uint64_t>(at) + n > size) return false;
  std::memcpy(out, data + at, n);
  return true;
}

Expected Model(const std::uint8_t* data, std::size_t size) {
  constexpr const char* kShort = "Read beyond end of file";
  if (size < 64) return {ImageKind::Dos, 0, kShort};
  if (data[0] != 'M' || data[1] != 'Z') return {ImageKind::Dos, 0, "Dos signature not present"};
  std::int32_t n32;
  std::memcpy(&n32, data + 60, 4);
  // Widened to 64 bits so that sums such as n + 24 cannot overflow when the header holds
  // 0x7FFFFFFF.
  const std::int64_t n = n32;
  char sig[4];
  // An offset that leaves no four bytes to read means a plain DOS image, not an error; only reads
  // after a recognised signature report a short file.
  if (!Get(data, size, n, 4, sig)) return {ImageKind::Dos, 0, nullptr};
  if (sig[0] == 'L' && sig[1] == 'E') return {ImageKind::Linear, 0, nullptr};
  if (sig[0] == 'N' && sig[1] == 'E') {
    std::uint8_t os;
    if (!Get(data, size, n + 54, 1, &os)) return {ImageKind::Dos, 0, kShort};
    return {os == 1 ? ImageKind::Os2 : os == 2 ? ImageKind::Win16 : ImageKind::OtherNE, 0, nullptr};
  }
  if (sig[0] != 'P' || sig[1] != 'E') return {ImageKind::Dos, 0, nullptr};
  std::uint8_t fileHeader[20];
  if (!Get(data, size, n + 4, sizeof fileHeader, fileHeader)) return {ImageKind::Dos, 0, kShort};
  std::uint16_t characteristics;
  std::memcpy(&characteristics, fileHeader + 18, 2);
  if ((characteristics & 0x0002) == 0) return {ImageKind::Dos, 0, "File is not executable"};
  // A DLL is settled before the optional header is read, so one cut off there still counts, with
  // subsystem 0.
  if ((characteristics & 0x2000) != 0) return {ImageKind::Win32Dll, 0, nullptr};
  std::uint8_t optionalHeader[224];
  // All 224 bytes must be there though two are used: with n = 64 the file needs 64 + 24 + 224 =
  // 312 bytes.
  if (!Get(data, size, n + 24, sizeof optionalHeader, optionalHeader)) return {ImageKind::Dos, 0, kShort};
  std::uint16_t subsystem;
  std::memcpy(&subsystem, optionalHeader + 68, 2);
  return {ImageKind::Win32, subsystem, nullptr};
}

int memoryFile = -1;
std::string memoryFileName;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (memoryFile < 0) {
    memoryFile = memfd_create("image", MFD_CLOEXEC);
    if (memoryFile < 0) std::abort();
    memoryFileName = "/proc/self/fd/" + std::to_string(memoryFile);
  }
  // The file is reused between inputs, so a longer earlier input would otherwise leave its tail
  // behind a shorter one.
  if (ftruncate(memoryFile, 0) != 0) std::abort();
  if (size > 0 && pwrite(memoryFile, data, size, 0) != static_cast<ssize_t>(size)) std::abort();

  const Expected expected = Model(data, size);
  ImageKind kind{};
  // The model never yields -1, so a call that returns without setting the subsystem shows up as a
  // mismatch.
  std::int32_t subsystem = -1;
  try {
    GetImageKind(memoryFileName, kind, subsystem);
    if (expected.error != nullptr || kind != expected.kind || subsystem != expected.subsystem) {
      std::fprintf(stderr, "classified as %d/%d, expected %d/%d/%s\n", static_cast<int>(kind), subsystem,
                   static_cast<int>(expected.kind),
                   expected.subsystem, expected.error ? expected.error : "-");
      std::abort();
    }
  } catch (const InOutError& e) {
    if (expected.error == nullptr || std::strcmp(e.what(), expected.error) != 0) {
      std::fprintf(stderr, "refused with \"%s\", expected %s\n", e.what(), expected.error ? expected.error : "no error");
      std::abort();
    }
  }
  return 0;
}
