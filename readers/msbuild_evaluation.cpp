/*
 * Evaluates MSBuild properties and conditions on plain strings, with one table of values that
 * grows as groups are applied. Apply asks Condition whether a group or property counts, then
 * stores the expanded value; Condition runs a ConditionParser, which calls back into Expand for
 * its operands. Expand replaces macros through Lookup, which sees just what has been set so far,
 * so groups must be applied in document order. All expansions draw on one budget. Text that is not
 * understood makes a condition false or a macro empty, and is noted once.
 */
#include "readers/msbuild_evaluation.h"

#include <charconv>

#include "base/text.h"

namespace velmoran::readers {
namespace {

using base::EqualsNoCase;

// Conditions of real projects nest three or four levels; a deeper one is
// not understood rather than followed down the stack.
constexpr int kMaxConditionDepth = 64;

// A condition or macro named in a note is cut to this many characters.
constexpr std::size_t kMaxNoted = 80;

bool IsNameStart(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) noexcept { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-'; }

// Rejects property functions such as X.Trim(), since neither '.' nor '(' can be part of a name;
// Expand relies on this.
bool IsName(std::string_view text) noexcept {
  if (text.empty() || !IsNameStart(text[0])) return false;
  for (const char c : text)
    if (!IsNameChar(c)) return false;
  return true;
}

std::string Shortened(std::string_view text) {
  if (text.size() <= kMaxNoted) return std::string(text);
  return std::string(text.substr(0, kMaxNoted)) + "...";
}

// The whole text has to be a number once blanks are trimmed: " 7 " and "10.5" are, "3x" and "" are
// not. from_chars ignores the locale, so the decimal sign is a point everywhere.
std::optional<double> Number(std::string_view text) {
  text = base::TrimBlanks(text);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A value standing alone as a condition: MSBuild's boolean words.
std::optional<bool> BooleanWord(std::string_view text) {
  // The negated words are needed for quoted text such as '!false', which reaches this point whole;
  // an unquoted leading '!' has already been taken by Unary.
  for (const std::string_view yes : {"true", "on", "yes", "!false", "!off", "!no"})
    if (EqualsNoCase(text, yes)) return true;
  for (const std::string_view no : {"false", "off", "no", "!true", "!on", "!yes"})
    if (EqualsNoCase(text, no)) return false;
  return std::nullopt;
}

// The end of "$(...)" whose "(" is at `at`: one past its matching ")", or
// npos when it is not closed.
std::size_t MacroEnd(std::string_view text, std::size_t at) noexcept {
  // Starts at 1 for the "(" at `at`, so inner macros are stepped over: in "$(A$(B))" the count
  // goes to 2 and back, and the result is 8, the end of the text.
  int depth = 1;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) return i + 1;
  }
  return std::string_view::npos;
}

enum class Operator : std::uint8_t { None, Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };

// Recursive descent over one condition, evaluating as it goes.
class ConditionParser {
 public:
  ConditionParser(std::string_view text, MsbuildEvaluation& evaluation) : s_(text), evaluation_(evaluation) {}

  // Text left over after a complete expression also counts as not understood: in "'a'=='a' x" the
  // comparison holds, but the x gives nullopt.
  std::optional<bool> Evaluate() {
    const bool value = Or();
    Skip();
    if (bad_ || at_ != s_.size()) return std::nullopt;
    return value;
  }

 private:
  struct Operand {
    std::string text;
    std::optional<bool> function;  // the result of Exists() and the like
  };

  void Skip() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n')) ++at_;
  }
  // Takes the word only where it ends: "or" does not match the start of "order". On failure at_
  // has moved past blanks at most.
  bool Keyword(std::string_view word) {
    Skip();
    if (s_.size() - at_ < word.size() || !EqualsNoCase(s_.substr(at_, word.size()), word)) return false;
    if (at_ + word.size() < s_.size() && IsNameChar(s_[at_ + word.size()])) return false;
    at_ += word.size();
    return true;
  }
  bool Deeper() {
    if (++depth_ > kMaxConditionDepth) bad_ = true;
    return !bad_;
  }

