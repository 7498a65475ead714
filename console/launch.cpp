#include "console/launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "base/errors.h"
#include "compose/paths.h"

namespace velmoran::console {

namespace {

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

std::string Quoted(const std::string& path, const std::string& params) {
  return "\"" + path + "\" " + params;
}

[[noreturn]] void ThrowNotSupported() { throw EInOutError("Executable image is not a supported type"); }

std::string FindWineOrThrow(const LaunchHost& host, const std::string& fileName) {
  std::optional<std::string> wine = host.FindWine();
  if (!wine) throw EInOutError("Wine is needed to run " + fileName);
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
    if (compose::IsPathDelimiter(fileName[i])) return {};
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
  const bool nt = platform == PlatformLine::NT;
  if (ext == ".BAT" || (ext == ".CMD" && nt)) return Quoted(fileName, params);
  if (!ext.empty() && ext != ".EXE" && ext != ".COM") {
    throw EInOutError(fileName + " has invalid file extension");
  }
  if (!found) throw EInOutError("Could not find file " + fileName);
  if (ext == ".COM") {
    kind = ikDos;  // never probed
    subsystem = 0;
  }
  if ((kind == ikDos || kind == ikOS2) && nt) return "cmd /c\"" + Quoted(*found, params) + "\"";
  if (kind == ikWin32 && subsystem == kSubsystemConsole) return Quoted(*found, params);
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
  ImageKind kind = ikDos;
  std::int32_t subsystem = 0;
  if (found && (ext.empty() || ext == ".EXE")) host.Probe(*found, kind, subsystem);
  LaunchCommand(fileName, params, PlatformLine::Older, found, kind, subsystem);

  plan.argv = {FindWineOrThrow(host, fileName), *found};
  AppendArguments(plan.argv, params);
  return plan;
}

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string SearchPathList() {
  if (const char* path = std::getenv("PATH")) return path;
  return "/usr/local/bin:/usr/bin:/bin";
}

// Looks `name` up in every folder of PATH; an empty entry means the current folder.
std::optional<std::string> SearchInPath(const std::string& name, bool mustExecute) {
  const std::string list = SearchPathList();
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = list.find(':', start);
    std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (IsRegularFile(candidate) && (!mustExecute || ::access(candidate.c_str(), X_OK) == 0)) {
      return candidate;
    }
    if (colon == std::string::npos) return std::nullopt;
    start = colon + 1;
  }
}

class PosixLaunchHost final : public LaunchHost {
 public:
  std::optional<std::string> Search(const std::string& fileName) const override {
    if (fileName.empty()) return std::nullopt;
    std::optional<std::string> found = SearchOnce(fileName);
    if (!found && UpperExtension(fileName).empty()) {
      found = SearchOnce(fileName + ".EXE");
      if (!found) found = SearchOnce(fileName + ".exe");
    }
    if (found) return std::filesystem::absolute(*found).lexically_normal().string();
    return found;
  }

  bool IsNativeProgram(const std::string& path) const override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    std::array<char, 4> head{};
    ssize_t got;
    do {
      got = ::pread(fd, head.data(), head.size(), 0);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got >= 4 && head[0] == '\x7f' && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return true;
    return got >= 2 && head[0] == '#' && head[1] == '!';
  }

  void Probe(const std::string& path, ImageKind& kind, std::int32_t& subsystem) const override {
    GetImageKind(path, kind, subsystem);
  }

  std::optional<std::string> FindWine() const override { return SearchInPath("wine", true); }

  std::string WindowsPath(const std::string& path) const override {
    if (path.size() >= 2 && path[1] == ':') return path;  // a Windows path already
    std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
    for (char& c : absolute) {
      if (c == '/') c = '\\';
    }
    return "Z:" + absolute;  // Wine maps Z: to the Linux root
  }

 private:
  static std::optional<std::string> SearchOnce(const std::string& name) {
    if (name.find('/') != std::string::npos) {
      if (IsRegularFile(name)) return name;
      return std::nullopt;
    }
    return SearchInPath(name, false);
  }
};

}  // namespace

const LaunchHost& SystemLaunchHost() {
  static const PosixLaunchHost host;
  return host;
}

}  // namespace velmoran::console
