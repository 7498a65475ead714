/*
 * Turns the project file beside a source into settings, plus notes for the output console.
 * ImportBesideSource drives it: an .lpi is looked for first, and .dof and .cfg when there is none.
 * The .lpi is parsed twice, by ReadLazarusProject for the compiler options, then by
 * ReadLazarusBuild for modes, packages and main source, and the shell's mapping joins both
 * results. Both readers keep a stack of open element names, so that a setting is recognised by its
 * path from the root. Elements below a depth limit are counted but not stacked, and closing them
 * must leave the stack alone.
 */
#include "readers/lazarus_project.h"

#include <QByteArray>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <cerrno>

#include "base/posix.h"
#include "compose/paths.h"
#include "shell/files.h"

namespace velmoran::ui {
namespace {

// Where each setting sits below CONFIG/CompilerOptions; its Value attribute holds it.
struct Place {
  const char* path;
  std::string shell::LazarusOptions::*field;
};
// A setting that has a Value but no row here ends up in options.others; a new row moves it into a
// field.
const Place kPlaces[] = {
    {"SearchPaths/OtherUnitFiles", &shell::LazarusOptions::otherUnitFiles},
    {"SearchPaths/IncludeFiles", &shell::LazarusOptions::includeFiles},
    {"SearchPaths/UnitOutputDirectory", &shell::LazarusOptions::unitOutputDirectory},
    {"Target/Filename", &shell::LazarusOptions::targetFilename},
    {"Parsing/SyntaxOptions/SyntaxMode", &shell::LazarusOptions::syntaxMode},
    {"CodeGeneration/Optimizations/OptimizationLevel", &shell::LazarusOptions::optimizationLevel},
    {"Linking/Debugging/GenerateDebugInfo", &shell::LazarusOptions::generateDebugInfo},
    {"Linking/Debugging/DebugInfoType", &shell::LazarusOptions::debugInfoType},
    {"Linking/Debugging/UseLineInfoUnit", &shell::LazarusOptions::useLineInfoUnit},
    {"SearchPaths/Libraries", &shell::LazarusOptions::libraries},
    {"Linking/Options/Win32/GraphicApplication", &shell::LazarusOptions::graphicApplication},
    {"Other/CustomOptions", &shell::LazarusOptions::customOptions},
};

// Looks for '/' alone: "/work/app.lpi" gives "/work", and a bare "app.lpi" gives "." so that the
// result still names a folder.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Real project files nest a dozen levels at most. Deeper elements are not
// looked at, so that a hostile file costs no more than its length.
constexpr qsizetype kMaxDepth = 64;

// A line of the output console names this many items at most; the rest are
// counted.
constexpr std::size_t kMaxListed = 100;

// With 103 items the first 100 are joined with "; " and the text ends in "; and 3 more". An empty
// list gives an empty text.
std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  const std::size_t listed = std::min(items.size(), kMaxListed);
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0) text += "; ";
    text += items[i];
  }
  if (listed < items.size()) text += "; and " + std::to_string(items.size() - listed) + " more";
  return text;
}

// The elements that nest deeper than any this reader looks at are only
// counted, so a deep file costs no more than a flat one of its size.
constexpr int kBuildDepth = 8;

}  // namespace