  bool Or() {
    if (!Deeper()) return false;
    // In the loop the next operand stands before `|| value`, so it is parsed even when the result
    // is already true. The other way round its text would stay unread and Evaluate would give
    // nullopt. And does the same.
    bool value = And();
    while (!bad_ && Keyword("or")) value = And() || value;
    --depth_;
    return value;
  }
  bool And() {
    bool value = Unary();
    while (!bad_ && Keyword("and")) value = Unary() && value;
    return value;
  }
  // Binds looser than a comparison: !'a'=='b' negates the whole of 'a'=='b' and gives true. A '!'
  // followed by '=' is not taken as a negation.
  bool Unary() {
    Skip();
    if (at_ < s_.size() && s_[at_] == '!' && (at_ + 1 >= s_.size() || s_[at_ + 1] != '=')) {
      ++at_;
      if (!Deeper()) return false;
      const bool value = !Unary();
      --depth_;
      return value;
    }
    return Comparison();
  }
  bool Comparison() {
    Skip();
    if (at_ < s_.size() && s_[at_] == '(') {
      ++at_;
      const bool value = Or();
      Skip();
      if (at_ >= s_.size() || s_[at_] != ')') bad_ = true;
      // Without a ")" this can step past the end of the text; bad_ is set by then, and it stops
      // the loops that would read on.
      ++at_;
      return value;
    }
    Operand left;
    if (!TakeOperand(left)) return false;
    const Operator op = TakeOperator();
    if (op == Operator::None) {
      if (left.function) return *left.function;
      const std::optional<bool> word = BooleanWord(left.text);
      if (!word) bad_ = true;
      return word.value_or(false);
    }
    Operand right;
    if (!TakeOperand(right)) return false;
    if (op == Operator::Equal) return EqualsNoCase(left.text, right.text);
    if (op == Operator::NotEqual) return !EqualsNoCase(left.text, right.text);
    // Order is by number, so '9' < '10' holds, which a comparison of the texts would deny.
    const std::optional<double> a = Number(left.text);
    const std::optional<double> b = Number(right.text);
    if (!a || !b) {
      bad_ = true;
      return false;
    }
    switch (op) {
      case Operator::Less: return *a < *b;
      case Operator::Greater: return *a > *b;
      case Operator::LessEqual: return *a <= *b;
      default: return *a >= *b;
    }
  }

  Operator TakeOperator() {
    Skip();
    const std::string_view rest = s_.substr(at_);
    // The two-character operators come first, as "<" would otherwise match the start of "<=" and
    // leave a stray "=".
    constexpr std::pair<std::string_view, Operator> kOperators[] = {
        {"==", Operator::Equal},     {"!=", Operator::NotEqual}, {"<=", Operator::LessEqual},
        {">=", Operator::GreaterEqual}, {"<", Operator::Less},   {">", Operator::Greater}};
    for (const auto& [text, op] : kOperators) {
      if (rest.starts_with(text)) {
        at_ += text.size();
        return op;
      }
    }
    return Operator::None;
  }

  bool TakeOperand(Operand& operand) {
    Skip();
    if (at_ >= s_.size()) {
      bad_ = true;
      return false;
    }
    if (s_[at_] == '\'') {
      // The closing quote is sought before macros are expanded, so an apostrophe in a property's
      // value does not end the operand.
      const std::size_t close = s_.find('\'', at_ + 1);
      if (close == std::string_view::npos) {
        bad_ = true;
        return false;
      }
      operand.text = evaluation_.Expand(s_.substr(at_ + 1, close - at_ - 1));
      at_ = close + 1;
      return true;
    }
    // An unquoted word: letters, digits and macros up to a blank or an operator.
    const std::size_t begin = at_;
    while (at_ < s_.size()) {
      const char c = s_[at_];
      // A macro is stepped over whole, so blanks, parentheses or operators inside it do not end
      // the word.
      if (c == '$' && at_ + 1 < s_.size() && s_[at_ + 1] == '(') {
        const std::size_t end = MacroEnd(s_, at_ + 1);
        if (end == std::string_view::npos) break;
        at_ = end;
        continue;
      }
      // A '!' ends a word except at its start: a!='b' stops before the operator, while in 'x' ==
      // !true the right operand is "!true".
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ')' || c == '=' || c == '<' ||
          c == '>' || c == '\'' || (c == '!' && at_ > begin))
        break;
      ++at_;
    }
    const std::string_view word = s_.substr(begin, at_ - begin);
    if (word.empty()) {
      bad_ = true;
      return false;
    }
    const std::size_t afterWord = at_;
    Skip();
    if (IsName(word) && at_ < s_.size() && s_[at_] == '(') return TakeFunction(word, operand);
    at_ = afterWord;
    operand.text = evaluation_.Expand(word);
    return true;
  }

  // Exists('path') and HasTrailingSlash('path'); any other function is not
  // understood.
  bool TakeFunction(std::string_view name, Operand& operand) {
    ++at_;
    Operand argument;
    if (!TakeOperand(argument)) return false;
    Skip();
    if (at_ >= s_.size() || s_[at_] != ')') {
      bad_ = true;
      return false;
    }
    ++at_;
    const std::string_view path = base::TrimBlanks(argument.text);
    if (EqualsNoCase(name, "Exists")) {
      operand.function = !path.empty() && evaluation_.ExistsCallback(path);
    } else if (EqualsNoCase(name, "HasTrailingSlash")) {
      operand.function = !path.empty() && (path.back() == '\\' || path.back() == '/');
    } else {
      bad_ = true;
      return false;
    }
    return true;
  }

