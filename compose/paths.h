#pragma once
// Path operations on plain byte strings. Backslash and colon separate path
// parts as on Windows, and so does the forward slash, so that Linux paths
// such as /home/ann/my.src/prog work as well.
#include <string>
#include <string_view>

#include "base/text.h"

namespace velmoran::compose {

// True for the characters that end a folder or drive part of a path.
using base::IsPathDelimiter;

// The characters after the last delimiter; the whole path when it has none.
std::string_view FileNamePart(std::string_view path) noexcept;

// Drops the extension of the last path part (from its last dot on) and
// appends `ext`, which brings its own dot. A name without a dot gets `ext`
// appended; a name ending in a dot loses that dot.
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// Where the compiler writes `targetPath` (a file beside `sourcePath`) when
// told to write into `outputDirectory`: that folder with the target's file
// name; a relative folder is taken from the source's folder, where the
// compiler runs. `targetPath` itself when the folder is empty.
std::string OutputPath(std::string_view sourcePath, std::string_view outputDirectory,
                       std::string_view targetPath);

}  // namespace velmoran::compose
