// The project file on Linux: FIFOs, modes, owners, symbolic and hard links.
#include "shell/project_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "base/errors.h"
#include "shell/profile.h"
#include "shell/tests/project_file_fixture.h"
#include "testing/expect_throw.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

using compose::Option;
using compose::TargetButton;
using tests::Changed;
using tests::ProjectFileDiskTest;
using tests::WriteBytes;

// A damaged project file gives the defaults and one line saying why.
TEST_F(ProjectFileDiskTest, DamagedFilesGiveDefaultsAndANote) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
    bool replace;
  };
  const Case cases[] = {
      {"binary junk",
       [](const std::string& p) {
         std::string junk = "[Options]\r\nHints=0\r\n";
         for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 131 + 7) % 256);
         WriteBytes(p, junk);
       },
       "holds binary data, not settings", true},
      {"20 MB",
       [](const std::string& p) { WriteBytes(p, "[Options]\r\nHints=0\r\n" + std::string(20 << 20, ' ')); },
       "is larger than 16 MiB", true},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "is not a regular file",
       false},
      {"a folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); }, "is not a regular file",
       false},
  };
  for (const Case& k : cases) {
    testing::TempDir dir;
    const std::string source = dir.Write("Hello.dpr", "");
    const std::string project = dir.Path("Hello.velmoran");
    k.make(project);
    const ProjectLoad load = LoadProject(source);
    EXPECT_TRUE(load.found) << k.name;
    EXPECT_TRUE(SameSettings(load.settings, ProjectSettings{})) << k.name;
    EXPECT_EQ(load.note.find('\n'), std::string::npos) << k.name;
    EXPECT_TRUE(load.note.starts_with("Project file " + project + " " + k.reason)) << k.name << ": " << load.note;
    EXPECT_TRUE(load.note.ends_with(": the default settings are used.")) << load.note;
    EXPECT_EQ(load.replace, k.replace) << k.name;
    if (k.replace) {
      // The next write replaces the damaged file with a whole new one, and
      // keeps the damaged one beside it first.
      const std::string damaged = testing::TempDir::Read(project);
      SaveProject(source, Changed(dir.Path()), true);
      const ProjectLoad again = LoadProject(source);
      EXPECT_TRUE(again.note.empty()) << k.name;
      EXPECT_TRUE(SameSettings(again.settings, Changed(dir.Path()))) << k.name;
      EXPECT_TRUE(testing::TempDir::Read(dir.Path("Hello.velmoran.bak")) == damaged) << k.name;
    } else {
      testing::ExpectThrowWithMessage<InOutError>([&] { SaveProject(source, ProjectSettings{}, false); },
                                                  "Unable to write to " + project);
    }
  }
  if (::geteuid() != 0) {
    const std::string source = Write("Locked.dpr", "");
    const std::string project = Write("Locked.velmoran", "[Options]\r\nHints=0\r\n");
    ASSERT_EQ(::chmod(project.c_str(), 0), 0);
    const ProjectLoad load = LoadProject(source);
    EXPECT_TRUE(load.note.starts_with("Project file " + project + " cannot be read (")) << load.note;
    EXPECT_TRUE(SameSettings(load.settings, ProjectSettings{}));
  }
}

// The entries of a folder.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// What a path holds now: its bytes, owner and mode, or that it is absent.
std::string Snapshot(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "absent";
  return std::to_string(st.st_uid) + " " + std::to_string(st.st_mode) + " " + testing::TempDir::Read(path);
}

