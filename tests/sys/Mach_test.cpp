/*
 * Checks the classification of doubles as number, NaN or infinite, and the queries for user and
 * node name.
 */
#include "sys/Mach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Mach, ClassifyDouble)
{
  struct Row
  {
    double value;
    int    expected;
  };
  // Zeros of both signs, the smallest denormal and the largest double count as numbers; the sign
  // of a NaN or an infinity makes no difference.
  const Row rows[] = {
      {0.0, MACH_REAL_NUMBER},
      {-0.0, MACH_REAL_NUMBER},
      {12.5, MACH_REAL_NUMBER},
      {std::numeric_limits<double>::denorm_min(), MACH_REAL_NUMBER},
      {std::numeric_limits<double>::max(), MACH_REAL_NUMBER},
      {std::numeric_limits<double>::quiet_NaN(), MACH_REAL_NAN},
      {-std::numeric_limits<double>::quiet_NaN(), MACH_REAL_NAN},
      {std::numeric_limits<double>::signaling_NaN(), MACH_REAL_NAN},
      {std::numeric_limits<double>::infinity(), MACH_REAL_INFINITE},
      {-std::numeric_limits<double>::infinity(), MACH_REAL_INFINITE},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(MACH_classify_double(&r.value), r.expected);
  }
  // A null pointer is answered as NaN instead of being read.
  EXPECT_EQ(MACH_classify_double(nullptr), MACH_REAL_NAN);
  // The plain values are pinned too, so renumbering the constants fails here.
  EXPECT_EQ(MACH_REAL_NAN, 4);
  EXPECT_EQ(MACH_REAL_NUMBER, 2);
}

TEST(Mach, UserAndNodeNames)
{
  EXPECT_FALSE(MACH_ask_username().empty());
  EXPECT_FALSE(MACH_ask_nodename().empty());
  EXPECT_EQ(MACH_ask_username(), MACH_ask_username());
}
