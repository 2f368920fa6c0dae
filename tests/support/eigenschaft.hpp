#pragma once
// A rapidcheck property inside a GoogleTest with its own number of generated cases: a
// property whose case costs a second or more runs fewer than rapidcheck's 100, so the
// suite stays inside CI's budget. RC_PARAMS still sets the seed, a smaller number and
// the reproduction of a failure, which prints its seed and shrunk case as RC_GTEST_PROP does.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>

namespace qv::test {

template <class Testable>
void eigenschaft(int faelle, Testable&& testable) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  rc::detail::TestMetadata metadata;
  metadata.id = std::string(info->test_suite_name()) + "/" + info->name();
  metadata.description = info->name();
  auto params = rc::detail::configuration().testParams;
  params.maxSuccess = std::min(params.maxSuccess, faelle);
  const auto ergebnis = rc::detail::checkTestable(std::forward<Testable>(testable), metadata, params);
  if (!ergebnis.template is<rc::detail::SuccessResult>()) {
    std::ostringstream text;
    rc::detail::printResultMessage(ergebnis, text);
    FAIL() << text.str();
  }
}

}  // namespace qv::test
