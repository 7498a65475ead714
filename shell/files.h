#pragma once
// File-system rules of the shell: the existence test and whole-file writes
// that never leave a half-written file behind.
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::shell {

// True when `path` names a regular file (not a folder) whose last-write time,
// in local time, falls in the years 1980 to 2107. When the exact name is
// absent, a file in the same folder whose name differs only in ASCII letter
// case counts too, since the compiler may write Hello.exe for Hello.EXE.
bool FileExistsDated(const std::string& path);

// `path` itself when anything by that exact name exists; otherwise the name
// in its folder that differs from it only in ASCII letter case (a dated
// regular file first), or `path` unchanged when there is none. Files that
// Windows would find whatever their case are found the same way here.
std::string ResolveLetterCase(const std::string& path);

// The whole content of a file; nullopt with errno set when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

enum class WriteResult { Ok, CreateFailed, WriteFailed };

// Writes `bytes` to a temporary file in the folder of `path` and renames it
// over `path` once all of it is written and synced; the permissions of an
// existing file are kept. On failure nothing at `path` changes, errno tells
// why, and the result tells whether the file could not be created or the
// writing stopped short.
WriteResult ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// The same, raising InOutError on failure: `Cannot create file "<path>". <system text>`
// when the file cannot be created, "Stream write error" when writing stops short.
void SaveFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace velmoran::shell
