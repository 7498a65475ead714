/*
 * Turns a Delphi project's settings into compiler text in two forms: one string of dcc switches
 * appended to a command line, and a list of separate arguments for fpc. The search path functions
 * fall back to the unit folders, and both forms read through them. Folders go to dcc as the
 * project writes them and to fpc with slashes. NotForFreePascal names settings the fpc side leaves
 * out, so it has to change along with AppendDelphiArguments.
 */
#include "compose/delphi_switches.h"

#include "compose/free_pascal.h"
#include "compose/paths.h"

namespace velmoran::compose {
namespace {

// A switch with its value; the value quoted when it holds a blank, since
// Windows splits a command line at blanks.
void AppendValue(std::string& out, std::string_view switchText, std::string_view value) {
  // An empty value drops the switch too, so callers pass unset settings straight in. The quotes go
  // round the value alone: C:\My Libs after -E gives -E"C:\My Libs".
  if (value.empty()) return;
  out += switchText;
  const bool quote = value.find_first_of(" \t") != std::string_view::npos;
  if (quote) out += '"';
  out += value;
  if (quote) out += '"';
}

// Separators go only between items, and an empty list gives an empty string, which makes
// AppendValue drop the switch. The items A and B give "A;B", where JoinedWithSemicolons gives
// "A;B;".
std::string JoinedBy(const std::vector<std::string>& items, char separator) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += separator;
    text += item;
  }
  return text;
}

void AppendToggle(std::string& out, std::string_view directive, Toggle toggle) {
  if (toggle == Toggle::Unset) return;
  out += directive;
  out += toggle == Toggle::On ? '+' : '-';
}

}  // namespace

// The fallback replaces the whole list and never merges the two. The result refers into options,
// so it is valid only while that object lives.
const std::vector<std::string>& IncludeSearchPath(const DelphiOptions& options) noexcept {
  return options.includePath.empty() ? options.unitSearchPath : options.includePath;
}
const std::vector<std::string>& ObjectSearchPath(const DelphiOptions& options) noexcept {
  return options.objectPath.empty() ? options.unitSearchPath : options.objectPath;
}
const std::vector<std::string>& ResourceSearchPath(const DelphiOptions& options) noexcept {
  return options.resourcePath.empty() ? options.unitSearchPath : options.resourcePath;
}

std::string JoinedWithSemicolons(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    text += item;
    text += ';';
  }
  return text;
}

void AppendDelphiSwitches(std::string& out, const DelphiOptions& o) {
  // The project's build reads no dcc32.cfg: the .dproj says everything.
  out += " --no-config";
  AppendToggle(out, " -$O", o.optimize);
  AppendToggle(out, " -$W", o.stackFrames);
  AppendToggle(out, " -$R", o.rangeChecks);
  AppendToggle(out, " -$Q", o.overflowChecks);
  AppendToggle(out, " -$C", o.assertions);
  // 0 is a setting of its own and gives -$D0; only a negative value, the unset -1, writes nothing.
  if (o.debugInformation >= 0) out += " -$D" + std::to_string(o.debugInformation);
  AppendToggle(out, " -$L", o.localSymbols);
  constexpr std::string_view kSymbols[] = {" -$Y-", " -$YD", " -$Y+"};
  // The range test guards the array index: -1 and values past 2 write nothing, 1 gives -$YD.
  if (o.symbolReferences >= 0 && o.symbolReferences <= 2) out += kSymbols[o.symbolReferences];
  if (o.consoleTarget == Toggle::On) out += " -CC";
  // The empty first entry lets mapFile index the table directly, so 3 gives -GD.
  constexpr std::string_view kMaps[] = {"", " -GS", " -GP", " -GD"};
  if (o.mapFile > 0 && o.mapFile <= 3) out += kMaps[o.mapFile];
  AppendValue(out, " -K", o.imageBase);
  AppendValue(out, " -A", JoinedBy(o.unitAliases, ';'));
  AppendValue(out, " -D", JoinedBy(o.defines, ';'));
  AppendValue(out, " -E", o.exeOutput);
  AppendValue(out, " -LE", o.bplOutput);
  AppendValue(out, " -LN", o.dcpOutput);
  AppendValue(out, " -NU", o.dcuOutput);
  AppendValue(out, " -NS", JoinedBy(o.unitScopeNames, ';'));
  AppendValue(out, " -LU", JoinedBy(o.runtimePackages, ';'));
  AppendValue(out, " -O", JoinedBy(ObjectSearchPath(o), ';'));
  AppendValue(out, " -R", JoinedBy(ResourceSearchPath(o), ';'));
}

std::string SlashedFolder(std::string_view folder) {
  std::string slashed(folder);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  return slashed;
}

