#pragma once
// The program's driver of the knowledge engine. It plugs the program's stores, exchangers and
// operating-system hooks into the manufacturing core's engine, reads the customisation base of
// the installed kit "telv", and loads the tolerance defaults and the CAM session's machining
// knowledge library. Failures reach the caller as the library's errors:
//   3935006  a tolerance file cannot be found or read ("Can't open file; reason: ...")
//   3935012  the session's knowledge library is missing or cannot be read
//   3935014  the knowledge library cannot be written, or the user declined to keep it
// and a missing kit as the host's install error. After an error the engine stays usable and its
// stores keep what they held.
//
// Callers: create, then loadToleranceDefaults, then loadKnowledge(false).

#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/Cam_FbmEngineOsUtils.h"
#include "fbm/FbmEngine.h"

#include <memory>

class QivFbmSetup;

namespace Vorn::Cam
{
class FbmEngine : public Vorn::Mfg::Core::FbmEngine
{
public:
  // A new engine, started: stores, exchangers and hooks made, the kit's customisation base read,
  // settings 1 (integer 1) and 4 (true) set. No kit: the host's install error, nothing kept.
  static std::unique_ptr<FbmEngine> create();
  ~FbmEngine() override;

  FbmObjectModel*         getObjectModel() const override;
  FbmObjectRepository*    getObjectRepository() const override;
  FbmClassExchanger*      getClassExchanger() const override;
  FbmObjectExchanger*     getObjectExchanger() const override;
  FbmBaseClassExchanger*  getBaseClassExchanger() const override;
  FbmBaseObjectExchanger* getBaseObjectExchanger() const override;
  FbmEngineOsUtils*       getOsUtils() const override;

  // Loads the session's machining knowledge library into the repository (3935012 when it cannot
  // be read; the repository keeps what it held). Without force, a session that names no library
  // loads nothing, and one whose file is missing raises 3935012 "Can't find knowledge file".
  void loadKnowledge(bool force);
  // Writes the repository to the session's knowledge library file (3935014 when it cannot be
  // written, the old file staying whole, or when the user does not keep what was written).
  void saveKnowledge();
  // Loads metric and then English tolerance defaults from "metric/" and "english/"
  // feature_tolerances.xml under the folder TELV_CAM_FEATURE_DATA_DIR names.
  void loadToleranceDefaults();

  // The operation generator's copy of the host's setup while operations are generated.
  QivFbmSetup* getOperationGeneratorSetup() const { return _ogSetup; }

protected:
  FbmEngine();

  void _init() override;
  void _initObjectStores() override;
  void _initObjectExchangers() override;
  void _initRecObjectExchanger() override;
  void _initOsUtils() override;

private:
  QivFbmSetup* _ogSetup = nullptr;
};
} // namespace Vorn::Cam
