#pragma once
// How a program file is launched: the Windows rule as a pure function, the
// Windows command-line splitting, and the Linux plan built on them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/image_kind.h"

namespace velmoran::console {

enum class PlatformLine { Nt, Older };

// The extension of the file name part (from its last "." on), upper-cased
// for ASCII letters; empty when a path delimiter follows the last ".".
std::string UpperExtension(std::string_view fileName);

// The launch command for Windows. `found` is the search result (absent when
// the search found nothing); `kind` and `subsystem` are the probe's result
// and are looked at only where the rule probes. Throws InOutError with the
// refusal's message.
std::string LaunchCommand(const std::string& fileName, const std::string& params, PlatformLine platform,
                          const std::optional<std::string>& found, ImageKind kind,
                          std::int32_t subsystem);

// Splits a parameter string the way a Windows program's start-up code
// splits its command line: blanks separate, double quotes group, "" inside
// quotes is a literal quote, backslashes are literal except before a quote.
std::vector<std::string> SplitWindowsCommandLine(std::string_view params);

// The command line Wine gives a Windows program started as
// `wine <program> <arguments...>`: the program's Windows path in double
// quotes, then each argument after one blank, in double quotes when it is
// empty or holds a blank or a tab (backslashes before the closing quote
// doubled), with a double quote inside escaped by a backslash and the
// backslashes before it doubled.
std::string WineCommandLine(const std::string& windowsProgram, const std::vector<std::string>& arguments);

// The environment variables that hand the exact launcher (see
// console/windows/exact_launch.c) its program and command line, as
// hexadecimal bytes.
inline constexpr const char* kExactProgramVariable = "VELMORAN_EXACT_PROGRAM";
inline constexpr const char* kExactCommandLineVariable = "VELMORAN_EXACT_COMMAND_LINE";
// The launcher's file name, beside the program's own executable or in the
// installed place.
inline constexpr const char* kExactLauncherName = "exact_launch.exe";
// The installed place relative to the folder of the program's executable:
// <prefix>/bin/velmoran finds <prefix>/libexec/velmoran/exact_launch.exe.
inline constexpr const char* kInstalledLauncherFolder = "../libexec/velmoran";
// The output console's line before a Windows compile without the launcher.
inline constexpr const char* kNoExactLauncherNote =
    "Velmoran: exact_launch.exe was not found beside the program nor in ../libexec/velmoran; "
    "Wine quotes the compiler's parameters anew, so a quoted path ending in a backslash may not "
    "reach it as written.";

// The exact launcher for a program whose executable lies in `folder`: beside
// it first (the build, a program copied with its launcher), then in the
// installed place; nullopt when neither holds a regular file. The path is
// not folded lexically, so a linked folder leads where the system goes.
std::optional<std::string> FindExactLauncherFrom(const std::string& folder);

// Bytes as lower-case hexadecimal digits, two a byte.
std::string HexBytes(std::string_view bytes);

// What the Linux process layer starts: `argv[0]` is the program's path.
struct LaunchPlan {
  std::vector<std::string> argv;
  // Variables ("NAME", "value") set in the child's environment on top of ours.
  std::vector<std::pair<std::string, std::string>> environment;
  // A batch file that the started interpreter is to run; it must be there
  // to be read, or the start fails as the system's start would.
  std::string script;
  // The folder the program starts in; empty: ours.
  std::string folder;
  // Standard error on the output's pipe too; otherwise on /dev/null.
  bool standardError = false;
  bool operator==(const LaunchPlan&) const = default;
};

// The facts of the machine that the Linux plan depends on, so that the plan
// can be tested without them.
class LaunchHost {
 public:
  virtual ~LaunchHost() = default;
  // The search: a name with "/" is a path, a bare name is looked up in PATH;
  // a name without an extension is tried with ".EXE" and ".exe" too.
  virtual std::optional<std::string> Search(const std::string& fileName) const = 0;
  // An ELF file or a file starting with "#!". The run bit is left to exec,
  // so that a program without it fails as the system says, not as a
  // Windows image that it is not.
  virtual bool IsNativeProgram(const std::string& path) const = 0;
  virtual void Probe(const std::string& path, ImageKind& kind, std::int32_t& subsystem) const = 0;
  // A file starting with the "MZ" signature: a Windows image, for Wine to run
  // or to refuse itself.
  virtual bool IsWindowsImage(const std::string& path) const = 0;
  // The full path of `wine`, when it is installed.
  virtual std::optional<std::string> FindWine() const = 0;
  // A path Wine's programs understand: an absolute Linux path in the Wine
  // prefix's drive form ("Z:\..."), a relative one made absolute first.
  virtual std::string WindowsPath(const std::string& path) const = 0;
  // The parameter string with its absolute Linux paths in the drive form.
  virtual std::string WindowsParams(const std::string& params) const = 0;
  // The exact launcher, when it was built: absent, Windows programs get
  // their parameters as an argument list that Wine quotes anew.
  virtual std::optional<std::string> FindExactLauncher() const = 0;

