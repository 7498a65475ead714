#pragma once
// A small reader and writer for Windows profile (INI) files, with the rules of
// the Windows profile functions: section and key names match without regard
// to case, the first matching section and key win, values are trimmed and
// lose one pair of enclosing quotes. A write replaces or adds one key and
// keeps every other byte of the file as it was.
//
// Error contract: reads never fail; a missing or unreadable file, a missing
// key or a malformed number gives the default. A write that cannot be
// completed throws InOutError("Unable to write to <path>") and leaves the old
// file untouched.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::shell {

// Longest value a read returns; longer ones are cut.
inline constexpr std::size_t kMaxProfileValue = 2047;

// Looks a key up in the text of a profile file. nullopt when the section or
// key is absent.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key);

// The whole number a profile value holds: leading blanks, an optional sign,
// then decimal digits, or hexadecimal after "$" or "0x". nullopt otherwise.
std::optional<std::int32_t> ParseProfileInt(std::string_view value);

// A string or whole number from the text of a profile file, or the default
// when the key is absent (or, for a number, malformed).
std::string ReadProfileString(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view defaultValue);
std::int32_t ReadProfileInteger(std::string_view text, std::string_view section,
                                std::string_view key, std::int32_t defaultValue);

// The file text after writing key=value into section: the key's own line is
// replaced, or the key is added after the last line of its section, or the
// section is added at the end of the text.
std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value);

// A profile file on disk.
class ProfileFile {
 public:
  explicit ProfileFile(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const noexcept { return path_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t defaultValue) const;
  // Throws InOutError("Unable to write to <path>") when the file cannot be written.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

 private:
  std::optional<std::string> Load() const;

  std::string path_;
};

}  // namespace velmoran::shell
