// Operation generation: the rule engine turns machining features into feature groups with
// operations, which are filed under geometry groups of the current setup that can reach them and
// written back as feature geometry groups.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmRecObjectExchanger.h"
#include "engine/DBC.h"

#include "cam/CamSession.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Ncgrp.h"
#include "cam/Setup.h"
#include "fbm/QivClass.h"
#include "fbm/QivFbm.h"
#include "fbm/QivProperties.h"
#include "feature_sets/Cam_FeatureProcessGeometryFactory.h"
#include "om/ObjectStore.h"
#include "rules/IRecAPI.h"
#include "sys/Error.h"

#include <algorithm>
#include <exception>
#include <set>

namespace Vorn::Cam
{
namespace
{
// Exchanger setting: imports make stubs of base types while operations are generated.
constexpr int kUseBaseTypesForStubs = 4;
// Generation options.
constexpr int         kKeepGroups         = 2;
// When this is set, the new groups are also merged with the feature groups the setup already
// holds, before any of them is placed.
constexpr int         kMergeWithSetup     = 3;
// When this is set, features are planned one by one until one yields a group, and that group then
// takes all the features.
constexpr int         kOneFeatureAtATime  = 4;
// The one non-zero status of recComputeOperations that does not end the run.
constexpr int         kRecNothingComputed = 30007;
constexpr int         kErrorRuleEngine    = 3935011;
constexpr const char* kWorkpiece          = "1";
constexpr const char* kOrientation        = "2";

// A refusal of the rule engine ends the generation with the engine's own reason (a rule library
// that does not parse, an unknown library, a run the engine stopped); nothing is written back.
void requireRuleEngine(IRecAPI* rules, int status)
{
  // Zero is the only status that passes. A caller with another acceptable code has to sort it out
  // before calling, as is done with kRecNothingComputed.
  if (status != 0)
    ERROR_RAISE(kErrorRuleEngine, "%s", rules->recGetErrorText(status).c_str());
}

// Tells whether ancestor lies on the parent chain above group. The walk starts at the parent, so a
// group does not reach itself unless its chain loops back, and a null group reaches nothing.
bool reaches(const QivFbmGroup* group, const QivFbmGroup* ancestor)
{
  // Ends the walk on a parent chain that loops: insert reports false for a group met before, where
  // the loop would otherwise run for ever.
  std::set<const QivFbmGroup*> seen;
  for (const QivFbmGroup* up = group ? group->getParent("") : nullptr; up && seen.insert(up).second;
       up                    = up->getParent(""))
    if (up == ancestor)
      return true;
  return false;
}
} // namespace

// Sets up the state one run shares: the imported setup in _ogSetup, which is also the exchanger's
// current setup, and the stub setting. Each call has to be followed by _exitOperationGenerator or
// by the clean-up in the catch block of generateOperations, because _ogSetup must be null on
// entry.
void FbmEngine::_initOperationGenerator()
{
  DBC_REQUIRE(_ogSetup == nullptr, "_ogSetup == nullptr");
  setGeomExchanger(NULL_TAG);
  FbmObjectExchanger* exchanger = getObjectExchanger();
  // Set before importSetup so that it already holds for that import. Both ways out of a run remove
  // it again.
  exchanger->getSettings().set(kUseBaseTypesForStubs, true);
  _ogSetup = exchanger->importSetup(SETUP_ask_current_setup(), 0);
  if (_ogSetup)
  {
    // The operations of the existing groups are ordered by the first program group here, before
    // new groups may be merged with them.
    const QivFbmProgramGroup* program = _ogSetup->getProgramGroups().getFirst();
    for (QivFbmFeatureGroup* group : _ogSetup->getFeatureGroups())
      group->sortOperations(program);
  }
  exchanger->setCurrentSetup(_ogSetup);
  DBC_ENSURE(_ogSetup != nullptr, "_ogSetup != nullptr");
}

// Ends a run normally by writing the setup back and then releasing it. The export has to come
// before the purge because it works on the imported objects, and the exchanger's pointer is
// cleared so that it does not outlive them.
void FbmEngine::_exitOperationGenerator()
{
  FbmObjectExchanger* exchanger = getObjectExchanger();
  DBC_REQUIRE(_ogSetup != nullptr, "_ogSetup != nullptr");
  SETUP* setup = exchanger->getCurrentZqSetup();
  DBC_REQUIRE(setup != nullptr, "getObjectExchanger()->getCurrentZqSetup() != nullptr");
  // If either setup is missing, nothing is exported, but the clean-up below still runs.
  if (_ogSetup && setup)
    exchanger->exportSetup(_ogSetup, setup, 32);
  exchanger->getSettings().remove(kUseBaseTypesForStubs);
  if (_ogSetup)
    _ogSetup->purge();
  _ogSetup = nullptr;
  exchanger->setCurrentSetup(nullptr);
}

// Prepares the rule engine for one batch: initialisation, then the object model, then the rule
// library, with the first refusal stopping the sequence. It runs once per batch, so planning one
// feature at a time repeats it for each feature tried.
void FbmEngine::_initRecEngine(int count, bool reset)
{
  (void)reset;
  IRecAPI* rules = getRecEngine();
  if (!rules)
    return;
  // The rule engine keeps its memory in the host's area and reaches the knowledge library's
  // procedures, the progress meter and the log through the engine's hooks; it reads the classes
  // and the rule libraries through the engine's views, fresh for each run.
  FbmEngineOsUtils* hooks = getOsUtils();
  // The count passed on is at least 1, whatever the batch size.
  requireRuleEngine(rules,
                    rules->recInitialize(nullptr, std::max(1, count), nullptr, hooks, hooks));
  requireRuleEngine(rules, rules->recSetObjectModel(getRecGenObjectModel()));
  requireRuleEngine(rules, rules->recSetRuleLibrary(getRecGenMachiningRuleLibrary()));
}

// Nothing is torn down between batches; _initRecEngine initialises the engine again before the
// next one.
void FbmEngine::_exitRecEngine() {}

// Runs a whole generation: imports the setup, picks the parent geometry group, has the overload
// below plan the groups, then splits, merges and places them and exports the setup. Tags are
// appended to out, which is not cleared first. InaccessibleOperations means that there was no
// parent group or that at least one group found no place.
FbmEngine::GenerateOperationResults FbmEngine::generateOperations(
    const std::vector<tag_t>& features, const std::vector<UString>& operationTypes,
    const QivProperties& options, NCGEOM* geometry, std::vector<tag_t>& out)
{
  DBC_REQUIRE(!features.empty(), "!zqFeatures.empty()");
  FbmObjectExchanger* exchanger = getObjectExchanger();
  _initOperationGenerator();
  bool inaccessible = false;
  try
  {
    QivFbmGeometryGroup* parent = nullptr;
    if (_ogSetup)
    {
      // A geometry given by the caller is looked up by its tag; without one, a workpiece group
      // becomes the parent. The explicit std::function gives both arms of the conditional one
      // type.
      const auto match =
          geometry
              ? QivFbmObject::byExtTag(static_cast<long>(geometry->Tag()))
              : std::function<bool(const QivFbmObject*)>(QivFbmGeometryGroup::byType(kWorkpiece));
      parent = _ogSetup->getGeometryGroups().find(match);
    }
    DBC_ASSERT(parent != nullptr, "fbmParent != nullptr");
    if (!parent)
    {
      // Without a geometry group to file them under, no operation can be made.
      _exitOperationGenerator();
      return InaccessibleOperations;
    }

    // The places a group may be filed under: the parent itself and the workpiece and orientation
    // groups somewhere below it. Groups in other branches are left out, so nothing is filed
    // outside the geometry asked for.
    QivObjList<QivFbmGeometryGroup*> candidates;
    candidates.append(parent);
    const auto workpiece   = QivFbmGeometryGroup::byType(kWorkpiece);
    const auto orientation = QivFbmGeometryGroup::byType(kOrientation);
    for (QivFbmGeometryGroup* group : _ogSetup->getGeometryGroups())
      if (group != parent && (workpiece(group) || orientation(group)) && reaches(group, parent))
        candidates.append(group);
    // Fewest children first; equal counts keep the parent-then-members order.
    candidates.sort([](const QivFbmGeometryGroup* a, const QivFbmGeometryGroup* b)
                    { return QivFbmObject::gtChildCount(a, b); });

    QivObjList<QivFbmFeature*> fbmFeatures;
    importHeldFeatures(features, fbmFeatures);
    QivObjList<QivFbmFeatureGroup*> groups;
    if (!options.getBool(kOneFeatureAtATime))
    {
      // The import may yield no features, and the overload requires at least one.
      if (!fbmFeatures.empty())
        generateOperations(fbmFeatures, operationTypes, options, parent, groups);
    }
    else
    {
      // Planning stops at the first feature that yields a group. If A yields nothing and B yields
      // a group, C is never put to the rules, yet A, B and C all end up in B's group.
      for (QivFbmFeature* feature : fbmFeatures)
      {
        QivObjList<QivFbmFeature*> one;
        one.append(feature);
        generateOperations(one, operationTypes, options, parent, groups);
        if (!groups.empty())
          break;
      }
      if (!groups.empty())
      {
        DBC_ASSERT(groups.size() == 1, "fbmFeatureGroups.count() == 1");
        // The operations planned for the one feature machine every feature the group is given.
        QivFbmFeatureGroup* first = groups.getFirst();
        for (QivFbmFeature* feature : fbmFeatures)
        {
          // The feature that was planned is normally in the group already, so membership is tested
          // before appending to avoid listing it twice. The input features of the operations are
          // treated the same way.
          if (!first->getFeatures().contains(feature))
            first->appendFeature(feature);
          for (QivFbmOperation* operation : first->getOperations())
            if (!operation->getInputFeatures().contains(feature))
              operation->getInputFeatures().append(feature);
        }
      }
    }

    // Splitting comes before placing because the loop below asks once per group about reversed
    // operations and files the whole group under a single candidate.
    QivFbmFeatureGroup::splitWithReversedOperations(candidates, groups);
    if (!_ogSetup->getFeatureGroups().empty() && options.getBool(kMergeWithSetup))
      QivFbmFeatureGroup::mergeWithIdenticalOperations(_ogSetup->getFeatureGroups(), groups);

    // Rejected groups are collected first and removed later, because groups must not change while
    // the loop runs over it.
    QivObjList<QivFbmFeatureGroup*> dropped;
    for (QivFbmFeatureGroup* group : groups)
    {
      // A group that already has a parent stays where it is.
      if (group->getParent(""))
        continue;
      const bool reversed = group->hasReversedOperations();
      // The first candidate that accepts the group wins, so the sort above decides between several
      // that would do.
      for (QivFbmGeometryGroup* candidate : candidates)
        if (group->isAcceptableBy(candidate, reversed))
        {
          group->setParent(candidate, "");
          if (!group->getSetup())
            group->setSetup(_ogSetup);
          break;
        }
      if (!group->getParent(""))
        dropped.append(group);
    }
    if (!dropped.empty())
    {
      inaccessible = true;
      logWarning("Check MCS directions. The following inaccessible operations have not been "
                 "created");
      // Every operation is logged with every feature of its group: 2 operations and 3 features
      // give 6 lines. The group then leaves the list, so its tag is not returned.
      for (QivFbmFeatureGroup* group : dropped)
      {
        QivObjList<QivFbmOperation*> operations;
        group->getOperations(operations, false);
        QivObjList<QivFbmFeature*> groupFeatures;
        group->getFeatures(groupFeatures, false);
        for (const QivFbmOperation* operation : operations)
          for (const QivFbmFeature* feature : groupFeatures)
            logTrace("\tOperation: %s (%s)", operation->getName().c_str(),
                     feature->getName().c_str());
        groups.removeItem(group);
      }
    }

    _exitOperationGenerator();
    for (const QivFbmFeatureGroup* group : groups)
    {
      const tag_t tag = static_cast<tag_t>(group->getExtTag());
      // Only a tag that resolves to a feature process geometry is handed to the caller.
      const bool  made =
          FeatureProcessGeometryFactory::IsFeatureProcessGeometry(TAG_ask_pointer_of_tag(tag));
      DBC_ASSERT(made, "zqFeatureGroup != nullptr");
      if (made)
        out.push_back(tag);
    }
  }
  catch (...)
  {
    // Nothing of an interrupted generation is written back; the generator's setup and settings go.
    if (_ogSetup)
    {
      // This runs only while the setup is still held. If the normal exit has already cleared it,
      // the exception is just passed on.
      exchanger->getSettings().remove(kUseBaseTypesForStubs);
      _ogSetup->purge();
      _ogSetup = nullptr;
      exchanger->setCurrentSetup(nullptr);
    }
    throw;
  }
  return inaccessible ? InaccessibleOperations : AllOperationsCreated;
}

// Plans the groups for one batch of imported features and hands them back through groups; placing
// them and writing them to the host is left to the caller. The result is AllOperationsCreated even
// without a rule engine or when nothing was computed, so the caller has to look at groups to learn
// whether anything was planned.
FbmEngine::GenerateOperationResults
FbmEngine::generateOperations(const QivObjList<QivFbmFeature*>& features,
                              const std::vector<UString>&       operationTypes,
                              const QivProperties& options, QivFbmGeometryGroup* parent,
                              QivObjList<QivFbmFeatureGroup*>& groups)
{
  DBC_REQUIRE(!features.empty(), "!features.empty()");
  DBC_REQUIRE(parent != nullptr, "parent != nullptr");
  const CAM_session*        session   = CAM_session_ask_current();
  const MachiningKnowledge* knowledge = session ? session->AskMachiningKnowledge() : nullptr;
  logTrace("Knowledge library: %s", knowledge ? knowledge->GetSourceFilePath().str().c_str() : "");
  IRecAPI* rules      = getRecEngine();
  auto*    recObjects = dynamic_cast<FbmRecObjectExchanger*>(getRecObjectExchanger());
  if (!rules || !recObjects)
  {
    logError("No rule engine: no operations are generated");
    return AllOperationsCreated;
  }
  IRecAPI::StringList types;
  for (const UString& type : operationTypes)
    types.push_back(type.str());

  // This stands outside the try block: a refusal here leaves before any features or tools of the
  // batch have been imported, so there is nothing to clear.
  _initRecEngine(static_cast<int>(features.size()), false);
  try
  {
    requireRuleEngine(rules, rules->recSelectRules(types));
    recObjects->importFeatures(features);

    IRecAPI::StringList toolClasses;
    rules->recGetClassNames(Vorn::Mfg::Core::FbmRecObjectExchanger::ToolKind, toolClasses);
    // Library tools are chosen by exact class name, so a tool whose class is not itself named by
    // the rule engine is not imported.
    const std::set<std::string> wanted(toolClasses.begin(), toolClasses.end());
    QivObjList<QivFbmTool*>     tools = getObjectExchanger()->importLibTools(
        [&wanted](const QivClass* cls) { return cls && wanted.count(cls->getName()) != 0; },
        UString());
    std::vector<std::string> toolIds;
    recObjects->importTools(tools, toolIds);
    // The machine of the work and the material of the workpiece narrow what the rules choose.
    if (_ogSetup)
      if (const QivFbmClass* machine = getObjectExchanger()->getMachine(_ogSetup))
        rules->recSetMachine(machine->getName().c_str());
    if (const QivFbmClass* material = getObjectExchanger()->getMaterial(parent))
      rules->recSetMaterial(material->getName().c_str());

    // Abstract classes are left out. If the model has no operation type, the list is empty but is
    // still passed on.
    IRecAPI::StringList operationClasses;
    if (const QivClass* operationType = getObjectModel()->getOperationType())
      for (const QivClass* cls : operationType->getSubClasses(QivClass::byIsAbstract(false), true))
        operationClasses.push_back(cls->getName());
    requireRuleEngine(rules, rules->recSetOperationClasses(operationClasses));
    const int computed = rules->recComputeOperations();
    // This code is let through before the check because requireRuleEngine raises on any non-zero
    // status. The groups then stay as they came in.
    if (computed != kRecNothingComputed)
      requireRuleEngine(rules, computed);
    if (computed != kRecNothingComputed)
    {
      recObjects->exportFeatureGroups(groups);
      // With fewer than two groups there is nothing to merge, and the removal of unfit operations
      // is skipped as well.
      if (groups.size() > 1 && !options.getBool(kKeepGroups))
      {
        groups.sort(&QivFbmFeatureGroup::gtInprocessFeatureBasedOperationCount);
        QivFbmFeatureGroup::mergeWithIdenticalOperations(groups);
        for (QivFbmFeatureGroup* group : groups)
        {
          const bool hasGeometry =
              QivFbmOperation::hasInprocessFeatureGeometry(group->getFeatures());
          // In-process operations have nothing to work on in a group whose features carry no such
          // geometry. They are collected first so that the group's list does not change during the
          // loop.
          QivObjList<QivFbmOperation*> unfit;
          for (QivFbmOperation* operation : group->getOperations())
            if (operation->isInprocessFeatureBased() && !hasGeometry)
              unfit.append(operation);
          if (!unfit.empty())
            group->removeOperations(unfit);
        }
      }
    }
  }
  catch (...)
  {
    // Both ways out clear the exchanged objects, so that one batch does not carry over into the
    // next.
    recObjects->clear();
    _exitRecEngine();
    throw;
  }
  recObjects->clear();
  _exitRecEngine();
  return AllOperationsCreated;
}
} // namespace Vorn::Cam
