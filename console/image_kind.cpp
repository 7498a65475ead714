#include "console/image_kind.h"

#include <array>
#include <bit>
#include <cstring>

#include "base/errors.h"
#include "console/image_file.h"

namespace velmoran::console {
namespace {

static_assert(std::endian::native == std::endian::little, "header fields are read in place");

// Header layout. Offsets are from the start of the structure they name.
constexpr std::uint16_t kDosSignature = 0x5A4D;  // "MZ"
constexpr std::uint16_t kPeSignature = 0x4550;   // "PE"
constexpr std::uint16_t kNeSignature = 0x454E;   // "NE"
constexpr std::uint16_t kLeSignature = 0x454C;   // "LE"
constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kNewHeaderOffsetField = 60;
constexpr std::int64_t kNeTargetOsOffset = 54;    // from the NE signature
constexpr std::uint8_t kNeTargetOs2 = 1;
constexpr std::uint8_t kNeTargetWindows = 2;
constexpr std::int64_t kPeFileHeaderOffset = 4;   // from the PE signature
constexpr std::size_t kPeFileHeaderSize = 20;
constexpr std::size_t kPeCharacteristicsField = 18;
constexpr std::uint16_t kImageFileExecutable = 0x0002;
constexpr std::uint16_t kImageFileDll = 0x2000;
constexpr std::int64_t kPeOptionalHeaderOffset = kPeFileHeaderOffset + kPeFileHeaderSize;
// Read whole whatever size the file header declares: the 32-bit header's
// size, which holds Subsystem in both the 32- and the 64-bit layout.
constexpr std::size_t kPeOptionalHeaderSize = 224;
constexpr std::size_t kPeSubsystemField = 68;

template <typename T, std::size_t N>
T Field(const std::array<unsigned char, N>& bytes, std::size_t offset) noexcept {
  static_assert(sizeof(T) <= N);
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);  // little-endian host
  return value;
}

[[noreturn]] void ThrowFileError(int error) { throw InOutError(FileErrorMessage(error)); }

// The image file, opened for reading and closed whatever way the probe ends.
class ImageReader {
 public:
  explicit ImageReader(const std::string& fileName) : file_(fileName) {}

  template <std::size_t N>
  int ReadAt(std::int64_t position, std::array<unsigned char, N>& out) const noexcept {
    return file_.ReadAt(position, out.data(), N);
  }

  template <std::size_t N>
  void MustReadAt(std::int64_t position, std::array<unsigned char, N>& out) const {
    if (const int error = ReadAt(position, out); error != 0) ThrowFileError(error);
  }

 private:
  detail::ImageFile file_;
};

}  // namespace

void GetImageKind(const std::string& fileName, ImageKind& kind, std::int32_t& subsystem) {
  const ImageReader file(fileName);

  std::array<unsigned char, kDosHeaderSize> dos{};
  file.MustReadAt(0, dos);
  if (Field<std::uint16_t>(dos, 0) != kDosSignature) throw InOutError("Dos signature not present");

  // Widened before any offset is added to it, so N + 224 cannot overflow.
  const std::int64_t newHeader = Field<std::int32_t>(dos, kNewHeaderOffsetField);
  std::array<unsigned char, 4> signatureBytes{};
  // A new header that is missing or cut short just means a plain DOS program.
  const std::uint16_t signature =
      file.ReadAt(newHeader, signatureBytes) == 0 ? Field<std::uint16_t>(signatureBytes, 0) : 0;

  subsystem = 0;
  switch (signature) {
    case kLeSignature:
      kind = ImageKind::Linear;
      return;
    case kNeSignature: {
      std::array<unsigned char, 1> targetOs{};
      file.MustReadAt(newHeader + kNeTargetOsOffset, targetOs);
      kind = targetOs[0] == kNeTargetOs2       ? ImageKind::Os2
             : targetOs[0] == kNeTargetWindows ? ImageKind::Win16
                                               : ImageKind::OtherNE;
      return;
    }
    case kPeSignature:
      break;
    default:
      kind = ImageKind::Dos;
      return;
  }

  std::array<unsigned char, kPeFileHeaderSize> fileHeader{};
  file.MustReadAt(newHeader + kPeFileHeaderOffset, fileHeader);
  const auto characteristics = Field<std::uint16_t>(fileHeader, kPeCharacteristicsField);
  // Tested before the DLL flag: a DLL not flagged executable is refused too.
  if ((characteristics & kImageFileExecutable) == 0) throw InOutError("File is not executable");
  if ((characteristics & kImageFileDll) != 0) {
    kind = ImageKind::Win32Dll;
    return;
  }
  std::array<unsigned char, kPeOptionalHeaderSize> optionalHeader{};
  file.MustReadAt(newHeader + kPeOptionalHeaderOffset, optionalHeader);
  kind = ImageKind::Win32;
  subsystem = Field<std::uint16_t>(optionalHeader, kPeSubsystemField);
}

}  // namespace velmoran::console
