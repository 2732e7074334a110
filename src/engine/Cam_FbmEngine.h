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

#include <functional>
#include <memory>

class NCGEOM;
class QivFbmGeometryGroup;
class QivFbmFeatureGroup;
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

  // Teaching: the operations (tags, or engine operations) bound to the feature as their input
  // teach the library one inference rule, appended to rules too. False when the feature gives no
  // engine feature or the library takes nothing.
  bool teachOperations(tag_t feature, const std::vector<tag_t>& operations,
                       QivFbmInferRuleLibrary* library, std::vector<QivFbmInferenceRule>& rules);
  bool teachOperations(const QivFbmFeature* feature, const QivObjList<QivFbmOperation*>& operations,
                       QivFbmInferRuleLibrary* library, std::vector<QivFbmInferenceRule>& rules);
  // Tools of the classes the filter accepts: library tools through the tool cache, and the
  // current setup's machine tools.
  QivObjList<QivFbmTool*> loadLibTools(const std::function<bool(const QivClass*)>& filter);
  QivObjList<QivFbmTool*> loadMacTools(const std::function<bool(const QivClass*)>& filter);
  void                    clearToolCache();
  // The machining rule library for the records (all operation sets for none), and the rule
  // engine's view of the object model.
  using Vorn::Mfg::Core::FbmEngine::getRecGenMachiningRuleLibrary;
  const IQivRecRuleLibrary* getRecGenMachiningRuleLibrary(const std::vector<tag_t>& features);

  // Operation generation.
  enum GenerateOperationResults : int
  {
    AllOperationsCreated   = 1, // every feature group found a geometry group
    InaccessibleOperations = 2  // at least one group was dropped (its operations not created)
  };
  // Generates operations for the records in the host's current setup: the rule engine's feature
  // groups are filed under the geometry group (null: the setup's first workpiece) or one of its
  // workpiece and coordinate-system members that accepts them, fewest children first; groups no
  // geometry group can reach are dropped with a warning naming their operations and features.
  // out gets the tags of the new feature geometry groups. Options (booleans): 2 keep the rule
  // engine's groups as they come, 3 merge with the setup's groups of identical operations, 4 one
  // feature at a time until one yields groups. The operation generator's setup exists only
  // during the call, also when an error ends it.
  GenerateOperationResults generateOperations(const std::vector<tag_t>&   features,
                                              const std::vector<UString>& operationTypes,
                                              const QivProperties& options, NCGEOM* geometry,
                                              std::vector<tag_t>& out);
  // The rule engine's run over engine features: appends the feature groups it computed.
  GenerateOperationResults generateOperations(const QivObjList<QivFbmFeature*>& features,
                                              const std::vector<UString>&       operationTypes,
                                              const QivProperties&              options,
                                              QivFbmGeometryGroup*              parent,
                                              QivObjList<QivFbmFeatureGroup*>&  groups);

  QivFbmSetup* getOperationGeneratorSetup() const { return _ogSetup; }

protected:
  FbmEngine();

  void _init() override;
  void _initObjectStores() override;
  void _initObjectExchangers() override;
  void _initRecObjectExchanger() override;
  void _initOsUtils() override;

  void _initOperationGenerator();
  void _exitOperationGenerator();
  // Starts the rule engine for a run over that many features; stopping forgets the run's
  // objects (the rule engine itself stays the engine's).
  virtual void _initRecEngine(int count, bool reset);
  virtual void _exitRecEngine();

private:
  // The records' engine features, held by the list alone (no caller link left to drop).
  void importHeldFeatures(const std::vector<tag_t>&   features,
                          QivObjList<QivFbmFeature*>& out) const;

  QivFbmSetup* _ogSetup = nullptr;
};
} // namespace Vorn::Cam
