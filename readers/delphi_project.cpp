/*
 * Turns the bytes of a project file into a DprojFile in one streaming pass over the XML, then
 * evaluates its property groups twice: once with no configuration or platform given, to learn the
 * file's own defaults, and once for the pair chosen. The second evaluation alone supplies the
 * compiler options, the main source and the lists of what was not understood. Parsing reports
 * failure through `error`; evaluation has no error result and leaves its troubles in the
 * DelphiProject, from which the console's lines are made. The functions that take a path put disk
 * access in front of these steps.
 */
#include "readers/delphi_project.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <cerrno>
#include <filesystem>
#include <unordered_set>

#include "base/posix.h"
#include "base/text.h"
#include "readers/delphi_project_options.h"
#include "shell/files.h"

namespace velmoran::readers {
namespace {

using base::EqualsNoCase;

// The deepest level read: Project/ProjectExtensions/BorlandProject/
// Platforms/Platform. Deeper elements are only counted, so a hostile file
// costs no more than its length.
constexpr int kMaxDepth = 5;
// Real project files nest eight levels at most; a file nesting deeper than
// this is named as holding what is not read.
constexpr int kNotedDepth = 64;

// A line of the output console names this many items at most; the rest are
// counted.
constexpr std::size_t kMaxListed = 60;

std::string Text(QStringView text) { return text.toString().toStdString(); }

// Letter case is ignored in the comparison, and the spelling met first is the one kept, in the
// order of first appearance.
void AddOnce(std::vector<std::string>& list, std::string item) {
  for (const std::string& there : list)
    if (EqualsNoCase(there, item)) return;
  list.push_back(std::move(item));
}

// With 62 items the text holds the first 60, separated by commas, and ends in " and 2 more"; an
// empty list gives an empty text.
std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  const std::size_t listed = std::min(items.size(), kMaxListed);
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0) text += ", ";
    text += items[i];
  }
  if (listed < items.size()) text += " and " + std::to_string(items.size() - listed) + " more";
  return text;
}

bool Contains(const std::vector<std::string>& names, std::string_view name) {
  for (const std::string& there : names)
    if (EqualsNoCase(there, name)) return true;
  return false;
}

}  // namespace

std::optional<DprojFile> ParseDelphiProject(std::string_view bytes, std::string& error) {
  if (bytes.size() > kMaxDelphiProjectBytes) {
    error = "larger than " + std::to_string(kMaxDelphiProjectBytes >> 20) + " MiB";
    return std::nullopt;
  }
  DprojFile file;
  // fromRawData wraps the caller's bytes without copying them, so they must stay alive as long as
  // the reader, which here ends with the function.
  QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // The names of the elements open at the levels read.
  std::vector<QString> stack;
  // Counts every open element, while `stack` holds only the outer kMaxDepth of them; the two agree
  // until the nesting passes that level.
  int depth = 0;
  std::string text;  // of the property, key or platform open
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    // Stopping at the declaration itself means no entity it declares can be used by the elements
    // that follow.
    if (token == QXmlStreamReader::DTD) {
      error = "a document type declaration is not allowed in a project file";
      return std::nullopt;
    }
    if (token == QXmlStreamReader::Characters) {
      // Appended rather than assigned, because the reader may deliver one element's text in
      // several pieces, for instance around a CDATA section.
      if (depth <= kMaxDepth) text += Text(xml.text());
      continue;
    }
    if (token == QXmlStreamReader::EndElement) {
      // Tests the depth before the decrement. An element closing at depth 6 was never pushed, so
      // nothing may be popped for it; one closing at depth 5 goes on with its name still on the
      // stack.
      if (depth-- > kMaxDepth) continue;
      const std::size_t level = stack.size();
      // The start tag has already appended the property with its name and condition, so the last
      // one of the last group is the one closing here. Its value keeps its blanks, unlike the key
      // and the platform text below.
      if (level == 3 && stack[1] == u"PropertyGroup" && !file.propertyGroups.empty() &&
          !file.propertyGroups.back().properties.empty()) {
        file.propertyGroups.back().properties.back().value = text;
      } else if (level == 4 && stack[1] == u"ItemGroup" && stack[2] == u"BuildConfiguration" && stack[3] == u"Key" &&
                 !file.configurations.empty()) {
        file.configurations.back().key = std::string(base::TrimBlanks(text));
      } else if (level == 5 && stack[1] == u"ProjectExtensions" && stack[3] == u"Platforms" &&
                 stack[4] == u"Platform" && !file.platforms.empty()) {
        file.platforms.back().second = EqualsNoCase(base::TrimBlanks(text), "true");
      }
      // Comes after the branches above, which still need the closing element's name and level.
      stack.pop_back();
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    // Elements past the fifth level touch neither the stack nor the text; they only move the
    // counter, and set the flag once they pass kNotedDepth.
    if (++depth > kMaxDepth) {
      if (depth > kNotedDepth) file.tooDeep = true;
      continue;
    }
    stack.push_back(xml.name().toString());
    // Drops the indentation gathered between the parent's start tag and this one, which would
    // otherwise become part of the value.
    text.clear();
    const QXmlStreamAttributes attributes = xml.attributes();
    // A missing attribute reads as an empty text, so a property without a Condition and one with
    // an empty Condition look the same afterwards.
    const auto attribute = [&attributes](const char* name) { return Text(attributes.value(QLatin1String(name))); };
    const std::size_t level = stack.size();
    if (level == 1) {
      if (stack[0] != u"Project") {
        error = "the file is not an MSBuild project (its top element is " + Text(stack[0]) + ")";
        return std::nullopt;
      }
    } else if (level == 2) {
      const QString& name = stack[1];
      if (name == u"PropertyGroup") {
        file.propertyGroups.push_back({attribute("Condition"), {}});
      } else if (name == u"Import") {
        // A project imported several times under different conditions is listed once, since the
        // conditions are not kept.
        AddOnce(file.imports, attribute("Project"));
      } else if (name != u"ItemGroup" && name != u"ProjectExtensions") {
        AddOnce(file.others, Text(name));
      }
    } else if (level == 3 && stack[1] == u"PropertyGroup") {
      // The value stays empty until the end tag fills it in. The group exists already: its own
      // start tag at level 2 appended it.
      file.propertyGroups.back().properties.push_back({Text(stack[2]), {}, attribute("Condition")});
    } else if (level == 3 && stack[1] == u"ItemGroup" && stack[2] == u"BuildConfiguration") {
      file.configurations.push_back({std::string(base::TrimBlanks(attribute("Include"))), {}});
    } else if (level == 5 && stack[1] == u"ProjectExtensions" && stack[2] == u"BorlandProject" &&
               stack[3] == u"Platforms" && stack[4] == u"Platform") {
      // Disabled until the element's text says otherwise: <Platform value="Win64">True</Platform>
      // becomes {"Win64", false} here and turns true at its end tag.
      file.platforms.emplace_back(std::string(base::TrimBlanks(attribute("value"))), false);
    }
  }
  // Malformed XML ends the loop above like a normal end does, so the error has to be asked for
  // here; what was gathered until then is thrown away.
  if (xml.hasError()) {
    error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()).toStdString();
    return std::nullopt;
  }
  return file;
}

