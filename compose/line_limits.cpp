/*
 * Measures a command line against the start limits and words the refusal, with an empty string
 * meaning that it fits. ArgumentsTooLong chooses the way: with limits.windows set, it hands the
 * estimate of WindowsLineLength to WindowsLineTooLong; otherwise it adds up the bytes itself and
 * tests the longest argument before the total.
 */
#include "compose/line_limits.h"

#include <algorithm>

namespace velmoran::compose {
namespace {

// Each argument and each entry of the environment costs its bytes, its
// closing NUL and a pointer on the new program's stack.
constexpr std::size_t kPointer = sizeof(void*);

// Counts the paths that will gain a drive prefix: "/a;/b" gives 2, and "-FE/out" gives 1 through
// the fallback below.
std::size_t PathStarts(std::string_view text) {
  std::size_t n = text.starts_with('/') ? 1 : 0;
  for (std::size_t i = text.find(";/"); i != std::string_view::npos; i = text.find(";/", i + 2)) ++n;
  if (n == 0 && text.find('/') != std::string_view::npos) n = 1;  // after a switch's letters
  return n;
}

}  // namespace

std::size_t WindowsLineLength(const std::vector<std::string>& arguments) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (i > 0) ++length;  // the blank before it
    // A drive form is two characters longer: "/a" becomes "Z:\a", 2 to 4.
    length += a.size() + 2 * PathStarts(a);
    // An empty argument needs its quotes, or it would vanish from the line.
    const bool quoted = i == 0 || a.empty() || a.find_first_of(" \t\"") != std::string::npos;
    if (quoted) length += 2;
    // One more for the backslash that escapes each inner quote.
    length += static_cast<std::size_t>(std::count(a.begin(), a.end(), '"'));
  }
  return length;
}

std::string WindowsLineTooLong(std::size_t characters) {
  if (characters <= kWindowsCommandLineLimit) return {};
  return "The command line is " + std::to_string(characters) + " characters long; Windows starts a program with at most " +
         std::to_string(kWindowsCommandLineLimit);
}

std::string ArgumentsTooLong(const std::vector<std::string>& arguments, const CommandLineLimits& limits) {
  if (limits.windows) return WindowsLineTooLong(WindowsLineLength(arguments));
  std::size_t total = kPointer;  // the list's closing null pointer
  std::size_t longest = 0;
  for (const std::string& a : arguments) {
    // With 8-byte pointers, "fpc" and "a.pas" take 8 + 12 + 14 = 34 bytes.
    total += a.size() + 1 + kPointer;
    longest = std::max(longest, a.size());
  }
  if (longest > limits.argumentBytes)
    return "An argument of the command line is " + std::to_string(longest) +
           " bytes long; Linux starts a program with at most " + std::to_string(limits.argumentBytes) + " in one";
  if (total > limits.totalBytes)
    return "The command line takes " + std::to_string(total) + " bytes; Linux starts a program with at most " +
           std::to_string(limits.totalBytes) + " beside this environment";
  return {};
}

}  // namespace velmoran::compose
