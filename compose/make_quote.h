#pragma once
// Writing names and words into a GNU makefile: what make itself reads
// (variable values, rule targets and prerequisites) and what it hands to
// the recipe's shell.
#include <string>
#include <string_view>

namespace velmoran::compose {

// A variable's value or a recipe's text: "$" doubled so make hands it on
// literally; in a variable's value "#" is escaped too, or it opens a comment.
std::string MakeRecipeText(std::string_view text);
std::string MakeValueText(std::string_view text);

// A file name in a rule's target or prerequisite list: "$" doubled, and
// blanks, ":", ";", "#", "*", "?", "[" and "]" escaped, so it stays one name,
// is not globbed and ends no rule.
std::string MakeFileName(std::string_view name);

// Why make cannot name this file in a rule, or empty: a line end ends the
// makefile's line, "%" makes a rule a pattern, "=" makes it a variable's
// assignment, and a trailing backslash joins the next line.
std::string MakeUnnameable(std::string_view name, bool asTarget);

}  // namespace velmoran::compose
