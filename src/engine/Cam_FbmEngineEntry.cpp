// The engine as the host program starts it for a knowledge library: the CAM session names the
// library, and the engine is created from the installed kit, given the tolerance defaults and made
// to load that library. Failures are the library's errors, raised to the caller.
#include "cam/CamSession.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Opr.h"
#include "cam/Templates.h"
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"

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

// The classes of the CAM session in a started engine: the session's machines, materials, tool
// library classes, operation and geometry-group templates, then the machine tools. A session
// without libraries or templates gets the bundled ones first. Failures to read them are the
// library's errors, raised to the caller; the engine then keeps what it had.
extern "C" void MF_import_session_classes(Vorn::Mfg::Core::FbmEngine* engine)
{
  auto* camEngine = dynamic_cast<Vorn::Cam::FbmEngine*>(engine);
  if (!camEngine || !camEngine->getClassExchanger())
    return;
  CAM_session* session = CAM_session_ask_current();
  if (!session)
    session = CAM_session_start();
  if (!session->AskToolLibrary() && !session->AskMachineLibrary() && !session->AskMaterialLibrary())
    session->LoadLibraries();
  if (session->AskOptions()->AskTemplateTypes(OPR::ThisClassId).empty())
    session->AskOptions()->LoadTemplateSets(CAM_ask_library_directory() + "/templates");
  Vorn::Cam::FbmClassExchanger* classes = camEngine->getClassExchanger();
  classes->importClasses();
  classes->importMacTools();
}
