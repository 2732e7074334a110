#pragma once
// The CAM session both setup benchmarks start from: every earlier object gone, the hole-making
// operation knowledge and the bundled libraries loaded.
#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "om/ObjectStore.h"

#include <string>

namespace Vorn::Bench
{
inline CAM_session* StartHoleMakingSession()
{
  static const bool registered = []
  {
    CamHost::RegisterCamClasses();
    return true;
  }();
  (void)registered;
  OM::ResetSessionForTesting();
  PARAM_reset_session_for_testing();
  SETUP_set_current_setup(nullptr);
  CAM_session_end();
  CAM_session* session = CAM_session_start();
  session->AskMachiningKnowledge()->SetSourceFilePath(
      UString(std::string(MF_SOURCE_DIR) + "/tests/data/engine/hole_making_operations.xml"));
  session->LoadLibraries(std::string(MF_SOURCE_DIR) + "/data/cam");
  return session;
}
} // namespace Vorn::Bench
