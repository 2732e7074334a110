/*
 * Checks that EnvironmentVariable keeps one reading per process until ResetForTests, and how it
 * interprets values. A test that changes the variable must therefore reset before it expects the
 * new value; the fixture unsets the variable and resets on both sides of each test.
 */
#include "sys/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
constexpr const char* kName = "MF_TEST_ENVIRONMENT_SWITCH";

struct Environment : ::testing::Test
{
  void SetUp() override
  {
    unsetenv(kName);
    Vorn::System::EnvironmentVariable::ResetForTests();
  }
  void TearDown() override
  {
    unsetenv(kName);
    Vorn::System::EnvironmentVariable::ResetForTests();
  }
};
} // namespace

TEST_F(Environment, ValueIsReadOnceAndChangesOnlyAfterReset)
{
  setenv(kName, "first", 1);
  const Vorn::System::EnvironmentVariable early(kName);
  EXPECT_EQ(early.GetValue(), UString("first"));

  setenv(kName, "second", 1);
  const Vorn::System::EnvironmentVariable later(kName);
  EXPECT_EQ(early.GetValue(), UString("first"));
  EXPECT_EQ(later.GetValue(), UString("first")) << "a new object answers the process reading";
  EXPECT_STREQ(ENV_translate_variable(kName), "second") << "the direct look-up reads afresh";

  Vorn::System::EnvironmentVariable::ResetForTests();
  // The older object sees the new value too, so it holds no lasting copy of its own.
  EXPECT_EQ(early.GetValue(), UString("second"));
}

TEST_F(Environment, UnsetStaysUnsetUntilReset)
{
  const Vorn::System::EnvironmentVariable v(kName);
  // This first query also fixes the absence of the variable: setting it to "1" afterwards has no
  // effect until the reset.
  EXPECT_FALSE(v.IsSet());
  setenv(kName, "1", 1);
  EXPECT_FALSE(v.IsEnabled());
  EXPECT_TRUE(v.GetValue().empty());
  Vorn::System::EnvironmentVariable::ResetForTests();
  EXPECT_TRUE(v.IsEnabled());
}

TEST_F(Environment, EnabledValues)
{
  struct Row
  {
    const char* value;
    bool        enabled;
  };
  const Row rows[] = {{"1", true},  {"2", true}, {"yes", true},    {"ON", true},  {"True", true},
                      {"0", false}, {"", false}, {"false", false}, {"No", false}, {"OFF", false}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.value);
    setenv(kName, row.value, 1);
    // Without this reset every row would be judged by the first row's "1".
    Vorn::System::EnvironmentVariable::ResetForTests();
    const Vorn::System::EnvironmentVariable v(kName);
    EXPECT_EQ(v.IsEnabled(), row.enabled);
    // The empty string counts as a value that matches itself, though it does not enable.
    EXPECT_TRUE(v.HasValue(row.value));
  }
  EXPECT_FALSE(Vorn::System::EnvironmentVariable(kName).HasValue("2 "));
}
