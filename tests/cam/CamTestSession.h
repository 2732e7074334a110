#pragma once
// A fresh host session for each CAM test: no objects, no undo journal or update log, parameter
// updates on, no current setup or CAM session, and a new millimetre work part.

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "support/CamFixture.h"

#include <gtest/gtest.h>

namespace Vorn::Test
{
class CamSession : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CamHost::RegisterCamClasses();
    OM::ResetSessionForTesting();
    PARAM_reset_session_for_testing();
    SETUP_set_current_setup(nullptr);
    CAM_session_end();
    m_part = PART_create_part("cam_test", PART_millimetres);
  }
  void TearDown() override
  {
    CAM_session_end();
    OM::ResetSessionForTesting();
  }

  tag_t m_part = NULL_TAG;
};

// A session whose work part holds the three-operation setup of the CAM fixtures.
class ThreeOperationSession : public CamSession
{
protected:
  void SetUp() override
  {
    CamSession::SetUp();
    cam = BuildCamContext(ThreeOperationSetup(), m_part);
  }

  CamContext cam;
};
} // namespace Vorn::Test
