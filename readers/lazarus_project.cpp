#include "readers/lazarus_project.h"

#include <QByteArray>
#include <QStringList>
#include <QXmlStreamReader>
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

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : "; ") + item;
  return text;
}

}  // namespace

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
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) {
      stack.removeLast();
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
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
    if (stack.size() < 3 || stack[0] != u"CONFIG" || stack[1] != u"CompilerOptions") continue;
    const QString place = stack.mid(2).join(u'/');
    if (place == u"Conditionals") {
      options.others.push_back("conditionals script");
      continue;
    }
    bool known = place == u"Version";
    for (const Place& p : kPlaces) {
      if (place == QLatin1String(p.path)) {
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
  return options;
}

std::optional<ForeignImport> ImportBesideSource(const std::string& sourcePath,
                                               const compose::TargetPlatform& target) {
  const std::string folder = FolderOf(sourcePath);
  ForeignImport imported;
  std::string from;
  const std::string lpi = shell::ResolveLetterCase(compose::ChangeFileExt(sourcePath, ".lpi"));
  if (shell::FileExistsDated(lpi)) {
    std::string error;
    const auto options = ReadLazarusProject(lpi, error);
    if (!options) {
      imported.notes.push_back("Lazarus project " + lpi + " cannot be read (" + error + "): the default settings are used.");
      return imported;
    }
    const std::string program = compose::ChangeFileExt(compose::FileNamePart(sourcePath), "");
    imported.project = shell::MapLazarusOptions(*options, FolderOf(lpi), program, target);
    from = lpi;
  } else {
    const std::string dofPath = shell::ResolveLetterCase(compose::ChangeFileExt(sourcePath, ".dof"));
    const std::string cfgPath = shell::ResolveLetterCase(compose::ChangeFileExt(sourcePath, ".cfg"));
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
  return imported;
}

}  // namespace velmoran::ui
