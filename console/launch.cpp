#include "console/launch.h"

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

LaunchPlan PlanLaunch(const std::string& fileName, const std::string& params, const LaunchHost& host) {
  const std::string ext = UpperExtension(fileName);
  LaunchPlan plan;
  if (ext == ".BAT" || ext == ".CMD") {
    plan.argv = {FindWineOrThrow(host, fileName), "cmd", "/c", host.WindowsPath(fileName)};
    plan.script = fileName;
    AppendArguments(plan.argv, params);
    return plan;
  }

  const std::optional<std::string> found = host.Search(fileName);
  if (found && host.IsNativeProgram(*found)) {
    plan.argv = {*found};
    AppendArguments(plan.argv, params);
    return plan;
  }

  // The Windows rule as on the older line, which runs no DOS programs: Wine
  // cannot either. Probed only where the rule itself would probe.
  ImageKind kind = ImageKind::Dos;
  std::int32_t subsystem = 0;
  if (found && (ext.empty() || ext == ".EXE")) host.Probe(*found, kind, subsystem);
  LaunchCommand(fileName, params, PlatformLine::Older, found, kind, subsystem);

  plan.argv = {FindWineOrThrow(host, fileName), *found};
  AppendArguments(plan.argv, params);
  return plan;
}

LaunchPlan PlanLaunch(const std::vector<std::string>& argv, const LaunchHost& host) {
  // An empty list names no program and is refused as an empty name is.
  LaunchPlan plan = PlanLaunch(argv.empty() ? std::string() : argv.front(), std::string(), host);
  if (!argv.empty()) plan.argv.insert(plan.argv.end(), argv.begin() + 1, argv.end());
  return plan;
}

std::vector<std::string> PlanDetachedStart(const std::string& path, const LaunchHost& host) {
  if (!host.IsWindowsImage(path)) return {path};
  return {FindWineOrThrow(host, path), path};
}

}  // namespace velmoran::console
