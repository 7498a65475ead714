#pragma once
// Tells from an executable file's headers which kind of image it holds, so
// that the runner can decide how to start it.
#include <cstdint>
#include <string>

namespace velmoran::console {

enum class ImageKind : std::int32_t {
  Win32 = 0,     // PE image, executable, not a DLL
  Dos = 1,       // "MZ" without a PE, NE or LE header behind it
  Win16 = 2,     // NE for Windows
  OtherNE = 5,   // NE for some other system
  Linear = 6,    // LE
  Win32Dll = 7,  // PE image, executable and a DLL
  Os2 = 8,       // NE for OS/2
};

// PE Subsystem value of a console program.
inline constexpr std::int32_t kSubsystemConsole = 3;

// Sets `kind` and, for ImageKind::Win32 only, `subsystem` (the PE optional header's
// Subsystem field; 0 otherwise). Throws velmoran::InOutError when the file
// cannot be read, is no "MZ" file, or is a PE image not flagged executable;
// the outputs are then not to be used.
void GetImageKind(const std::string& fileName, ImageKind& kind, std::int32_t& subsystem);

// The message of a file error: the system's error code (errno on Linux,
// GetLastError on Windows) mapped onto the classic file-error table, or
// kShortRead for a read that returned too few bytes.
inline constexpr int kShortRead = -1;
std::string FileErrorMessage(int error);

}  // namespace velmoran::console