// Values are sorted into the listed build modes, topLevel and the project itself, and brought
// together after the loop, so the order of these sections in the file does not matter.
std::optional<shell::LazarusProject> ReadLazarusBuild(const std::string& path, std::string& error) {
  // Cleared first so that a failed read which sets no error number does not report one left by an
  // earlier call.
  errno = 0;
  const std::optional<std::string> bytes = shell::ReadWholeFile(path);
  if (!bytes) {
    error = base::SystemErrorText(errno);
    return std::nullopt;
  }
  shell::LazarusProject project;
  shell::LazarusBuildMode topLevel{"Default", true, {}, {}, {}, {}, {}, {}};
  bool modesListed = false;
  QString mainUnit = QStringLiteral("0");
  std::vector<std::pair<QString, std::string>> units;
  // fromRawData does not copy, so `bytes` has to stay alive and unchanged while the reader runs.
  QXmlStreamReader xml(QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size())));
  std::vector<QString> stack;
  int depth = 0;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) {
      // The depth before the decrement is that of the element being closed: at 8 its name is on
      // the stack and is popped, at 9 it was not pushed, and popping would remove an ancestor's
      // name.
      if (depth-- <= kBuildDepth) stack.pop_back();
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    if (++depth > kBuildDepth) continue;
    stack.push_back(xml.name().toString());
    const QXmlStreamAttributes attributes = xml.attributes();
    const auto attribute = [&attributes](const char* name) {
      return attributes.value(QLatin1String(name)).toString();
    };
    // True when the open path from index `from` on is exactly these names, no more and no fewer.
    // The longest path asked for,
    // CONFIG/ProjectOptions/BuildModes/Item1/CompilerOptions/Other/ExecuteBefore/Command, has 8
    // names, just what kBuildDepth lets onto the stack, so a longer one needs a higher limit.
    const auto at = [&stack](std::initializer_list<const char*> names, std::size_t from = 0) {
      if (stack.size() != from + names.size()) return false;
      std::size_t i = from;
      for (const char* name : names)
        if (stack[i++] != QLatin1String(name)) return false;
      return true;
    };
    if (stack.size() < 2 || stack[0] != u"CONFIG") continue;
    // A build mode's own options, or the top-level ones (the marked mode's).
    shell::LazarusBuildMode* mode = nullptr;
    // Index of the first name below CompilerOptions: 5 inside a build mode, 2 at the top level, so
    // the same tests serve both.
    std::size_t optionsAt = 0;
    if (stack.size() >= 4 && stack[1] == u"ProjectOptions" && stack[2] == u"BuildModes" &&
        stack[3].startsWith(u"Item")) {
      if (stack.size() == 4) {
        const QString name = attribute("Name");
        if (name.isEmpty()) continue;
        modesListed = true;
        project.buildModes.push_back({name.toStdString(), attribute("Default") == u"True", {}, {}, {}, {}, {}, {}});
        continue;
      }
      if (project.buildModes.empty() || stack[4] != u"CompilerOptions") continue;
      mode = &project.buildModes.back();
      optionsAt = 5;
    } else if (stack[1] == u"CompilerOptions") {
      mode = &topLevel;
      optionsAt = 2;
    }
    const QString value = attribute("Value");
    if (mode) {
      if (at({"Target", "Filename"}, optionsAt)) {
        mode->targetFilename = value.toStdString();
        mode->applyConventions = attribute("ApplyConventions").toStdString();
      } else if (at({"SearchPaths", "UnitOutputDirectory"}, optionsAt)) {
        mode->unitOutputDirectory = value.toStdString();
      } else if (at({"Other", "ExecuteBefore", "Command"}, optionsAt)) {
        mode->executeBefore = value.toStdString();
      } else if (at({"Other", "ExecuteAfter", "Command"}, optionsAt)) {
        mode->executeAfter = value.toStdString();
      } else if (at({"Other", "CompilerPath"}, optionsAt)) {
        mode->compilerPath = value.toStdString();
      }
      if (mode == &topLevel && stack.size() == 5 && stack[2] == u"Parsing" && stack[3] == u"SyntaxOptions") {
        const std::pair<const char*, std::string*> switches[] = {
            {"CStyleOperator", &project.cStyleOperator}, {"AllowLabel", &project.allowLabel},
            {"UseAnsiStrings", &project.useAnsiStrings}, {"CPPInline", &project.cppInline}};
        for (const auto& [name, field] : switches)
          if (stack[4] == QLatin1String(name)) *field = value.toStdString();
      }
      continue;
    }
    if (at({"CONFIG", "ProjectOptions", "General", "MainUnit"})) {
      mainUnit = value;
    } else if (stack.size() == 5 && stack[1] == u"ProjectOptions" && stack[2] == u"RequiredPackages" &&
               stack[4] == u"PackageName") {
      std::string package = value.toStdString();
      if (!package.empty() &&
          std::find(project.requiredPackages.begin(), project.requiredPackages.end(), package) ==
              project.requiredPackages.end())
        project.requiredPackages.push_back(std::move(package));
    } else if (stack.size() == 5 && stack[1] == u"ProjectOptions" && stack[2] == u"Units" &&
               stack[3].startsWith(u"Unit") && stack[4] == u"Filename") {
      // "Unit12" is stored under "12", to be compared as text with mainUnit, whose initial "0"
      // picks Unit0 when the file names no main unit.
      units.emplace_back(stack[3].mid(4), value.toStdString());
    }
  }
  // atEnd() is also true after a parse error, so the end of the loop does not tell a whole file
  // from a broken one. What was gathered so far is dropped.
  if (xml.hasError()) {
    error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()).toStdString();
    return std::nullopt;
  }
  // The marked mode's options are the top-level ones (the first mode's when
  // none is marked); a file without modes has the one.
  if (!modesListed) project.buildModes.push_back(topLevel);
  auto marked = std::find_if(project.buildModes.begin(), project.buildModes.end(),
                             [](const shell::LazarusBuildMode& mode) { return mode.marked; });
  // The list has at least one mode by now, either read or added just above, so begin() can be
  // dereferenced.
  if (marked == project.buildModes.end()) marked = project.buildModes.begin();
  marked->marked = true;
  // Replaces what the mode's own item held with the top-level values, empty ones included. Where
  // topLevel itself was added, this changes nothing.
  marked->targetFilename = topLevel.targetFilename;
  marked->applyConventions = topLevel.applyConventions;
  marked->unitOutputDirectory = topLevel.unitOutputDirectory;
  marked->executeBefore = topLevel.executeBefore;
  marked->executeAfter = topLevel.executeAfter;
  marked->compilerPath = topLevel.compilerPath;
  for (const auto& [index, file] : units) {
    if (index == mainUnit) project.mainSource = file;
  }
  // No unit carries the wanted index, or its file name is empty: the first unit listed stands in.
  // With no units at all mainSource stays empty.
  if (project.mainSource.empty() && !units.empty()) project.mainSource = units.front().second;
  return project;
}