// Runs `act` in a child as the unprivileged user 65534 and hands back what
// it returns.
std::string AsOtherUser(const std::function<std::string()>& act) {
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const std::string result = act();
    (void)!::write(pipe[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe[0]);
  ::waitpid(child, nullptr, 0);
  return result;
}

// A project file that is a symbolic link is never written through: a
// hostile folder could point it at a file a shell reads (a new one or an
// existing one), or at a file of someone else's. One that leads to a file
// of the folder is read; one that leads anywhere else is not. Either way
// the settings stay for the session only, the write says why, and nothing
// is made in the folder or where the link leads.
TEST_F(ProjectFileDiskTest, ALinkIsNeverWrittenThrough) {
  testing::TempDir elsewhere;
  std::filesystem::create_directory(elsewhere.Path("profile.d"));
  const std::string away = std::filesystem::path(elsewhere.Path()).filename();
  struct Case {
    const char* name;
    std::string linkTo;  // the link's text
    std::string target;  // where it leads, to be left as it is
    bool read;
    bool otherUser = false;  // the folder and the link are another user's
  };
  const std::string script = elsewhere.Write("victim.sh", "echo kept\n", 0666);
  const Case cases[] = {
      {"dangling, to a new file", elsewhere.Path("profile.d/velmoran.sh"), elsewhere.Path("profile.d/velmoran.sh"),
       false},
      {"to an existing file", script, script, false},
      {"relative, out of the folder", "../" + away + "/victim.sh", script, false},
      {"into a folder linked from here", "sub/victim.sh", script, false},
      {"to itself", "Hello.velmoran", "", false},
      {"to a file of the folder", "shared.velmoran", Path("shared.velmoran"), true},
      {"planted by another user", script, script, false, true},
  };
  Write("shared.velmoran", "[Options]\r\nHints=0\r\n");
  std::filesystem::create_directory_symlink(elsewhere.Path(), Path("sub"));
  const std::string source = Write("Hello.dpr", "");
  const std::string project = Path("Hello.velmoran");
  for (const Case& k : cases) {
    if (k.otherUser && ::geteuid() != 0) {
      std::cout << "[ SKIPPED ] " << k.name << ": needs root to act as another user\n";
      continue;
    }
    ASSERT_EQ(::symlink(k.linkTo.c_str(), project.c_str()), 0) << k.name;
    if (k.otherUser) {
      ASSERT_EQ(::lchown(project.c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chown(Folder().c_str(), 65534, 65534), 0);
    }
    const std::vector<std::string> before = Entries(Folder());
    const std::string targetBefore = k.target.empty() ? "" : Snapshot(k.target);

    const ProjectLoad load = LoadProject(source);
    EXPECT_TRUE(load.sessionOnly) << k.name;
    EXPECT_EQ(load.found, k.read) << k.name;
    EXPECT_EQ(load.settings.options[Option::Hints], !k.read) << k.name;
    EXPECT_EQ(load.note.find('\n'), std::string::npos) << k.name;
    EXPECT_NE(load.note.find("symbolic link"), std::string::npos) << k.name << ": " << load.note;
    EXPECT_NE(load.note.find(k.read ? "its settings are used" : "is ignored"), std::string::npos) << load.note;
    EXPECT_NE(load.note.find("for this session only"), std::string::npos) << load.note;

    for (const bool replace : {false, true}) {
      EXPECT_EQ(StoreProject(source, Changed(Folder()), replace),
                "The settings could not be stored in " + project +
                    " (it is a symbolic link): they are kept for this session only.")
          << k.name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(project)) << k.name;
    if (!k.target.empty()) {
      EXPECT_EQ(Snapshot(k.target), targetBefore) << k.name;
    }
    EXPECT_EQ(Entries(Folder()), before) << k.name;
    EXPECT_EQ(Entries(elsewhere.Path("profile.d")), std::vector<std::string>{}) << k.name;
    std::filesystem::remove(project);
    if (k.otherUser) ::chown(Folder().c_str(), 0, 0);
  }
  EXPECT_EQ(Read(Path("shared.velmoran")), "[Options]\r\nHints=0\r\n");
}

// A project file that cannot be written holds nothing up: the write says
// why in one line, and what is there stays as it was.
TEST_F(ProjectFileDiskTest, AFileThatCannotBeWrittenGivesTheReason) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* why;
    bool otherUser = false;  // root writes into any folder
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "it is not a regular file"},
      {"a folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); }, "it is a folder"},
      {"a read-only file",
       [](const std::string& p) {
         WriteBytes(p, "[Options]\r\n");
         ::chmod(p.c_str(), 0444);
       },
       "it is read-only"},
      {"in a read-only folder",
       [](const std::string& p) {
         const std::string folder = std::filesystem::path(p).parent_path();
         ::chown(folder.c_str(), 65534, 65534);
         ::chmod(folder.c_str(), 0555);
       },
       "its folder is read-only", true},
  };
  for (const Case& k : cases) {
    if (k.otherUser && ::geteuid() != 0) {
      std::cout << "[ SKIPPED ] " << k.name << ": needs root to act as another user\n";
      continue;
    }
    testing::TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string source = dir.Write("Hello.dpr", "");
    const std::string project = dir.Path("Hello.velmoran");
    k.make(project);
    const std::vector<std::string> before = Entries(dir.Path());
    const auto store = [&] { return StoreProject(source, Changed(dir.Path()), false); };
    EXPECT_EQ(k.otherUser ? AsOtherUser(store) : store(),
              "The settings could not be stored in " + project + " (" + k.why +
                  "): they are kept for this session only.")
        << k.name;
    EXPECT_EQ(Entries(dir.Path()), before) << k.name;
  }
}

// A project file with another name elsewhere (a hard link) is parted from
// it: the other name keeps what it had.
TEST_F(ProjectFileDiskTest, AHardLinkElsewhereIsLeftAsItWas) {
  testing::TempDir elsewhere;
  const std::string other = elsewhere.Write("other.velmoran", "[Options]\r\nHints=0\r\n");
  const std::string source = Write("Hello.dpr", "");
  std::filesystem::create_hard_link(other, Path("Hello.velmoran"));
  EXPECT_EQ(StoreProject(source, Changed(Folder()), false), "");
  EXPECT_EQ(Read(other), "[Options]\r\nHints=0\r\n");
  EXPECT_EQ(std::filesystem::hard_link_count(Path("Hello.velmoran")), 1u);
  EXPECT_TRUE(SameSettings(LoadProject(source).settings, Changed(Folder())));
}

// The copy of a damaged file is made in the folder too: a link by its name
// is replaced, not followed.
TEST_F(ProjectFileDiskTest, TheDamagedFilesCopyIsNotWrittenThroughALink) {
  testing::TempDir elsewhere;
  const std::string victim = elsewhere.Write("victim", "kept");
  const std::string source = Write("Hello.dpr", "");
  Write("Hello.velmoran", std::string("junk\0junk", 9));
  std::filesystem::create_symlink(victim, Path("Hello.velmoran.bak"));
  const ProjectLoad load = LoadProject(source);
  ASSERT_TRUE(load.replace);
  EXPECT_EQ(StoreProject(source, Changed(Folder()), true), "");
  EXPECT_EQ(Read(victim), "kept");
  EXPECT_FALSE(std::filesystem::is_symlink(Path("Hello.velmoran.bak")));
  EXPECT_EQ(Read(Path("Hello.velmoran.bak")), std::string("junk\0junk", 9));
  EXPECT_EQ(Entries(Folder()), (std::vector<std::string>{"Hello.dpr", "Hello.velmoran", "Hello.velmoran.bak"}));
}

}  // namespace
}  // namespace velmoran::shell
