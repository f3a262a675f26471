// Names for the cases of parameterised tests. Without a name, a case is
// known to ctest by its printed parameter, which for a struct is the bytes
// of the object (pointers included): different on every build, so `-R` and
// `--rerun-failed` cannot find it again.
//
//   CaseName(text)   the words of `text` joined in CamelCase, letters and
//                    digits only ("a digit ends a name" -> "ADigitEndsAName")
//   NameFromWhat     a name generator for INSTANTIATE_TEST_SUITE_P that names
//                    each case after its `what` member
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace testsupport {

std::string CaseName(std::string_view text);

struct NameFromWhat {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return CaseName(info.param.what);
  }
};

}  // namespace testsupport
