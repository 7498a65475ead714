#pragma once
// Checks that a call throws a given error type with a given message.
#include <functional>
#include <optional>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

namespace velmoran::testing {

// Runs `call` and returns the error of type `Error` it threw; a test failure
// naming `context` and an absent result when it threw nothing. Other errors
// pass on.
template <typename Error>
std::optional<Error> CatchError(const std::function<void()>& call, const std::string& context = {}) {
  try {
    call();
  } catch (const Error& e) {
    return e;
  }
  ADD_FAILURE() << context << (context.empty() ? "" : ": ") << "no " << typeid(Error).name() << " was thrown";
  return std::nullopt;
}

// `call` throws `Error` whose message is `message`.
template <typename Error>
void ExpectThrowWithMessage(const std::function<void()>& call, const std::string& message,
                            const std::string& context = {}) {
  if (const auto e = CatchError<Error>(call, context)) {
    EXPECT_EQ(std::string(e->what()), message) << context;
  }
}

}  // namespace velmoran::testing
