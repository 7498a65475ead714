#pragma once
// File names between the system, the toolkit and the window, kept as bytes:
// a name that is no UTF-8 reaches the compiler, the editor and the desktop
// as the kernel holds it, and a path is never folded lexically
// ("a/link/../b" stays, for the kernel to resolve through the link).
#include <QString>
#include <QUrl>
#include <string>

namespace velmoran::ui {

// `path` made absolute against the current folder, and otherwise as it is.
std::string AbsolutePath(const std::string& path);

// The bytes of the local file `url` names (its path percent-decoded as
// bytes, not through UTF-8); empty for a URL that names no local file.
std::string LocalFileBytes(const QUrl& url);
// A file URL for `path`, byte for byte.
QUrl LocalFileUrl(const std::string& path);

// The bytes of a path that a file dialog gave. The toolkit lists a name that
// is no UTF-8 with U+FFFD in place of each stray byte; such a part is
// matched with the entries of its folder and taken when exactly one
// matches. Text that carries its bytes (see FromBytes) comes back as them.
std::string ChosenPath(const QString& path);

}  // namespace velmoran::ui
