/*
 * Builds small executable images in memory, writes each one to a temporary folder and checks how
 * GetImageKind classifies or refuses it. The builders stack: a bare MZ header comes first, and the
 * NE and PE builders write their signature and fields at the new-header offset inside it. A table
 * pairs each image with an expected kind and subsystem or an error message, and one parameterized
 * test runs them all. That test also compares the number of open descriptors before and after the
 * call. A separate test covers a file without write permission.
 */
#include "console/image_kind.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "base/errors.h"
#include "test_support.h"
#include "testing/case_name.h"
#include "testing/expect_throw.h"
#include "testing/temp_dir.h"

namespace velmoran::console {
namespace {

using testing::Put16;
using testing::Put32;

constexpr std::uint32_t kN = 0x80;  // new-header offset of most fixtures

// An "MZ" file of `size` bytes whose new-header offset is `n`.
std::string Mz(std::uint32_t n, std::size_t size = 64) {
  // The size must be at least 64, because the offset field takes bytes 60 to 63. Everything not
  // set here stays zero.
  std::string image(size, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  Put32(image, 60, n);
  return image;
}

std::string Ne(std::uint8_t targetOs) {
  std::string image = Mz(kN, kN + 64);
  image.replace(kN, 2, "NE");
  // The target system byte is at offset 54 of the NE header. Cutting the image to kN + 54 bytes
  // therefore removes this byte and leaves everything before it.
  image[kN + 54] = static_cast<char>(targetOs);
  return image;
}

// A PE image with a full 224-byte optional header, cut to `size` when given.
std::string Pe(std::uint16_t characteristics, std::uint16_t subsystem,
               std::optional<std::size_t> size = std::nullopt) {
  // 248 is the 4-byte signature, the 20-byte file header and the 224-byte optional header. The 16
  // spare bytes leave room for the 240-byte optional header of PE32+, since 24 + 240 = 248 + 16.
  std::string image = Mz(kN, kN + 248 + 16);
  // The explicit length keeps the two zero bytes; without it the string would end after "PE".
  image.replace(kN, 4, std::string("PE\0\0", 4));
  Put16(image, kN + 22, characteristics);
  Put16(image, kN + 24, 0x10b);  // PE32 magic
  // The optional header starts at kN + 24 and Subsystem is 68 bytes into it, hence 92.
  Put16(image, kN + 92, subsystem);
  // The cut comes last so that the writes above always have their bytes, even when the result ends
  // before those fields.
  if (size) image.resize(*size);
  return image;
}

// An empty error means the image must be classified. Otherwise only the message is compared, and
// kind and subsystem are fillers.
struct Outcome {
  ImageKind kind = ImageKind::Dos;
  std::int32_t subsystem = 0;
  std::string error;  // set when a refusal is expected
};

struct KindCase {
  const char* name;
  std::function<std::string()> bytes;
  Outcome expected;
};
// GoogleTest calls this to print a parameter, so a failure shows the case name.
void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }


Outcome Fails(const char* message) { return {ImageKind::Dos, 0, message}; }

class ImageKindCases : public ::testing::TestWithParam<KindCase> {};

TEST_P(ImageKindCases, ClassifiesAndClosesTheFile) {
  const testing::TempDir dir;
  const std::string file = dir.Write("image.bin", GetParam().bytes());
  const int fdsBefore = testing::CountOpenFds();
  // Both start values are meant to be overwritten. No case expects subsystem -1, so an output left
  // unset shows up even where Linear is the right kind.
  ImageKind kind = ImageKind::Linear;
  std::int32_t subsystem = -1;
  try {
    GetImageKind(file, kind, subsystem);
    EXPECT_EQ(GetParam().expected.error, "") << "no error was raised";
    EXPECT_EQ(kind, GetParam().expected.kind);
    EXPECT_EQ(subsystem, GetParam().expected.subsystem);
  } catch (const InOutError& e) {
    EXPECT_EQ(e.what(), GetParam().expected.error);
  }
  // Placed after the try block so that a refusal is checked for a leaked descriptor as well as a
  // success.
  EXPECT_EQ(testing::CountOpenFds(), fdsBefore);
}

constexpr std::uint16_t kExec = 0x0002;
constexpr std::uint16_t kDll = 0x2000;

// Several cuts sit on both sides of a limit: a program passes with kN + 248 bytes and fails with
// 247, while a DLL needs only kN + 24.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ImageKindCases,
    ::testing::Values(
        KindCase{"Empty", [] { return std::string(); }, Fails("Read beyond end of file")},
        KindCase{"ShorterThanDosHeader", [] { return Mz(kN).substr(0, 63); }, Fails("Read beyond end of file")},
        KindCase{"ZmIsNotMz",
                 [] {
                   // The rest is a valid PE image, so only the swapped letters can cause the
                   // refusal.
                   std::string pe = Pe(kExec, 3);
                   pe[0] = 'Z', pe[1] = 'M';
                   return pe;
                 },
                 Fails("Dos signature not present")},
        KindCase{"PlainDosHeaderOnly", [] { return Mz(0); }, {ImageKind::Dos, 0, ""}},
        KindCase{"NewHeaderBeyondEnd", [] { return Mz(1000, 200); }, {ImageKind::Dos, 0, ""}},
        KindCase{"NewHeaderInLastThreeBytes",
                 [] {
                   // Offset 97 in 100 bytes leaves three, too few for a four-byte signature, so
                   // the image counts as DOS although "PE" is there.
                   std::string image = Mz(97, 100);
                   image.replace(97, 2, "PE");
                   return image;
                 },
                 {ImageKind::Dos, 0, ""}},
        KindCase{"NewHeaderOffsetNegative", [] { return Mz(0x80000000U, 200); }, {ImageKind::Dos, 0, ""}},
        // N + 248 would overflow 32 bits: the offset must be widened first.
        KindCase{"NewHeaderOffsetNearInt32Max", [] { return Mz(0x7FFFFFF0U, 200); }, {ImageKind::Dos, 0, ""}},
        KindCase{"NeOs2", [] { return Ne(1); }, {ImageKind::Os2, 0, ""}},
        KindCase{"NeWindows", [] { return Ne(2); }, {ImageKind::Win16, 0, ""}},
        KindCase{"NeTargetZero", [] { return Ne(0); }, {ImageKind::OtherNE, 0, ""}},
        KindCase{"NeTargetThree", [] { return Ne(3); }, {ImageKind::OtherNE, 0, ""}},
        KindCase{"NeEndsBeforeTargetByte", [] { return Ne(2).substr(0, kN + 54); },
                 Fails("Read beyond end of file")},
        KindCase{"Le",
                 [] {
                   // Eight bytes after the offset are enough here, as the signature alone decides.
                   std::string image = Mz(kN, kN + 8);
                   image.replace(kN, 2, "LE");
                   return image;
                 },
                 {ImageKind::Linear, 0, ""}},
        KindCase{"LxIsDos",
                 [] {
                   std::string image = Mz(kN, kN + 8);
                   image.replace(kN, 2, "LX");
                   return image;
                 },
                 {ImageKind::Dos, 0, ""}},
        KindCase{"PeConsole", [] { return Pe(kExec, 3); }, {ImageKind::Win32, 3, ""}},
        KindCase{"PeGui", [] { return Pe(kExec | 0x0100, 2); }, {ImageKind::Win32, 2, ""}},
        KindCase{"PeSignatureTailIgnored",
                 [] {
                   std::string image = Pe(kExec, 3);
                   image[kN + 2] = '\xff', image[kN + 3] = 'x';
                   return image;
                 },
                 {ImageKind::Win32, 3, ""}},
        KindCase{"PeEndsExactlyAfterOptionalHeader", [] { return Pe(kExec, 3, kN + 248); }, {ImageKind::Win32, 3, ""}},
        KindCase{"PeEndsInsideOptionalHeader", [] { return Pe(kExec, 3, kN + 247); },
                 Fails("Read beyond end of file")},
        KindCase{"PeEndsInsideFileHeader", [] { return Pe(kExec, 3, kN + 23); },
                 Fails("Read beyond end of file")},
        KindCase{"Pe64OptionalHeader",
                 [] {
                   std::string image = Pe(kExec, 3);
                   Put16(image, kN + 20, 240);    // SizeOfOptionalHeader of PE32+
                   Put16(image, kN + 24, 0x20b);  // PE32+ magic; Subsystem stays at 68
                   image.resize(kN + 24 + 240);
                   return image;
                 },
                 {ImageKind::Win32, 3, ""}},
        KindCase{"DllEndingAfterFileHeader", [] { return Pe(kExec | kDll, 3, kN + 24); },
                 {ImageKind::Win32Dll, 0, ""}},
        KindCase{"NotExecutable", [] { return Pe(0, 3); }, Fails("File is not executable")},
        KindCase{"DllNotExecutable", [] { return Pe(kDll, 3); }, Fails("File is not executable")}),
    testing::CaseName());

TEST(ImageKind, ReadOnlyFileIsClassified) {
  const testing::TempDir dir;
  // Mode 0444 denies writing to an ordinary user, so the file has to be opened for reading only.
  const std::string file = dir.Write("ro.exe", Pe(kExec, 3), 0444);
  ImageKind kind{};
  std::int32_t subsystem = 0;
  GetImageKind(file, kind, subsystem);
  EXPECT_EQ(kind, ImageKind::Win32);
  EXPECT_EQ(subsystem, 3);
}

}  // namespace
}  // namespace velmoran::console
