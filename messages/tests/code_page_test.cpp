/*
 * Checks how OutputDecoder turns raw output bytes into UTF-8, from Windows code pages or from
 * output that is UTF-8 already. A byte that does not decode becomes a visible escape in Decode but
 * stays as it was in DecodeName. A table of cases runs through one parameterized test, which
 * decodes twice with the same object to show that calls do not affect each other. Separate tests
 * cover the fallback note, long mixed input and moved decoders.
 */
#include "messages/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "testing/case_name.h"

namespace velmoran::messages {
namespace {

struct DecodeCase {
  const char* name;
  int codePage;  // kUtf8CodePage for a native compiler's output
  // A std::string, not a C string, because the UTF-16 case holds NUL bytes and passes its length
  // of 4.
  std::string bytes;
  std::string utf8;
  int used;  // the code page the decoder settled on
};
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class DecodeCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCases, BytesBecomeUtf8WithVisibleEscapes) {
  const DecodeCase& c = GetParam();
  OutputDecoder decoder(c.codePage);
  EXPECT_EQ(decoder.CodePage(), c.used);
  EXPECT_EQ(decoder.Decode(c.bytes), c.utf8);
  // The handle keeps no state from one call to the next.
  EXPECT_EQ(decoder.Decode(c.bytes), c.utf8) << "second call";
}

// Some literals are split, as in "\x81" "b", because a hex escape takes in every hex digit that
// follows and would swallow the b. In VietnameseBeforeEscape1258 the converter may still hold the
// b when it meets the bad byte, so it must be flushed before the escape is written, or the two
// would change places. UnknownFallsBackTo1252 uses C4 81, which is also valid UTF-8 for U+0101:
// the expected U+00C4 and escape show that 1252 decoded it.
INSTANTIATE_TEST_SUITE_P(
    WindowsCodePages, DecodeCases,
    ::testing::Values(
        DecodeCase{"Ascii1252", 1252, "Z:\\home\\x41.pas(3) Error: E2003", "Z:\\home\\x41.pas(3) Error: E2003", 1252},
        DecodeCase{"Umlaut1252", 1252, "Gr\xF6\xDF" "e \xC4", "Gr\u00F6\u00DFe \u00C4", 1252},
        DecodeCase{"Euro1252", 1252, "\x80 \x9F \xFF", "\u20AC \u0178 \u00FF", 1252},
        DecodeCase{"Undefined1252", 1252, "a\x81\x8D\x8F\x90\x9D" "b", "a\\x81\\x8D\\x8F\\x90\\x9Db", 1252},
        DecodeCase{"Cyrillic1251", 1251, "\xC0\xE1\xE2 \x98", "\u0410\u0431\u0432 \\x98", 1251},
        DecodeCase{"CentralEurope1250", 1250, "\x8A\xB9\xE8", "\u0160\u0105\u010D", 1250},
        DecodeCase{"ShiftJis932", 932, "\x82\xA0 \x82", "\u3042 \\x82", 932},
        // 1255 and 1258 hold a character back to see whether a combining
        // mark follows: the line's last one must still come out.
        DecodeCase{"HebrewLastLetter1255", 1255, "Hello", "Hello", 1255},
        // A point after its letter still combines with it (iconv gives the
        // composed form).
        DecodeCase{"HebrewLetterThenPoint1255", 1255, "\xE0\xC8", "\uFB2F", 1255},
        DecodeCase{"ShiftJisWholeLine932", 932, "\x83\x65\x83\x58\x83\x67 ok", "\u30C6\u30B9\u30C8 ok", 932},
        DecodeCase{"HebrewShinDageshDot1255", 1255, "\xF9\xCC\xD1", "\uFB2C", 1255},
        DecodeCase{"VietnameseLastLetter1258", 1258, "Hell\xF4", "Hell\u00F4", 1258},
        DecodeCase{"VietnameseLetterThenTone1258", 1258, "Vi\xEA\xD2t", "Vi\u1EC3t", 1258},
        DecodeCase{"VietnameseBeforeEscape1258", 1258, "ab\x81" "c", "ab\\x81c", 1258},
        DecodeCase{"Utf16LeFallsBackTo1252", 1200, std::string("H\0i\0", 4), std::string("H\0i\0", 4), 1252},
        DecodeCase{"Utf16BeFallsBackTo1252", 1201, "\x80", "\u20AC", 1252},
        DecodeCase{"UnknownFallsBackTo1252", 99999, "\xC4\x81", "\u00C4\\x81", 1252},
        DecodeCase{"ZeroFallsBackTo1252", 0, "\x80", "\u20AC", 1252},
        DecodeCase{"NegativeFallsBackTo1252", -1252, "\x80", "\u20AC", 1252},
        DecodeCase{"Empty", 1252, "", "", 1252}),
    testing::CaseName{});

// Each byte of a bad sequence is escaped by itself and the text after it survives, like the z in
// LoneLeadByte. C0 AF and E0 80 AF are overlong forms of '/', ED A0 80 would be the surrogate
// U+D800, and F4 90 80 80 would be U+110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodeCases,
    ::testing::Values(
        DecodeCase{"Valid", kUtf8CodePage, "Gr\u00F6\u00DFe \u20AC \U0001F600", "Gr\u00F6\u00DFe \u20AC \U0001F600",
                   kUtf8CodePage},
        DecodeCase{"LoneLeadByte", kUtf8CodePage, "a\xC4z", "a\\xC4z", kUtf8CodePage},
        DecodeCase{"TruncatedAtEnd", kUtf8CodePage, "a\xE2\x82", "a\\xE2\\x82", kUtf8CodePage},
        DecodeCase{"Overlong", kUtf8CodePage, "\xC0\xAF\xE0\x80\xAF", "\\xC0\\xAF\\xE0\\x80\\xAF", kUtf8CodePage},
        DecodeCase{"Surrogate", kUtf8CodePage, "\xED\xA0\x80", "\\xED\\xA0\\x80", kUtf8CodePage},
        DecodeCase{"AboveUnicode", kUtf8CodePage, "\xF4\x90\x80\x80\xF5", "\\xF4\\x90\\x80\\x80\\xF5", kUtf8CodePage},
        DecodeCase{"StrayContinuation", kUtf8CodePage, "\x80" "\u00C4", "\\x80\u00C4", kUtf8CodePage}),
    testing::CaseName{});

