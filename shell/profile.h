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
#include <memory>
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

// One change of a batch that EditProfile makes in one pass.
struct ProfileEdit {
  std::string_view section;
  std::string_view key;
  std::string_view value;  // as it is to stand in the file; unused for a removal
  bool remove = false;     // the key's line goes instead (RemoveProfileValue)
  // A key that already reads as this keeps its line as it is, line end
  // included, instead of being written anew.
  std::optional<std::string_view> keepIfReads;
};

// Every key of a profile text by section and name, found in one pass over
// it, so that any number of lookups and edits cost that one pass. Views into
// the text, which must outlive the index.
class ProfileIndex {
 public:
  explicit ProfileIndex(std::string_view text);
  ~ProfileIndex();
  ProfileIndex(const ProfileIndex&) = delete;
  ProfileIndex& operator=(const ProfileIndex&) = delete;

  // What FindProfileValue gives for the text.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  bool Has(std::string_view section, std::string_view key) const;

  // The text after the edits: byte for byte what SetProfileValue (or, for a
  // removal, RemoveProfileValue) gives applied one edit after another in
  // the order given, an edit with keepIfReads skipped where the key already
  // reads so. In one pass for the batches a program writes (plain names,
  // each key once, removals last); any other batch is applied edit by edit.
  std::string Apply(std::span<const ProfileEdit> edits) const;

 private:
  struct Sections;
  std::string_view text_;
  std::unique_ptr<Sections> sections_;
};

// ProfileIndex(text).Apply(edits).
std::string EditProfile(std::string_view text, std::span<const ProfileEdit> edits);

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
  // Several keys in one write (one lock, one replacement of the file), as
  // EditProfile applies them. Throws as WriteString does.
  void Write(std::span<const ProfileEdit> edits);

 private:
  std::optional<std::string> Load() const;

  std::string path_;
};

}  // namespace velmoran::shell
