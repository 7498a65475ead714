#pragma once
// Readable names for parameterised cases: a case struct with a `name` field
// gives its test that name instead of an index.
#include <string>

#include <gtest/gtest.h>

namespace velmoran::testing {

struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace velmoran::testing
