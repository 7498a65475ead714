#pragma once
// A small reader and writer for Windows profile (INI) files, with the rules of
// the Windows profile functions: section and key names match without regard
// to case, the first matching section and key win, values are trimmed and
// lose one pair of enclosing quotes. A write replaces or adds one key and
// keeps every other byte of the file as it was.
//
// Error contract: reads never fail; a missing or unreadable file, one that is
// not a regular file (a folder, a FIFO, a device) or is larger than
// kMaxReadSize, a missing key or a malformed number gives the default. A
// write reads, changes and writes the file under a lock on its folder (see
// UpdateFile) and so never drops a line it did not mean to change. A write
// that cannot be completed, to anything but a regular file among them,
// throws InOutError("Unable to write to <path>"); the old file is then
// untouched, except where the file had to be written in place and the
// writing itself failed after its space was reserved.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::shell {

// Longest value a read returns; longer ones are cut.
inline constexpr std::size_t kMaxProfileValue = 2047;

// Looks a key up in the text of a profile file. nullopt when the section or
// key is absent.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key);

// A section and a key to look up.
struct ProfileKey {
  std::string_view section;
  std::string_view key;
};

// Looks several keys up in one pass over the text, so that loading a file
// costs one parse however many keys are read: the value of each key, in the
// order given, nullopt where the section or key is absent.
std::vector<std::optional<std::string>> FindProfileValues(std::string_view text,
                                                          std::span<const ProfileKey> keys);

// The whole number a profile value holds: leading blanks, an optional sign,
// then decimal digits, or hexadecimal after "$" or "0x". nullopt otherwise.
std::optional<std::int32_t> ParseProfileInt(std::string_view value);

// A looked-up value, or the default when it is absent (or, for a number,
// malformed).
std::string ProfileStringOr(std::optional<std::string> value, std::string_view defaultValue);
std::int32_t ProfileIntegerOr(const std::optional<std::string>& value, std::int32_t defaultValue);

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

// A value as it is to be written so that a read gives it back unchanged: in
// quotes when a read would trim its blanks or take off its own quotes.
std::string QuotedProfileValue(std::string_view value);

// The file text without the key's own line (its first occurrence in the
// first matching section); the text unchanged when there is none.
std::string RemoveProfileValue(std::string_view text, std::string_view section,
                               std::string_view key);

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
