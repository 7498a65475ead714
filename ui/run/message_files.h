#pragma once
// From a compiler message to the editor: where its file is on this machine,
// and the command that opens it at the message's line and column.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::ui {

// Maps a Windows drive path ("C:\src\Unit1.pas") printed by a compiler that
// runs under Wine back to a Linux path; nullopt when its drive is unknown.
using WindowsPathMapper = std::function<std::optional<std::string>(std::string_view windowsPath)>;

// The mapping of the Wine prefix in use, read from its dosdevices at each
// call (Z: is the Linux root while the prefix has no drives yet).
std::optional<std::string> MapThroughWinePrefix(std::string_view windowsPath);

// True for "X:\..." and "X:/...".
bool IsWindowsDrivePath(std::string_view path) noexcept;

// The Linux path of a message's file as the compiler printed it: a drive
// path through `mapper`, a relative name against the folder of
// `sourcePath` (backslashes taken as separators) or, when it is not there,
// against the first of `searchFolders` that holds it (fpc names a unit's
// file without its folder, as the unit and include folders found it), and
// the letter case of the name found on disk, as Run finds the target.
// nullopt when a drive path does not map.
std::optional<std::string> LocateMessageFile(std::string_view file, const std::string& sourcePath,
                                             const WindowsPathMapper& mapper,
                                             const std::vector<std::string>& searchFolders = {});

// The program and arguments of an editor command such as
// `kate --line %l --column %c "%f"`: split at blanks with double quotes
// grouping, as a Windows program splits its command line, and with %f, %l,
// %c and %% replaced within each argument, so that a file name with blanks
// or quotes stays one argument. A line or column of 0 (absent) counts as 1.
// Empty when the command is blank.
std::vector<std::string> EditorArguments(std::string_view command, const std::string& file,
                                         std::uint32_t line, std::uint32_t column);

}  // namespace velmoran::ui
