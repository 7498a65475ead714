#pragma once
// Turns compiler output bytes into UTF-8 for display. A Windows compiler
// writes in its ANSI code page, a native one in UTF-8; a byte that does not
// decode is shown as a visible `\xC4`-style escape, never dropped.
#include <memory>
#include <string>
#include <string_view>

namespace velmoran::messages {

inline constexpr int kDefaultCodePage = 1252;  // Windows' Western European ANSI code page
inline constexpr int kUtf8CodePage = 65001;    // Windows' number for UTF-8
inline constexpr int kUtf16LeCodePage = 1200;  // UTF-16, little-endian
inline constexpr int kUtf16BeCodePage = 1201;  // UTF-16, big-endian

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0:
// no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view s) noexcept;

class CodePageConverter;

class OutputDecoder {
 public:
  // UTF-8, for the output of a native compiler.
  OutputDecoder();
  // A Windows code page by its number (1252, 1251, 1250, 932, ...), as
  // the system knows it (glibc's iconv under "CP<N>", Windows itself);
  // 65001 means UTF-8. A number the system does not know, and a UTF-16
  // code page (1200, 1201: its text is no line of bytes), falls back to
  // 1252: CodePage() then says 1252 and Note() why.
  explicit OutputDecoder(int windowsCodePage);
  OutputDecoder(const OutputDecoder&) = delete;
  OutputDecoder& operator=(const OutputDecoder&) = delete;
  OutputDecoder(OutputDecoder&& other) noexcept;
  OutputDecoder& operator=(OutputDecoder&& other) noexcept;
  ~OutputDecoder();

  // The code page in use: 65001 for UTF-8.
  int CodePage() const noexcept { return codePage_; }
  // One line for the output console when the code page asked for is not
  // the one in use; empty otherwise.
  const std::string& Note() const noexcept { return note_; }

  // `bytes` as UTF-8. Keeps its conversion handle between calls, so one
  // decoder serves one thread. Each call is a whole line: a character the
  // code page holds back to see whether a combining mark follows (1255,
  // 1258) is given out at its end.
  std::string Decode(std::string_view bytes);
  // The same into `out` (replacing its content), reusing its capacity.
  void DecodeTo(std::string_view bytes, std::string& out);
  // A file name from the output, to look up rather than to show: a byte that
  // does not decode is kept as it is, since its escape would read as a
  // folder separator and name another file. Native output comes back as it
  // is.
  std::string DecodeName(std::string_view bytes);

 private:
  void Convert(std::string_view bytes, std::string& out, bool escape);

  int codePage_ = kUtf8CodePage;
  std::string note_;
  std::unique_ptr<CodePageConverter> converter_;  // none for UTF-8
};

}  // namespace velmoran::messages
