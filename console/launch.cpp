#include "console/launch.h"

#include <algorithm>
#include <cstdlib>

#include "base/errors.h"
#include "base/text.h"

namespace velmoran::console {

namespace {

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

std::string Quoted(const std::string& path, const std::string& params) {
  return "\"" + path + "\" " + params;
}

[[noreturn]] void ThrowNotSupported() { throw InOutError("Executable image is not a supported type"); }

std::string FindWineOrThrow(const LaunchHost& host, const std::string& fileName) {
  std::optional<std::string> wine = host.FindWine();
  if (!wine) throw InOutError("Wine is needed to run " + fileName);
  return *std::move(wine);
}

void AppendArguments(std::vector<std::string>& argv, const std::string& params) {
  for (std::string& a : SplitWindowsCommandLine(params)) argv.push_back(std::move(a));
}

}  // namespace

std::string UpperExtension(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return {};
  for (std::size_t i = dot + 1; i < fileName.size(); ++i) {
    if (base::IsPathDelimiter(fileName[i])) return {};
  }
  std::string ext(fileName.substr(dot));
  for (char& c : ext) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return ext;
}

std::string LaunchCommand(const std::string& fileName, const std::string& params, PlatformLine platform,
                          const std::optional<std::string>& found, ImageKind kind,
                          std::int32_t subsystem) {
  const std::string ext = UpperExtension(fileName);
  const bool nt = platform == PlatformLine::Nt;
  if (ext == ".BAT" || (ext == ".CMD" && nt)) return Quoted(fileName, params);
  if (!ext.empty() && ext != ".EXE" && ext != ".COM") {
    throw InOutError(fileName + " has invalid file extension");
  }
  if (!found) throw InOutError("Could not find file " + fileName);
  if (ext == ".COM") {
    kind = ImageKind::Dos;  // never probed
    subsystem = 0;
  }
  if ((kind == ImageKind::Dos || kind == ImageKind::Os2) && nt) return "cmd /c\"" + Quoted(*found, params) + "\"";
  if (kind == ImageKind::Win32 && subsystem == kSubsystemConsole) return Quoted(*found, params);
  ThrowNotSupported();
}

std::string HexBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

std::vector<std::string> SplitWindowsCommandLine(std::string_view params) {
  std::vector<std::string> args;
  const std::size_t n = params.size();
  std::size_t i = 0;
  for (;;) {
    while (i < n && IsBlank(params[i])) ++i;
    if (i == n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(params[i]))) {
      const char c = params[i];
      if (c == '\\') {
        std::size_t slashes = 0;
        while (i < n && params[i] == '\\') ++slashes, ++i;
        if (i < n && params[i] == '"') {
          // 2k backslashes and a quote: k backslashes, the quote delimits;
          // 2k+1: k backslashes and a literal quote.
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) arg.push_back('"'), ++i;
        } else {
          arg.append(slashes, '\\');
        }
      } else if (c == '"') {
        if (quoted && i + 1 < n && params[i + 1] == '"') {
          arg.push_back('"');
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg.push_back(c);
        ++i;
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

namespace {

// One argument as Wine quotes it into a command line; `always` quotes it
// whatever it holds (the program).
void AppendWineArgument(std::string& line, const std::string& argument, bool always) {
  const bool blank = always || argument.empty() || argument.find_first_of(" \t") != std::string::npos;
  if (blank) line += '"';
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else {
      if (c == '"') line.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    line += c;
  }
  if (blank) {
    line.append(backslashes, '\\');
    line += '"';
  }
}

}  // namespace

std::string WineCommandLine(const std::string& windowsProgram, const std::vector<std::string>& arguments) {
  std::string line;
  AppendWineArgument(line, windowsProgram, true);
  for (const std::string& argument : arguments) {
    line += ' ';
    AppendWineArgument(line, argument, false);
  }
  return line;
}

namespace {

// A Windows console program `found` under Wine that is to see `exact` as
// its command line: through the exact launcher when there is one, unless
// Wine's own quoting of `words` gives that very line (the launcher, a second
// Wine process, is then skipped); without it, Wine quotes `words` anew.
LaunchPlan PlanWine(const std::string& wine, const std::string& found, const std::optional<std::string>& launcher,
                    const std::string& program, const std::string& exact, std::vector<std::string> words) {
  // The line the program gets; one past Windows' limit is refused before
  // anything starts, as Windows refuses it.
  if (exact.size() > kWindowsCommandLineLimit)
    throw InOutError("The command line is " + std::to_string(exact.size()) +
                     " characters long; Windows starts a program with at most " +
                     std::to_string(kWindowsCommandLineLimit));
  LaunchPlan plan;
  if (launcher) {
    if (WineCommandLine(program, words) != exact) {
      plan.argv = {wine, *launcher};
      plan.environment = {{kExactProgramVariable, HexBytes(program)}, {kExactCommandLineVariable, HexBytes(exact)}};
      return plan;
    }
  }
  plan.argv = {wine, found};
  for (std::string& word : words) plan.argv.push_back(std::move(word));
  return plan;
}

// The Windows rule for a file that is no native program: refused as on the
// older line, which runs no DOS programs (Wine cannot either); probed only
// where the rule itself would probe. The Wine to run it with.
std::string CheckWindowsProgram(const std::string& fileName, const std::optional<std::string>& found,
                                const LaunchHost& host) {
  const std::string ext = UpperExtension(fileName);
  ImageKind kind = ImageKind::Dos;
  std::int32_t subsystem = 0;
  if (found && (ext.empty() || ext == ".EXE")) host.Probe(*found, kind, subsystem);
  LaunchCommand(fileName, std::string(), PlatformLine::Older, found, kind, subsystem);
  return FindWineOrThrow(host, fileName);
}

}  // namespace

LaunchPlan PlanLaunch(const std::string& fileName, const std::string& params, const LaunchHost& host) {
  const std::string ext = UpperExtension(fileName);
  LaunchPlan plan;
  if (ext == ".BAT" || ext == ".CMD") {
    plan.argv = {FindWineOrThrow(host, fileName), "cmd", "/c", host.WindowsPath(fileName)};
    plan.script = fileName;
    AppendArguments(plan.argv, host.WindowsParams(params));
    return plan;
  }

  const std::optional<std::string> found = host.Search(fileName);
  if (found && host.IsNativeProgram(*found)) {
    plan.argv = {*found};
    AppendArguments(plan.argv, params);
    return plan;
  }

  const std::string wine = CheckWindowsProgram(fileName, found, host);
  const std::string windowsParams = host.WindowsParams(params);
  const std::optional<std::string> launcher = host.FindExactLauncher();
  const std::string program = host.WindowsPath(*found);
  return PlanWine(wine, *found, launcher, program, Quoted(program, windowsParams),
                  SplitWindowsCommandLine(windowsParams));
}

std::string WindowsArgument(const std::string& word, const LaunchHost& host) {
  // In double quotes the mapping reads the whole word as one, blanks and all.
  const std::string mapped = host.WindowsParams("\"" + word + "\"");
  return mapped.size() >= 2 ? mapped.substr(1, mapped.size() - 2) : word;
}

std::string PascalArgument(const std::string& word) {
  const bool quote = word.empty() || std::any_of(word.begin(), word.end(), [](char c) {
                       return c >= 1 && c <= ' ';
                     });
  return quote ? "\"" + word + "\"" : word;
}

namespace {

// One argument as a Windows program's start-up code splits it back out of
// its command line (the inverse of SplitWindowsCommandLine).
void AppendWindowsArgument(std::string& params, const std::string& argument) {
  if (!params.empty()) params += ' ';
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
    params += argument;
    return;
  }
  params += '"';
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    params.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    params += c;
    backslashes = 0;
  }
  params.append(2 * backslashes, '\\');
  params += '"';
}

}  // namespace

LaunchPlan PlanLaunch(const std::vector<std::string>& argv, const LaunchHost& host) {
  // An empty list names no program and is refused as an empty name is.
  if (argv.empty()) return PlanLaunch(std::string(), std::string(), host);
  const std::string ext = UpperExtension(argv.front());
  if (ext != ".BAT" && ext != ".CMD") {
    const std::optional<std::string> found = host.Search(argv.front());
    if (found && host.IsNativeProgram(*found)) {
      LaunchPlan plan;
      plan.argv = {*found};
      plan.argv.insert(plan.argv.end(), argv.begin() + 1, argv.end());
      return plan;
    }
  }
  if (ext == ".BAT" || ext == ".CMD") {
    // The command interpreter, through a command line that splits back into
    // the same arguments.
    std::string params;
    for (std::size_t i = 1; i < argv.size(); ++i) AppendWindowsArgument(params, argv[i]);
    return PlanLaunch(argv.front(), params, host);
  }
  // A Windows program (a Free Pascal compiler): each word in the drive form
  // on its own, whatever the other words hold, then quoted as its runtime
  // reads a command line back.
  const std::optional<std::string> found = host.Search(argv.front());
  const std::string wine = CheckWindowsProgram(argv.front(), found, host);
  std::vector<std::string> words;
  std::string exactWords;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    if (argv[i].find('"') != std::string::npos) {
      throw InOutError("A Windows program cannot be handed an argument with a double quote in it: " + argv[i]);
    }
    std::string word = WindowsArgument(argv[i], host);
    exactWords += ' ';
    exactWords += PascalArgument(word);
    words.push_back(std::move(word));
  }
  const std::optional<std::string> launcher = host.FindExactLauncher();
  const std::string program = host.WindowsPath(*found);
  return PlanWine(wine, *found, launcher, program, "\"" + program + "\"" + exactWords, std::move(words));
}

void QuietenWine(LaunchPlan& plan, const std::string& wine, bool userSetsWineDebug) {
  if (userSetsWineDebug || plan.argv.empty() || plan.argv.front() != wine) return;
  plan.environment.emplace_back("WINEDEBUG", "-all");
}

std::string WindowsResponseText(std::string_view text, const LaunchHost& host) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end);
    std::size_t body = line.size();
    while (body > 0 && (line[body - 1] == '\n' || line[body - 1] == '\r')) --body;
    // A switch such as -Fu and its folder.
    if (body > 3 && line[0] == '-' && line[3] == '/') {
      out.append(line.substr(0, 3));
      out.append(host.WindowsPath(std::string(line.substr(3, body - 3))));
      out.append(line.substr(body));
    } else {
      out.append(line);
    }
  }
  return out;
}

std::vector<std::string> PlanDetachedStart(const std::string& path, const LaunchHost& host) {
  if (!host.IsWindowsImage(path)) return {path};
  std::string wine = FindWineOrThrow(host, path);
  if (std::getenv("WINEDEBUG") != nullptr) return {std::move(wine), path};
  return {"env", "WINEDEBUG=-all", std::move(wine), path};
}

LaunchPlan PlanRun(const std::string& path, const std::string& params, const LaunchHost& host) {
  LaunchPlan plan = PlanLaunch(path, params, host);
  if (const std::optional<std::string> wine = host.FindWine()) {
    QuietenWine(plan, *wine, std::getenv("WINEDEBUG") != nullptr);
  }
  return plan;
}

}  // namespace velmoran::console
