// Program entry: --version and --help answer without a window; unknown
// options are named; the toolkit's options (-reverse, -style ...) and a
// source file to open (velmoran Hello.dpr, or after "--") reach
// RunApplication.
#include <cstdio>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "ui/application.h"

int main(int argc, char** argv) {
  using velmoran::shell::CommandLine;
  const CommandLine parsed = velmoran::shell::ParseCommandLine(argc, argv);
  switch (parsed.action) {
    case CommandLine::Action::Version:
      std::fputs(velmoran::shell::VersionText(VELMORAN_VERSION).c_str(), stdout);
      return 0;
    case CommandLine::Action::Help:
      std::fputs(velmoran::shell::HelpText().c_str(), stdout);
      return 0;
    case CommandLine::Action::Error:
      std::fprintf(stderr, "%s\n", parsed.error.c_str());
      return 2;
    case CommandLine::Action::Start: break;
  }
  // The application object keeps pointers into argv for its lifetime.
  std::vector<std::string> words = parsed.toolkitArguments;
  std::vector<char*> toolkit;
  for (std::string& word : words) toolkit.push_back(word.data());
  toolkit.push_back(nullptr);
  int count = static_cast<int>(words.size());
  return velmoran::ui::RunApplication(count, toolkit.data(), parsed.source);
}
