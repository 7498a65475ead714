/*
 * Checks that name comparison folds A to Z only.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace velmoran::base {
namespace {

TEST(EqualsNoCase, AsciiLettersOnly) {
  EXPECT_TRUE(EqualsNoCase("Hello.EXE", "hello.exe"));
  EXPECT_FALSE(EqualsNoCase("Hello.EXE", "hello.ex"));
  EXPECT_FALSE(EqualsNoCase("\xC4", "\xE4"));  // Latin-1 letters differ
  // 0x5B and 0x7B are 32 apart, like a letter pair.
  EXPECT_FALSE(EqualsNoCase("[", "{"));
}

}  // namespace
}  // namespace velmoran::base
