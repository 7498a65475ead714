#pragma once
// The one interface every compiler dialect implements: what its switches
// are, how its command line, batch file or script and makefile read, and
// which files it writes. compose.cpp picks the dialect and does what all
// share (reading the target type, joining makefile lines); everything that
// differs between compilers is here.
#include <string>
#include <string_view>
#include <vector>

#include "compose/compose.h"

namespace velmoran::compose {

class DialectRules {
 public:
  // Whether the compiler's file name, its folder and extension dropped
  // (`stem`), names this dialect. Asked in the order of the dialect table.
  virtual bool NamesCompiler(std::string_view stem) const noexcept = 0;

  // What the window does differently for this dialect's compiler.
  virtual DialectTraits Traits() const noexcept = 0;
  // The caption an option's control shows; empty for its designed caption.
  virtual std::string_view OptionCaption(Option option) const noexcept = 0;

  virtual bool OptionApplicable(const TargetPlatform& target, Option option) const noexcept = 0;
  virtual bool TargetButtonApplicable(TargetButton button) const noexcept = 0;
  virtual bool SettingApplicable(Setting setting) const noexcept = 0;

  // Everything but the target type, which every dialect reads the same way.
  virtual CommandLineComposition CommandLine(const CompositionInput& input) const = 0;
  // The makefile's lines for the composed command line.
  // `error` gets why no makefile can be written, if so.
  virtual std::vector<std::string> Makefile(const CompositionInput& input,
                                            const CommandLineComposition& commandLine,
                                            std::string& error) const = 0;
  // What ends each line of an exported makefile.
  virtual std::string_view MakefileLineEnd() const noexcept = 0;

  // The content of the saved batch file or script.
  virtual std::string BatchFileBytes(const CompositionInput& input, std::string_view commandLine) const = 0;
  // The file the makefile builds; empty when there is none.
  virtual std::string TargetFileName(const TargetPlatform& target, TargetType targetType,
                                     std::string_view sourceName) const = 0;
  // The program Run starts.
  virtual std::string RunTargetPath(const CompositionInput& input) const = 0;

 protected:
  ~DialectRules() = default;
};

}  // namespace velmoran::compose