// Each path below CompilerOptions is looked up in kPlaces. What has no field, such as further
// build modes or required packages, goes into options.others as text.
std::optional<shell::LazarusOptions> ReadLazarusProject(const std::string& path, std::string& error) {
  errno = 0;
  const std::optional<std::string> bytes = shell::ReadWholeFile(path);
  if (!bytes) {
    error = base::SystemErrorText(errno);
    return std::nullopt;
  }
  shell::LazarusOptions options;
  QXmlStreamReader xml(QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size())));
  QStringList stack;
  qsizetype depth = 0;  // the stack holds the first kMaxDepth names
  bool tooDeep = false;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) {
      // Same rule as in ReadLazarusBuild, here with 64: closing level 65 leaves the stack as it
      // is.
      if (depth-- <= kMaxDepth) stack.removeLast();
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    if (++depth > kMaxDepth) {
      tooDeep = true;
      continue;
    }
    stack << xml.name().toString();
    const auto attribute = [&xml](const char* name) { return xml.attributes().value(QLatin1String(name)).toString(); };
    const QString value = attribute("Value");
    // The build modes other than the default one carry options of their
    // own; the default one's are the CompilerOptions read here.
    if (stack.size() == 4 && stack[1] == u"ProjectOptions" && stack[2] == u"BuildModes") {
      const QString name = attribute("Name");
      if (!name.isEmpty() && name != u"Default" && attribute("Default") != u"True")
        options.others.push_back("build mode " + name.toStdString());
    }
    // A package the IDE would compile and pass to fpc first.
    if (stack.size() == 5 && stack[1] == u"ProjectOptions" && stack[2] == u"RequiredPackages" &&
        stack[4] == u"PackageName")
      options.others.push_back("required package " + value.toStdString());
    // Comes after the push, so leaving early keeps the stack matched to the open elements.
    if (stack.size() < 3 || stack[0] != u"CONFIG" || stack[1] != u"CompilerOptions") continue;
    // CONFIG/CompilerOptions/SearchPaths/Libraries becomes "SearchPaths/Libraries", the form
    // kPlaces uses.
    const QString place = stack.mid(2).join(u'/');
    if (place == u"Conditionals") {
      options.others.push_back("conditionals script");
      continue;
    }
    // Version has no field, but counting it as known keeps it out of the list of other settings.
    bool known = place == u"Version";
    for (const Place& p : kPlaces) {
      if (place == QLatin1String(p.path)) {
        // A field met twice keeps the last value, and an element without a Value attribute sets it
        // to an empty text.
        options.*p.field = value.toStdString();
        known = true;
      }
    }
    // Any other setting is listed as the file has it.
    if (!known && xml.attributes().hasAttribute(QStringLiteral("Value")))
      options.others.push_back((place + u' ' + value).toStdString());
  }
  if (xml.hasError()) {
    error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()).toStdString();
    return std::nullopt;
  }
  if (tooDeep) options.others.push_back("elements nested deeper than " + std::to_string(kMaxDepth) + " levels (not read)");
  return options;
}

