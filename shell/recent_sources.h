#pragma once
// The sources opened last, newest first, kept in the configuration file
// (section RECENT, keys FILE1 to FILE8).
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::shell {

inline constexpr std::size_t kRecentSourceCount = 8;
// The section, and the keys before their number.
inline constexpr std::string_view kRecentSection = "RECENT";
inline constexpr std::string_view kRecentKeyPrefix = "FILE";

// The list a configuration file's text holds, up to the first missing key.
std::vector<std::string> ParseRecentSources(std::string_view iniText);
// The text with the list written into it: FILE1 to FILEn set, the keys after
// them removed, every other line kept.
std::string WriteRecentSources(std::string_view iniText, const std::vector<std::string>& sources);

// `path` put first, once, the list cut to its length.
std::vector<std::string> WithRecentSource(std::vector<std::string> sources, const std::string& path);
std::vector<std::string> WithoutRecentSource(std::vector<std::string> sources, const std::string& path);

// Why a recent source can no longer be opened ("no longer exists", "is
// not a regular file" for a device, a FIFO or a folder), or empty when it
// can. Nothing is opened to tell.
std::string RecentSourceProblem(const std::string& path);

// Reads the list from the configuration file; empty when it cannot be read.
std::vector<std::string> LoadRecentSources(const std::string& iniPath);
// Stores the list under the configuration file's write lock. Only an
// existing file is written: one that is missing means the program is not
// configured yet, and creating it would hide that at the next start.
// Throws InOutError("Unable to write to <iniPath>").
void StoreRecentSources(const std::string& iniPath, const std::vector<std::string>& sources);

}  // namespace velmoran::shell
