#include "messages/code_page.h"

#include <cerrno>
#include <utility>

namespace velmoran::messages {
namespace {

const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);

void AppendEscape(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

void DecodeUtf8(std::string_view bytes, std::string& out) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t n = Utf8SequenceLength(bytes.substr(at));
    if (n == 0) {
      AppendEscape(out, static_cast<unsigned char>(bytes[at]));
      ++at;
    } else {
      out.append(bytes.data() + at, n);
      at += n;
    }
  }
}

iconv_t OpenCodePage(int codePage) {
  const std::string name = "CP" + std::to_string(codePage);
  return ::iconv_open("UTF-8", name.c_str());
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view s) noexcept {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  std::size_t n = 0;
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
  if (s.size() < n || b(1) < low || b(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  }
  return n;
}

OutputDecoder::OutputDecoder(int windowsCodePage) : codePage_(windowsCodePage) {
  if (codePage_ == kUtf8CodePage) return;
  const bool utf16 = codePage_ == kUtf16LeCodePage || codePage_ == kUtf16BeCodePage;
  handle_ = codePage_ > 0 && !utf16 ? OpenCodePage(codePage_) : kNoHandle;
  if (handle_ == kNoHandle) {
    const std::string used = std::to_string(kDefaultCodePage);
    note_ = "Velmoran: code page " + std::to_string(windowsCodePage) +
            (utf16 ? " is UTF-16, which output lines cannot be" : " is unknown") +
            "; the output is shown as code page " + used + ".";
    codePage_ = kDefaultCodePage;
    handle_ = OpenCodePage(codePage_);
  }
}

OutputDecoder::OutputDecoder(OutputDecoder&& other) noexcept
    : codePage_(other.codePage_),
      note_(std::move(other.note_)),
      handle_(std::exchange(other.handle_, kNoHandle)) {
  other.codePage_ = kUtf8CodePage;
}

OutputDecoder& OutputDecoder::operator=(OutputDecoder&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle) ::iconv_close(handle_);
    codePage_ = std::exchange(other.codePage_, kUtf8CodePage);
    note_ = std::move(other.note_);
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

OutputDecoder::~OutputDecoder() {
  if (handle_ != kNoHandle) ::iconv_close(handle_);
}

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
  out.clear();
  if (handle_ == kNoHandle) {
    if (escape) {
      DecodeUtf8(bytes, out);
    } else {
      out.assign(bytes);
    }
    return;
  }
  ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state per call
  // Any code page's character takes at most 4 bytes of UTF-8.
  out.resize(bytes.size() * 4 + 4);
  // iconv's interface is not const-correct; it only reads the input.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  // Gives out a character held back for a combining mark that did not come.
  const auto flush = [&] {
    while (::iconv(handle_, nullptr, nullptr, &to, &toLeft) == static_cast<std::size_t>(-1) && errno == E2BIG) {
      const std::size_t used = static_cast<std::size_t>(to - out.data());
      out.resize(out.size() * 2);
      to = out.data() + used;
      toLeft = out.size() - used;
    }
  };
  while (inLeft > 0) {
    if (::iconv(handle_, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      // Only reachable with a code page of unusually long sequences.
      const std::size_t used = static_cast<std::size_t>(to - out.data());
      out.resize(out.size() * 2);
      to = out.data() + used;
      toLeft = out.size() - used;
      continue;
    }
    // An invalid or incomplete sequence: show what came before it, then its
    // first byte, and go on after it.
    flush();
    std::string shown;
    if (escape) {
      AppendEscape(shown, static_cast<unsigned char>(*in));
    } else {
      shown.assign(1, *in);
    }
    ++in;
    --inLeft;
    const std::size_t used = static_cast<std::size_t>(to - out.data());
    if (toLeft < shown.size()) {
      out.resize(out.size() + shown.size() + inLeft * 4 + 4);
    }
    out.replace(used, shown.size(), shown);
    to = out.data() + used + shown.size();
    toLeft = out.size() - used - shown.size();
  }
  flush();
  out.resize(static_cast<std::size_t>(to - out.data()));
}

}  // namespace velmoran::messages
