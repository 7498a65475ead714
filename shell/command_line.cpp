/*
 * Sorts the command line into an action, a source file and the arguments kept for the toolkit. One
 * pass over the words decides each by its form and by two name tables, and the first unknown
 * option, --version or --help ends it.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace velmoran::shell {
namespace {

// The options the toolkit (its application object and its platform
// plugins) takes itself; all else that begins with "-" is unknown.
constexpr std::array<std::string_view, 17> kValued = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowtitle", "title", "qwindowicon", "icon", "session", "style", "stylesheet",
    "display", "name", "visual", "qmljsdebugger"};
constexpr std::array<std::string_view, 6> kFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync",
                                                    "testability"};

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  // The toolkit's list needs a program name in front even when argv is empty.
  result.toolkitArguments.emplace_back(argc > 0 ? argv[0] : "velmoran");
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // A lone "-" is too short to be an option and so counts as a file. Only the first file is
    // kept; later ones are dropped without an error.
    if (!options || word.size() < 2 || word[0] != '-') {
      if (result.source.empty()) result.source = word;
      continue;
    }
    if (word == "--") {
      options = false;
      continue;
    }
    // Only the two-dash spelling matches; "-help" ends up as an unknown option.
    if (word == "--version" || word == "--help") {
      result.action = word == "--version" ? CommandLine::Action::Version : CommandLine::Action::Help;
      return result;
    }
    std::string_view name = word.substr(word.starts_with("--") ? 2 : 1);
    const std::size_t equals = name.find('=');
    const bool hasValue = equals != std::string_view::npos;
    // Without "=", equals is npos and the whole name stays.
    name = name.substr(0, equals);
    if (Among(kValued, name)) {
      result.toolkitArguments.emplace_back(word);
      // The next word is taken unseen, so in "-style --help" the second word is the style's value.
      // With "=", the value is already part of the word.
      if (!hasValue && i + 1 < argc) result.toolkitArguments.emplace_back(argv[++i]);
    } else if (Among(kFlags, name) && !hasValue) {
      result.toolkitArguments.emplace_back(word);
    } else {
      // A flag given a value, such as -sync=1, lands here too.
      result.action = CommandLine::Action::Error;
      result.error = "velmoran: unknown option \"" + std::string(word) + "\" (velmoran --help lists the options)";
      return result;
    }
  }
  return result;
}

std::string VersionText(const std::string& version) { return "Velmoran " + version + "\n"; }

std::string HelpText() {
  return "Usage: velmoran [options] [--] [source file]\n"
         "A front end for the Delphi command-line compiler and Free Pascal.\n"
         "\n"
         "  --help      show this help and exit\n"
         "  --version   show the version and exit\n"
         "  --          end of options: the next word is a file, even if it begins with -\n"
         "\n"
         "The toolkit's options are taken as well, such as -style NAME, -platform NAME,\n"
         "-reverse, -stylesheet FILE and -qwindowgeometry WxH+X+Y.\n";
}

}  // namespace velmoran::shell
