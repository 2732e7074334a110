#pragma once
// A fresh object-model session for each test over the test family: the family registered, no
// objects, no undo journal or update log, and the family's hooks back to their defaults.

#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"

#include <gtest/gtest.h>

namespace Vorn::OmTest
{
class FamilySession : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterTestFamily();
    OM::ResetSessionForTesting();
    ResetHooks();
  }
  void TearDown() override
  {
    OM::ResetSessionForTesting();
    ResetHooks();
  }
};
} // namespace Vorn::OmTest
