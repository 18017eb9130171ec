// Where the reference archives of other tools are, and whether a test that
// cannot find them (or a tool it needs) may skip.
//
// The folder comes from the environment variable TOVIK_VECTORS, else
// "../shared/vectors" next to the repository. With TOVIK_REQUIRE_ALL=1 (as
// in CI) a missing folder or tool is a failure instead of a skip.
#ifndef TOVIK_TESTS_SUPPORT_VECTORS_H_
#define TOVIK_TESTS_SUPPORT_VECTORS_H_

#include <string>

namespace tovik::testing {

// The folder as an engine path ending in "\", or "" when it does not exist.
std::string VectorsFolder();
bool RequireAll();

}  // namespace tovik::testing

// In a test body: skips (or fails under TOVIK_REQUIRE_ALL) when the vectors
// are absent, and leaves their folder in `var`.
#define TOVIK_REQUIRE_VECTORS(var)                                                         \
  const std::string var = ::tovik::testing::VectorsFolder();                               \
  if (var.empty()) {                                                                       \
    if (::tovik::testing::RequireAll()) FAIL() << "reference archives not found (TOVIK_VECTORS)"; \
    GTEST_SKIP() << "skipped: reference archives not found (set TOVIK_VECTORS)";           \
  }

#endif  // TOVIK_TESTS_SUPPORT_VECTORS_H_
