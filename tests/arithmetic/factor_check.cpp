// Compiled, not run, by factor_checks.cmake: the exact-arithmetic helpers given FACTORS (one factor
// or a chain). Where EXPECT_LEAST and EXPECT_MOST are given, the range of input exponents that the
// helpers leave to the plain path must be exactly that; where OFFSET is given, whether that offset
// hides the products of every value below the range must be EXPECT_HIDES.
#include "ieee_double.h"

bool PlainPathFor(const double& value) { return ieee::ProductsStayNormal<FACTORS>(value); }

#ifdef EXPECT_LEAST
static_assert(ieee::kLeastPlainExponent<FACTORS> == EXPECT_LEAST, "least plain exponent");
static_assert(ieee::kMostPlainExponent<FACTORS> == EXPECT_MOST, "most plain exponent");
#endif

#ifdef OFFSET
static_assert(ieee::kOffsetHidesTinyProducts<OFFSET, FACTORS> == EXPECT_HIDES, "offset hides tiny products");
#endif