TEST(OutputDecoder, NoteSaysWhyTheCodePageIsNotTheOneAskedFor) {
  const std::pair<int, std::string> cases[] = {
      {1252, ""},
      {1255, ""},
      {kUtf8CodePage, ""},
      {1200, "Velmoran: code page 1200 is UTF-16, which output lines cannot be; the output is shown as code page 1252."},
      {1201, "Velmoran: code page 1201 is UTF-16, which output lines cannot be; the output is shown as code page 1252."},
      {99999, "Velmoran: code page 99999 is unknown; the output is shown as code page 1252."},
  };
  for (const auto& [codePage, note] : cases) {
    EXPECT_EQ(OutputDecoder(codePage).Note(), note) << codePage;
  }
  OutputDecoder moved = OutputDecoder(1200);
  EXPECT_FALSE(moved.Note().empty());
  EXPECT_TRUE(OutputDecoder().Note().empty());
}

// A file name is looked up by its bytes: an escape's backslash would be a
// folder separator.
TEST(OutputDecoder, NamesKeepTheBytesThatDoNotDecode) {
  const std::tuple<int, std::string, std::string> cases[] = {
      {kUtf8CodePage, "Caf\xE9.pas", "Caf\xE9.pas"},
      {kUtf8CodePage, "Gr\u00FC\u00DFe\\x41.pas", "Gr\u00FC\u00DFe\\x41.pas"},
      {1252, "C:\\src\\Caf\xE9\x81.pas", "C:\\src\\Caf\u00E9\x81.pas"},
      {1258, "a\x81" "b", "a\x81" "b"},
  };
  for (const auto& [codePage, bytes, name] : cases) {
    OutputDecoder decoder(codePage);
    EXPECT_EQ(decoder.DecodeName(bytes), name) << codePage << " " << bytes;
    // Works because no character expected here has 0x81 among its UTF-8 bytes. A case with U+00C1,
    // encoded as C3 81, would fail this although it decoded correctly.
    EXPECT_EQ(decoder.Decode(bytes).find('\x81'), std::string::npos) << "the display escapes";
  }
}

TEST(OutputDecoder, NativeOutputIsUtf8ByDefault) {
  OutputDecoder decoder;
  EXPECT_EQ(decoder.CodePage(), kUtf8CodePage);
  // In 1252 this byte is U+00C4, so the escape also shows that the default does not decode as
  // 1252.
  EXPECT_EQ(decoder.Decode("\xC4"), "\\xC4");
}

// Every byte escaped makes the output four times the input: the buffer must
// grow without losing or reordering anything.
TEST(OutputDecoder, LongRunsOfEscapesAndCharacters) {
  OutputDecoder decoder(1252);
  std::string bytes;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    // 667 bytes become 4-byte escapes and 1333 become 3-byte euro signs, so 2000 bytes in give
    // 6667 out, with an escape interrupting the converted text at every third byte.
    bytes += (i % 3 == 0) ? "\x81" : "\x80";
    expected += (i % 3 == 0) ? "\\x81" : "\u20AC";
  }
  EXPECT_EQ(decoder.Decode(bytes), expected);
}

TEST(OutputDecoder, DecodeToReplacesTheOldTextAndMovedDecodersKeepWorking) {
  OutputDecoder first(1251);
  std::string out = "old text that is longer";
  first.DecodeTo("\xC0", out);
  EXPECT_EQ(out, "\u0410");

  OutputDecoder second(std::move(first));
  EXPECT_EQ(second.CodePage(), 1251);
  EXPECT_EQ(second.Decode("\xC0"), "\u0410");
  OutputDecoder third(1252);
  third = std::move(second);
  // The third decoder began as 1252, where C0 is U+00C0, so this result shows that the assignment
  // replaced its converter too.
  EXPECT_EQ(third.Decode("\xC0"), "\u0410");
}

}  // namespace
}  // namespace velmoran::messages