namespace {

// Takes in every property the file mentions, even one whose condition will turn out false. Names
// are lower-cased because MSBuild ignores their letter case.
std::unordered_set<std::string> DeclaredNames(const DprojFile& file) {
  std::unordered_set<std::string> declared;
  for (const MsbuildPropertyGroup& group : file.propertyGroups)
    for (const MsbuildProperty& property : group.properties) declared.insert(LowerName(property.name));
  return declared;
}

// One pass of MSBuild's evaluation over the property groups.
MsbuildEvaluation Evaluate(const DprojFile& file, std::string_view configuration, std::string_view platform,
                           const DelphiProjectContext& context, std::size_t budget) {
  MsbuildContext msbuild;
  // Fixed only when given. Left out, Config and Platform get their values from the file's own
  // groups, which is how the defaults are found.
  if (!configuration.empty()) msbuild.fixed.emplace_back("Config", std::string(configuration));
  if (!platform.empty()) msbuild.fixed.emplace_back("Platform", std::string(platform));
  msbuild.fixed.emplace_back("MSBuildProjectName", context.projectName);
  if (!context.bds.empty()) msbuild.fixed.emplace_back("BDS", context.bds);
  msbuild.environment = context.environment;
  msbuild.exists = context.exists;
  msbuild.budget = budget;
  MsbuildEvaluation evaluation(std::move(msbuild), DeclaredNames(file));
  // Document order matters: in MSBuild a later property replaces an earlier one of the same name,
  // and may refer to values set before it.
  for (const MsbuildPropertyGroup& group : file.propertyGroups) evaluation.Apply(group);
  return evaluation;
}

// The chosen name as the file spells it, else empty.
std::string Known(const std::vector<std::string>& names, std::string_view chosen) {
  for (const std::string& name : names)
    if (EqualsNoCase(name, chosen)) return name;
  return {};
}

}  // namespace

