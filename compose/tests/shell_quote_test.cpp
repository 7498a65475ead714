#include <gtest/gtest.h>

#include <utility>

#include "compose/shell_quote.h"

namespace velmoran::compose {
namespace {

TEST(ShellQuote, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"-Mdelphi", "-Mdelphi"},
      {"/usr/bin/fpc", "/usr/bin/fpc"},
      {"", "''"},
      {"/home/me/my src/Hello.dpr", "'/home/me/my src/Hello.dpr'"},
      {"it's", R"('it'\''s')"},
      {"$HOME", "'$HOME'"},
      {"a\"b", "'a\"b'"},
      {"~/x", "'~/x'"},
      {"x=y", "'x=y'"},  // a first word with "=" would be an assignment
      {"*.pas", "'*.pas'"},
      {"/gr\xC3\xBC\xC3\x9F" "e", "'/gr\xC3\xBC\xC3\x9F" "e'"},  // bytes past ASCII, in any locale
      {"/Ab9%+,-./:@_", "/Ab9%+,-./:@_"},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(ShellQuote(text), quoted) << text;
}

}  // namespace
}  // namespace velmoran::compose
