/*
 * Starts the program's knowledge engine and moves tolerances and machining knowledge between files
 * and its stores. create runs the whole start-up: _init goes through the core's start-up and then
 * reads the installed kit, after which the stepped feature classes are defined. The _init
 * overrides put this program's stores, exchangers and system hooks into the core engine's slots,
 * and the typed getters read those slots back. Loading and saving take the library's path from the
 * current CAM session on each call. The core reports a failed file as a thrown string, which is
 * turned here into a numbered error or an install error.
 */
#include "engine/Cam_FbmEngine.h"

#include "cam/CamSession.h"
#include "cam/MachiningKnowledge.h"
#include "engine/Cam_FbmRecObjectExchanger.h"
#include "engine/DBC.h"
#include "fbm/FbmRecObjectExchanger.h"
#include "fbm/QivFbm.h"
#include "fbm/QivProperties.h"
#include "fbm/QivValues.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/SearchServices.h"

#include <cstring>

namespace Vorn::Cam
{
namespace
{
constexpr int kErrorToleranceDefaults = 3935006;
constexpr int kErrorNoKnowledge       = 3935012;
constexpr int kErrorSaveKnowledge     = 3935014;

const char* const kKit = "telv";

// The variable object is made on the first call and then shared, so it does not depend on the
// order in which static objects of the program are built.
const System::EnvironmentVariable& featureDataDir()
{
  static const System::EnvironmentVariable variable("TELV_CAM_FEATURE_DATA_DIR");
  return variable;
}
// Null when there is no current session or when the session has no knowledge object. No session is
// started here, so callers must handle null.
const MachiningKnowledge* sessionKnowledge()
{
  const CAM_session* session = CAM_session_ask_current();
  return session ? session->AskMachiningKnowledge() : nullptr;
}
} // namespace

FbmEngine::FbmEngine() = default;

FbmEngine::~FbmEngine() = default;

// Construction and start-up are separate because virtual calls made while a base class is being
// constructed do not reach the overrides here. The unique_ptr owns the engine before _init runs,
// so an exception from a later step deletes it. importStepFeatures must follow _init, as it needs
// the class exchanger and the feature base class.
std::unique_ptr<FbmEngine> FbmEngine::create()
{
  std::unique_ptr<FbmEngine> engine(new FbmEngine());
  engine->_init();
  engine->importStepFeatures();
  engine->getSettings().set(1, 1);
  engine->getSettings().set(4, true);
  return engine;
}

void FbmEngine::_init()
{
  Vorn::Mfg::Core::FbmEngine::_init();
  const std::string kit = System::SearchServices::LocateKitDirectory(kKit, false, true);
  if (kit.empty())
    System::InstallUtils::RaiseInstallError(kKit);
  try
  {
    // The sources of the base objects are read below the kit.
    if (FbmBaseObjectExchanger* objects = getBaseObjectExchanger())
      objects->setDirectory(kit + "/");
    // The exchanger has its directory before this call, since rule sources are looked up there.
    // The directory ends in "/" because loadSource appends the folder name to it directly.
    setRepositoryBaseFilePath(kit + "/customization_base.xml");
  }
  catch (const std::string& reason)
  {
    // The kit's own base is damaged: the installation is broken, whatever the knowledge says,
    // and the reason names the file and the line.
    logError("%s", reason.c_str());
    System::InstallUtils::RaiseDamagedKitError(kKit, reason);
  }
}

void FbmEngine::_initObjectStores()
{
  // The core's getter is named in full because the override casts to this program's type: it would
  // also give null for a store of another class, and the slot would look empty when it is not.
  DBC_REQUIRE(Vorn::Mfg::Core::FbmEngine::getObjectModel() == nullptr, "_objectModel == nullptr");
  DBC_REQUIRE(Vorn::Mfg::Core::FbmEngine::getObjectRepository() == nullptr,
              "_objectRepository == nullptr");
  auto* model = new FbmObjectModel(this);
  setObjectModel(model);
  // The repository is built on the same model object that the engine has just been given, so the
  // model has to exist first.
  setObjectRepository(new FbmObjectRepository(this, model));
}

void FbmEngine::_initObjectExchangers()
{
  DBC_REQUIRE(Vorn::Mfg::Core::FbmEngine::getClassExchanger() == nullptr,
              "_classExchanger == nullptr");
  setClassExchanger(new FbmClassExchanger(this));
  DBC_REQUIRE(Vorn::Mfg::Core::FbmEngine::getObjectExchanger() == nullptr,
              "_objectExchanger == nullptr");
  setObjectExchanger(new FbmObjectExchanger(this));
  DBC_REQUIRE(Vorn::Mfg::Core::FbmEngine::getBaseClassExchanger() == nullptr,
              "_baseClassExchanger == nullptr");
  setBaseClassExchanger(new FbmBaseClassExchanger(this));
  DBC_REQUIRE(Vorn::Mfg::Core::FbmEngine::getBaseObjectExchanger() == nullptr,
              "_baseObjectExchanger == nullptr");
  setBaseObjectExchanger(new FbmBaseObjectExchanger(this));
}

void FbmEngine::_initRecObjectExchanger()
{
  DBC_REQUIRE(getRecObjectExchanger() == nullptr, "_recObjectExchanger == nullptr");
  // The rule engine ships with the library: an engine without it would take every request and
  // generate nothing, so start-up ends here with the broken installation.
  DBC_REQUIRE(_recEngine != nullptr, "_recEngine != nullptr");
  if (!_recEngine)
    System::InstallUtils::RaiseLibraryInstallError("recengine.dll: no rule engine was started");
  setRecObjectExchanger(new FbmRecObjectExchanger(this, _recEngine));
}

void FbmEngine::_initOsUtils()
{
  setOsUtils(new FbmEngineOsUtils(this));
}

// This getter and those below return null both for an empty slot and for an object that is not of
// this program's class, so callers test the result.
FbmObjectModel* FbmEngine::getObjectModel() const
{
  return dynamic_cast<FbmObjectModel*>(Vorn::Mfg::Core::FbmEngine::getObjectModel());
}
FbmObjectRepository* FbmEngine::getObjectRepository() const
{
  return dynamic_cast<FbmObjectRepository*>(Vorn::Mfg::Core::FbmEngine::getObjectRepository());
}
FbmClassExchanger* FbmEngine::getClassExchanger() const
{
  return dynamic_cast<FbmClassExchanger*>(Vorn::Mfg::Core::FbmEngine::getClassExchanger());
}
FbmObjectExchanger* FbmEngine::getObjectExchanger() const
{
  return dynamic_cast<FbmObjectExchanger*>(Vorn::Mfg::Core::FbmEngine::getObjectExchanger());
}
FbmBaseClassExchanger* FbmEngine::getBaseClassExchanger() const
{
  return dynamic_cast<FbmBaseClassExchanger*>(Vorn::Mfg::Core::FbmEngine::getBaseClassExchanger());
}
FbmBaseObjectExchanger* FbmEngine::getBaseObjectExchanger() const
{
  return dynamic_cast<FbmBaseObjectExchanger*>(
      Vorn::Mfg::Core::FbmEngine::getBaseObjectExchanger());
}
FbmEngineOsUtils* FbmEngine::getOsUtils() const
{
  return dynamic_cast<FbmEngineOsUtils*>(Vorn::Mfg::Core::FbmEngine::getOsUtils());
}

// Both files are sought under one root. With the root "/data" and nothing located, the metric path
// becomes "/data/metric/feature_tolerances.xml", and the failure to open it then carries that name
// in its reason.
void FbmEngine::loadToleranceDefaults()
{
  const System::EnvironmentVariable& envRootDir = featureDataDir();
  DBC_REQUIRE(envRootDir.IsSet() && !envRootDir.GetValue().empty(),
              "envRootDir.IsSet() && strlen(envRootDir.GetValue()) > 0");
  const std::string root     = envRootDir.GetValue().str();
  const std::string fileName = "feature_tolerances.xml";
  FbmEngineOsUtils* osUtils  = getOsUtils();
  // A file that is not found is still named by its place, so that the reason says which one.
  const auto locate = [&](const std::string& name)
  {
    const std::string found = osUtils ? osUtils->fileLocate(root, name) : std::string();
    return found.empty() && !root.empty() ? root + "/" + name : found;
  };
  const std::string metricPath  = locate("metric/" + fileName);
  const std::string englishPath = locate("english/" + fileName);
  try
  {
    Vorn::Mfg::Core::FbmEngine::loadToleranceDefaults(metricPath,
                                                      Vorn::Mfg::Core::QivUnits::Metric);
    Vorn::Mfg::Core::FbmEngine::loadToleranceDefaults(englishPath,
                                                      Vorn::Mfg::Core::QivUnits::English);
  }
  catch (const std::string& reason)
  {
    ERROR_RAISE(kErrorToleranceDefaults, "Can't open file; reason: %s", reason.c_str());
  }
}

// Without force, a session with no library is a normal case and returns quietly, while a named
// library whose file is absent raises an error. With force both tests are passed over, so an
// absent library or file is reported by the load below instead.
void FbmEngine::loadKnowledge(bool force)
{
  const MachiningKnowledge* knowledge = sessionKnowledge();
  const bool                set       = knowledge && knowledge->IsLibrarySet();
  if (!set && !force)
    return;
  if (set && !force && !knowledge->IsFilePresent())
    ERROR_RAISE(kErrorNoKnowledge, "Can't find knowledge file");
  const std::string path = knowledge ? knowledge->GetSourceFilePath().str() : std::string();
  try
  {
    // Thrown as a string so that the handler below gives it the same error number as a file that
    // cannot be read.
    if (path.empty())
      throw std::string("The CAM session names no machining knowledge library");
    loadRepository(path, Vorn::Mfg::Core::StorageFormats::Xml, false);
  }
  catch (const std::string& reason)
  {
    ERROR_RAISE(kErrorNoKnowledge, "Can't open knowledge file; reason: %s", reason.c_str());
  }
}

// A repeated call adds no second copy, because the exchanger looks each class up by name before
// making it. Without a class exchanger or a feature base class nothing is defined.
void FbmEngine::importStepFeatures()
{
  // The stepped holes and pockets are defined in code, below the feature base, with the
  // customisation base, so that every knowledge library can name them.
  auto* feature = const_cast<QivFbmClass*>(dynamic_cast<const QivFbmClass*>(
      QivFbmObjectModel::getBaseClass(QivFbmObjectModel::FeatureTypeName)));
  if (FbmBaseClassExchanger* classes = getBaseClassExchanger(); classes && feature)
    classes->importStepFeatures(feature);
}

void FbmEngine::saveKnowledge()
{
  const MachiningKnowledge* knowledge = sessionKnowledge();
  const std::string         path = knowledge ? knowledge->GetSourceFilePath().str() : std::string();
  try
  {
    if (path.empty())
      throw std::string("The CAM session names no machining knowledge library");
    saveRepository(path, Vorn::Mfg::Core::StorageFormats::Xml, false);
  }
  catch (const std::string& reason)
  {
    ERROR_RAISE(kErrorSaveKnowledge, "Reason: %s", reason.c_str());
  }
  // Asked only after the file has been written. The pointer is not null here, since a null one
  // gives an empty path and ends in the error above.
  if (!knowledge->IsSaveConfirmed())
    ERROR_RAISE(kErrorSaveKnowledge, " ");
}
} // namespace Vorn::Cam