DelphiProject EvaluateDelphiProject(const DprojFile& file, std::string_view configuration,
                                    std::string_view platform, const DelphiProjectContext& context) {
  DelphiProject project;
  // Holds the disabled platforms too, so a caller may still choose one by name, and markers such
  // as Cfg_2_Win64 are recognised even when Win64 is off.
  std::vector<std::string> allPlatforms;
  for (const auto& [name, enabled] : file.platforms) {
    allPlatforms.push_back(name);
    if (enabled) project.platforms.push_back(name);
  }
  for (const DprojFile::Configuration& c : file.configurations)
    if (!EqualsNoCase(c.key, "Base") && !EqualsNoCase(c.name, "Base")) project.configurations.push_back(c.name);
  // Four characters of expansion for each byte of the file, and a floor for
  // small files that name themselves a few times.
  std::size_t size = 0;
  for (const MsbuildPropertyGroup& group : file.propertyGroups)
    for (const MsbuildProperty& property : group.properties) size += property.value.size() + property.condition.size();
  // A file with 30,000 bytes of values and conditions gets 4 * 30,000 + 1,048,576 = 1,168,576.
  // Both evaluations below start with the full amount.
  const std::size_t budget = 4 * size + (1u << 20);
  {
    // This pass must come first, since its results stand in for a choice that is empty or unknown.
    // The block frees the evaluation before the second one is built.
    const MsbuildEvaluation defaults = Evaluate(file, {}, {}, context, budget);
    project.defaultConfiguration = defaults.Value("Config").value_or("");
    project.defaultPlatform = defaults.Value("Platform").value_or("");
  }
  std::string chosenConfiguration = Known(project.configurations, configuration);
  // The default is taken as the file gives it, without checking that it is among the
  // configurations listed; it may also be empty.
  if (chosenConfiguration.empty()) chosenConfiguration = project.defaultConfiguration;
  std::string chosenPlatform = Known(allPlatforms, platform);
  if (chosenPlatform.empty()) chosenPlatform = project.defaultPlatform;
  const MsbuildEvaluation evaluation = Evaluate(file, chosenConfiguration, chosenPlatform, context, budget);

  // The marker properties of configurations and platforms say nothing to a
  // compiler; they are structure, never listed.
  std::vector<std::string> markers = {"Base"};
  for (const DprojFile::Configuration& c : file.configurations) markers.push_back(c.key);
  // Fills notMapped with properties first; the elements that were not read are appended further
  // down and so come last in the console's line.
  project.options = MapDelphiProperties(evaluation, markers, allPlatforms, project.notMapped);
  project.options.configuration = chosenConfiguration;
  project.options.platform = chosenPlatform;
  project.mainSource = evaluation.Value("MainSource").value_or("");
  project.unknownMacros = evaluation.UnknownMacros();
  project.badConditions = evaluation.BadConditions();
  project.valuesCut = evaluation.Cut();
  project.importsNotFollowed = file.imports;
  for (const std::string& other : file.others) project.notMapped.push_back("element " + other);
  if (file.tooDeep) project.notMapped.push_back("elements nested deeper than " + std::to_string(kNotedDepth) + " levels");
  return project;
}

// The cpu counts only for Windows, where anything but i386 means Win64. For linux, a project with
// Win32 and Linux64 enabled gives "Linux64", and one with Win32 alone gives "Win32". Disabled
// platforms are passed over, though the default returned at the end may be one.
std::string PlatformForFreePascal(const DelphiProject& project, std::string_view os, std::string_view cpu) {
  const bool windows = os.starts_with("win");
  const std::string_view wanted = windows ? (cpu == "i386" ? "Win32" : "Win64")
                                          : (os == "darwin" ? "OSX64" : (os == "linux" ? "Linux64" : ""));
  for (const std::string_view name : {wanted, std::string_view("Win32")})
    if (!name.empty() && Contains(project.platforms, name)) return Known(project.platforms, name);
  return project.defaultPlatform;
}

std::vector<std::string> DelphiProjectNotes(const DelphiProject& project, std::string_view path) {
  const std::string from(path);
  std::vector<std::string> notes;
  notes.push_back("Settings taken from " + from + ", configuration " + project.options.configuration +
                  ", platform " + project.options.platform + ".");
  if (!project.unknownMacros.empty())
    notes.push_back("Unknown macros in " + from + " (expanded to nothing): " + Joined(project.unknownMacros));
  if (!project.importsNotFollowed.empty())
    notes.push_back("Imports not followed in " + from + ": " + Joined(project.importsNotFollowed));
  if (!project.badConditions.empty())
    notes.push_back("Conditions not understood in " + from + " (taken as false): " + Joined(project.badConditions));
  if (!project.notMapped.empty()) notes.push_back("Not mapped from " + from + ": " + Joined(project.notMapped));
  if (project.valuesCut) notes.push_back("Values of " + from + " were cut: they expand past any real project's size.");
  return notes;
}

std::optional<DprojFile> ReadDelphiProjectFile(const std::string& path, std::string& error) {
  // A failure to get the size is not reported here: the read below is tried anyway and gives the
  // reason if it fails too. The parser checks the limit again on the bytes really read.
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
  if (!sizeError && size > kMaxDelphiProjectBytes) {
    error = "larger than " + std::to_string(kMaxDelphiProjectBytes >> 20) + " MiB";
    return std::nullopt;
  }
  // Cleared so that a failed read is not explained by an error number left from an earlier call.
  errno = 0;
  const std::optional<std::string> bytes = shell::ReadWholeFile(path);
  if (!bytes) {
    error = base::SystemErrorText(errno);
    return std::nullopt;
  }
  return ParseDelphiProject(*bytes, error);
}

std::optional<DelphiProject> ReadDelphiProject(const std::string& path, std::string_view configuration,
                                               std::string_view platform, const DelphiProjectContext& context,
                                               std::string& error) {
  const std::optional<DprojFile> file = ReadDelphiProjectFile(path, error);
  // `error` has been set by the reading step; nothing after this line writes to it.
  if (!file) return std::nullopt;
  return EvaluateDelphiProject(*file, configuration, platform, context);
}

}  // namespace velmoran::readers
