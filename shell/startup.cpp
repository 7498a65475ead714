#include "shell/startup.h"

#include "compose/paths.h"
#include "shell/files.h"
#include "shell/profile.h"

namespace velmoran::shell {
namespace {
constexpr std::string_view kApps = "APPS";
constexpr std::string_view kWindow = "WINDOW";
}  // namespace

ProgramFiles ProgramFilesFor(const std::string& executablePath) {
  return {compose::ChangeFileExt(executablePath, ".INI"),
          compose::ChangeFileExt(executablePath, ".CHM")};
}

std::optional<Configuration> LoadConfiguration(const std::string& iniPath) {
  const std::string path = ResolveLetterCase(iniPath);
  if (!FileExistsDated(path)) return std::nullopt;
  Configuration config;
  // A file that exists but cannot be read gives every default.
  const std::string text = ReadWholeFileLocked(path).value_or(std::string());
  auto values = FindProfileValues(text, kConfigurationKeys);
  config.compilerPath = ProfileStringOr(std::move(values[0]), "DCC32.EXE");
  config.makePath = ProfileStringOr(std::move(values[1]), "MAKE.EXE");
  config.left = ProfileIntegerOr(values[2], config.left);
  config.top = ProfileIntegerOr(values[3], config.top);
  config.editorCommand = ProfileStringOr(std::move(values[4]), "");
  // Zero or a negative number names no code page.
  const std::int32_t codePage = ProfileIntegerOr(values[5], config.codePage);
  if (codePage > 0) config.codePage = codePage;
  config.width = ProfileIntegerOr(values[6], 0);
  config.height = ProfileIntegerOr(values[7], 0);
  // A negative number is no size: the default stays.
  const std::int32_t outputLimit = ProfileIntegerOr(values[8], config.outputLimitMiB);
  if (outputLimit >= 0) config.outputLimitMiB = outputLimit;
  config.lazbuildPath = ProfileStringOr(std::move(values[9]), "");
  config.dcc64Path = ProfileStringOr(std::move(values[10]), "");
  return config;
}

std::string LazbuildMissingNote(const std::string& lpiPath, const std::string& configured) {
  const std::string what = configured.empty() ? std::string("lazbuild is not on the PATH")
                                              : "the lazbuild set (" + configured + ") is not there";
  return "Velmoran: " + lpiPath + " is a Lazarus project, but " + what +
         " (Set Lazbuild on the Configure page): it is compiled with the plain compiler.";
}

void StoreWindowPlace(const std::string& iniPath, std::int32_t left, std::int32_t top, std::int32_t width,
                      std::int32_t height) {
  const std::string path = ResolveLetterCase(iniPath);
  if (!FileExistsDated(path)) return;
  const std::string numbers[] = {std::to_string(left), std::to_string(top), std::to_string(width),
                                 std::to_string(height)};
  // One write: one lock and one replacement of the file as the window closes.
  const ProfileEdit edits[] = {{kWindow, "LEFT", numbers[0]},
                               {kWindow, "TOP", numbers[1]},
                               {kWindow, "WIDTH", numbers[2]},
                               {kWindow, "HEIGHT", numbers[3]}};
  ProfileFile(path).Write(edits);
}

void StoreToolPath(const std::string& iniPath, const std::string& key, const std::string& path) {
  // The per-user configuration folder may not exist yet; when it cannot be
  // made, the write below fails and says so.
  MakeFolderOf(iniPath);
  ProfileFile(ResolveLetterCase(iniPath)).WriteString(kApps, key, path);
}

void StoreEditorCommand(const std::string& iniPath, const std::string& command) {
  MakeFolderOf(iniPath);
  ProfileFile(ResolveLetterCase(iniPath)).WriteString("TOOLS", "EDITOR", QuotedProfileValue(command));
}

compose::CompositionInput CompileInput(const compose::CompositionInput& input) {
  compose::CompositionInput run = input;
  // A bare compiler name is looked up in PATH by the launch, not here.
  if (run.compilerPath.find('/') != std::string::npos) run.compilerPath = ResolveLetterCase(run.compilerPath);
  run.sourcePath = ResolveLetterCase(run.sourcePath);
  return run;
}

std::string TargetExeFor(const std::string& sourcePath) {
  return compose::ChangeFileExt(sourcePath, ".EXE");
}

Refresh RefreshState(const compose::CompositionInput& input) {
  Refresh r;
  r.composition = compose::Compose(input);
  r.targetExe = compose::RunTargetPath(input);
  // Without a source there is no program of ours, only a name like ".EXE"
  // that a file in the current folder could answer to.
  r.runAvailable = !input.sourcePath.empty() && FileExistsDated(r.targetExe);
  r.compileAvailable = FileExistsDated(input.sourcePath);
  return r;
}

}  // namespace velmoran::shell
