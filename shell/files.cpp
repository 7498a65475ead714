/*
 * Replaces a file's whole content by way of UpdateFile, and turns a failed result into an
 * exception for callers that want one.
 */
#include "shell/files.h"

#include <cerrno>

#include "base/errors.h"
#include "shell/error_text.h"

// The rules every platform shares; the system's side is in posix/files.cpp
// and windows/files.cpp.
namespace velmoran::shell {

WriteResult ReplaceFile(const std::string& path, std::string_view bytes) {
  // The old content is ignored, so the new bytes don't depend on it.
  return UpdateFile(path, false, [bytes](const std::optional<std::string>&) { return std::string(bytes); });
}

void SaveFileReplacing(const std::string& path, std::string_view bytes) {
  switch (ReplaceFile(path, bytes)) {
    case WriteResult::Ok:
      return;
    case WriteResult::CreateFailed:
    case WriteResult::ReadFailed:
    case WriteResult::BackupFailed:
      // The reason comes from errno, so no call that may change it belongs between ReplaceFile and
      // here.
      throw InOutError("Cannot create file \"" + path + "\". " + ErrorText(errno));
    case WriteResult::WriteFailed:
      throw InOutError("Stream write error");
  }
}

}  // namespace velmoran::shell
