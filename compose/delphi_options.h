#pragma once
// What a Delphi project (.dproj) asks of the compiler for the configuration
// and platform chosen, in the project's own terms: folders as the file
// writes them (relative to its folder, backslashes and all), switches as
// on, off or left to the compiler. The DCC32 dialect turns them into the
// switches of today's dcc32/dcc64, the Free Pascal dialect into fpc's.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::compose {

// A switch the project turns on or off, or leaves to the compiler.
enum class Toggle : std::uint8_t { Unset, Off, On };

struct DelphiOptions {
  std::string configuration;  // "Debug", as the file names it
  std::string platform;       // "Win32", "Win64", ...
  // The compiler for this platform when it is not the configured one
  // (dcc64 for Win64); empty for the configured compiler.
  std::string compilerPath;

  std::vector<std::string> unitScopeNames;  // DCC_Namespace
  std::vector<std::string> defines;         // DCC_Define
  std::vector<std::string> unitAliases;     // DCC_UnitAlias, "Old=New"
  std::vector<std::string> unitSearchPath;  // DCC_UnitSearchPath
  std::vector<std::string> includePath;     // DCC_IncludePath
  std::vector<std::string> objectPath;      // DCC_ObjPath
  std::vector<std::string> resourcePath;    // DCC_ResourcePath
  std::string exeOutput;                    // DCC_ExeOutput
  std::string dcuOutput;                    // DCC_DcuOutput
  std::string bplOutput;                    // DCC_BplOutput
  std::string dcpOutput;                    // DCC_DcpOutput

  Toggle optimize = Toggle::Unset;           // DCC_Optimize
  Toggle rangeChecks = Toggle::Unset;        // DCC_RangeChecking
  Toggle overflowChecks = Toggle::Unset;     // DCC_IntegerOverflowCheck
  Toggle assertions = Toggle::Unset;         // DCC_AssertionsAtRuntime
  Toggle localSymbols = Toggle::Unset;       // DCC_LocalDebugSymbols
  Toggle stackFrames = Toggle::Unset;        // DCC_GenerateStackFrames
  Toggle consoleTarget = Toggle::Unset;      // DCC_ConsoleTarget
  // DCC_DebugInformation: 0 none, 1 limited, 2 full; -1 unset.
  int debugInformation = -1;
  // DCC_SymbolReferenceInfo: 0 none, 1 definitions, 2 references; -1 unset.
  int symbolReferences = -1;
  // DCC_MapFile: 1 segments, 2 publics, 3 detailed; 0 none.
  int mapFile = 0;
  std::string imageBase;                     // DCC_ImageBase
  // DCC_UsePackage, when the project links with runtime packages.
  std::vector<std::string> runtimePackages;

  bool operator==(const DelphiOptions&) const = default;
};

// The dcc64 beside the configured DCC32 (`dcc32Path`'s folder, its file
// name's letter case kept), or `configured` ([APPS] DCC64=) when set.
std::string Dcc64Path(std::string_view dcc32Path, std::string_view configured);

}  // namespace velmoran::compose
