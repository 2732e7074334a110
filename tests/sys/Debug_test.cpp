/*
 * Checks the debug flags and the token list, both kept process-wide; the fixture resets them after
 * each test so that no flag or token reaches the next one.
 */
#include "sys/Debug.h"

#include <gtest/gtest.h>

namespace
{
struct DebugFlags : ::testing::Test
{
  void TearDown() override { Vorn::System::Debug::ResetForTests(); }
};
} // namespace

TEST_F(DebugFlags, UnsetFlagAnswersTheDefaultWhateverTheSwitch)
{
  for (bool on : {false, true})
  {
    SCOPED_TRACE(on);
    RDEBUG__enabled = on;
    // Asking with default 1 and then 0 shows that the answer comes from the caller.
    EXPECT_EQ(RDEBUG_ask_flag("Cam_RefactorCreateFeatureProcess", 1), 1);
    EXPECT_EQ(RDEBUG_ask_flag("obrix", 0), 0);
  }
}

TEST_F(DebugFlags, SetFlagAnswersItsValueUntilUnset)
{
  // The value 0 differs from the default 1, so a stored zero cannot pass for an unset flag.
  Vorn::System::Debug::SetFlag("Cam_FeatureProcess", 0);
  EXPECT_EQ(RDEBUG_ask_flag("Cam_FeatureProcess", 1), 0);
  Vorn::System::Debug::UnsetFlag("Cam_FeatureProcess");
  EXPECT_EQ(RDEBUG_ask_flag("Cam_FeatureProcess", 1), 1);
}

TEST_F(DebugFlags, TokensAreRegisteredOnce)
{
  RDEBUG_register_token("dumpLibToolCache");
  RDEBUG_register_token("dumpLibToolCache");
  RDEBUG_register_token("clearLibToolCache");
  // The repeated token appears once, and the order is that of first registration.
  EXPECT_EQ(Vorn::System::Debug::RegisteredTokens(),
            (std::vector<std::string>{"dumpLibToolCache", "clearLibToolCache"}));
  EXPECT_EQ(RDEBUG_ask_flag("dumpLibToolCache", 0), 0) << "registering sets no value";
}
