/*
 * Checks the list of recently opened sources at three levels. The first test works on plain
 * vectors, the second carries a list into configuration text and back, and the third goes through
 * a file on disk. The written text is compared as well as the parsed list, because entries left
 * behind by a longer list would not show in the list alone.
 */
#include "shell/recent_sources.h"

#include <filesystem>

#include "shell/profile.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

using List = std::vector<std::string>;

TEST(RecentSources, NewestFirstOnceAndAtMostEight) {
  struct Case {
    const char* name;
    List before;
    std::string opened;
    List after;
  };
  const Case cases[] = {
      {"first", {}, "/a", {"/a"}},
      {"again moves to the front", {"/a", "/b", "/c"}, "/c", {"/c", "/a", "/b"}},
      {"already first", {"/a", "/b"}, "/a", {"/a", "/b"}},
      {"the oldest drops off", {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"}, "/9",
       {"/9", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
      {"letter case counts", {"/A"}, "/a", {"/a", "/A"}},
  };
  for (const Case& k : cases) EXPECT_EQ(WithRecentSource(k.before, k.opened), k.after) << k.name;
  // Every copy of the entry goes: both "/a" are removed, leaving only "/b".
  EXPECT_EQ(WithoutRecentSource({"/a", "/b", "/a"}, "/a"), (List{"/b"}));
}

TEST(RecentSources, WrittenIntoTheConfigurationKeepingItsOtherLines) {
  const std::string ini = "[APPS]\r\nDCC32=x\r\n[RECENT]\r\nFILE1=/old1\r\nFILE2=/old2\r\nFILE3=/old3\r\n[WINDOW]\r\nLEFT=1\r\n";
  const List sources{"/new", " /blank edged ", "/old1"};
  // The blanks around the second entry must survive the round trip, so neither writer nor parser
  // may trim values.
  const std::string written = WriteRecentSources(ini, sources);
  EXPECT_EQ(ParseRecentSources(written), sources);
  EXPECT_NE(written.find("[APPS]\r\nDCC32=x\r\n"), std::string::npos);
  EXPECT_NE(written.find("[WINDOW]\r\nLEFT=1\r\n"), std::string::npos);
  // Going from three entries to one has to delete FILE2 and FILE3, or the parser would read on
  // into the old ones.
  const std::string shorter = WriteRecentSources(written, {"/only"});
  EXPECT_EQ(ParseRecentSources(shorter), (List{"/only"}));
  EXPECT_EQ(shorter.find("FILE2"), std::string::npos) << shorter;
  // A gap or an empty value ends the list.
  EXPECT_EQ(ParseRecentSources("[RECENT]\r\nFILE1=/a\r\nFILE3=/c\r\n"), (List{"/a"}));
  // FILE1 is empty, so the list ends before FILE2 is looked at.
  EXPECT_EQ(ParseRecentSources("[RECENT]\r\nFILE1=\r\nFILE2=/b\r\n"), List{});
}

using RecentSourcesFileTest = testing::TempDirTest;

TEST_F(RecentSourcesFileTest, StoredOnlyInAnExistingConfiguration) {
  const std::string ini = Path("velmoran.INI");
  StoreRecentSources(ini, {"/a"});
  EXPECT_FALSE(std::filesystem::exists(ini));  // not configured: stays so
  Write("velmoran.INI", "[APPS]\r\nDCC32=x\r\n");
  StoreRecentSources(ini, {"/a", "/b"});
  EXPECT_EQ(LoadRecentSources(ini), (List{"/a", "/b"}));
  EXPECT_EQ(Read(ini), "[APPS]\r\nDCC32=x\r\n[RECENT]\r\nFILE1=/a\r\nFILE2=/b\r\n");
}

}  // namespace
}  // namespace velmoran::shell
