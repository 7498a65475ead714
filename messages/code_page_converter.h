#pragma once
// The system's conversion from a Windows code page to UTF-8, behind
// OutputDecoder: iconv on Linux (posix/), MultiByteToWideChar on Windows
// (windows/). Both give the same text where both know the code page.
#include <memory>
#include <string>
#include <string_view>

namespace velmoran::messages {

class CodePageConverter {
 public:
  CodePageConverter() = default;
  CodePageConverter(const CodePageConverter&) = delete;
  CodePageConverter& operator=(const CodePageConverter&) = delete;
  virtual ~CodePageConverter() = default;

  // The converter of a code page by its number; nullptr when the system
  // does not know it.
  static std::unique_ptr<CodePageConverter> Open(int codePage);

  // `bytes`, a whole line, as UTF-8 into `out` (replacing its content): a
  // byte that does not decode is shown as an escape (`escape`) or kept as
  // it is.
  virtual void Convert(std::string_view bytes, std::string& out, bool escape) = 0;
};

// Appends `\xC4` for the byte 0xC4.
void AppendEscape(std::string& out, unsigned char byte);

}  // namespace velmoran::messages