// Each argument is its own list element, so folders with blanks get no quotes here. Toggles add an
// argument only when On; Off and Unset both add nothing.
void AppendDelphiArguments(std::vector<std::string>& args, const DelphiOptions& o, const TargetPlatform& target) {
  for (const std::string& name : o.unitScopeNames) args.push_back("-FN" + name);
  for (const std::string& define : o.defines) args.push_back("-d" + define);
  if (o.optimize == Toggle::On) args.emplace_back("-O2");
  if (o.rangeChecks == Toggle::On) args.emplace_back("-Cr");
  if (o.overflowChecks == Toggle::On) args.emplace_back("-Co");
  if (o.assertions == Toggle::On) args.emplace_back("-Sa");
  if (o.debugInformation > 0) args.emplace_back("-g");
  if (o.mapFile > 0) args.emplace_back("-Xm");
  // NotForFreePascal reports these two under the opposite test, so both conditions must change
  // together.
  if (IsWindowsTarget(target)) {
    if (o.consoleTarget == Toggle::On) args.emplace_back("-WC");
    if (!o.imageBase.empty()) args.push_back("-WB" + o.imageBase);
  }
  if (!o.exeOutput.empty()) args.push_back("-FE" + SlashedFolder(o.exeOutput));
  if (!o.dcuOutput.empty()) args.push_back("-FU" + SlashedFolder(o.dcuOutput));
  for (const std::string& folder : ObjectSearchPath(o)) args.push_back("-Fo" + SlashedFolder(folder));
}

std::vector<std::string> DelphiIncludeArguments(const DelphiOptions& options) {
  std::vector<std::string> args;
  for (const std::string& folder : IncludeSearchPath(options)) args.push_back("-Fi" + SlashedFolder(folder));
  return args;
}

std::vector<std::string> DelphiUnitArguments(const DelphiOptions& options) {
  std::vector<std::string> args;
  for (const std::string& folder : options.unitSearchPath) args.push_back("-Fu" + SlashedFolder(folder));
  return args;
}

// The settings' folder wins and is returned as typed; only the project's gets slashes. With no
// folder in the settings, an exeOutput of ..\bin gives ../bin.
std::string ProgramFolder(const ProjectSettings& settings, const std::optional<DelphiOptions>& delphi) {
  if (!settings.outputDirectory.empty() || !delphi) return settings.outputDirectory;
  return SlashedFolder(delphi->exeOutput);
}

std::string UnitFolder(const ProjectSettings& settings, const std::optional<DelphiOptions>& delphi) {
  if (!settings.unitOutputDirectory.empty() || !delphi) return settings.unitOutputDirectory;
  return SlashedFolder(delphi->dcuOutput);
}

std::vector<std::string> NotForFreePascal(const DelphiOptions& o, const TargetPlatform& target) {
  std::vector<std::string> names;
  const auto unless = [&names](bool empty, const char* name) {
    if (!empty) names.emplace_back(name);
  };
  unless(o.unitAliases.empty(), "DCC_UnitAlias");
  unless(o.resourcePath.empty(), "DCC_ResourcePath");
  unless(o.bplOutput.empty(), "DCC_BplOutput");
  unless(o.dcpOutput.empty(), "DCC_DcpOutput");
  unless(o.runtimePackages.empty(), "DCC_UsePackage");
  unless(o.stackFrames == Toggle::Unset, "DCC_GenerateStackFrames");
  unless(o.localSymbols == Toggle::Unset, "DCC_LocalDebugSymbols");
  // Unset is -1 here, so an explicit 0 is reported as well.
  unless(o.symbolReferences < 0, "DCC_SymbolReferenceInfo");
  if (!IsWindowsTarget(target)) {
    unless(o.consoleTarget == Toggle::Unset, "DCC_ConsoleTarget");
    unless(o.imageBase.empty(), "DCC_ImageBase");
  }
  return names;
}

// Only the first letter of the file name picks the case, so Dcc32.exe also gives DCC64.EXE. The
// folder keeps its trailing separator because only the name is cut off, and a bare dcc32.exe gives
// dcc64.exe with no folder.
std::string Dcc64Path(std::string_view dcc32Path, std::string_view configured) {
  if (!configured.empty()) return std::string(configured);
  const std::string_view name = FileNamePart(dcc32Path);
  const std::string folder(dcc32Path.substr(0, dcc32Path.size() - name.size()));
  // DCC32.EXE gives DCC64.EXE, dcc32.exe dcc64.exe.
  const bool upper = !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
  return folder + (upper ? "DCC64.EXE" : "dcc64.exe");
}

}  // namespace velmoran::compose
