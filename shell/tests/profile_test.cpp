/*
 * Checks INI-style settings at two levels: functions that look up, set, remove and batch-edit
 * values in a string, and ProfileFile, which applies them to a file on disk. Tables pin down the
 * parsing rules and the exact bytes an edit leaves. The batch forms are held to the results of the
 * single-key forms, for edits with thousands of generated texts. The file tests then cover
 * defaults, creation of the file, and failed writes that must leave the old content alone.
 */
#include <sys/stat.h>

#include <chrono>
#include <algorithm>
#include <fstream>
#include <random>

#include "base/errors.h"
#include "base/text.h"
#include "shell/profile.h"
#include "testing/expect_throw.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

using namespace std::string_literals;

TEST(FindProfileValue, Table) {
  struct Case {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    // nullopt means the key was not found, while an empty string means it is there with nothing
    // after the equals sign.
    std::optional<std::string> value;
  };
  // Only the first section of a name counts, even when the key stands in a later one. In the last
  // row the s suffix keeps the text from ending at its leading NUL, and the control bytes around
  // the header and before q must be dropped like blanks.
  const Case cases[] = {
      {"plain", "[APPS]\r\nDCC32=C:\\Bin\\DCC32.EXE\r\n", "APPS", "DCC32", "C:\\Bin\\DCC32.EXE"},
      {"names ignore case", "[apps]\r\ndcc32=x\r\n", "APPS", "DCC32", "x"},
      {"blanks around", "  [ APPS ]  \r\n  DCC32  =  x y  \r\n", "APPS", "DCC32", "x y"},
      {"present but empty", "[APPS]\r\nDCC32=\r\n", "APPS", "DCC32", ""},
      {"absent key", "[APPS]\r\nMAKE=m\r\n", "APPS", "DCC32", std::nullopt},
      {"absent section", "[WINDOW]\r\nDCC32=m\r\n", "APPS", "DCC32", std::nullopt},
      {"key of another section", "[A]\r\n[APPS]\r\n[B]\r\nDCC32=x\r\n", "APPS", "DCC32", std::nullopt},
      {"key before any section", "DCC32=x\r\n[APPS]\r\n", "APPS", "DCC32", std::nullopt},
      {"first of duplicate keys", "[APPS]\r\nDCC32=1\r\nDCC32=2\r\n", "APPS", "DCC32", "1"},
      {"first of duplicate sections", "[APPS]\r\nMAKE=m\r\n[APPS]\r\nDCC32=2\r\n", "APPS", "DCC32", std::nullopt},
      {"double quotes", "[APPS]\r\nDCC32=\"C:\\a b\"\r\n", "APPS", "DCC32", "C:\\a b"},
      {"single quotes", "[APPS]\r\nDCC32='x'\r\n", "APPS", "DCC32", "x"},
      {"unmatched quotes", "[APPS]\r\nDCC32=\"x'\r\n", "APPS", "DCC32", "\"x'"},
      {"equals in value", "[APPS]\r\nDCC32=a=b\r\n", "APPS", "DCC32", "a=b"},
      {"comment line", "[APPS]\r\n;DCC32=x\r\n", "APPS", "DCC32", std::nullopt},
      {"line without equals", "[APPS]\r\nDCC32\r\nDCC32=y\r\n", "APPS", "DCC32", "y"},
      {"LF only", "[APPS]\nDCC32=x\n", "APPS", "DCC32", "x"},
      {"CR only", "[APPS]\rDCC32=x\r", "APPS", "DCC32", "x"},
      {"no final line end", "[APPS]\r\nDCC32=x", "APPS", "DCC32", "x"},
      {"byte-order mark", "\xEF\xBB\xBF[APPS]\r\nDCC32=x\r\n", "APPS", "DCC32", "x"},
      {"section name to last bracket", "[A]B]\r\nK=v\r\n", "A]B", "K", "v"},
      {"section without bracket", "[APPS\r\nDCC32=x\r\n", "APPS", "DCC32", "x"},
      {"NUL and garbage", "\x00\xFF\r\n\x01[APPS]\x01\r\nDCC32=\x7Fq\r\n"s, "APPS", "DCC32", "q"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(FindProfileValue(k.text, k.section, k.key), k.value) << k.name;
  }
}

TEST(FindProfileValue, LongValuesAreCutAt2047AndHugeLinesAreFine) {
  const std::string longValue(1 << 20, 'v');
  const auto value = FindProfileValue("[S]\nK=" + longValue + "\n", "S", "K");
  // Stops here when nothing was found, since the next line dereferences the optional.
  ASSERT_TRUE(value);
  EXPECT_EQ(value->size(), kMaxProfileValue);
}

TEST(ParseProfileInt, Table) {
  // Hex digits may fill all 32 bits, so $FFFFFFFF wraps to -1, while decimal 2147483648 is one
  // past the largest int32 and gives nullopt. $100000000 needs a 33rd bit and fails too. Leading
  // blanks are accepted, but anything left over after the digits rejects the whole text, so 12px
  // is not read as 12.
  const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
      {"24", 24},        {"  24", 24},       {"-5", -5},         {"+7", 7},
      {"0x10", 16},      {"0X1f", 31},       {"$20", 32},        {"-$10", -16},
      {"$FFFFFFFF", -1}, {"2147483647", 2147483647},             {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},          {"$100000000", std::nullopt},
      {"", std::nullopt},                    {"abc", std::nullopt},
      {"12px", std::nullopt},                {"-", std::nullopt},
      {"0x", std::nullopt},                  {"$", std::nullopt},
      {"1 2", std::nullopt},                 {"99999999999999999999999", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseProfileInt(text), value) << text;
}

// Apart from the written line, and a line end added where the last line had none, every byte must
// survive. The written line ends in CR LF even among LF lines. A new key goes after the section's
// last non-blank line, so the blank line before [WINDOW] still separates the sections.
TEST(SetProfileValue, Table) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // Every case writes APPS/DCC32=new.
  const Case cases[] = {
      {"empty file", "", "[APPS]\r\nDCC32=new\r\n"},
      {"replace in place", "; c\r\n[APPS]\r\nDCC32=old\r\nMAKE=m\r\n",
       "; c\r\n[APPS]\r\nDCC32=new\r\nMAKE=m\r\n"},
      {"replace keeps other line ends", "[APPS]\nDCC32=old\nMAKE=m\n", "[APPS]\nDCC32=new\r\nMAKE=m\n"},
      {"append after last line of section", "[APPS]\r\nMAKE=m\r\n\r\n[WINDOW]\r\nLEFT=1\r\n",
       "[APPS]\r\nMAKE=m\r\nDCC32=new\r\n\r\n[WINDOW]\r\nLEFT=1\r\n"},
      {"append to a last line without line end", "[APPS]\r\nMAKE=m", "[APPS]\r\nMAKE=m\r\nDCC32=new\r\n"},
      {"new section after text without line end", "[WINDOW]\r\nLEFT=1",
       "[WINDOW]\r\nLEFT=1\r\n[APPS]\r\nDCC32=new\r\n"},
      {"only the first duplicate section", "[apps]\r\nX=1\r\n[APPS]\r\nDCC32=old\r\n",
       "[apps]\r\nX=1\r\nDCC32=new\r\n[APPS]\r\nDCC32=old\r\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[APPS]\r\nDCC32=old\r\n", "\xEF\xBB\xBF[APPS]\r\nDCC32=new\r\n"},
      {"only a byte-order mark", "\xEF\xBB\xBF", "\xEF\xBB\xBF[APPS]\r\nDCC32=new\r\n"},
      {"comments and garbage kept", "\x01junk\r\n[APPS]\r\n;DCC32=c\r\nno equals\r\n",
       "\x01junk\r\n[APPS]\r\n;DCC32=c\r\nno equals\r\nDCC32=new\r\n"},
  };
  for (const Case& k : cases) {
    const std::string after = SetProfileValue(k.before, "APPS", "DCC32", "new");
    EXPECT_EQ(after, k.after) << k.name;
    // Reading back shows that the writer and the reader agree on which section counts: a value put
    // into the second of two [APPS] sections would not be found.
    EXPECT_EQ(FindProfileValue(after, "APPS", "DCC32"), "new") << k.name;
  }
}

