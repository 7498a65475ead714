#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "shell/files.h"
#include "shell/profile.h"
#include "shell/program_places.h"
#include "shell/startup.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

using ProgramPlacesTest = testing::TempDirTest;

// Sets an environment variable for one scope; nullopt unsets it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ProgramPlaces, FromEnvironment) {
  struct Case {
    std::optional<std::string> configHome, home, dataDirs;
    std::string wantConfig;
    std::vector<std::string> wantData;
  };
  const Case cases[] = {
      {"/x/conf", "/home/ann", "/a:/b", "/x/conf", {"/a", "/b"}},
      // Unset, empty or relative: the default under HOME.
      {std::nullopt, "/home/ann", std::nullopt, "/home/ann/.config",
       {"/usr/local/share", "/usr/share"}},
      {"", "/home/ann", "", "/home/ann/.config", {"/usr/local/share", "/usr/share"}},
      {"conf", "/home/ann", "rel::/c", "/home/ann/.config", {"/c"}},
      // Nowhere to go: the caller stays beside the executable.
      {std::nullopt, std::nullopt, "/a", "", {"/a"}},
      {"rel", "also-rel", "/a", "", {"/a"}},
  };
  for (const Case& c : cases) {
    ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
    ScopedEnv home("HOME", c.home);
    ScopedEnv data("XDG_DATA_DIRS", c.dataDirs);
    const Places places = PlacesFromEnvironment();
    EXPECT_EQ(places.configHome, c.wantConfig) << c.configHome.value_or("(unset)");
    EXPECT_EQ(places.dataDirs, c.wantData) << c.dataDirs.value_or("(unset)");
  }
}

TEST_F(ProgramPlacesTest, ConfigurationBesideOrPerUser) {
  const std::string bin = Path("bin");
  std::filesystem::create_directory(bin);
  const std::string exe = bin + "/velmoran";
  const std::string beside = bin + "/velmoran.INI";
  const std::string perUser = Path("conf") + "/velmoran/velmoran.INI";
  const Places places{Path("conf"), {}};
  const auto writable = [](const std::string&) { return true; };
  const auto readOnly = [](const std::string&) { return false; };

  EXPECT_EQ(ChooseConfigurationPath(exe, places, writable), beside);
  EXPECT_EQ(ChooseConfigurationPath(exe, places, readOnly), perUser);
  // No per-user folder known: beside it, where writing then fails loudly.
  EXPECT_EQ(ChooseConfigurationPath(exe, Places{}, readOnly), beside);
  // The folder asked about is the executable's own.
  std::string asked;
  ChooseConfigurationPath(exe, places, [&](const std::string& folder) {
    asked = folder;
    return false;
  });
  EXPECT_EQ(asked, bin);
  // An existing file beside it wins even where the folder is read-only (a
  // portable folder, or one the administrator configured), in any letter case.
  Write("bin/Velmoran.ini", "[APPS]\r\n");
  EXPECT_EQ(ChooseConfigurationPath(exe, places, readOnly), beside);
}

TEST_F(ProgramPlacesTest, StoringMakesThePerUserFolder) {
  const std::string ini = Path("conf") + "/velmoran/velmoran.INI";
  StoreToolPath(ini, "DCC32", "/usr/bin/fpc");
  EXPECT_EQ(Read(ini), "[APPS]\r\nDCC32=/usr/bin/fpc\r\n");
  const auto config = LoadConfiguration(ini);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->compilerPath, "/usr/bin/fpc");
}

TEST_F(ProgramPlacesTest, HelpBesideThenInstalledPlaces) {
  for (const char* folder : {"prefix/bin", "prefix/share/velmoran", "data1/velmoran", "data2/velmoran"})
    std::filesystem::create_directories(Path(folder));
  const std::string exe = Path("prefix/bin/velmoran");
  const Places places{"", {Path("data1"), Path("data2")}};
  const std::string installed = "../share/velmoran";

  // Nothing anywhere: the place beside the program is named.
  EXPECT_EQ(ChooseHelpPath(exe, installed, places), Path("prefix/bin/velmoran.CHM"));
  Write("data2/velmoran/velmoran.CHM", "b");
  EXPECT_EQ(ChooseHelpPath(exe, installed, places), Path("data2/velmoran/velmoran.CHM"));
  Write("data1/velmoran/velmoran.CHM", "a");
  EXPECT_EQ(ChooseHelpPath(exe, installed, places), Path("data1/velmoran/velmoran.CHM"));
  Write("prefix/share/velmoran/velmoran.CHM", "i");
  EXPECT_EQ(ChooseHelpPath(exe, installed, places),
            Path("prefix/bin/../share/velmoran/velmoran.CHM"));
  // A folder of that name is no help file.
  std::filesystem::create_directory(Path("prefix/bin/velmoran.CHM"));
  EXPECT_EQ(ChooseHelpPath(exe, installed, places),
            Path("prefix/bin/../share/velmoran/velmoran.CHM"));
  std::filesystem::remove(Path("prefix/bin/velmoran.CHM"));
  Write("prefix/bin/velmoran.chm", "beside");
  EXPECT_EQ(ChooseHelpPath(exe, installed, places), Path("prefix/bin/velmoran.chm"));
}

}  // namespace
}  // namespace velmoran::shell