 protected:
  LaunchHost() = default;
  LaunchHost(const LaunchHost&) = default;
  LaunchHost& operator=(const LaunchHost&) = default;
};

// The Linux launch: native programs directly, batch files through Wine's
// command interpreter, Windows console programs through Wine; the Windows
// rule's refusals otherwise, DOS programs included (Wine runs none). A
// Windows console program sees `"<its Windows path>" <params>` as its
// command line, with the parameters' Linux paths in drive form: through the
// exact launcher when there is one, unless Wine's own quoting of the split
// parameters gives that very line (the launcher, a second Wine process, is
// then skipped).
// Throws InOutError, or what the probe throws.
LaunchPlan PlanLaunch(const std::string& fileName, const std::string& params, const LaunchHost& host);
// The same launch of `argv[0]` for an argument list that is already split
// (a Free Pascal compiler's): a native program gets the arguments as they
// are. A Windows program sees `"<its Windows path>"` and each argument, its
// Linux paths in drive form word by word, quoted with PascalArgument: as
// Free Pascal's and Delphi's Windows runtimes read a command line, which
// knows no escape, so an argument holding a double quote cannot be handed
// over and is refused (InOutError) before anything starts.
LaunchPlan PlanLaunch(const std::vector<std::string>& argv, const LaunchHost& host);

// One argument for a Windows program: its absolute Linux paths (at its
// start, after a switch's letters, after each ";") in the Wine prefix's
// drive form, whatever other arguments hold. `word` holds no double quote.
std::string WindowsArgument(const std::string& word, const LaunchHost& host);

// One word of a command line as Free Pascal's Windows runtime splits it
// back: any byte from 1 to 32 separates words outside double quotes, a
// double quote switches quoting on and off, "" adds nothing, a backslash is
// just a backslash. So a word that is empty or holds such a byte is put in
// double quotes, any other stays as it is. `word` holds no double quote.
std::string PascalArgument(const std::string& word);

// Wine's own diagnostics off (WINEDEBUG=-all) in a plan that starts `wine`,
// unless the user's environment sets WINEDEBUG: a compiler's list is no
// place for Wine's chatter, but a user who asks for it gets it.
void QuietenWine(LaunchPlan& plan, const std::string& wine, bool userSetsWineDebug);

// The longest command line Windows starts a program with, in characters,
// its closing NUL not counted; PlanLaunch refuses a longer one with
// InOutError("The command line is N characters long; ...").
inline constexpr std::size_t kWindowsCommandLineLimit = 32766;

// A response file's switches, one a line, for a Windows program: the
// absolute Linux folder after each switch's three letters ("-Fu/x") in its
// drive form.
std::string WindowsResponseText(std::string_view text, const LaunchHost& host);

// The detached start of a program at an exact path, with no arguments and no
// shell (Run): a Windows image through Wine, quiet unless the user's
// environment sets WINEDEBUG (`env WINEDEBUG=-all wine <path>`); anything
// else directly, so that the system's start decides. Throws
// InOutError("Wine is needed to run <path>") as the launch does.
std::vector<std::string> PlanDetachedStart(const std::string& path, const LaunchHost& host);

// Run's plan for a console program (in a terminal): PlanLaunch, with Wine
// quiet unless the user's environment sets WINEDEBUG, so that Wine's own
// notices do not come before the program's output.
LaunchPlan PlanRun(const std::string& path, const std::string& params, const LaunchHost& host);

// The host of this machine.
const LaunchHost& SystemLaunchHost();

}  // namespace velmoran::console
