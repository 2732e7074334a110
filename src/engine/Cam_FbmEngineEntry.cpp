// The engine as the host program starts it for a knowledge library: the CAM session names the
// library, and the engine is created from the installed kit, given the tolerance defaults and made
// to load that library. Failures are the library's errors, raised to the caller.
#include "cam/CamSession.h"
#include "cam/MachiningKnowledge.h"
#include "engine/Cam_FbmEngine.h"

// A new engine, owned by the caller (deleted through the engine core's destructor).
extern "C" Vorn::Mfg::Core::FbmEngine* MF_start_knowledge_engine(const char* knowledgeFile)
{
  CAM_session* session = CAM_session_ask_current();
  if (!session)
    session = CAM_session_start();
  session->AskMachiningKnowledge()->SetSourceFilePath(
      Vorn::UString(knowledgeFile ? knowledgeFile : ""));
  std::unique_ptr<Vorn::Cam::FbmEngine> engine = Vorn::Cam::FbmEngine::create();
  engine->loadToleranceDefaults();
  engine->loadKnowledge(true);
  return engine.release();
}
