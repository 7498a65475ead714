// A source's first word decides what fpc builds of it.
#include <gtest/gtest.h>

#include "compose/source_kind.h"

namespace velmoran::compose {
namespace {

TEST(TargetTypeOfSource, FirstWordAfterCommentsDecides) {
  struct Case {
    const char* text;
    std::optional<TargetType> type;
  };
  const Case cases[] = {
      {"program Hello;", TargetType::Program},
      {"UNIT Greet;\ninterface", TargetType::Unit},
      {"library Shared;", TargetType::Dll},
      {"\xEF\xBB\xBF{ header }\n(* more *)\r\n// line\n  unit x;", TargetType::Unit},
      {"{$mode objfpc}{$H+}\nlibrary l;", TargetType::Dll},
      // No header at all: fpc compiles a program.
      {"uses SysUtils; begin end.", TargetType::Program},
      {"begin end.", TargetType::Program},
      {"", TargetType::Program},
      {"units_are_not_unit;", TargetType::Program},
      {"{ never closed unit", std::nullopt},
      {"(* never closed", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TargetTypeOfSource(c.text), c.type) << c.text;
}

}  // namespace
}  // namespace velmoran::compose
