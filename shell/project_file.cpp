#include "shell/project_file.h"

#include <cerrno>
#include <variant>

#include "base/errors.h"
#include "base/posix.h"
#include "base/text.h"
#include "compose/paths.h"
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
};

// The target buttons by their stored names, in TargetButton order.
constexpr std::string_view kTargetNames[] = {"Bpl", "Unit", "Dll", "Program"};
constexpr std::string_view kNoTarget = "None";

std::string_view SourceFolder(std::string_view sourcePath) {
  const std::size_t slash = sourcePath.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : sourcePath.substr(0, slash);
}

struct Entry {
  std::string_view section;
  std::string key;
  std::string value;  // as a read gives it back
};

std::string ListKey(std::string_view key, std::size_t index) {
  return std::string(key) + std::to_string(index + 1);
}

// The settings as the keys and values of the file.
std::vector<Entry> Flatten(const ProjectSettings& settings, std::string_view sourceFolder) {
  std::vector<Entry> entries;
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
            for (std::size_t i = 0; i < compose::kTargetButtonCount; ++i)
              if (settings.options.targets[i]) name = kTargetNames[i];
            entries.push_back({row.section, key, std::string(name)});
          } else if constexpr (std::is_same_v<F, TextField>) {
            entries.push_back({row.section, key, stored(settings.*field.member, field.folder)});
          } else if constexpr (std::is_same_v<F, BuildField>) {
            entries.push_back({row.section, key, stored(compose::SettingText(settings.build, field.setting), field.folder)});
          } else {
            const std::vector<std::string>& list = settings.*field.member;
            for (std::size_t i = 0; i < list.size(); ++i)
              entries.push_back({row.section, ListKey(row.key, i), stored(list[i], field.folders)});
          }
        },
        row.field);
  }
  return entries;
}

std::string Note(const std::string& path, const std::string& reason) {
  return "Project file " + path + " " + reason + ": the default settings are used.";
}

}  // namespace

std::string ProjectPathFor(std::string_view sourcePath) {
  return compose::ChangeFileExt(sourcePath, kExtension);
}

std::string StoreFolder(std::string_view entry, std::string_view sourceFolder) {
  // An entry that could be read as one of ours gets a "$" more.
  if (entry.starts_with(kMarker) || entry.starts_with("$$")) return "$" + std::string(entry);
  if (sourceFolder.empty() || !entry.starts_with(sourceFolder)) return std::string(entry);
  const std::string_view rest = entry.substr(sourceFolder.size());
  if (!rest.empty() && rest.front() != '/') return std::string(entry);
  return std::string(kMarker) + std::string(rest);
}

std::string RestoreFolder(std::string_view stored, std::string_view sourceFolder) {
  if (stored.starts_with("$$")) return std::string(stored.substr(1));
  if (stored.starts_with(kMarker)) return std::string(sourceFolder) + std::string(stored.substr(kMarker.size()));
  return std::string(stored);
}

bool SameSettings(const ProjectSettings& a, const ProjectSettings& b) {
  const auto flatA = Flatten(a, {});
  const auto flatB = Flatten(b, {});
  if (flatA.size() != flatB.size()) return false;
  for (std::size_t i = 0; i < flatA.size(); ++i)
    if (flatA[i].key != flatB[i].key || flatA[i].value != flatB[i].value) return false;
  return true;
}

ProjectSettings ParseProject(std::string_view text, std::string_view sourcePath) {
  const std::string_view folder = SourceFolder(sourcePath);
  ProjectSettings settings;
  const auto restored = [&](std::string value, bool isFolder) {
    return isFolder ? RestoreFolder(value, folder) : value;
  };
  for (const Row& row : kRows) {
    const auto value = FindProfileValue(text, row.section, row.key);
    std::visit(
        [&](const auto& field) {
          using F = std::decay_t<decltype(field)>;
          if constexpr (std::is_same_v<F, Option>) {
            if (value == "1" || value == "0") settings.options[field] = *value == "1";
          } else if constexpr (std::is_same_v<F, TargetField>) {
            if (!value) return;
            if (base::EqualsNoCase(*value, kNoTarget)) settings.options.targets = {};
            for (std::size_t i = 0; i < compose::kTargetButtonCount; ++i) {
              if (!base::EqualsNoCase(*value, kTargetNames[i])) continue;
              settings.options.targets = {};
              settings.options.targets[i] = true;
            }
          } else if constexpr (std::is_same_v<F, TextField>) {
            if (value) settings.*field.member = restored(*value, field.folder);
          } else if constexpr (std::is_same_v<F, ListField>) {
            std::vector<std::string>& list = settings.*field.member;
            for (std::size_t i = 0;; ++i) {
              auto entry = FindProfileValue(text, row.section, ListKey(row.key, i));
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

std::string WriteProject(std::string_view old, const ProjectSettings& settings,
                         std::string_view sourcePath, std::string_view what) {
  std::string text(old);
  for (const Entry& entry : Flatten(settings, SourceFolder(sourcePath))) {
    if (entry.value.find_first_of("\r\n") != std::string::npos)
      throw InOutError("Unable to write to " + std::string(what));
    // A key that already says so keeps its line as it is, line end included.
    if (FindProfileValue(text, entry.section, entry.key) == entry.value) continue;
    text = SetProfileValue(text, entry.section, entry.key, QuotedProfileValue(entry.value));
  }
  // A list that got shorter leaves no entries of its longer self behind.
  for (const Row& row : kRows) {
    const auto* list = std::get_if<ListField>(&row.field);
    if (!list) continue;
    for (std::size_t i = (settings.*list->member).size();; ++i) {
      const std::string key = ListKey(row.key, i);
      if (!FindProfileValue(text, row.section, key)) break;
      text = RemoveProfileValue(text, row.section, key);
    }
  }
  return text;
}

ProjectLoad LoadProject(const std::string& sourcePath) {
  ProjectLoad load;
  const std::string path = ProjectPathFor(sourcePath);
  errno = 0;
  const std::optional<std::string> text = ReadWholeFileLocked(path);
  if (!text) {
    const int error = errno;
    if (error == ENOENT) return load;
    load.found = true;
    load.replace = error == EFBIG;
    load.note = Note(path, error == EINVAL || error == EISDIR ? "is not a regular file"
                           : error == EFBIG ? "is larger than 16 MiB"
                                            : "cannot be read (" + base::SystemErrorText(error) + ")");
    return load;
  }
  load.found = true;
  if (text->find('\0') != std::string::npos) {
    load.replace = true;
    load.note = Note(path, "holds binary data, not settings");
    return load;
  }
  load.settings = ParseProject(*text, sourcePath);
  return load;
}

void SaveProject(const std::string& sourcePath, const ProjectSettings& settings, bool replace) {
  const std::string path = ProjectPathFor(sourcePath);
  // Made first: a value that cannot be written fails before the file is touched.
  const std::string fresh = WriteProject({}, settings, sourcePath, path);
  const WriteResult result = UpdateFile(path, !replace, [&](const std::optional<std::string>& old) {
    return replace || !old ? fresh : WriteProject(*old, settings, sourcePath, path);
  });
  if (result != WriteResult::Ok) throw InOutError("Unable to write to " + path);
}

}  // namespace velmoran::shell
