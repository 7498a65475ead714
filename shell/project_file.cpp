/*
 * Turns the settings of one source into the text of its project file and back, and moves that text
 * to and from the disk. The table kRows drives both directions: Flatten walks it to make entries,
 * and ParseProject walks it to fill the settings. WriteProject merges the flattened entries into
 * an existing text, and StoreProject runs that merge inside the file update. LoadProject reports
 * through its result whether the file was found, must be replaced or holds for this session only;
 * the caller hands `replace` back when it stores.
 */
#include "shell/project_file.h"

#include <cerrno>
#include <variant>

#include "base/errors.h"
#include "base/text.h"
#include "compose/paths.h"
#include "shell/error_text.h"
#include "shell/files.h"
#include "shell/profile.h"

namespace velmoran::shell {
namespace {

using compose::Option;
using compose::TargetButton;

constexpr std::string_view kExtension = ".velmoran";
constexpr std::string_view kMarker = "$(SourceDir)";

// What a row of the table holds.
struct Constant {
  std::string_view value;  // written, never read: the format's version
};
struct TargetField {};     // the one target button that is on
struct TextField {
  std::string ProjectSettings::*member;
  bool folder;  // stored relative to the source's folder when inside it
};
struct ListField {  // entries as Key1, Key2, ... up to the first one missing
  std::vector<std::string> ProjectSettings::*member;
  bool folders;
};
struct BuildField {  // a build setting under its key of compose::kSettingKeys
  compose::Setting setting;
  bool folder;
};
using Field = std::variant<Constant, Option, TargetField, TextField, ListField, BuildField>;

// One setting of the file. The alternative held in `field` picks the branch in Flatten and in
// ParseProject, so a new kind of field needs a branch in both; Flatten treats whatever its other
// branches leave as a list.
struct Row {
  std::string_view section;
  std::string_view key;
  Field field;
};

// Every setting of a project file, in the order a new file lists them.
const Row kRows[] = {
    {"Velmoran", "Format", Constant{"1"}},
    {"Options", "BuildAll", Option::BuildAll},
    {"Options", "Console", Option::Console},
    {"Options", "Gui", Option::Gui},
    {"Options", "Hints", Option::Hints},
    {"Options", "Warnings", Option::Warnings},
    {"Options", "Quiet", Option::Quiet},
    {"Options", "DosFileNames", Option::DosFileNames},
    {"Options", "DetailedMapFile", Option::DetailedMapFile},
    {"Options", "ObjectFile", Option::ObjectFile},
    {"Options", "CppObjectFile", Option::CppObjectFile},
    {"Options", "I386", Option::I386},
    {"Options", "I486", Option::I486},
    {"Options", "Pentium", Option::Pentium},
    {"Options", "PentiumPro", Option::PentiumPro},
    {"Options", "Target", TargetField{}},
    {"Options", "AdditionalFlags", TextField{&ProjectSettings::additionalFlags, false}},
    {"Directories", "Unit", ListField{&ProjectSettings::unitDirectories, true}},
    {"Directories", "Include", ListField{&ProjectSettings::includeDirectories, true}},
    {"Run", "Arguments", TextField{&ProjectSettings::runArguments, false}},
    {"Build", compose::kSettingKeys[static_cast<std::size_t>(compose::Setting::SyntaxMode)],
     BuildField{compose::Setting::SyntaxMode, false}},
    {"Build", compose::kSettingKeys[static_cast<std::size_t>(compose::Setting::Defines)],
     BuildField{compose::Setting::Defines, false}},
    {"Build", compose::kSettingKeys[static_cast<std::size_t>(compose::Setting::DebugInfo)],
     BuildField{compose::Setting::DebugInfo, false}},
    {"Build", compose::kSettingKeys[static_cast<std::size_t>(compose::Setting::Optimization)],
     BuildField{compose::Setting::Optimization, false}},
    {"Build", compose::kSettingKeys[static_cast<std::size_t>(compose::Setting::OutputDirectory)],
     BuildField{compose::Setting::OutputDirectory, true}},
    {"Build", compose::kSettingKeys[static_cast<std::size_t>(compose::Setting::UnitOutputDirectory)],
     BuildField{compose::Setting::UnitOutputDirectory, true}},
    {"Build", compose::kSettingKeys[static_cast<std::size_t>(compose::Setting::LibraryDirectories)],
     BuildField{compose::Setting::LibraryDirectories, false}},
    {"Lazarus", "Builder", TextField{&ProjectSettings::lazarusBuilder, false}},
    {"Lazarus", "BuildMode", TextField{&ProjectSettings::buildMode, false}},
    {"Build", compose::kSettingKeys[static_cast<std::size_t>(compose::Setting::UnitScopeNames)],
     BuildField{compose::Setting::UnitScopeNames, false}},
    {"Delphi", "Configuration", TextField{&ProjectSettings::delphiConfiguration, false}},
    {"Delphi", "Platform", TextField{&ProjectSettings::delphiPlatform, false}},
};

// The target buttons by their stored names, in TargetButton order.
constexpr std::string_view kTargetNames[] = {"Bpl", "Unit", "Dll", "Program"};
// Stored when no target button is on. It must differ from every name in kTargetNames, because
// ParseProject compares a value with both.
constexpr std::string_view kNoTarget = "None";

}  // namespace

// The numbered flag follows from the type of the row's field, so a new ListField row is reported
// as a list without a change here.
std::vector<ProjectKey> ProjectFileKeys() {
  std::vector<ProjectKey> keys;
  for (const Row& row : kRows) keys.push_back({row.section, row.key, std::holds_alternative<ListField>(row.field)});
  return keys;
}

namespace {

// "/home/a/Hello.dpr" gives "/home/a". A path without a slash and a file directly in the root both
// give an empty folder, and StoreFolder then shortens nothing.
std::string_view SourceFolder(std::string_view sourcePath) {
  const std::size_t slash = sourcePath.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : sourcePath.substr(0, slash);
}

// One key of the file with its value before quoting. The section is a view of the table's text,
// while key and value are owned, since list keys and shortened folders are made on the fly.
struct Entry {
  std::string_view section;
  std::string key;
  std::string value;  // as a read gives it back
};

// The index counts from zero and the keys from one: "Unit" with index 0 gives "Unit1". Reading,
// writing and removing all build their list keys here, so they agree on the numbering.
std::string ListKey(std::string_view key, std::size_t index) {
  return std::string(key) + std::to_string(index + 1);
}

// The settings as the keys and values of the file.
std::vector<Entry> Flatten(const ProjectSettings& settings, std::string_view sourceFolder) {
  std::vector<Entry> entries;
  // Only fields marked as folders go through StoreFolder; other text, such as run arguments, is
  // kept exactly even if it begins with the marker.
  const auto stored = [&](const std::string& value, bool folder) {
    return folder ? StoreFolder(value, sourceFolder) : value;
  };
  for (const Row& row : kRows) {
    const std::string key(row.key);
    std::visit(
        [&](const auto& field) {
          using F = std::decay_t<decltype(field)>;
          if constexpr (std::is_same_v<F, Constant>) {
            entries.push_back({row.section, key, std::string(field.value)});
          } else if constexpr (std::is_same_v<F, Option>) {
            entries.push_back({row.section, key, settings.options[field] ? "1" : "0"});
          } else if constexpr (std::is_same_v<F, TargetField>) {
            std::string_view name = kNoTarget;
            // The loop does not stop at the first button that is on, so if several were on, the
            // last one would be stored. With none on, the name stays "None".
            for (std::size_t i = 0; i < compose::kTargetButtonCount; ++i)
              if (settings.options.targets[i]) name = kTargetNames[i];
            entries.push_back({row.section, key, std::string(name)});
          } else if constexpr (std::is_same_v<F, TextField>) {
            entries.push_back({row.section, key, stored(settings.*field.member, field.folder)});
          } else if constexpr (std::is_same_v<F, BuildField>) {
            entries.push_back({row.section, key, stored(compose::SettingText(settings.build, field.setting), field.folder)});
          } else {
            // An empty list yields no entry at all, so the entries alone cannot tell WriteProject
            // which old keys to drop; it looks for those itself.
            const std::vector<std::string>& list = settings.*field.member;
            for (std::size_t i = 0; i < list.size(); ++i)
              entries.push_back({row.section, ListKey(row.key, i), stored(list[i], field.folders)});
          }
        },
        row.field);
  }
  return entries;
}

// `reason` continues the sentence after the path, and `more` goes in before the full stop, so it
// has to bring its own comma.
std::string Note(const std::string& path, const std::string& reason, const std::string& more = {}) {
  return "Project file " + path + " " + reason + ": the default settings are used" + more + ".";
}

}  // namespace

std::string ProjectPathFor(std::string_view sourcePath) {
  return compose::ChangeFileExt(sourcePath, kExtension);
}

// For a source in "/home/a", the entry "/home/a/units" becomes "$(SourceDir)/units" and "/home/a"
// itself becomes "$(SourceDir)". RestoreFolder undoes each form, so the two must be changed
// together.
std::string StoreFolder(std::string_view entry, std::string_view sourceFolder) {
  // An entry that could be read as one of ours gets a "$" more.
  if (entry.starts_with(kMarker) || entry.starts_with("$$")) return "$" + std::string(entry);
  if (sourceFolder.empty() || !entry.starts_with(sourceFolder)) return std::string(entry);
  const std::string_view rest = entry.substr(sourceFolder.size());
  // The match has to end at a folder boundary: with "/home/a" as the source's folder, "/home/abc"
  // leaves "bc" and is stored whole.
  if (!rest.empty() && rest.front() != '/') return std::string(entry);
  return std::string(kMarker) + std::string(rest);
}

// The doubled "$" is tested first and loses one character: "$$(SourceDir)/x" gives back the
// literal entry "$(SourceDir)/x" instead of a path in the source's folder. A single "$" before
// other text, as in "$HOME/x", is left alone.
std::string RestoreFolder(std::string_view stored, std::string_view sourceFolder) {
  if (stored.starts_with("$$")) return std::string(stored.substr(1));
  if (stored.starts_with(kMarker)) return std::string(sourceFolder) + std::string(stored.substr(kMarker.size()));
  return std::string(stored);
}

// Compares what would be written, so a setting without a row in the table does not count. The
// empty source folder keeps folder entries at full length on both sides.
bool SameSettings(const ProjectSettings& a, const ProjectSettings& b) {
  const auto flatA = Flatten(a, {});
  const auto flatB = Flatten(b, {});
  if (flatA.size() != flatB.size()) return false;
  // Keys are compared as well as values because lists vary in length: unit folders {a, b} and unit
  // folder {a} with include folder {b} flatten to equally many entries with the same values, but
  // "Unit2" meets "Include1".
  for (std::size_t i = 0; i < flatA.size(); ++i)
    if (flatA[i].key != flatB[i].key || flatA[i].value != flatB[i].value) return false;
  return true;
}

// Starts from the defaults and overwrites only what the text gives in a usable form, so an empty
// text yields the default settings. The source's path is needed only for its folder, against which
// stored folders are restored.
ProjectSettings ParseProject(std::string_view text, std::string_view sourcePath) {
  const std::string_view folder = SourceFolder(sourcePath);
  // One pass over the text, however many folders it lists.
  const ProfileIndex index(text);
  ProjectSettings settings;
  const auto restored = [&](std::string value, bool isFolder) {
    return isFolder ? RestoreFolder(value, folder) : value;
  };
  for (const Row& row : kRows) {
    // Looked up under the plain key. List rows ignore it and look up their numbered keys instead,
    // and the format's version has no branch below.
    const auto value = index.Find(row.section, row.key);
    std::visit(
        [&](const auto& field) {
          using F = std::decay_t<decltype(field)>;
          if constexpr (std::is_same_v<F, Option>) {
            // An absent key equals neither text, so it leaves the default just as "yes" or "2"
            // does.
            if (value == "1" || value == "0") settings.options[field] = *value == "1";
          } else if constexpr (std::is_same_v<F, TargetField>) {
            if (!value) return;
            // The defaults may have a target on, so "None" has to clear them all. A name that
            // matches nothing reaches neither assignment and leaves the defaults.
            if (base::EqualsNoCase(*value, kNoTarget)) settings.options.targets = {};
            for (std::size_t i = 0; i < compose::kTargetButtonCount; ++i) {
              if (!base::EqualsNoCase(*value, kTargetNames[i])) continue;
              // Clearing first keeps a single target on, whichever one the defaults had.
              settings.options.targets = {};
              settings.options.targets[i] = true;
            }
          } else if constexpr (std::is_same_v<F, TextField>) {
            if (value) settings.*field.member = restored(*value, field.folder);
          } else if constexpr (std::is_same_v<F, ListField>) {
            std::vector<std::string>& list = settings.*field.member;
            for (std::size_t i = 0;; ++i) {
              auto entry = index.Find(row.section, ListKey(row.key, i));
              // The first gap ends the list: with Unit1, Unit2 and Unit4 in the file, only two
              // folders are read.
              if (!entry) break;
              list.push_back(restored(std::move(*entry), field.folders));
            }
          } else if constexpr (std::is_same_v<F, BuildField>) {
            // A word naming no value keeps the default.
            if (value) compose::SetSettingText(settings.build, field.setting, restored(*value, field.folder));
          }
        },
        row.field);
  }
  return settings;
}

// An empty `old` gives the text of a new file. All values are checked and quoted before any edit
// is made, so a value that cannot be stored throws without a partial result.
std::string WriteProject(std::string_view old, const ProjectSettings& settings,
                         std::string_view sourcePath, std::string_view what) {
  const std::vector<Entry> entries = Flatten(settings, SourceFolder(sourcePath));
  std::vector<std::string> written;
  written.reserve(entries.size());
  for (const Entry& entry : entries) {
    if (entry.value.find_first_of("\r\n") != std::string::npos)
      throw InOutError("Unable to write to " + std::string(what));
    written.push_back(QuotedProfileValue(entry.value));
  }
  // Every key in one pass over the old text. A key that already says so
  // keeps its line as it is, line end included.
  const ProfileIndex index(old);
  std::vector<ProfileEdit> edits;
  edits.reserve(entries.size() + 16);
  // Each edit carries the quoted text to write and the plain value to compare with what the file
  // already says.
  for (std::size_t i = 0; i < entries.size(); ++i)
    edits.push_back({entries[i].section, entries[i].key, written[i], false, entries[i].value});
  // A list that got shorter leaves no entries of its longer self behind.
  std::vector<std::pair<std::string_view, std::string>> removed;
  for (const Row& row : kRows) {
    const auto* list = std::get_if<ListField>(&row.field);
    if (!list) continue;
    // Starts just past the new list. If the file has Unit1 to Unit5 and the list now holds two
    // folders, Unit3 to Unit5 are removed and the search ends at Unit6. Otherwise the next read
    // would run on into the old entries.
    for (std::size_t i = (settings.*list->member).size();; ++i) {
      std::string key = ListKey(row.key, i);
      if (!index.Has(row.section, key)) break;
      removed.emplace_back(row.section, std::move(key));
    }
  }
  // A second loop, so that `removed` has stopped growing and its keys stay put before the edits
  // are made from them.
  for (const auto& [section, key] : removed) edits.push_back({section, key, {}, true, std::nullopt});
  return index.Apply(edits);
}

// Does not throw for a file it cannot use: the result then holds the default settings and a note.
// A missing file is the ordinary case and gives the defaults without a note.
ProjectLoad LoadProject(const std::string& sourcePath) {
  ProjectLoad load;
  const std::string path = ProjectPathFor(sourcePath);
  const BesideRead read = ReadFileBeside(path);
  if (read.link) {
    // Never written through: it may lead to a file of someone else's, or
    // one that a shell reads.
    load.sessionOnly = true;
    if (read.outside) {
      load.note = "Project file " + path +
                  " is a symbolic link that does not lead to a file of its folder: it is ignored, and the"
                  " settings are kept for this session only.";
      return load;
    }
  }
  const std::string linkNote = read.link ? ", and the settings are kept for this session only" : "";
  if (!read.text) {
    const int error = read.error;
    // Returns with `found` still false. A link that gets this error goes on to the note, because
    // something does stand at that path.
    if (error == ENOENT && !read.link) return load;
    load.found = true;
    // Only an oversized file is marked for replacement here. One that merely cannot be read may
    // hold good settings, so it is not given up, and a link is not replaced at all.
    load.replace = error == EFBIG && !read.link;
    load.note = Note(path, (read.link ? "is a symbolic link and " : "") +
                               std::string(error == EINVAL || error == EISDIR ? "is not a regular file"
                                           : error == EFBIG ? "is larger than 16 MiB"
                                                            : "cannot be read (" + ErrorText(error) + ")"),
                     linkNote);
    return load;
  }
  load.found = true;
  // A NUL byte marks the content as something other than profile text, so it is not parsed and the
  // next write starts afresh.
  if (read.text->find('\0') != std::string::npos) {
    load.replace = !read.link;
    load.note = Note(path, std::string(read.link ? "is a symbolic link and " : "") + "holds binary data, not settings",
                     linkNote);
    return load;
  }
  load.settings = ParseProject(*read.text, sourcePath);
  if (read.link)
    load.note = "Project file " + path + " is a symbolic link: its settings are used, and kept for this session only.";
  return load;
}

// Reports failure through the returned line, with the cause taken from the write's result and
// errno. With `replace` the old content is not merged, and the update is given a backup name for
// it.
std::string StoreProject(const std::string& sourcePath, const ProjectSettings& settings, bool replace) {
  const std::string path = ProjectPathFor(sourcePath);
  const std::string backup = std::string(compose::FileNamePart(path)) + ".bak";
  const auto unstored = [&](const std::string& why) {
    return "The settings could not be stored in " + path + " (" + why + "): they are kept for this session only.";
  };
  std::string fresh;
  try {
    // Made first: a value that cannot be written fails before the file is touched.
    fresh = WriteProject({}, settings, sourcePath, path);
  } catch (const InOutError&) {
    return unstored("a value holds a line break");
  }
  // Run by the update with the file's present text, so the merge works on what is there at the
  // time of writing, not on what LoadProject once read. Its WriteProject call meets the same
  // values that `fresh` has already passed, so the line break check cannot fail here.
  const auto change = [&](const std::optional<std::string>& old) {
    return replace || !old ? fresh : WriteProject(*old, settings, sourcePath, path);
  };
  // Cleared so that an old error is not reported, and copied right after the call, before building
  // a message can change it.
  errno = 0;
  const WriteResult result = UpdateFileBeside(path, !replace, change, replace ? backup : std::string());
  const int error = errno;
  switch (result) {
    case WriteResult::Ok:
      return {};
    case WriteResult::BackupFailed:
      return unstored("the damaged file could not be kept as " + backup + " first: " + ErrorText(error));
    case WriteResult::WriteFailed:
      return unstored("writing stopped short: " + ErrorText(error));
    case WriteResult::ReadFailed:
      return unstored("it cannot be read: " + ErrorText(error));
    case WriteResult::CreateFailed:
      break;
  }
  // Only a failed creation comes here; the other results have returned above with their own
  // wording.
  switch (error) {
    case ELOOP:
      return unstored("it is a symbolic link");
    case EISDIR:
      return unstored("it is a folder");
    case EINVAL:
      return unstored("it is not a regular file");
    case EMLINK:
      return unstored("it has other hard links");
    case EACCES:
    case EPERM:
    case EROFS: {
      // The error alone does not tell file from folder. If the path can be looked up, the file is
      // there and is blamed; otherwise its folder is.
      return unstored(LookUpPath(path, false).error == 0 ? "it is read-only" : "its folder is read-only");
    }
    default:
      return unstored(ErrorText(error));
  }
}

// The explanation from StoreProject is dropped here; a caller that wants to show the cause calls
// StoreProject itself.
void SaveProject(const std::string& sourcePath, const ProjectSettings& settings, bool replace) {
  if (!StoreProject(sourcePath, settings, replace).empty())
    throw InOutError("Unable to write to " + ProjectPathFor(sourcePath));
}

}  // namespace velmoran::shell
