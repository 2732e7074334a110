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
class QivProperties;

namespace Vorn
{
class NCFEAT;
}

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
  // Defines the stepped hole and pocket classes the model lacks (done by create).
  void importStepFeatures();
  // Writes the repository to the session's knowledge library file (3935014 when it cannot be
  // written, the old file staying whole, or when the user does not keep what was written).
  void saveKnowledge();
  // Loads metric and then English tolerance defaults from "metric/" and "english/"
  // feature_tolerances.xml under the folder TELV_CAM_FEATURE_DATA_DIR names.
  void loadToleranceDefaults();

  // The operation generator's copy of the host's setup while operations are generated.
  // Engine operations on host objects: features found, identified or matched on faces become
  // NC feature records (their tags appended to out); records go in to be filtered and found again.
  using Vorn::Mfg::Core::FbmEngine::findFeatures;
  using Vorn::Mfg::Core::FbmEngine::identifyFeatures;
  using Vorn::Mfg::Core::FbmEngine::matchGeometry;
  void findFeatures(const std::vector<UString>& featureTypes, const std::vector<tag_t>& faces,
                    const QivProperties& properties, std::vector<tag_t>& out);
  // As above; the other readings of each feature become records of their own, filed under it.
  void findFeatures(const std::vector<UString>& featureTypes, const std::vector<tag_t>& faces,
                    const QivProperties& properties, std::vector<tag_t>& out,
                    std::map<tag_t, std::vector<tag_t>>& alternatives);
  void identifyFeatures(int kind, const std::vector<UString>& featureTypes,
                        const std::vector<tag_t>& entities, std::vector<tag_t>& out);
  void matchGeometry(const UString& name, const std::vector<tag_t>& faces, std::vector<tag_t>& out);
  // The records of the type (empty: any) that the named filter accepts, in input order.
  std::vector<tag_t> filterFeatures(const std::vector<tag_t>& features, const UString& typeName,
                                    const UString& filterName) const;
  // The records the knowledge's mapping rules make of the records (refreshed first): out gets
  // the new mapped records, then the records no mapping consumed; the consumed ones are deleted.
  void mapFeatures(const std::vector<tag_t>& features, std::vector<tag_t>& out);
  using Vorn::Mfg::Core::FbmEngine::mapFeatures;
  // Searches the record's faces again from its direction: true when exactly one feature is
  // found; then, unless it equals the record already, property 2 writes its values into the
  // record and property 1 its roles.
  bool refindFeature(NCFEAT* feature, const QivProperties& properties);
  bool refindFeature(NCFEAT* feature, const std::vector<UString>& featureTypes,
                     const QivProperties& properties);
  // Searches again every record that is changed and out of date.
  void refindFeatures(const std::vector<tag_t>& features, const QivProperties& properties);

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
