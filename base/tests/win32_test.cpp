/*
 * Exercises UniqueHandle, the two text conversions and WindowsErrorText against the real system.
 * Events serve as handles, and CountingCloser counts the closes that go through a HandleCloser.
 * One table of texts is converted in both directions; input that cannot survive the round trip has
 * a test of its own.
 */
#include "base/win32.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "testing/case_name.h"

namespace velmoran::base {
namespace {

namespace testing = velmoran::testing;

// The query fails on a closed handle; the flags it fills in are not used.
bool IsOpen(Handle handle) {
  DWORD flags = 0;
  return ::GetHandleInformation(handle, &flags) != FALSE;
}

Handle OpenEvent() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }

class CountingCloser final : public HandleCloser {
 public:
  int closes = 0;
  bool CloseHandle(Handle handle) override {
    ++closes;
    return ::CloseHandle(handle) != FALSE;
  }
};

TEST(UniqueHandle, ClosesOnceWhateverWayItEnds) {
  Handle raw = nullptr;
  {
    UniqueHandle handle(OpenEvent());
    ASSERT_TRUE(handle.Valid());
    raw = handle.Get();
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));

  CountingCloser closer;
  {
    UniqueHandle handle(OpenEvent(), &closer);
    EXPECT_TRUE(handle.Close());
    EXPECT_TRUE(handle.Close());  // nothing left to close
    handle.Reset(OpenEvent());
    UniqueHandle moved(std::move(handle));
    EXPECT_FALSE(handle.Valid());
  }
  // Close and the destructor of moved, which took the closer over, account for one each. The
  // second Close, the Reset of an empty handle and the destructor of the moved-from handle add
  // none.
  EXPECT_EQ(closer.closes, 2);

  // INVALID_HANDLE_VALUE, what CreateFileW fails with, is no handle.
  UniqueHandle invalid(INVALID_HANDLE_VALUE, &closer);
  EXPECT_FALSE(invalid.Valid());
  invalid.Reset();
  EXPECT_EQ(closer.closes, 2);
}

struct TextCase {
  const char* name;
  std::string utf8;
  std::wstring utf16;
};

// The leading :: is needed to reach GoogleTest, since testing alone names the alias above.
class WideText : public ::testing::TestWithParam<TextCase> {};

TEST_P(WideText, RoundTrips) {
  const TextCase& c = GetParam();
  EXPECT_EQ(Wide(c.utf8), c.utf16);
  EXPECT_EQ(Narrow(c.utf16), c.utf8);
}

// The literal is split after \x9F because the e that follows would otherwise be read as another
// hex digit. EmbeddedNul passes its length, 3, since a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, WideText,
    ::testing::Values(TextCase{"Empty", "", L""}, TextCase{"Ascii", "C:\\Src\\Hello.dpr", L"C:\\Src\\Hello.dpr"},
                      TextCase{"Latin", "C:\\Gr\xC3\xBC\xC3\x9F" "e\\\xC3\x84pfel.pas", L"C:\\Gr\u00FC\u00DFe\\\u00C4pfel.pas"},
                      TextCase{"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8", L"\u041F\u0440\u0438"},
                      // Outside the basic plane: a surrogate pair in UTF-16.
                      TextCase{"Astral", "\xF0\x9F\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
                      TextCase{"EmbeddedNul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)}),
    testing::CaseName());

TEST(WideText, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  EXPECT_EQ(Wide("a\xFF" "b"), L"a\uFFFDb");
  EXPECT_EQ(Narrow(std::wstring{L'a', wchar_t(0xD800)}), "a\xEF\xBF\xBD");  // a lone surrogate
}

TEST(WindowsErrorText, DropsTrailingFullStopsAndBlanks) {
  const std::string text = WindowsErrorText(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_NE(text.back(), ' ');
  EXPECT_NE(text.back(), '\n');
  // 0xE0FFFFFF written as an unsigned decimal, the fallback for a code without a message.
  EXPECT_EQ(WindowsErrorText(0xE0FFFFFFul), "Unknown error 3774873599");
}

}  // namespace
}  // namespace velmoran::base
