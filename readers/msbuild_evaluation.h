#pragma once
// MSBuild's evaluation of a project's properties, as far as a Delphi project
// (.dproj) uses it: top-level property groups in document order, each
// value expanded as it is met (so a value may name itself: "DEBUG;$(X)"),
// and the conditions ==, != (letter case ignored), <, >, <=, >=, and, or, !,
// parentheses, Exists() and HasTrailingSlash(). Plain strings, no XML and
// no file but through the `exists` callback.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velmoran::readers {

struct MsbuildProperty {
  std::string name;
  std::string value;
  std::string condition;
};

struct MsbuildPropertyGroup {
  std::string condition;
  std::vector<MsbuildProperty> properties;
};

struct MsbuildContext {
  // Properties the file cannot change (the chosen Config and Platform,
  // MSBuildProjectName, BDS), as MSBuild's global and reserved ones.
  std::vector<std::pair<std::string, std::string>> fixed;
  // An environment variable's value, nullopt when it is not set.
  std::function<std::optional<std::string>(std::string_view)> environment;
  // Whether the path (as expanded, relative to the project's folder) exists.
  std::function<bool(std::string_view)> exists;
  // Characters all expansions together may produce; past it values are cut,
  // so that values naming themselves twice cost no more than linear time.
  std::size_t budget = 64u << 20;
};

class MsbuildEvaluation {
 public:
  // `declared`: every property name the file sets anywhere, lower case; one
  // of these without a value expands to nothing without a note, as the
  // markers of configurations not chosen do.
  MsbuildEvaluation(MsbuildContext context, std::unordered_set<std::string> declared);

  // Sets the group's properties, in order, when its condition holds.
  void Apply(const MsbuildPropertyGroup& group);
  bool Condition(std::string_view condition);
  std::string Expand(std::string_view text);
  // The context's Exists(): false without a callback.
  bool ExistsCallback(std::string_view path) const;

  // The property's value (names in any letter case); nullopt when unset.
  std::optional<std::string> Value(std::string_view name) const;
  // The properties the file set, in the order first set, as first spelt.
  const std::vector<std::string>& SetNames() const noexcept { return setNames_; }

  // For the output console, each once in the order met.
  const std::vector<std::string>& UnknownMacros() const noexcept { return unknownMacros_; }
  const std::vector<std::string>& BadConditions() const noexcept { return badConditions_; }
  bool Cut() const noexcept { return cut_; }

 private:
  struct Entry {
    std::string name;
    std::string value;
  };
  std::optional<std::string> Lookup(std::string_view name);
  void NoteOnce(std::vector<std::string>& list, std::unordered_set<std::string>& seen, std::string item);

  MsbuildContext context_;
  std::unordered_set<std::string> declared_;
  std::unordered_map<std::string, std::string> fixed_;
  std::unordered_map<std::string, Entry> properties_;
  std::vector<std::string> setNames_;
  std::vector<std::string> unknownMacros_;
  std::unordered_set<std::string> unknownSeen_;
  std::vector<std::string> badConditions_;
  std::unordered_set<std::string> badSeen_;
  std::size_t budget_;
  bool cut_ = false;
};

// The name with ASCII letters lower-cased: MSBuild's names ignore case.
std::string LowerName(std::string_view name);

}  // namespace velmoran::readers