// The whole line goes together with its line end, and a key that is not in the section leaves the
// text unchanged. Only the first duplicate is removed, so DCC32=b, hidden until then, becomes the
// value a lookup finds.
TEST(RemoveProfileValue, Table) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // Every case removes APPS/DCC32.
  const Case cases[] = {
      {"empty file", "", ""},
      {"only the key's line goes", "; c\r\n[APPS]\r\nDCC32=old\r\nMAKE=m\r\n", "; c\r\n[APPS]\r\nMAKE=m\r\n"},
      {"blank line before it stays", "[APPS]\n\nDCC32=old\nMAKE=m\n", "[APPS]\n\nMAKE=m\n"},
      {"last line without line end", "[APPS]\r\nMAKE=m\r\ndcc32=x", "[APPS]\r\nMAKE=m\r\n"},
      {"other section's key stays", "[WINDOW]\r\nDCC32=w\r\n", "[WINDOW]\r\nDCC32=w\r\n"},
      {"only the first of duplicates", "[APPS]\r\nDCC32=a\r\nDCC32=b\r\n", "[APPS]\r\nDCC32=b\r\n"},
  };
  for (const Case& k : cases) EXPECT_EQ(RemoveProfileValue(k.before, "APPS", "DCC32"), k.after) << k.name;
}

