// Checks the output decoder on arbitrary bytes in several code pages: the
// result is always well-formed UTF-8 (as the C library reads it), plain
// ASCII without backslashes passes unchanged, and no byte vanishes: at least
// one character comes out for every byte of a single-byte code page.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

#include "messages/code_page.h"

using namespace velmoran::messages;

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "output decoder: %s\n", what);
    std::abort();
  }
}

// The number of characters in `s`, or -1 when it is no well-formed UTF-8.
long Characters(const std::string& s) {
  std::mbstate_t state{};
  long count = 0;
  for (std::size_t at = 0; at < s.size();) {
    wchar_t c = 0;
    const std::size_t n = std::mbrtowc(&c, s.data() + at, s.size() - at, &state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return -1;
    if (c >= 0xD800 && c <= 0xDFFF) return -1;
    at += n == 0 ? 1 : n;
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  Check(locale, "no C.UTF-8 locale");
  if (size == 0) return 0;
  constexpr int kCodePages[] = {1252, 1251, 1250, 932, kUtf8CodePage};
  const int codePage = kCodePages[data[0] % 5];
  static OutputDecoder decoders[] = {OutputDecoder(1252), OutputDecoder(1251), OutputDecoder(1250),
                                     OutputDecoder(932), OutputDecoder()};
  OutputDecoder& decoder = decoders[data[0] % 5];
  Check(decoder.CodePage() == codePage, "the code page was not found");
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string text = decoder.Decode(bytes);
  const long characters = Characters(text);
  Check(characters >= 0, "not UTF-8");
  bool plain = true;
  for (const char c : bytes) plain = plain && static_cast<unsigned char>(c) < 0x80 && c != '\\';
  if (plain) Check(text == bytes, "ASCII changed");
  if (codePage >= 1250 && codePage <= 1252) Check(characters >= static_cast<long>(bytes.size()), "a byte vanished");
  return 0;
}
