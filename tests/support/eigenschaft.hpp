#pragma once
// A property checked inside the running GoogleTest with a run count of its own: the
// suite's time goes where the property needs it, not by one global count. RC_PARAMS
// still sets the seed (and a max_success there wins); a failure names the seed that
// repeats it and the shrunk case.
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace qv::test {

template <typename Eigenschaft>
void eigenschaft_pruefen(int laeufe, Eigenschaft&& eigenschaft) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  rc::detail::TestMetadata metadata;
  metadata.id = std::string(info->test_suite_name()) + "/" + info->name();
  metadata.description = info->name();
  rc::detail::TestParams params = rc::detail::configuration().testParams;
  const char* gesetzt = std::getenv("RC_PARAMS");
  if (!gesetzt || std::string(gesetzt).find("max_success") == std::string::npos) params.maxSuccess = laeufe;
  const auto ergebnis = rc::detail::checkTestable(std::forward<Eigenschaft>(eigenschaft), metadata, params);
  if (ergebnis.template is<rc::detail::SuccessResult>()) return;
  std::ostringstream text;
  rc::detail::printResultMessage(ergebnis, text);
  FAIL() << text.str() << "\nWiederholen mit RC_PARAMS=\"seed=" << params.seed << "\"";
}

}  // namespace qv::test
