/*
 * Lists the compilers on this machine: native ones from the PATH folders first, then Windows ones
 * from the Wine prefix's drive_c. Both passes share one set of resolved paths, so a program
 * reachable by several names is listed once, under the first name met. A native compiler's version
 * comes from the caller's asker, for which AskVersion runs the program under a time limit; a
 * Windows compiler's comes from its folder names, without starting Wine.
 */
#include "shell/compiler_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <exception>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "base/text.h"
#include "compose/paths.h"
#include "console/run_control.h"
#include "console/run_redirected.h"
#include "console/wine_paths.h"

namespace velmoran::shell {
namespace {

namespace fs = std::filesystem;

bool Executable(const fs::path& path) {
  // stat follows links, so a link to a compiler counts. The regular file test keeps out folders,
  // which usually carry the execute bit too.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool RegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && base::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && base::EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The entries of a folder, sorted, so the list comes out the same each time.
std::vector<fs::path> Entries(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code error;
  // A missing or unreadable folder gives an empty list, and an error midway ends the walk with the
  // entries read so far; nothing is thrown.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The folders below `folder` to `depth` levels, `folder` first.
void FoldersBelow(const fs::path& folder, int depth, std::vector<fs::path>& found) {
  found.push_back(folder);
  if (depth == 0) return;
  for (const fs::path& entry : Entries(folder)) {
    std::error_code error;
    // symlink_status does not follow links, so a linked folder is not entered and a link back to a
    // parent cannot make the walk circle.
    if (fs::is_directory(fs::symlink_status(entry, error))) FoldersBelow(entry, depth - 1, found);
  }
}

std::string Joined(const fs::path& from, const fs::path& to) {
  std::string joined;
  // From vendor folder "Borland" to "Borland/Delphi/7.0" this gives "Delphi 7.0".
  for (const fs::path& part : to.lexically_relative(from)) joined += (joined.empty() ? "" : " ") + part.string();
  return joined;
}

void FindWindowsCompilers(const fs::path& driveC, std::vector<FoundCompiler>& found) {
  // Delphi: Program Files*/<vendor>/<product...>/bin/DCC32.EXE or dcc64.exe.
  for (const fs::path& programFiles : Entries(driveC)) {
    // The prefix also takes in "Program Files (x86)". Names are compared without letter case
    // because the Linux file system under the prefix may tell cases apart.
    if (!StartsWithNoCase(programFiles.filename().string(), "Program Files")) continue;
    for (const fs::path& vendor : Entries(programFiles)) {
      const std::string name = vendor.filename().string();
      if (!base::EqualsNoCase(name, "Borland") && !base::EqualsNoCase(name, "CodeGear") &&
          !base::EqualsNoCase(name, "Embarcadero"))
        continue;
      std::vector<fs::path> folders;
      // Four levels reach "Studio/22.0/bin" below the vendor with one to spare; the limit keeps
      // the walk out of deep product trees.
      FoldersBelow(vendor, 4, folders);
      for (const fs::path& folder : folders) {
        if (!base::EqualsNoCase(folder.filename().string(), "bin")) continue;
        for (const fs::path& file : Entries(folder)) {
          const std::string fileName = file.filename().string();
          if ((base::EqualsNoCase(fileName, "DCC32.EXE") || base::EqualsNoCase(fileName, "dcc64.exe")) && RegularFile(file))
            found.push_back({file.string(), Joined(vendor, folder.parent_path()), true, false});
        }
      }
    }
  }
  // Free Pascal: C:\FPC\<version>\bin\<target>\ppc*.exe.
  for (const fs::path& top : Entries(driveC)) {
    // For FPC/3.2.2/bin/i386-win32/ppc386.exe the version shown is "3.2.2", the folder right below
    // FPC.
    if (!base::EqualsNoCase(top.filename().string(), "FPC")) continue;
    for (const fs::path& version : Entries(top)) {
      for (const fs::path& bin : Entries(version)) {
        if (!base::EqualsNoCase(bin.filename().string(), "bin")) continue;
        for (const fs::path& target : Entries(bin)) {
          for (const fs::path& file : Entries(target)) {
            const std::string fileName = file.filename().string();
            if (StartsWithNoCase(fileName, "ppc") && EndsWithNoCase(fileName, ".exe") && RegularFile(file))
              found.push_back({file.string(), version.filename().string(), true, false});
          }
        }
      }
    }
  }
}

}  // namespace

CompilerSearchPlaces CompilerSearchPlacesFromEnvironment() {
  CompilerSearchPlaces places;
  if (const char* path = std::getenv("PATH")) places.path = path;
  places.winePrefix = console::WinePrefix();
  return places;
}

std::vector<FoundCompiler> FindCompilers(const CompilerSearchPlaces& places, const VersionAsker& askVersion) {
  std::vector<FoundCompiler> found;
  std::set<fs::path> seen;  // what each one leads to
  // True only the first time a file is met, and it records the file as it answers. If the path
  // cannot be resolved, the path itself stands for the file.
  const auto once = [&seen](const fs::path& path) {
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    return seen.insert(error ? path : real).second;
  };
  std::string_view rest = places.path;
  for (;;) {
    // For the last entry `colon` is npos, so substr takes all that is left and `rest` becomes
    // empty, which ends the loop. Relative entries are skipped along with empty ones.
    const std::size_t colon = rest.find(':');
    const std::string folder(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // An empty entry is the current folder, which no search should trust.
    if (!folder.empty() && folder.front() == '/') {
      for (const fs::path& file : Entries(folder)) {
        const std::string name = file.filename().string();
        const bool lazbuild = name == "lazbuild";
        // `once` has to come last: called for a file the other tests reject, it would record the
        // target and hide a compiler that another link names properly. It also keeps the asker
        // from running the same program twice.
        if ((name == "fpc" || name.starts_with("ppc") || lazbuild) && Executable(file) && once(file))
          found.push_back({file.string(), askVersion ? askVersion(file.string(), lazbuild) : std::string(), false, lazbuild});
      }
    }
    if (rest.empty()) break;
  }
  if (!places.winePrefix.empty()) {
    // Collected apart so that each one still passes `once` before it joins the list.
    std::vector<FoundCompiler> windows;
    FindWindowsCompilers(fs::path(places.winePrefix) / "drive_c", windows);
    for (FoundCompiler& compiler : windows)
      if (once(compiler.path)) found.push_back(std::move(compiler));
  }
  return found;
}

std::string AskVersion(const std::string& path, bool lazbuild) {
  console::VectorLineList output;
  console::RunControl control;
  // A program that does not answer is stopped: the list waits for no one.
  std::promise<void> ended;
  // The watcher sleeps until the promise is set or five seconds pass, and only in the second case
  // stops the run through `control`.
  std::thread watch([&control, answered = ended.get_future()] {
    if (answered.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) control.Stop();
  });
  std::uint32_t code = 1;
  // An exception must not leave this function before the join below: destroying a thread that is
  // still joinable ends the whole process.
  try {
    code = console::RunRedirectedArguments({path, lazbuild ? "--version" : "-iV"}, &output, {}, &control);
  } catch (const std::exception&) {
    code = 1;
  }
  // Set before the join, which would otherwise wait out the rest of the five seconds even for a
  // program that answered at once.
  ended.set_value();
  watch.join();
  // A stopped run counts as no answer whatever its exit code, so partial output is not taken for a
  // version.
  if (code != 0 || control.StopRequested()) return {};
  for (const std::string& line : output.lines)
    if (const std::string_view text = base::TrimBlanks(line); !text.empty()) return std::string(text);
  return {};
}

// Gives, for example, "fpc 3.2.2 — /usr/bin/fpc"; without a version the name is followed directly
// by the dash and path.
std::string FoundCompilerText(const FoundCompiler& found) {
  std::string text(compose::FileNamePart(found.path));
  if (!found.version.empty()) text += " " + found.version;
  if (found.windows) text += " (Windows)";
  return text + " — " + found.path;
}

}  // namespace velmoran::shell
