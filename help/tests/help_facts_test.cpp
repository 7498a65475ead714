// The help states the program's facts as the program's own tables hold
// them: the configuration file's keys, the project file's keys and the names
// of the files involved. A key added to a table without its help row, or a
// help row left behind by a removed key, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "console/launch.h"
#include "shell/lazarus_build.h"
#include "shell/project_file.h"
#include "shell/recent_sources.h"
#include "shell/startup.h"

namespace velmoran {
namespace {

std::string Page(const std::string& name) {
  std::ifstream in(std::string(VELMORAN_HELP_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text of an HTML fragment: tags dropped, the few entities the pages use
// decoded, blanks folded.
std::string Text(const std::string& html) {
  std::string text = std::regex_replace(html, std::regex("<[^>]*>"), "");
  text = std::regex_replace(text, std::regex("&amp;"), "&");
  text = std::regex_replace(text, std::regex("&hellip;"), "...");
  text = std::regex_replace(text, std::regex("\\s+"), " ");
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The first two cells of each row of the page's table of class `name`, as
// "section/key", the section without its brackets.
std::vector<std::string> KeyRows(const std::string& page, const std::string& name) {
  const std::string html = Page(page);
  const std::size_t start = html.find("<table class=\"" + name + "\">");
  EXPECT_NE(start, std::string::npos) << page << " has no table of class " << name;
  if (start == std::string::npos) return {};
  const std::string table = html.substr(start, html.find("</table>", start) - start);
  std::vector<std::string> rows;
  const std::regex row("<tr><td>(.*?)</td><td>(.*?)</td>");
  for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it) {
    std::string section = Text((*it)[1]);
    if (section.size() >= 2 && section.front() == '[' && section.back() == ']')
      section = section.substr(1, section.size() - 2);
    rows.push_back(section + "/" + Text((*it)[2]));
  }
  return rows;
}

TEST(HelpFacts, ConfigurationKeysAreTheOnesTheProgramReadsAndWrites) {
  std::vector<std::string> expected;
  for (const shell::ProfileKey& key : shell::kConfigurationKeys)
    expected.push_back(std::string(key.section) + "/" + std::string(key.key));
  expected.push_back(std::string(shell::kRecentSection) + "/" + std::string(shell::kRecentKeyPrefix) + "1 to " +
                     std::string(shell::kRecentKeyPrefix) + std::to_string(shell::kRecentSourceCount));
  // The answers to "Build with lazbuild?": a key each, made from the .lpi's path and its commands.
  expected.push_back(std::string(shell::kLazbuildAnswers) + "/one key for each .lpi and its commands");
  std::vector<std::string> documented = KeyRows("config.html", "keys");
  std::sort(expected.begin(), expected.end());
  std::sort(documented.begin(), documented.end());
  EXPECT_EQ(documented, expected);
}

TEST(HelpFacts, ProjectFileKeysAreTheTablesOwnInItsOrder) {
  std::vector<std::string> expected;
  for (const shell::ProjectKey& key : shell::ProjectFileKeys()) {
    const std::string name(key.key);
    expected.push_back(std::string(key.section) + "/" + (key.numbered ? name + "1, " + name + "2, ..." : name));
  }
  EXPECT_EQ(KeyRows("project.html", "keys"), expected);
}

TEST(HelpFacts, FileNamesAreTheProgramsOwn) {
  const auto mentions = [](const std::string& page, const std::string& name) {
    EXPECT_NE(Text(Page(page)).find(name), std::string::npos) << page << " does not name " << name;
  };
  const shell::ProgramFiles files = shell::ProgramFilesFor("/opt/velmoran/velmoran");
  EXPECT_EQ(files.iniPath, "/opt/velmoran/velmoran.INI");
  EXPECT_EQ(files.helpPath, "/opt/velmoran/velmoran.CHM");
  for (const char* page : {"config.html", "index.html", "cmd-setcompiler.html"}) mentions(page, "velmoran.INI");
  mentions("cmd-help.html", "velmoran.CHM");
  mentions("velmoran.hhp", "Compiled file=velmoran.CHM");

  EXPECT_EQ(shell::ProjectPathFor("/src/Hello.dpr"), "/src/Hello.velmoran");
  mentions("project.html", "Hello.dpr gives Hello.velmoran");

  for (const char* page : {"troubleshooting.html", "cmd-compile.html"})
    mentions(page, console::kExactLauncherName);
  mentions("troubleshooting.html", console::kInstalledLauncherFolder);
}

}  // namespace
}  // namespace velmoran
