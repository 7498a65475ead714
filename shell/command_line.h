#pragma once
// The program's command line: --version and --help, the toolkit's own
// options, a source file, and "--" after which every word is a file.
#include <string>
#include <vector>

namespace velmoran::shell {

struct CommandLine {
  enum class Action { Start, Version, Help, Error };
  Action action = Action::Start;
  // The program name and the toolkit's options with their values, in
  // order: what the application object is to see.
  std::vector<std::string> toolkitArguments;
  // The first other word: the source to open; empty when none.
  std::string source;
  // For Action::Error: one line naming the word.
  std::string error;
};

// Reads argv[0..argc). The toolkit's options are taken with one dash or two
// and with their value after a blank or "=" (-style fusion, --style=fusion).
CommandLine ParseCommandLine(int argc, const char* const* argv);

// What --version and --help print, each ending in a newline.
std::string VersionText(const std::string& version);
std::string HelpText();

}  // namespace velmoran::shell