// What the edits give applied one after another with the single-key writes.
std::string OneByOne(std::string text, std::span<const ProfileEdit> edits) {
  for (const ProfileEdit& edit : edits) {
    // A removal never looks at keepIfReads. For a write, the comparison uses the value as read,
    // without its quotes: a line k1 = 'a' with keepIfReads a stays as it is. An absent key reads
    // as nullopt, which differs even from an empty string, so it is written.
    if (edit.remove) {
      text = RemoveProfileValue(text, edit.section, edit.key);
    } else if (!edit.keepIfReads || FindProfileValue(text, edit.section, edit.key) != *edit.keepIfReads) {
      text = SetProfileValue(text, edit.section, edit.key, edit.value);
    }
  }
  return text;
}

// Texts made of the lines that decide where a write lands (first and
// duplicate sections, keys in every spelling, comments, junk, blank lines,
// every kind of line end, none at the end, a byte-order mark) and batches of
// writes, keeps and removals, the plain ones and those that are not.
TEST(EditProfile, GivesWhatOneEditAfterAnotherGives) {
  const std::string_view lines[] = {"[S]",  "[s]",    " [ T ] ", "[U",      "K1=a", "k1 = 'a'", "K2=b",
                                    "K3=\"c d\"", ";K1=c", "junk", "=x", "",        "  \t",  "\x01",
                                    "K2 =", "[V]x"};
  const std::string_view ends[] = {"\r\n", "\n", "\r", "\n\r"};
  // The last entry names the same section as the first, because case is ignored, so plain rounds
  // draw from the first four only.
  const std::string_view sections[] = {"S", "T", "U", "W", "s"};
  // The first four are ordinary names. The others would read differently as line text: K=5 splits
  // at its first equals sign, a leading blank is trimmed, and ;K starts a comment.
  const std::string_view keys[] = {"K1", "k2", "K3", "K4", "K=5", " K1", ";K"};
  const std::string_view values[] = {"a", "n", "\"c d\"", "", " q"};
  const std::string_view reads[] = {"a", "b", "c d", "", "n"};
  // The fixed seed repeats the same rounds on each run with the same library, so the round number
  // in a failure message is enough to find the case again.
  std::mt19937 random(26);
  // The distribution includes both ends, hence n - 1; n must be at least 1.
  const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  for (int round = 0; round < 4000; ++round) {
    std::string text = pick(8) == 0 ? "\xEF\xBB\xBF" : "";
    // pick(12) gives 0 to 11 lines, so empty texts come up as well.
    for (std::size_t n = pick(12); n > 0; --n) text.append(lines[pick(std::size(lines))]).append(ends[pick(std::size(ends))]);
    if (pick(3) == 0) text.append(lines[pick(std::size(lines))]);  // no line end at the end
    // Three rounds in four are plain; rounds 0, 4, 8 and so on may repeat keys, mix removals with
    // writes and use the odd names.
    const bool plain = round % 4 != 0;
    std::vector<ProfileEdit> edits;
    for (std::size_t n = pick(7); n > 0; --n) {
      ProfileEdit edit{sections[pick(plain ? 4 : 5)], keys[pick(plain ? 4 : std::size(keys))],
                       values[pick(std::size(values))]};
      if (pick(2) == 0) edit.keepIfReads = reads[pick(std::size(reads))];
      edit.remove = pick(4) == 0;
      edits.push_back(edit);
    }
    if (plain) {
      // Each key once, the removals last: the one-pass batches.
      std::stable_partition(edits.begin(), edits.end(), [](const ProfileEdit& e) { return !e.remove; });
      std::vector<ProfileEdit> once;
      for (const ProfileEdit& e : edits) {
        const bool seen = std::any_of(once.begin(), once.end(), [&](const ProfileEdit& o) {
          return base::EqualsNoCase(o.section, e.section) && base::EqualsNoCase(o.key, e.key);
        });
        if (!seen) once.push_back(e);
      }
      edits = std::move(once);
    }
    const std::string expected = OneByOne(text, edits);
    // ASSERT ends the test at the first mismatch instead of reporting up to 4000 of them.
    ASSERT_EQ(EditProfile(text, edits), expected) << "round " << round << " on " << ::testing::PrintToString(text);
  }
}

