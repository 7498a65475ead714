// MSBuild's conditions and expansion as a .dproj uses them.
#include "readers/msbuild_evaluation.h"

#include <gtest/gtest.h>

#include <string>

namespace velmoran::readers {
namespace {

// Each call builds a new evaluation whose answers depend only on the values here, not on the
// machine's environment or disk. HOMEDRIVE is the one environment name that resolves. The four
// names in the last argument have no value yet but are declared, so reading them gives empty text
// instead of an unknown macro.
MsbuildEvaluation WithConfig() {
  MsbuildContext context;
  context.fixed = {{"Config", "Debug"}, {"Platform", "Win64"}};
  context.environment = [](std::string_view name) -> std::optional<std::string> {
    if (name == "HOMEDRIVE") return std::string("C:");
    return std::nullopt;
  };
  // The comparison is exact, so a path must arrive already expanded and unquoted. An empty path
  // matches neither name, which is what makes !Exists('') true.
  context.exists = [](std::string_view path) { return path == "lib\\x.pas" || path == "lib"; };
  return MsbuildEvaluation(std::move(context), {"base", "cfg_1", "cfg_1_win64", "dcc_define"});
}

// A condition that is not understood also evaluates to false, so value alone can't tell it from a
// plain false; understood checks that through BadConditions.
struct ConditionCase {
  const char* condition;
  bool value;
  bool understood;
};

TEST(MsbuildEvaluation, ConditionsFollowMsbuildsLanguage) {
  const ConditionCase cases[] = {
      {"", true, true},
      {"'$(Config)'=='Debug'", true, true},
      {"'$(Config)'=='DEBUG'", true, true},  // letter case ignored
      {"'$(Config)' == 'Release'", false, true},
      {"'$(Config)'!='Release'", true, true},
      {"'$(Base)'!=''", false, true},  // declared, unset: empty
      {"'$(Config)'=='Base' or '$(Base)'!=''", false, true},
      {"('$(Platform)'=='Win64' and '$(Config)'=='Debug') or '$(Cfg_1_Win64)'!=''", true, true},
      {"'$(Platform)'=='Win64' AND ('$(Config)'=='Release' OR '$(Config)'=='Debug')", true, true},
      {"!('$(Config)'=='Debug')", false, true},
      {"!!true", true, true},
      {"'a'=='b' or 'a'=='a' and 'b'=='c'", false, true},  // and binds tighter
      {"Exists('lib\\x.pas')", true, true},
      {"exists('lib\\y.pas')", false, true},
      {"!Exists('')", true, true},
      {"HasTrailingSlash('lib\\')", true, true},
      {"HasTrailingSlash('$(HOMEDRIVE)/')", true, true},
      {"HasTrailingSlash('lib')", false, true},
      {"$(Config)==Debug", true, true},  // unquoted operands
      {"'10' < '9'", false, true},       // numbers compare as numbers
      {"'2' >= '2'", true, true},
      {"true", true, true},
      {"'$(Config)'", false, false},       // a value that is no boolean
      {"'$(Config)'=='Debug", false, false},  // unterminated quote
      {"('a'=='a'", false, false},
      {"'a'=='a')", false, false},
      {"Glob('x')", false, false},
      {"'a' < 'b'", false, false},
      {"'a'==", false, false},
  };
  for (const ConditionCase& c : cases) {
    // A new evaluation for each row keeps a bad condition recorded by one row from counting
    // against the next.
    MsbuildEvaluation evaluation = WithConfig();
    EXPECT_EQ(evaluation.Condition(c.condition), c.value) << c.condition;
    EXPECT_EQ(evaluation.BadConditions().empty(), c.understood) << c.condition;
  }
}

// A condition nested past any real project's is not understood, not
// followed down the stack.
TEST(MsbuildEvaluation, DeepConditionsAreNotUnderstood) {
  MsbuildEvaluation evaluation = WithConfig();
  const std::string deep = std::string(100000, '(') + "true" + std::string(100000, ')');
  EXPECT_FALSE(evaluation.Condition(deep));
  EXPECT_EQ(evaluation.BadConditions().size(), 1u);
  EXPECT_FALSE(evaluation.Condition(std::string(100000, '!') + "true"));
  // Four levels of brackets still evaluate, on the same evaluation that has just refused two
  // conditions.
  EXPECT_TRUE(evaluation.Condition("((((!false))))"));
}

TEST(MsbuildEvaluation, ValuesExpandAsTheyAreMet) {
  MsbuildEvaluation evaluation = WithConfig();
  // Order matters here: DCC_Define first becomes "DEBUG;", its own name still being empty, and the
  // later entry puts "TRACE;" before that. Config stays Debug despite the assignment, so the
  // condition on Skipped is false.
  evaluation.Apply({"", {{"DCC_Define", "DEBUG;$(DCC_Define)", ""},
                         {"Out", " .\\$(Platform)\\$(Config) ", ""},
                         {"DCC_Define", "TRACE;$(dcc_define)", ""},  // names ignore case
                         {"Config", "Release", ""},                   // the chosen one holds
                         {"Skipped", "x", "'$(Config)'=='Release'"},
                         {"Drive", "$(HOMEDRIVE)\\$(Nowhere)\\$(Nowhere)$([System.IO.Path]::GetTempPath())", ""}}});
  // A false condition on the group leaves out its properties, even one with no condition of its
  // own.
  evaluation.Apply({"'$(Config)'=='Release'", {{"Never", "x", ""}}});
  EXPECT_EQ(evaluation.Value("DCC_DEFINE"), "TRACE;DEBUG;");
  EXPECT_EQ(evaluation.Value("Out"), ".\\Win64\\Debug");
  EXPECT_EQ(evaluation.Value("Config"), "Debug");
  EXPECT_FALSE(evaluation.Value("Skipped"));
  EXPECT_FALSE(evaluation.Value("Never"));
  // "C:" and the two literal backslashes remain, as both unknown macros and the property function
  // expand to nothing.
  EXPECT_EQ(evaluation.Value("Drive"), "C:\\\\");
  // Each unknown macro once, property functions among them.
  EXPECT_EQ(evaluation.UnknownMacros(),
            (std::vector<std::string>{"$(Nowhere)", "$([System.IO.Path]::GetTempPath())"}));
  // A name set twice is listed once, in its first spelling and place; the fixed Config and the
  // skipped properties are absent.
  EXPECT_EQ(evaluation.SetNames(), (std::vector<std::string>{"DCC_Define", "Out", "Drive"}));
}

// A value that names itself twice doubles at each step; the expansion stops
// at its budget instead of growing past memory.
TEST(MsbuildEvaluation, DoublingValuesAreCutAtTheBudget) {
  MsbuildContext context;
  context.budget = 1u << 20;
  MsbuildEvaluation evaluation(std::move(context), {});
  MsbuildPropertyGroup group;
  group.properties.push_back({"A", "xx", ""});
  // From 2 characters, 19 doublings already reach 1,048,576, the whole budget, so 200 steps are
  // sure to pass it.
  for (int i = 0; i < 200; ++i) group.properties.push_back({"A", "$(A)$(A)", ""});
  evaluation.Apply(group);
  EXPECT_TRUE(evaluation.Cut());
  EXPECT_LE(evaluation.Value("A")->size(), std::size_t{1} << 20);
}

}  // namespace
}  // namespace velmoran::readers
