// The file promises on Windows: names in any script, a write that replaces
// the file whole, the writers' lock, and nothing written through a link.
#include <windows.h>
// <windows.h> calls ReplaceFileW so; ours is shell::ReplaceFile.
#undef ReplaceFile

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/win32.h"
#include "shell/files.h"
#include "shell/profile.h"
#include "shell/project_file.h"
#include "shell/response_file.h"
#include "shell/tests/project_file_fixture.h"
#include "testing/expect_throw.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

using compose::Option;
using testing::FsPath;
using WindowsFilesTest = testing::TempDirTest;

// What is in the folder, by the names the system holds (UTF-8).
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(folder)))
    names.push_back(testing::Utf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

DWORD Attributes(const std::string& path) { return ::GetFileAttributesW(base::Wide(path).c_str()); }

// Folders and sources with blanks and letters beyond ASCII reach the system
// as the names they are (read back by the wide calls of the standard
// library), in every operation of the shell.
TEST_F(WindowsFilesTest, NamesWithBlanksAndNonAsciiLetters) {
  const std::string names[] = {"Grüße Welt", "проект", "日本 語", "a b.c", "x"};
  for (const std::string& name : names) {
    const std::string folder = Path("Quellen " + name);
    EXPECT_EQ(MakeMissingFolders(Path(""), {"Quellen " + name + "/out/bin"}),
              std::vector<std::string>{"Quellen " + name + "/out/bin"})
        << name;
    ASSERT_TRUE(std::filesystem::is_directory(FsPath(folder + "/out/bin"))) << name;

    const std::string source = folder + "/" + name + ".dpr";
    SaveFileReplacing(source, "program P; begin end.\r\n");
    EXPECT_TRUE(FileExistsDated(source)) << name;
    EXPECT_TRUE(LookUpPath(source).regular) << name;
    EXPECT_EQ(ReadWholeFileLocked(source), "program P; begin end.\r\n") << name;

    ProjectSettings settings = tests::Changed(folder);
    SaveProject(source, settings, false);
    std::vector<std::string> made{name + ".dpr", name + ".velmoran", "out"};
    std::sort(made.begin(), made.end());
    EXPECT_EQ(Entries(folder), made) << name;
    const ProjectLoad load = LoadProject(source);
    EXPECT_TRUE(load.found) << name;
    EXPECT_TRUE(load.note.empty()) << load.note;
    EXPECT_TRUE(SameSettings(load.settings, settings)) << name;

    {
      const ResponseFileOnDisk args("-Fu" + folder + "\n");
      EXPECT_EQ(testing::TempDir::Read(args.Path()), "-Fu" + folder + "\n") << name;
      EXPECT_EQ(Entries(folder).size(), 3u) << name << ": the response file is not made in the source's folder";
    }

    const std::string ini = folder + "/velmoran.INI";
    ProfileFile(ini).WriteString("APPS", "DCC32", folder + "\\DCC32.EXE");
    EXPECT_EQ(ProfileFile(ini).ReadString("APPS", "DCC32", ""), folder + "\\DCC32.EXE") << name;
  }
}

// Sets a file's last-write time to noon of 1 July of `year`, local time.
void SetLocalYear(const std::string& path, WORD year) {
  SYSTEMTIME local{year, 7, 0, 1, 12, 0, 0, 0};
  SYSTEMTIME utc{};
  ASSERT_TRUE(::TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
  FILETIME time{};
  ASSERT_TRUE(::SystemTimeToFileTime(&utc, &time));
  const HANDLE file = ::CreateFileW(base::Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ::SetFileTime(file, nullptr, nullptr, &time);
  ::CloseHandle(file);
}

// The existence test of Run: a directory search for exactly that path finds
// a file, not a folder, dated in DOS's years; Windows finds any letter case.
TEST_F(WindowsFilesTest, ExistenceTest) {
  Write("Hello.exe", "x");
  Write("Old.EXE", "x");
  SetLocalYear(Path("Old.EXE"), 1979);
  Write("Edge.EXE", "x");
  SetLocalYear(Path("Edge.EXE"), 1980);
  std::filesystem::create_directory(FsPath(Path("Folder.EXE")));
  Write("Prüfung.EXE", "x");
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {Path("Hello.exe"), true},
      {Path("HELLO.EXE"), true},
      {dir_.Path() + "\\Hello.exe", true},
      {Path("Hello.ex"), false},
      {Path("Hello.ex?"), false},  // a pattern would find another file
      {Path("*.exe"), false},
      {Path("Old.EXE"), false},
      {Path("Edge.EXE"), true},
      {Path("Folder.EXE"), false},
      {Path("Prüfung.exe"), true},
      {Path("PRÜFUNG.exe"), true},
      {Path("nofolder/Hello.exe"), false},
      {dir_.Path() + "\\", false},
  };
  for (const auto& [path, exists] : cases) EXPECT_EQ(FileExistsDated(path), exists) << path;
  EXPECT_EQ(ResolveLetterCase(Path("HELLO.EXE")), Path("HELLO.EXE")) << "the system finds it as it is";
}

// A damaged project file gives the defaults and a note; the next write
// keeps it as .bak first. A folder by its name is left alone.
TEST_F(WindowsFilesTest, DamagedProjectFiles) {
  const std::string source = Write("Hello.dpr", "");
  const std::string project = Path("Hello.velmoran");
  tests::WriteBytes(project, std::string("[Options]\r\nHints=0\r\n\0\x01\x02", 22));
  ProjectLoad load = LoadProject(source);
  EXPECT_TRUE(load.found);
  EXPECT_TRUE(load.replace);
  EXPECT_TRUE(load.note.starts_with("Project file " + project + " holds binary data, not settings")) << load.note;
  EXPECT_EQ(StoreProject(source, tests::Changed(dir_.Path()), true), "");
  EXPECT_EQ(Read(Path("Hello.velmoran.bak")), std::string("[Options]\r\nHints=0\r\n\0\x01\x02", 22));
  EXPECT_TRUE(SameSettings(LoadProject(source).settings, tests::Changed(dir_.Path())));

  std::filesystem::remove(FsPath(project));
  std::filesystem::create_directory(FsPath(project));
  load = LoadProject(source);
  EXPECT_TRUE(load.note.starts_with("Project file " + project + " is not a regular file")) << load.note;
  EXPECT_EQ(StoreProject(source, tests::Changed(dir_.Path()), false),
            "The settings could not be stored in " + project + " (it is a folder): they are kept for this session only.");
  EXPECT_TRUE(std::filesystem::is_directory(FsPath(project)));
}

// The new content is complete before it takes the old one's place: a file
// another program reads meanwhile is replaced once it lets go; attributes
// of the user's own file stay; read-only stays read-only and whole.
TEST_F(WindowsFilesTest, TheWriteReplacesTheFileWhole) {
  const std::string ini = Write("velmoran.INI", "[APPS]\r\nMAKE=m\r\n");
  ASSERT_TRUE(::SetFileAttributesW(base::Wide(ini).c_str(), FILE_ATTRIBUTE_HIDDEN));
  {
    const HANDLE reader = ::CreateFileW(base::Wide(ini).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    std::thread letGo([reader] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ::CloseHandle(reader);
    });
    ProfileFile(ini).WriteString("APPS", "DCC32", "C:\\Bin\\DCC32.EXE");
    letGo.join();
  }
  EXPECT_EQ(Read(ini), "[APPS]\r\nMAKE=m\r\nDCC32=C:\\Bin\\DCC32.EXE\r\n");
  EXPECT_NE(Attributes(ini) & FILE_ATTRIBUTE_HIDDEN, 0u) << "ReplaceFileW keeps the file's attributes";
  EXPECT_EQ(Entries(Path("")), std::vector<std::string>{"velmoran.INI"}) << "no temporary, no lock is left";
  // Found in another letter case, the file keeps its name.
  ProfileFile(Path("VELMORAN.ini")).WriteString("APPS", "MAKE", "M");
  EXPECT_EQ(Entries(Path("")), std::vector<std::string>{"velmoran.INI"});
  EXPECT_EQ(Read(ini), "[APPS]\r\nMAKE=M\r\nDCC32=C:\\Bin\\DCC32.EXE\r\n");

  const std::string readOnly = Write("ro.bat", "old");
  ASSERT_TRUE(::SetFileAttributesW(base::Wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
  testing::ExpectThrowWithMessage<InOutError>([&] { SaveFileReplacing(readOnly, "new"); },
                                              "Cannot create file \"" + readOnly + "\". Permission denied");
  EXPECT_EQ(Read(readOnly), "old");
  ::SetFileAttributesW(base::Wide(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);

  // A killed writer's temporary goes with the next write; a folder by the
  // file's name is never replaced.
  Write(".velmoran.INI.velmoran-AbC123", "half");
  ProfileFile(ini).WriteString("APPS", "MAKE", "n");
  EXPECT_EQ(Read(ini), "[APPS]\r\nMAKE=n\r\nDCC32=C:\\Bin\\DCC32.EXE\r\n");
  EXPECT_FALSE(std::filesystem::exists(FsPath(Path(".velmoran.INI.velmoran-AbC123"))));
  std::filesystem::create_directory(FsPath(Path("dir.mak")));
  EXPECT_EQ(ReplaceFile(Path("dir.mak"), "x"), WriteResult::CreateFailed);
  EXPECT_TRUE(std::filesystem::is_directory(FsPath(Path("dir.mak"))));
}

// A file of the user's with other hard links is written in place, so every
// name sees the change; a project file is parted from them, since they may
// be anywhere.
TEST_F(WindowsFilesTest, HardLinks) {
  const std::string ini = Write("velmoran.INI", "[APPS]\r\n");
  std::filesystem::create_directory(FsPath(Path("elsewhere")));
  if (!::CreateHardLinkW(base::Wide(Path("elsewhere/partner.INI")).c_str(), base::Wide(ini).c_str(), nullptr))
    GTEST_SKIP() << "this file system makes no hard links";
  ProfileFile(ini).WriteString("APPS", "MAKE", "m");
  EXPECT_EQ(Read(Path("elsewhere/partner.INI")), "[APPS]\r\nMAKE=m\r\n");

  const std::string source = Write("Hello.dpr", "");
  const std::string project = Write("elsewhere/other.velmoran", "[Options]\r\nHints=0\r\n");
  ASSERT_TRUE(::CreateHardLinkW(base::Wide(Path("Hello.velmoran")).c_str(), base::Wide(project).c_str(), nullptr));
  EXPECT_EQ(StoreProject(source, tests::Changed(dir_.Path()), false), "");
  EXPECT_EQ(Read(project), "[Options]\r\nHints=0\r\n");
  EXPECT_TRUE(SameSettings(LoadProject(source).settings, tests::Changed(dir_.Path())));
}

// A writer waits for the one before it (which holds the lock file beside
// the file with LockFileEx) and then reads what that one wrote: no change
// is lost. Writers in threads of their own keep every key.
TEST_F(WindowsFilesTest, WritersTakeTurnsUnderTheLock) {
  const std::string path = Write("Hello.velmoran", "A");
  const HANDLE held = ::CreateFileW(base::Wide(Path(".Hello.velmoran.velmoran-lock")).c_str(),
                                    GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  OVERLAPPED at{};
  ASSERT_TRUE(::LockFileEx(held, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at));
  std::atomic<bool> started = false;
  std::thread other([&] {
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    testing::TempDir::Read(path);
    std::ofstream(FsPath(path), std::ios::binary) << "AB";
    ::UnlockFileEx(held, 0, MAXDWORD, MAXDWORD, &at);
    ::CloseHandle(held);
  });
  started = true;
  EXPECT_EQ(UpdateFileBeside(path, true, [](const std::optional<std::string>& old) { return old.value_or("") + "C"; }),
            WriteResult::Ok);
  other.join();
  EXPECT_EQ(Read(path), "ABC");

  const std::string ini = Write("velmoran.INI", "[APPS]\r\n");
  constexpr int kWriters = 3;
  constexpr int kKeys = 20;
  std::atomic<int> failed = 0;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int k = 0; k < kKeys; ++k) {
        try {
          ProfileFile(ini).WriteString("APPS", "K" + std::to_string(w) + "_" + std::to_string(k), "v");
        } catch (const InOutError&) {
          ++failed;
        }
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(failed, 0);
  const std::string text = Read(ini);
  for (int w = 0; w < kWriters; ++w)
    for (int k = 0; k < kKeys; ++k)
      EXPECT_NE(text.find("K" + std::to_string(w) + "_" + std::to_string(k) + "=v"), std::string::npos) << w << k;
  EXPECT_EQ(Entries(Path("")), (std::vector<std::string>{"Hello.velmoran", "velmoran.INI"}));
}

// Links planted in a source's folder, as a cloned repository can hold them:
// the project file through a link leading out is neither read nor written,
// one leading to a file of the folder is read but not written; a link by
// the lock's or the backup's name is replaced or passed by, never followed,
// and one by the response file's name refuses the compile's arguments.
// `folder` holds them as plant_links.cmake describes.
void ExpectPlantedLinksLeftAlone(const std::string& folder) {
  const std::string src = folder + "\\src";
  const std::string victim = folder + "\\victim.txt";

  const ProjectLoad out = LoadProject(src + "\\Out.dpr");
  EXPECT_FALSE(out.found);
  EXPECT_TRUE(out.sessionOnly);
  EXPECT_NE(out.note.find("symbolic link"), std::string::npos) << out.note;
  EXPECT_EQ(StoreProject(src + "\\Out.dpr", tests::Changed(src), false),
            "The settings could not be stored in " + src + "\\Out.velmoran" +
                " (it is a symbolic link): they are kept for this session only.");

  const ProjectLoad in = LoadProject(src + "\\In.dpr");
  EXPECT_TRUE(in.found);
  EXPECT_TRUE(in.sessionOnly);
  EXPECT_FALSE(in.settings.options[Option::Hints]) << "read through the link inside the folder";
  EXPECT_NE(StoreProject(src + "\\In.dpr", tests::Changed(src), false).find("(it is a symbolic link)"),
            std::string::npos);
  EXPECT_EQ(testing::TempDir::Read(src + "\\shared.ini"), "[Options]\r\nHints=0\r\n");

  EXPECT_EQ(StoreProject(src + "\\Locked.dpr", tests::Changed(src), false), "");
  EXPECT_TRUE(SameSettings(LoadProject(src + "\\Locked.dpr").settings, tests::Changed(src)));

  const ProjectLoad damaged = LoadProject(src + "\\Backup.dpr");
  EXPECT_TRUE(damaged.replace);
  EXPECT_EQ(StoreProject(src + "\\Backup.dpr", tests::Changed(src), true), "");
  EXPECT_EQ(testing::TempDir::Read(src + "\\Backup.velmoran.bak"), std::string("junk\0junk", 9));

  {
    const ResponseFileOnDisk args("-Fu\\x\n");  // made elsewhere: the planted name is not used
    EXPECT_EQ(testing::TempDir::Read(args.Path()), "-Fu\\x\n");
  }

  EXPECT_EQ(testing::TempDir::Read(victim), "kept");
  EXPECT_FALSE(std::filesystem::exists(FsPath(folder + "\\lock-target.txt"))) << "made through the lock's link";
}

// Links made here with CreateSymbolicLinkW, as on Windows. Wine 8 answers
// that call with success but makes no link: then there is nothing to see.
TEST_F(WindowsFilesTest, SymbolicLinksMadeOnWindowsAreNotFollowed) {
  const std::string folder = dir_.Path();
  std::filesystem::create_directory(FsPath(folder + "/src"));
  Write("victim.txt", "kept");
  Write("src/shared.ini", "[Options]\r\nHints=0\r\n");
  for (const char* name : {"Out.dpr", "In.dpr", "Locked.dpr", "Backup.dpr"}) Write(std::string("src/") + name, "");
  Write("src/Backup.velmoran", std::string("junk\0junk", 9));
  const auto link = [&](const std::string& name, const std::string& target) {
    return ::CreateSymbolicLinkW(base::Wide(folder + "\\src\\" + name).c_str(), base::Wide(target).c_str(),
                                 SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
  };
  link("Out.velmoran", "..\\victim.txt");
  if (!std::filesystem::is_symlink(FsPath(folder + "/src/Out.velmoran")))
    GTEST_SKIP() << "this system makes no symbolic links (Wine 8 only says it did)";
  ASSERT_TRUE(link("In.velmoran", "shared.ini"));
  ASSERT_TRUE(link(".Locked.velmoran.velmoran-lock", "..\\lock-target.txt"));
  ASSERT_TRUE(link("Backup.velmoran.bak", "..\\victim.txt"));
  ASSERT_TRUE(link(".Out.dpr.velmoran-args", "..\\victim.txt"));
  ExpectPlantedLinksLeftAlone(folder);
}

// Unix links planted by the build (plant_links.cmake) in a folder Wine
// shows as Z:\...: Wine shows them as plain files, so only where the file
// really is tells them apart.
TEST(WindowsPlantedLinks, UnixLinksUnderWineAreNotFollowed) {
  const char* folder = std::getenv("VELMORAN_PLANTED_LINKS");
  if (folder == nullptr) GTEST_SKIP() << "no folder with planted links (VELMORAN_PLANTED_LINKS)";
  ExpectPlantedLinksLeftAlone(folder);
  // The user's own configuration is written where its link leads.
  ProfileFile(std::string(folder) + "\\bin\\velmoran.INI").WriteString("APPS", "MAKE", "m");
  EXPECT_EQ(testing::TempDir::Read(std::string(folder) + "\\dotfiles\\velmoran.INI"), "[APPS]\r\nMAKE=m\r\n");
  EXPECT_EQ(Entries(std::string(folder) + "\\bin"), std::vector<std::string>{"velmoran.INI"});
}

// A response file is made in a new folder of our own, never in the source's
// folder, and both are gone after the run; a planted file of the old name
// beside the source stays as it is.
TEST_F(WindowsFilesTest, ResponseFileWrittenForTheRunAndGoneAfterIt) {
  Write(".Main.pas.velmoran-args", "planted");
  std::string made;
  {
    const ResponseFileOnDisk file("-FuC:\\a\n");
    made = file.Path();
    EXPECT_EQ(Read(made), "-FuC:\\a\n");
    EXPECT_EQ(made.rfind(TemporaryFolder(), 0), 0u) << made;
  }
  EXPECT_FALSE(std::filesystem::exists(FsPath(made)));
  EXPECT_FALSE(std::filesystem::exists(FsPath(made.substr(0, made.find_last_of('\\')))));
  EXPECT_EQ(Read(Path(".Main.pas.velmoran-args")), "planted");
}

}  // namespace
}  // namespace velmoran::shell
