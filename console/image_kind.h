#pragma once
// Tells from an executable file's headers which kind of image it holds, so
// that the runner can decide how to start it.
#include <cstdint>
#include <string>

namespace velmoran::console {

enum ImageKind : std::int32_t {
  ikWin32 = 0,     // PE image, executable, not a DLL
  ikDos = 1,       // "MZ" without a PE, NE or LE header behind it
  ikWin16 = 2,     // NE for Windows
  ikOtherNE = 5,   // NE for some other system
  ikLinear = 6,    // LE
  ikWin32Dll = 7,  // PE image, executable and a DLL
  ikOS2 = 8,       // NE for OS/2
};

// PE Subsystem value of a console program.
inline constexpr std::int32_t kSubsystemConsole = 3;

// Sets `kind` and, for ikWin32 only, `subsystem` (the PE optional header's
// Subsystem field; 0 otherwise). Throws velmoran::EInOutError when the file
// cannot be read, is no "MZ" file, or is a PE image not flagged executable;
// the outputs are then not to be used.
void GetImageKind(const std::string& fileName, ImageKind& kind, std::int32_t& subsystem);

// The message of a file error: a system errno value mapped onto the classic
// file-error table, or kShortRead for a read that returned too few bytes.
inline constexpr int kShortRead = -1;
std::string FileErrorMessage(int error);

}  // namespace velmoran::console