std::optional<ForeignImport> ImportBesideSource(const std::string& sourcePath,
                                               const compose::TargetPlatform& target) {
  const std::string folder = FolderOf(sourcePath);
  ForeignImport imported;
  std::string from;
  std::vector<std::string> needs;
  const std::string lpi = shell::ResolveLetterCase(compose::ChangeFileExt(sourcePath, ".lpi"));
  if (shell::FileExistsDated(lpi)) {
    std::string error;
    const auto options = ReadLazarusProject(lpi, error);
    // An .lpi that cannot be read still decides the matter: .dof and .cfg are not tried, and the
    // caller gets a default `project` with a note, since nullopt means that no project file was
    // found.
    if (!options) {
      imported.notes.push_back("Lazarus project " + lpi + " cannot be read (" + error + "): the default settings are used.");
      return imported;
    }
    const std::string program = compose::ChangeFileExt(compose::FileNamePart(sourcePath), "");
    // What Lazarus implies and the packages it needs come on top where the
    // file reads; otherwise the options alone.
    if (const auto build = ReadLazarusBuild(lpi, error)) {
      std::vector<std::string> packages;
      imported.project = shell::MapLazarusProject(*options, *build, FolderOf(lpi), program, target, packages);
      for (const std::string& package : packages) needs.push_back(shell::PackageNeededNote(lpi, package));
    } else {
      imported.project = shell::MapLazarusOptions(*options, FolderOf(lpi), program, target);
    }
    from = lpi;
  } else {
    const std::string dofPath = shell::ResolveLetterCase(compose::ChangeFileExt(sourcePath, ".dof"));
    const std::string cfgPath = shell::ResolveLetterCase(compose::ChangeFileExt(sourcePath, ".cfg"));
    // A file that exists but cannot be read counts as absent here, so the other one is still used
    // on its own.
    const auto dof = shell::FileExistsDated(dofPath) ? shell::ReadWholeFile(dofPath) : std::nullopt;
    const auto cfg = shell::FileExistsDated(cfgPath) ? shell::ReadWholeFile(cfgPath) : std::nullopt;
    if (!dof && !cfg) return std::nullopt;
    imported.project = shell::MapDelphiProject(dof ? std::optional<std::string_view>(*dof) : std::nullopt,
                                               cfg ? std::optional<std::string_view>(*cfg) : std::nullopt, folder);
    from = dof && cfg ? dofPath + " and " + cfgPath : dof ? dofPath : cfgPath;
  }
  imported.notes.push_back("Settings taken from " + from + ".");
  if (!imported.project.unmapped.empty())
    imported.notes.push_back("Not mapped from " + from + ": " + Joined(imported.project.unmapped));
  // Added last, so that the notes tell first where the settings came from, then what was not
  // mapped, then which packages are needed.
  imported.notes.insert(imported.notes.end(), needs.begin(), needs.end());
  return imported;
}

}  // namespace velmoran::ui