TEST(QuotedProfileValue, ReadsBackUnchanged) {
  // Reading trims outer blanks and strips one matching pair of quotes, so these values would
  // change if stored bare: " lead" would lose its blank, and 'single' its own quotes.
  for (const std::string value : {"", "plain", " lead", "trail\t", "\"both\"", "'single'", "\"half", "a\"b\"",
                                   "\"", "''", "\x01ctl"}) {
    const std::string text = SetProfileValue("", "S", "K", QuotedProfileValue(value));
    EXPECT_EQ(FindProfileValue(text, "S", "K"), value) << value;
  }
  // A value that needs no protection is stored without added quotes.
  EXPECT_EQ(QuotedProfileValue("plain"), "plain");
}

using ProfileFileTest = testing::TempDirTest;

TEST_F(ProfileFileTest, ReadsWithDefaultsAndWritesCreatingTheFile) {
  ProfileFile ini(Path("velmoran.INI"));
  // The file does not exist yet, which reads the same as a missing key: the default comes back and
  // nothing is raised.
  EXPECT_EQ(ini.ReadString("APPS", "DCC32", "DCC32.EXE"), "DCC32.EXE");
  ini.WriteString("APPS", "DCC32", "/opt/bin/dcc32");
  EXPECT_EQ(Read(ini.Path()), "[APPS]\r\nDCC32=/opt/bin/dcc32\r\n");
  ini.WriteString("APPS", "MAKE", "/opt/bin/make");
  ini.WriteString("APPS", "DCC32", "x");
  // DCC32 keeps its place ahead of MAKE because the second write replaces its line instead of
  // adding one.
  EXPECT_EQ(Read(ini.Path()), "[APPS]\r\nDCC32=x\r\nMAKE=/opt/bin/make\r\n");
  EXPECT_EQ(ini.ReadString("apps", "make", "d"), "/opt/bin/make");
  EXPECT_EQ(ini.ReadInteger("WINDOW", "LEFT", 24), 24);
}

