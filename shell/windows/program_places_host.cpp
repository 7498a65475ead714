#include "shell/program_places.h"
#include "shell/windows/file_handles.h"

// The places on Windows: the configuration per user under %APPDATA%, where
// a program in Program Files (a folder users cannot write) keeps it.
namespace velmoran::shell {
namespace {

std::string Environment(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD n = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};
    if (n < value.size()) {
      value.resize(n);
      return base::Narrow(value);
    }
    value.resize(n);
  }
}

bool Absolute(const std::string& path) {
  return path.starts_with("\\\\") || (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'));
}

}  // namespace

Places PlacesFromEnvironment() {
  Places places;
  places.configHome = Environment(L"APPDATA");
  if (!Absolute(places.configHome)) places.configHome.clear();
  // The help file lies beside the program: Windows has no shared data folders of ours.
  return places;
}

bool FolderWritable(const std::string& folder) {
  // The folder's access rights, not its read-only attribute (which Windows
  // ignores for folders), decide: a file made there and gone again tells.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string probe = folder + "\\.velmoran-probe-" + std::to_string(::GetCurrentProcessId()) + "-" +
                              std::to_string(attempt);
    const base::UniqueHandle handle(::CreateFileW(windows::WidePath(probe).c_str(), GENERIC_WRITE, 0, nullptr,
                                                  CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                                  nullptr));
    if (handle.Valid()) return true;
    if (::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

std::string PerUserConfigurationPath(const std::string& configHome, std::string_view name) {
  return configHome + "\\Velmoran\\" + std::string(name);
}

}  // namespace velmoran::shell
