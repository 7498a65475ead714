/*
 * Decodes output lines along one of two routes, chosen when an OutputDecoder is built: a null
 * converter_ means the bytes are taken as UTF-8 and checked here, otherwise the system's converter
 * does the work. The public decoding calls all end in Convert, differing in whether a bad byte is
 * escaped or kept. codePage_ and converter_ must therefore change together.
 */
#include "messages/code_page.h"

#include <utility>

#include "messages/code_page_converter.h"

namespace velmoran::messages {
namespace {

void DecodeUtf8(std::string_view bytes, std::string& out) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t n = Utf8SequenceLength(bytes.substr(at));
    // Only one byte is escaped before trying again, so a broken sequence doesn't swallow good text
    // after it: the bytes C3 41 give "\xC3A".
    if (n == 0) {
      AppendEscape(out, static_cast<unsigned char>(bytes[at]));
      ++at;
    } else {
      out.append(bytes.data() + at, n);
      at += n;
    }
  }
}

}  // namespace

void AppendEscape(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// `s` must not be empty, as its first byte is read unchecked; DecodeUtf8 calls it only while bytes
// remain.
std::size_t Utf8SequenceLength(std::string_view s) noexcept {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  // Only the second byte's range depends on the first: E0 80 would be overlong, ED A0 a surrogate
  // and F4 90 above the limit. Later bytes take the full 80 to BF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size test must come first, as it guards the read of b(1); a sequence cut off by the end of
  // the line counts as malformed.
  if (s.size() < n || b(1) < low || b(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  }
  return n;
}

OutputDecoder::OutputDecoder(int windowsCodePage) : codePage_(windowsCodePage) {
  if (codePage_ == kUtf8CodePage) return;
  const bool utf16 = codePage_ == kUtf16LeCodePage || codePage_ == kUtf16BeCodePage;
  // Zero, negative and UTF-16 numbers never reach Open; they leave converter_ null and so take the
  // fallback below.
  if (codePage_ > 0 && !utf16) converter_ = CodePageConverter::Open(codePage_);
  if (!converter_) {
    const std::string used = std::to_string(kDefaultCodePage);
    note_ = "Velmoran: code page " + std::to_string(windowsCodePage) +
            (utf16 ? " is UTF-16, which output lines cannot be" : " is unknown") +
            "; the output is shown as code page " + used + ".";
    codePage_ = kDefaultCodePage;
    converter_ = CodePageConverter::Open(codePage_);
  }
}

OutputDecoder::OutputDecoder(OutputDecoder&& other) noexcept
    : codePage_(other.codePage_),
      note_(std::move(other.note_)),
      converter_(std::move(other.converter_)) {
  // The moved-from decoder has lost its converter, so it must report UTF-8, which is what it would
  // now decode.
  other.codePage_ = kUtf8CodePage;
}

OutputDecoder& OutputDecoder::operator=(OutputDecoder&& other) noexcept {
  if (this != &other) {
    codePage_ = std::exchange(other.codePage_, kUtf8CodePage);
    note_ = std::move(other.note_);
    converter_ = std::move(other.converter_);
  }
  return *this;
}

// Defined here, where CodePageConverter is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
OutputDecoder::OutputDecoder() = default;
OutputDecoder::~OutputDecoder() = default;

std::string OutputDecoder::Decode(std::string_view bytes) {
  std::string out;
  DecodeTo(bytes, out);
  return out;
}

void OutputDecoder::DecodeTo(std::string_view bytes, std::string& out) { Convert(bytes, out, true); }

std::string OutputDecoder::DecodeName(std::string_view bytes) {
  std::string out;
  Convert(bytes, out, false);
  return out;
}

void OutputDecoder::Convert(std::string_view bytes, std::string& out, bool escape) {
  if (converter_) {
    converter_->Convert(bytes, out, escape);
    return;
  }
  // DecodeUtf8 appends, so the old content must go first; `bytes` must therefore not view into
  // `out`.
  out.clear();
  if (escape) {
    DecodeUtf8(bytes, out);
  } else {
    out.assign(bytes);
  }
}

}  // namespace velmoran::messages