TEST_F(ProfileFileTest, FailedWriteRaisesAndKeepsTheOldFile) {
  struct Case {
    const char* name;
    std::function<std::string()> setup;  // returns the path to write
    std::string value;
  };
  const Case cases[] = {
      {"missing folder", [this] { return Path("no/such/folder/x.INI"); }, "v"},
      {"read-only file",
       [this] {
         Write(Path("ro.INI"), "[APPS]\r\nMAKE=keep\r\n");
         ::chmod(Path("ro.INI").c_str(), 0444);
         return Path("ro.INI");
       },
       "v"},
      {"path is a folder",
       [this] {
         std::filesystem::create_directory(Path("dir.INI"));
         return Path("dir.INI");
       },
       "v"},
      {"line end in value", [this] { return Path("nl.INI"); }, "a\r\n[X]"},
  };
  for (const Case& k : cases) {
    const std::string path = k.setup();
    // A path with no regular file counts as empty. For nl.INI the check below therefore also fails
    // if the refused write leaves a file with anything in it.
    const std::string before = std::filesystem::is_regular_file(path) ? Read(path) : "";
    ProfileFile ini(path);
    // Stored as it is, the value with a line end would put [X] on a line of its own and open a new
    // section.
    testing::ExpectThrowWithMessage<InOutError>([&] { ini.WriteString("APPS", "DCC32", k.value); },
                                                "Unable to write to " + path, k.name);
    if (std::filesystem::is_regular_file(path)) {
      EXPECT_EQ(Read(path), before) << k.name;
    }
  }
}

TEST_F(ProfileFileTest, SeveralKeysInOneWriteAsOneAfterAnother) {
  // One start text makes the batch do each kind of write: LEFT is replaced, TOP is added before
  // [APPS], and TOOLS needs a line end after DCC32=d before its header can follow.
  const std::string start = "; c\n[WINDOW]\nLEFT = 1\n[APPS]\nDCC32=d";
  const std::string one = Write("one.INI", start);
  const std::string all = Write("all.INI", start);
  ProfileFile(one).WriteString("WINDOW", "LEFT", "5");
  ProfileFile(one).WriteString("WINDOW", "TOP", "6");
  ProfileFile(one).WriteString("TOOLS", "EDITOR", "ed %f");
  const ProfileEdit edits[] = {{"WINDOW", "LEFT", "5"}, {"WINDOW", "TOP", "6"}, {"TOOLS", "EDITOR", "ed %f"}};
  ProfileFile(all).Write(edits);
  EXPECT_EQ(Read(all), Read(one));
  // A line end anywhere refuses the whole batch before the file is touched.
  const ProfileEdit bad[] = {{"WINDOW", "LEFT", "7"}, {"WINDOW", "TOP", "8\r\n[X]"}};
  testing::ExpectThrowWithMessage<InOutError>([&] { ProfileFile(all).Write(bad); }, "Unable to write to " + all);
  // LEFT must still be 5: the first edit of the bad batch is valid by itself, yet it may not be
  // applied.
  EXPECT_EQ(Read(all), Read(one));
}

}  // namespace
}  // namespace velmoran::shell

namespace velmoran::shell {
namespace {

TEST(FindProfileValues, OnePassGivesWhatSingleLookupsGive) {
  const std::string text =
      "\xEF\xBB\xBF; c\r\n[apps]\r\n  DCC32 = 'd' \r\n\r\r\n[WINDOW]\nLEFT=1\n[APPS]\nMAKE=late\n"
      "[window]\nTOP=2\n[B]\nK=v";
  const ProfileKey keys[] = {{"APPS", "DCC32"}, {"APPS", "MAKE"}, {"WINDOW", "LEFT"},
                             {"WINDOW", "TOP"}, {"b", "k"},       {"none", "x"}};
  // Results come back in the order of the keys, one for each, with nullopt where nothing was
  // found.
  const auto values = FindProfileValues(text, keys);
  ASSERT_EQ(values.size(), std::size(keys));
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i], FindProfileValue(text, keys[i].section, keys[i].key)) << keys[i].key;
  }
  EXPECT_EQ(values[0], "d");
  EXPECT_EQ(values[1], std::nullopt);  // only the first APPS section counts
  // TOP stands only in the second window section, which counts as a duplicate of [WINDOW] despite
  // its case.
  EXPECT_EQ(values[3], std::nullopt);
  EXPECT_EQ(values[4], "v");
}

}  // namespace
}  // namespace velmoran::shell
