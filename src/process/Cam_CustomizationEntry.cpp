// The entry camhost calls for the customisation dump of the current CAM session: a debug object
// of process generation initialised at the given level while the host's "Cam_Customization" flag
// is on, as the host does when a knowledge writer asks for the dump.
#include "process/Cam_FeatureProcessDebug.h"

#include "cam/CamSession.h"
#include "cam/Templates.h"
#include "sys/Debug.h"
#include "sys/Error.h"

// -1 without a CAM session or without its template manager (nothing is written); 0 otherwise.
// The host's debug switch and flag are left as they were.
extern "C" int MF_dump_customization(int level, void (*output)(const char* line))
{
  const CAM_session* session = CAM_session_ask_current();
  if (!session || !session->AskOptions() || !session->AskOptions()->AskTemplateManagerName(nullptr))
    return -1;
  const bool wasEnabled = RDEBUG__enabled;
  const int  flag       = RDEBUG_ask_flag("Cam_Customization", -1);
  RDEBUG__enabled       = true;
  Vorn::System::Debug::SetFlag("Cam_Customization", 1);
  Vorn::Cam::FeatureProcessDebug debug;
  debug.Init(output, level);
  if (flag < 0)
    Vorn::System::Debug::UnsetFlag("Cam_Customization");
  else
    Vorn::System::Debug::SetFlag("Cam_Customization", flag);
  RDEBUG__enabled = wasEnabled;
  return 0;
}