  std::string_view s_;
  MsbuildEvaluation& evaluation_;
  std::size_t at_ = 0;
  int depth_ = 0;
  bool bad_ = false;
};

}  // namespace

std::string LowerName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = base::LowerAscii(c);
  return lower;
}

// The budget is read from context_, not from the parameter, which has been moved from by then;
// this needs context_ to be declared before budget_.
MsbuildEvaluation::MsbuildEvaluation(MsbuildContext context, std::unordered_set<std::string> declared)
    : context_(std::move(context)), declared_(std::move(declared)), budget_(context_.budget) {
  for (const auto& [name, value] : context_.fixed) fixed_[LowerName(name)] = value;
}

bool MsbuildEvaluation::ExistsCallback(std::string_view path) const {
  return context_.exists && context_.exists(path);
}

void MsbuildEvaluation::NoteOnce(std::vector<std::string>& list, std::unordered_set<std::string>& seen,
                                 std::string item) {
  if (seen.insert(LowerName(item)).second) list.push_back(std::move(item));
}

std::optional<std::string> MsbuildEvaluation::Value(std::string_view name) const {
  const std::string key = LowerName(name);
  if (const auto fixed = fixed_.find(key); fixed != fixed_.end()) return fixed->second;
  if (const auto found = properties_.find(key); found != properties_.end()) return found->second.value;
  return std::nullopt;
}

// nullopt makes Expand note the macro as unknown, an empty string does not. A value set by the
// file hides an environment variable of the same name.
std::optional<std::string> MsbuildEvaluation::Lookup(std::string_view name) {
  if (std::optional<std::string> value = Value(name)) return value;
  if (context_.environment) {
    if (std::optional<std::string> value = context_.environment(name)) return value;
  }
  if (declared_.contains(LowerName(name))) return std::string();
  return std::nullopt;
}

// One pass from left to right; inserted values are not scanned again, as those the file set were
// already expanded in Apply.
std::string MsbuildEvaluation::Expand(std::string_view text) {
  std::string out;
  const auto append = [this, &out](std::string_view piece) {
    if (piece.size() > budget_) {
      piece = piece.substr(0, budget_);
      cut_ = true;
    }
    budget_ -= piece.size();
    out += piece;
  };
  std::size_t at = 0;
  while (at < text.size() && budget_ > 0) {
    const std::size_t macro = text.find("$(", at);
    if (macro == std::string_view::npos) {
      append(text.substr(at));
      break;
    }
    append(text.substr(at, macro - at));
    const std::size_t end = MacroEnd(text, macro + 1);
    if (end == std::string_view::npos) {
      append(text.substr(macro));
      break;
    }
    const std::string_view inner = base::TrimBlanks(text.substr(macro + 2, end - macro - 3));
    // Property functions and anything else but a plain name are not
    // evaluated: they expand to nothing and are named, as unknown macros.
    const std::optional<std::string> value = IsName(inner) ? Lookup(inner) : std::nullopt;
    if (value) {
      append(*value);
    } else {
      NoteOnce(unknownMacros_, unknownSeen_, Shortened(text.substr(macro, end - macro)));
    }
    at = end;
  }
  if (at < text.size() && budget_ == 0) cut_ = true;
  return out;
}

bool MsbuildEvaluation::Condition(std::string_view condition) {
  if (base::TrimBlanks(condition).empty()) return true;
  const std::optional<bool> value = ConditionParser(condition, *this).Evaluate();
  if (!value) NoteOnce(badConditions_, badSeen_, Shortened(condition));
  return value.value_or(false);
}

void MsbuildEvaluation::Apply(const MsbuildPropertyGroup& group) {
  if (!Condition(group.condition)) return;
  for (const MsbuildProperty& property : group.properties) {
    if (!Condition(property.condition)) continue;
    std::string key = LowerName(property.name);
    // The chosen configuration and platform hold, whatever the file sets.
    if (fixed_.contains(key)) continue;
    // Expanded before the entry is touched, so a value naming itself reads the old one: "B;$(X)"
    // over "A" stores "B;A".
    std::string value = Expand(base::TrimBlanks(property.value));
    // An existing entry keeps the name as first spelt and its place in setNames_; only the value
    // is replaced.
    auto [entry, added] = properties_.try_emplace(std::move(key), Entry{property.name, {}});
    if (added) setNames_.push_back(property.name);
    entry->second.value = std::move(value);
  }
}

}  // namespace velmoran::readers
