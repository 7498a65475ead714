#pragma once
// From a compiler message to the editor: where its file is on this machine,
// looked up the way the compiler found it, and the command that opens it at
// the message's line and column.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::shell {

// Maps a Windows drive path ("C:\src\Unit1.pas") printed by a compiler that
// runs under Wine back to a Linux path; nullopt when its drive is unknown.
using WindowsPathMapper = std::function<std::optional<std::string>(std::string_view windowsPath)>;

// The mapping of the Wine prefix in use, read from its dosdevices at each
// call (Z: is the Linux root while the prefix has no drives yet). On
// Windows a drive path is this machine's: itself, with forward slashes.
std::optional<std::string> MapThroughWinePrefix(std::string_view windowsPath);

// True for "X:\..." and "X:/...".
bool IsWindowsDrivePath(std::string_view path) noexcept;

// What a compile knew of its files when it printed a message.
struct MessageFileSearch {
  // The compiled source; the compiler ran in its folder, so relative names
  // and folders are taken from there.
  std::string sourcePath;
  // The files of the run's "Compiling ..." lines before the message, first
  // to last, as printed (relative to the source's folder, or whole).
  std::vector<std::string> compiledFiles;
  // The unit and the include folders as the compiler got them.
  std::vector<std::string> unitFolders;
  std::vector<std::string> includeFolders;
};

// The Linux path of a message's file, as printed (`file`), with the letter
// case found on disk, looked up as the compiler found it:
//  1. a whole path is itself (a drive path through `mapper`);
//  2. the latest compiled file whose path ends in the printed name (fpc
//     names a unit's file without the folder its unit folder gave); when
//     that file is gone nothing else is taken for it;
//  3. beside the source, then in the unit folders and the include folders
//     in their order;
//  4. beside the earlier compiled files, latest first, where fpc finds a
//     unit's include files.
// Relative names take backslashes as separators too. nullopt when the file
// is nowhere, so that no other file of the same name is opened for it.
std::optional<std::string> LocateMessageFile(std::string_view file, const MessageFileSearch& search,
                                             const WindowsPathMapper& mapper);

// The program and arguments of an editor command such as
// `kate --line %l --column %c "%f"`: split at blanks with double quotes
// grouping, as a Windows program splits its command line, and with %f, %l,
// %c and %% replaced within each argument, so that a file name with blanks
// or quotes stays one argument. A line or column of 0 (absent) counts as 1.
// Empty when the command is blank.
std::vector<std::string> EditorArguments(std::string_view command, const std::string& file,
                                         std::uint32_t line, std::uint32_t column);

}  // namespace velmoran::shell
