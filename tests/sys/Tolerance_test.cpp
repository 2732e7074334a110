#include "sys/Tolerance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Edge
{
  const char* name;
  double      tolerance;
};

class ToleranceEdges : public ::testing::TestWithParam<Edge>
{
};
} // namespace

TEST(Tolerance, ValuesAreWrittenDownOnce)
{
  EXPECT_EQ(EQ_ask_systol(), 1e-10);
  EXPECT_EQ(EQ_ask_length_tolerance(), 1e-6);
  EXPECT_EQ(EQ_ask_length_squared_tolerance(), 1e-12);
  EXPECT_EQ(EQ_ask_number_tolerance(), 1e-6);
  EXPECT_EQ(EQ_ask_angle_tolerance(), 1e-6);
  EXPECT_EQ(EQ_MAX_DBL, 1e19);
}

// Values a hair inside and a hair outside the tolerance around a base value, at the magnitudes
// where parts live (0, a millimetre value, a large inch-part coordinate).
TEST_P(ToleranceEdges, InsideAndOutside)
{
  const double tol = GetParam().tolerance;
  for (double base : {0.0, 12.5, -2500.0})
  {
    SCOPED_TRACE(base);
    const double inside  = base + 0.99 * tol;
    const double outside = base + 1.01 * tol;

    EXPECT_TRUE(EQ_is_eq(inside, base, tol));
    EXPECT_FALSE(EQ_is_ne(inside, base, tol));
    EXPECT_FALSE(EQ_is_eq(outside, base, tol));
    EXPECT_TRUE(EQ_is_ne(outside, base, tol));
    EXPECT_TRUE(EQ_is_eq(base - 0.99 * tol, base, tol));
    EXPECT_FALSE(EQ_is_eq(base - 1.01 * tol, base, tol));

    // Strict orders need more than the tolerance; the others accept up to it.
    EXPECT_FALSE(EQ_is_gt(inside, base, tol));
    EXPECT_TRUE(EQ_is_gt(outside, base, tol));
    EXPECT_TRUE(EQ_is_ge(base - 0.99 * tol, base, tol));
    EXPECT_FALSE(EQ_is_ge(base - 1.01 * tol, base, tol));
    EXPECT_FALSE(EQ_is_lt(base - 0.99 * tol, base, tol));
    EXPECT_TRUE(EQ_is_lt(base - 1.01 * tol, base, tol));
    EXPECT_TRUE(EQ_is_le(inside, base, tol));
    EXPECT_FALSE(EQ_is_le(outside, base, tol));
  }
  EXPECT_TRUE(EQ_is_zero(0.99 * tol, tol));
  EXPECT_FALSE(EQ_is_zero(-1.01 * tol, tol));
}

INSTANTIATE_TEST_SUITE_P(Host, ToleranceEdges,
                         ::testing::Values(Edge{"systol", EQ_ask_systol()},
                                           Edge{"length", EQ_ask_length_tolerance()},
                                           Edge{"number", EQ_ask_number_tolerance()},
                                           Edge{"angle", EQ_ask_angle_tolerance()}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Tolerance, NoValueYetMagnitude)
{
  // A minimum search that found nothing still holds +EQ_MAX_DBL, and the system tolerance tells.
  EXPECT_TRUE(EQ_is_eq(1e19, EQ_MAX_DBL, EQ_ask_systol()));
  EXPECT_TRUE(EQ_is_lt(1e18, EQ_MAX_DBL, EQ_ask_systol()));
  EXPECT_FALSE(EQ_is_eq(std::nan(""), 0.0, EQ_ask_length_tolerance()));
}
