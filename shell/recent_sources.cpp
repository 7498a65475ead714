/*
 * Keeps the list of recently opened sources as numbered keys in the configuration file's text.
 * Parsing and writing work on text alone, and the two list helpers return a changed list without
 * touching the disk. LoadRecentSources and StoreRecentSources join these to the file, so a change
 * is a load, a helper and a store in that order.
 */
#include "shell/recent_sources.h"

#include <algorithm>
#include <cerrno>

#include "base/errors.h"
#include "shell/error_text.h"
#include "shell/files.h"
#include "shell/profile.h"

namespace velmoran::shell {
namespace {

constexpr std::string_view kSection = kRecentSection;

std::string Key(std::size_t index) { return std::string(kRecentKeyPrefix) + std::to_string(index + 1); }

}  // namespace

std::vector<std::string> ParseRecentSources(std::string_view iniText) {
  std::vector<std::string> sources;
  for (std::size_t i = 0; i < kRecentSourceCount; ++i) {
    auto value = FindProfileValue(iniText, kSection, Key(i));
    // An empty value ends the list just as a missing key does.
    if (!value || value->empty()) break;
    sources.push_back(std::move(*value));
  }
  return sources;
}

std::string WriteRecentSources(std::string_view iniText, const std::vector<std::string>& sources) {
  const std::size_t count = std::min(sources.size(), kRecentSourceCount);
  std::vector<std::string> keys, values;
  for (std::size_t i = 0; i < kRecentSourceCount; ++i) keys.push_back(Key(i));
  for (std::size_t i = 0; i < count; ++i) values.push_back(QuotedProfileValue(sources[i]));
  std::vector<ProfileEdit> edits;
  // All eight keys get an edit: with three sources, FILE1 to FILE3 are set and FILE4 to FILE8
  // removed. The edits view the strings in `values`, which is therefore complete before this loop.
  for (std::size_t i = 0; i < kRecentSourceCount; ++i)
    edits.push_back({kSection, keys[i], i < count ? std::string_view(values[i]) : std::string_view(), i >= count});
  return EditProfile(iniText, edits);
}

std::vector<std::string> WithRecentSource(std::vector<std::string> sources, const std::string& path) {
  // Removing the path first makes reopening a move to the front: a full list of eight keeps its
  // length, while a new path makes nine and pushes out the oldest.
  sources = WithoutRecentSource(std::move(sources), path);
  sources.insert(sources.begin(), path);
  if (sources.size() > kRecentSourceCount) sources.resize(kRecentSourceCount);
  return sources;
}

std::vector<std::string> WithoutRecentSource(std::vector<std::string> sources, const std::string& path) {
  std::erase(sources, path);
  return sources;
}

std::string RecentSourceProblem(const std::string& path) {
  const PathFacts facts = LookUpPath(path);
  if (facts.error != 0) {
    // ENOTDIR means that a folder in the path is now a file, so the source is gone as well.
    return facts.error == ENOENT || facts.error == ENOTDIR ? "no longer exists"
                                                           : "cannot be reached (" + ErrorText(facts.error) + ")";
  }
  return facts.regular ? std::string() : "is not a regular file";
}

std::vector<std::string> LoadRecentSources(const std::string& iniPath) {
  const auto text = ReadWholeFileLocked(ResolveLetterCase(iniPath));
  return text ? ParseRecentSources(*text) : std::vector<std::string>{};
}

void StoreRecentSources(const std::string& iniPath, const std::vector<std::string>& sources) {
  const std::string path = ResolveLetterCase(iniPath);
  if (LookUpPath(path).error != 0) return;
  const std::string message = "Unable to write to " + path;
  // Checked before the file is touched, since a line break would split the value into a second
  // line.
  for (const std::string& source : sources)
    if (source.find_first_of("\r\n") != std::string::npos) throw InOutError(message);
  // The list goes into the text as the update finds it, so other settings changed since the load
  // are kept.
  const WriteResult result = UpdateFile(path, true, [&](const std::optional<std::string>& old) {
    return WriteRecentSources(old.value_or(std::string()), sources);
  });
  if (result != WriteResult::Ok) throw InOutError(message);
}

}  // namespace velmoran::shell
