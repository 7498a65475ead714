#pragma once
// Linux paths in the form a Wine prefix's drives give them, and back: what a
// Windows program run through Wine must be handed, and what it names.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::console {

// One drive of a Wine prefix: its letter (upper case) and the absolute,
// normalised Linux folder it stands for, without a trailing "/" except
// for the root itself.
struct WineDrive {
  char letter;
  std::string root;
  bool operator==(const WineDrive&) const = default;
};
using WineDrives = std::vector<WineDrive>;

// The drives when the prefix has none yet: Wine makes Z: the Linux root.
WineDrives DefaultWineDrives();

// The Windows form of an absolute Linux path: the drive with the longest
// root that holds it, then the rest with "\" for "/". A relative path, or one
// no drive holds, comes back unchanged.
std::string ToWindowsPath(std::string_view linuxPath, const WineDrives& drives);

// The Linux path a Windows drive path ("C:\x" or "c:/x") stands for; absent
// when the text is no drive path or its drive is not mapped.
std::optional<std::string> ToLinuxPath(std::string_view windowsPath, const WineDrives& drives);

// A parameter string with every absolute Linux path in it in its Windows
// form, all other bytes kept. A path starts at "/" at the start of a word,
// after an opening double quote, after a switch's letters ("-I", "-U",
// "-LE": a "-" and letters at the start of a word) and after ";" in a list;
// it runs to a blank outside quotes, a double quote or a ";".
std::string ToWindowsParams(std::string_view params, const WineDrives& drives);

// The Wine prefix in use: $WINEPREFIX, or ~/.wine.
std::string WinePrefix();

// The drives of the prefix's dosdevices folder (links such as "z:" -> "/"
// and "c:" -> "../drive_c"); DefaultWineDrives() when it has none.
WineDrives ReadWineDrives(const std::string& prefix);

}  // namespace velmoran::console
