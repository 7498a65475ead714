/*
 * Carries file names between the kernel's bytes, file URLs and the toolkit's text, keeping bytes
 * that are no UTF-8. URLs go through percent-encoding in both directions. Text from a dialog is
 * converted directly when it holds no U+FFFD or names an existing entry; otherwise the folders
 * along the path are read to find the real names.
 */
#include "ui/window/file_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "ui/application.h"

namespace velmoran::ui {

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::string folder(4096, '\0');
  // ERANGE means the buffer is too small, so it doubles and tries again; on another error the path
  // is returned still relative.
  while (::getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return path;
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  if (folder != "/") folder += '/';
  return folder + path;
}

std::string LocalFileBytes(const QUrl& url) {
  if (!url.isLocalFile()) return {};
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

QUrl LocalFileUrl(const std::string& path) {
  return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

namespace {

struct DirCloser {
  void operator()(DIR* d) const noexcept { ::closedir(d); }
};

// The one entry of `folder` that the toolkit would list as `shown`.
std::optional<std::string> EntryShownAs(const std::string& folder, const QString& shown) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) != shown) continue;
    if (found) return std::nullopt;  // more than one: none is the right one for sure
    found = name;
  }
  return found;
}

}  // namespace

std::string ChosenPath(const QString& path) {
  std::string bytes = ToBytes(path);
  struct stat st {};
  // lstat does not follow links, so a dangling link still counts as present.
  if (!path.contains(QChar::ReplacementCharacter) || ::lstat(bytes.c_str(), &st) == 0) return bytes;
  std::string resolved;
  const QStringList parts = path.split(u'/');
  for (qsizetype i = 0; i < parts.size(); ++i) {
    std::string part = ToBytes(parts[i]);
    if (parts[i].contains(QChar::ReplacementCharacter)) {
      // Earlier parts are already resolved, so the folder opened is the real one. An absolute path
      // has an empty first part, and its second is looked up in "/".
      const auto entry = EntryShownAs(i == 0 ? "." : resolved.empty() ? "/" : resolved, parts[i]);
      if (!entry) return bytes;
      part = *entry;
    }
    if (i > 0) resolved += '/';
    resolved += part;
  }
  return resolved;
}

}  // namespace velmoran::ui
