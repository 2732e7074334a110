#pragma once
// Vorn::Cam::FeatureProcessGeneration: the rule-based feature process generator ("Create Feature
// Process -> Rule Based"). One object serves one request: the host, or a feature process group
// for its own features, makes it with two line callbacks, sets its options, gives it machining
// features and gets back the operations the rule engine proposed for them.
//
// A run (Generate) first files features that fit an existing feature group with operations into
// that group (mode 2), then starts the rule engine over the session's machining knowledge, puts
// the features, the machine, the workpiece material, the library tools that fit them and the
// template types the knowledge knows in as context, computes, reads the solution (the operations
// still to be created per feature) and, for each candidate geometry parent, decides which features
// can be machined there (part geometry, access direction, features that share a process) before
// the feature groups and operations are created. Every line of the run goes to the add-line
// callback at the level it is written for ("TELV_CAM_FEATURE_PROCESS", at least 1 with the host's
// debug flag "Cam_FeatureProcess"); nothing is written without an output-line callback.
//
// The object owns the rule-engine wrapper, the debug printer with its performance monitor and
// the register of what was made; the rule-engine instance exists only between the start of a run
// and its Finalize.
#include "process/Cam_FeatureProcessDebug.h"
#include "process/Cam_GeneratedObjectRegister.h"
#include "process/Cam_ProcessGeneration.h"
#include "sys/Types.h"
#include "sys/UString.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class PARAM;
class NCGRP;
class OPR;
class CUTTER;
class PATH_ude;
class PMOP;

namespace Vorn::CamHost
{
struct ParamValue;
}

namespace Vorn
{
class DBC;
}

namespace Vorn::Cam
{
class Attribute;
class CycleAttributeSet;
class FeatureGeometry;
class ICycleTable;
class IFeature;
class DirectionFilter;
class Ncm;
class ProgramSequencer;

class IFeatureProcessGeneration
{
public:
  // Runs the rule engine for the features of one feature group under one undo mark.
  virtual bool DoGenerateProcess(FeatureGeometry* templateGroup, FeatureGeometry* featureGroup,
                                 const std::vector<tag_t>& features,
                                 std::vector<tag_t>&       output) = 0;
  virtual bool SetOption(int option, bool value)             = 0;
  virtual ~IFeatureProcessGeneration()                       = default;
};

class IFeatureProcessFactory
{
public:
  // Status: 0 nothing to do or everything created, 1 created with remarks, 2 no usable solution.
  virtual int  Generate(const std::vector<tag_t>& features, std::vector<tag_t>& operations)     = 0;
  virtual bool SetRuleLibraries(const std::vector<UString>& libraries)                          = 0;
  virtual void SetFeatureGroupParent(PARAM* parent)                                             = 0;
  virtual const IQivRecRuleLibrary* InitializeRuleEngine(const std::vector<unsigned>& features) = 0;
  virtual void                      SetMode(int mode)                                           = 0;
  virtual ~IFeatureProcessFactory();
};

class FeatureProcessGeneration : public IFeatureProcessGeneration, public IFeatureProcessFactory
{
public:
  using LineCallback = void (*)(const char* line);

  // Raises 3935012 when the CAM session has no machining knowledge (after a level-0 line), 3935011
  // when the rule-engine component cannot be loaded.
  FeatureProcessGeneration(LineCallback outputLine, LineCallback addLine);
  ~FeatureProcessGeneration() override;
  FeatureProcessGeneration(const FeatureProcessGeneration&)            = delete;
  FeatureProcessGeneration& operator=(const FeatureProcessGeneration&) = delete;

  bool DoGenerateProcess(FeatureGeometry* templateGroup, FeatureGeometry* featureGroup,
                         const std::vector<tag_t>& features, std::vector<tag_t>& output) override;
  bool SetOption(int option, bool value) override;

  int  Generate(const std::vector<tag_t>& features, std::vector<tag_t>& operations) override;
  bool SetRuleLibraries(const std::vector<UString>& libraries) override;
  void SetFeatureGroupParent(PARAM* parent) override { m_featureGroupParent = parent; }
  const IQivRecRuleLibrary* InitializeRuleEngine(const std::vector<unsigned>& features) override;
  void                      SetMode(int mode) override;

  // ---- read by tests and the process of the feature groups ----------------------------------
  int                         DebugLevel() const { return m_debugLevel; }
  int                         Mode() const { return m_mode; }
  bool                        ShareEqualFeatures() const { return m_shareEqualFeatures; }
  bool                        VerifyEqualFeatures() const { return m_verifyEqualFeatures; }
  const std::vector<UString>& RuleLibraries() const { return m_ruleLibraries; }
  const std::string&          KnowledgeLibraryPath() const { return m_knowledgeLibraryPath; }
  using NameLists = std::map<std::string, std::vector<std::string>>;
  const NameLists& UnallocatedOperations() const { return m_unallocatedOperations; }
  const NameLists& SolutionOperations() const { return m_solutionOperations; }
  const NameLists& SolutionFeatures() const { return m_solutionFeatures; }
  const std::unordered_set<std::string>& SkippedFeatureKeys() const { return m_skippedFeatureKeys; }
  const std::map<std::string, tag_t>&    FeaturesByName() const { return m_mapFeaturesToTag; }
  ProcessGeneration&                     Engine() { return m_processGeneration; }

  // One line at the level (0 banners, errors, summaries; 1 filtered features; 2 progress).
  void LogLine(int level, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;
  void ShowStatus(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  // "\n", (78 - n) / 2 dashes, a blank, the text, a blank and the dashes again.
  void Banner(const char* text);

  // ---- the steps of a run ----------------------------------------------------------------------
  void Reset();
  bool Finalize();

  // Context.
  bool InsertContext();
  bool InsertFeatures();
  bool InsertMachine();
  bool InsertWorkpiece(PARAM* group);
  bool InsertLibraryTools();
  bool InsertOperationTypes();
  bool InsertGeometryTypes();

  // Solution.
  bool ReadSolution();
  int  CountSolutionOperations() const;
  bool RemoveUnallocatedOperation(const std::string& set, const std::string& operation,
                                  const std::string& feature);
  std::vector<tag_t> AllocateToExistingGroups(const std::vector<tag_t>& features);
  IFeature* FindSameAxisFeature(const std::vector<FeatureGeometry*>& groups, IFeature* feature,
                                bool& alone);

  // Geometry parents.
  void             CollectGeometryParents(std::vector<PARAM*>& parents);
  FeatureGeometry* NewFeatureGroup(const char* name);
  PARAM*           GetTemplateGroup();
  bool CreateProcessesForParent(const std::vector<tag_t>& features, std::vector<tag_t>& output);
  bool FilterFeature(tag_t feature);
  bool CanShareProcess(tag_t accepted, tag_t feature);

  // ---- feature groups and operations from the operation sets of the solution ---------------
  using IdList = std::vector<std::string>;
  bool   CreateProcesses(std::vector<tag_t>& output);
  IdList GetOperationSets() const;
  bool   GetSetOperations(const std::string& set, IdList& operations) const;
  bool   GetSetFeatures(const std::string& set, IdList& features) const;
  bool   GetSetsOfFeature(const std::string& feature, IdList& sets) const;
  std::string GetFeatureId(tag_t feature) const;
  void ClassifyFeatureGroup(FeatureGeometry* group, IFeature* feature, bool representatives);
  bool CanMergeIntoFeatureGroup(FeatureGeometry* group, const std::string& set, IFeature* feature);
  bool CanAddStartHoleFeature(FeatureGeometry* group, IFeature* feature);
  void TransferMergedFeatureGeometry(FeatureGeometry* group, IFeature* merged,
                                     const std::string& createdSet, const std::string& mergingSet,
                                     const DirectionFilter* filter);
  bool HasPlainMembers(FeatureGeometry* group) const;
  bool IsFeatureBasedObject(const PARAM* object) const;
  void SetFeatureGroupName(const std::string& set, FeatureGeometry* group);
  void DeleteOperationsWithoutInProcessFeatures(const std::string& set);
  void ReorderSetOperations(const std::string& set);

  FeatureGeometry* CreateProcess(const std::string& feature, const std::string& set,
                                 IdList& createdIds);
  FeatureGeometry* CreateFeatureGroup(const std::vector<tag_t>& features);
  bool             PostCreateFeatureGroup(FeatureGeometry* group);
  PARAM* CreateObjectFromTemplate(int classId, const std::string& templateSet,
                                  const std::string& templateName, const std::string& objectName,
                                  const PARAM** templateOut = nullptr);
  const PARAM* FindTemplate(int classId, const std::string& templateSet,
                            const std::string& templateName) const;
  bool         PostCreateOperation(OPR* operation, const PARAM* operationTemplate);
  void InsertFeaturesIntoGroup(FeatureGeometry* group, const std::vector<tag_t>& features);
  static std::string MakeValidName(const std::string& name);
  bool               HasCuttingTool(const std::string& operation);
  bool               IsFilteredOnAccessibility(const std::string& operation);
  bool ExportOperationAddOns(OPR* operation, const std::string& id, int selector);
  // The rule name of an operation (its "name", else its id) as a valid CAM name.
  std::string OperationName(const std::string& operation);

  // ---- operation parents, library tools and tool query --------------------------------------
  bool SetOperationParents(OPR* operation, const std::string& id, FeatureGeometry* group,
                           const std::string& name);
  bool SetOperationMethodParent(OPR* operation, const std::string& group, const std::string& name);
  bool SetOperationProgramParent(OPR* operation, const std::string& group,
                                 const std::string& name);
  bool SetOperationToolParent(OPR* operation, const std::string& libref, const std::string& name);
  bool SetOperationGeometryParent(OPR* operation, const std::string& id, FeatureGeometry* group,
                                  const std::string& name);
  bool AttachToParent(PARAM* group, OPR* operation, const char* kind, const std::string& name);
  CUTTER* CreateLibraryTool(NCGRP* machineRoot, const std::string& libref);
  CUTTER* FindLibraryToolByLibref(PARAM* group, const std::string& libref);
  void    PrepareLibraryToolRetrieval(DBC* library, const std::string& libref);
  bool    SetOperationToolQuery(OPR* operation, const std::string& id);
  static bool SplitClassName(const std::string& className, std::string& before, std::string& after);

  // ---- defined by the parameter transfer, geometry features, cut levels and step-overs ------
  bool DistributeFeatureGeometry(FeatureGeometry* group);

  // ---- non-cutting moves, cut levels and step-overs of a created operation -------------------
  // Ids are the rule engine's names of the operation's (or add-on's) rule objects. Nothing here
  // raises: a reference, value or attribute that is missing leaves the template's setting, and
  // what cannot be set is a debug line at level 4.

  // The six move sets and their moves from the rule objects the operation refers to ("NcmDefault",
  // "NcmDefaultEngage", ...); true when something was set.
  bool SetNonCuttingMoves(OPR* operation, const std::string& id);
  // The move type an engage or retract rule gives the move of the set kind, or that the move
  // inherits; false for a rule the table does not know or one that does not hold for the kind and
  // move (nothing written then).
  static bool ApplyEngageRetractRule(const UString& kind, const UString& move,
                                     const std::string& rule, int& moveType, bool& inherit);
  // The clearance of a move set from its rule object: 0 inherit, 1 none, 2 an automatic plane
  // "SafeClearanceDistance" above the part.
  void SetClearance(Ncm* ncm, const std::string& id);

  // The cut levels of a planar-milling operation from its "CutLevel" rule objects.
  bool SetCutLevels(OPR* operation, const std::string& id);
  bool SetPlanarMillCutLevels(OPR* operation, const std::string& cutLevel);
  bool SetZLevelCutLevels(OPR* operation, const std::string& cutLevel,
                          const std::vector<std::string>& ids,
                          const std::vector<std::string>& classNames);
  bool SetUserRanges(PMOP* operation, const std::string& cutLevel,
                     const std::vector<std::string>& ids, const std::vector<std::string>& classNames);
  bool SetSingleRange(PMOP* operation, const std::string& cutLevel,
                      const std::vector<std::string>& ids,
                      const std::vector<std::string>& classNames);

  // The step-over method and its values by the operation's class.
  void SetStepOvers(OPR* operation, const std::string& id);
  // kind: "Radial stepover type ", "Axial stepover type ", ...; reported as a failed contract
  // while the host checks. The operation keeps its template's step-over.
  void ReportUnsupportedStepover(const OPR* operation, const std::string& className,
                                 const char* kind);

  std::map<tag_t, std::string>& CreatedOperations() { return m_createdOperations; }

  // What the creation made, read by tests and the program sequencing.
  const std::map<tag_t, std::string>& CreatedOperations() const { return m_createdOperations; }
  const std::map<std::string, tag_t>& CreatedFeatureGroups() const
  {
    return m_createdFeatureGroups;
  }
  const std::map<tag_t, std::vector<tag_t>>& EqualFeatures() const { return m_equalFeatures; }

private:
  bool        initialize(FeatureGeometry* templateGroup, FeatureGeometry* featureGroup,
                         const std::vector<tag_t>& features);
  void        initialize(const std::vector<tag_t>& features);
  bool        doGenerate(FeatureGeometry* templateGroup, FeatureGeometry* featureGroup,
                         const std::vector<tag_t>& features, std::vector<tag_t>& output);
  bool        doGenerate(const std::vector<tag_t>& features);
  void        runRuleEngine();
  void        startEngine(int count);
  void        readToolAxis();
  void        deleteProcessFeatureGroup();
  void        monitor(int level, const char* label, bool keepRunning = true) const;
  std::string machineDescription() const;
  std::string materialName(PARAM* group) const;
  bool        insertToolsOfClass(DBC* library, const void* toolClass, int& count);
  std::string parentName() const;

  ProcessGeneration    m_processGeneration;
  std::vector<UString> m_ruleLibraries;
  PARAM*               m_templateGroup       = nullptr;
  FeatureGeometry*     m_processFeatureGroup = nullptr;
  // Whether the run made m_processFeatureGroup (a group given to DoGenerateProcess is the host's).
  bool                                m_ownsProcessFeatureGroup = false;
  double                              m_toolAxis[3]             = {0.0, 0.0, 1.0};
  int                                 m_toolAxisType            = 29;
  std::vector<tag_t>                  m_features;
  LineCallback                        m_outputLineCallback = nullptr;
  LineCallback                        m_addLineCallback    = nullptr;
  std::string                         m_groupKnowledgeLibrary;
  std::string                         m_knowledgeLibraryPath;
  PARAM*                              m_featureGroupParent = nullptr;
  int                                 m_mode               = 2;
  std::string                         m_templateType;
  UString                             m_templateSubtype;
  std::map<std::string, tag_t>        m_acceptedFeatures;
  std::map<tag_t, std::vector<tag_t>> m_equalFeatures;
  // Tool class (the library class, without "tool.") -> the library's query text of the class.
  std::map<std::string, std::string>  m_toolClassQueries;
  std::map<std::string, int>          m_toolCounts;
  bool                                m_toolCountsFilled = false;
  int                                 m_debugLevel       = 1;
  FeatureProcessDebug                 m_debug;
  GeneratedObjectRegister             m_groupReport;
  bool                                m_shareEqualFeatures  = true;
  bool                                m_verifyEqualFeatures = true;
  NameLists                           m_solutionOperations;
  NameLists                           m_solutionFeatures;
  std::map<tag_t, bool>               m_orientationDiffers;
  NameLists                           m_unallocatedOperations;
  std::map<std::string, tag_t>        m_mapFeaturesToTag;
  std::unordered_set<std::string>     m_skippedFeatureKeys;
  std::vector<PARAM*>                 m_candidateParents;
  // Made by the first geometry parent that gets operations; files them into program groups.
  std::unique_ptr<ProgramSequencer>   m_programSequencer;

  // ---- what the creation of feature groups and operations keeps ----------------------------
  std::map<std::string, tag_t>        m_createdFeatureGroups; // feature id -> its feature group
  std::map<tag_t, std::string>        m_createdOperations;    // operation -> rule-engine id
  std::map<tag_t, std::string>        m_createdGeometryGroups; // geometry group -> rule object
  IFeature*                           m_pOngoingFeature     = nullptr;
  FeatureGeometry*                    m_currentFeatureGroup = nullptr;

  // ---- what a created operation takes from its rule object: parameter values, geometry
  //      features, cycles and events, knowledge-language rules ----------------------------------
public:
  // Rule identifier of a parameter name -> parameter index of the object (the last of equal
  // identifiers wins); only the kinds a rule value can be written to.
  using ParamIndexMap = std::map<std::string, int>;
  // A geometry feature's frame relative to its feature: origin and rows X, Y, Z, in part units.
  struct GeometryFeatureFrame
  {
    double origin[3] = {0.0, 0.0, 0.0};
    double axes[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
  };

  // Parameter values. Nothing raises: a value that cannot be written is a debug line and the
  // remark "Failed to set %s." on the object in the group report; a value the rule object does not
  // give leaves the template's value in place.
  bool          SetParamParameters(int kind, PARAM* object, const std::string& ruleId);
  bool          SetParameterValue(int kind, PARAM* object, const std::string& ruleId,
                                  const std::string& name, int ruleType, int index);
  bool          SetParamUnits(int kind, PARAM* object, const std::string& ruleId);
  bool          SetListParameters(int kind, PARAM* object, const std::string& ruleId,
                                  std::vector<UString>& collected);
  ParamIndexMap BuildParamIndexMap(const PARAM* object) const;
  // Whether the parameter already holds the value (doubles and points within 1e-10).
  static bool ValueEquals(const PARAM* object, int index, int type,
                          const CamHost::ParamValue& value);
  bool        CreateParametricValue(int kind, PARAM* object, const std::string& ruleId,
                                    const std::string& name, const std::string& role, int index);
  bool        CreatePlaneValue(int kind, PARAM* object, const std::string& ruleId,
                               const std::string& name, const std::string& role, int index);
  bool        TransformTurningAngle(int kind, PARAM* object, const std::string& ruleId,
                                    const std::string& name, int index);

  // Cycles and user-defined events of an operation.
  bool SetUserDefinedEvents(OPR* operation, const std::string& ruleId);
  bool SetHoleDrillingCycle(OPR* operation, const std::string& ruleId, const std::string& name);
  bool SetEventCycle(OPR* operation, const std::string& ruleId, const std::string& name,
                     int index);
  bool SetCycleAttributes(CycleAttributeSet* set, const std::string& cycleId,
                          const ICycleTable* table, const UString& cycle);
  bool SetCycleToggle(CycleAttributeSet* set, Attribute* attribute, const std::string& cycleId,
                      const std::string& parameter, const ICycleTable* table,
                      const UString& cycle);
  bool SetCycleAttributeValue(Attribute* attribute, const std::string& cycleId,
                              const std::string& parameter, const UString& cycle);
  bool SetEventAttributes(int kind, OPR* operation, PATH_ude* event, const std::string& cycleId,
                          const std::string& name, int index);
  bool SetEventParameterValue(int kind, OPR* operation, PATH_ude* event,
                              const std::string& cycleId, const std::string& name, int ruleType,
                              int index);
  bool SetEventToggle(int kind, PATH_ude* event, const std::string& cycleId,
                      const std::string& name, const std::map<std::string, int>& indices);

  // Knowledge-language rules of an operation from its rule object's "DQ" object.
  bool SetKnowledgeAttributes(OPR* operation, const PARAM* operationTemplate,
                              const std::string& ruleId);

  // The in-process feature of an operation (or feature-based group) as the rule describes it.
  bool SetGeometryFeature(OPR* operation, PARAM* target, const std::string& operationId,
                          IFeature* feature);
  bool CopyGeometryFeature(PARAM* target, IFeature* feature);
  bool SetFeatureGeometryAttributes(PARAM* target, const std::string& ruleId, IFeature* inProcess,
                                    const ProcessGeneration::ParameterMap& names);

  GeneratedObjectRegister&                     GroupReport() { return m_groupReport; }
  const std::map<tag_t, GeometryFeatureFrame>&       GeometryFeatureFrames() const
  {
    return m_geometryFeatureFrames;
  }

private:
  bool setTagValue(int kind, PARAM* object, int index, tag_t value);
  bool setCycleParameter(int kind, PARAM* object, const std::string& ruleId,
                         const std::string& name, int index);

  std::map<tag_t, GeometryFeatureFrame> m_geometryFeatureFrames;
  // The rule object whose user-defined events went out last (one export per object).
  std::string m_lastTransferredId;

  // ---- feature-role geometry of a feature group's members -----------------------------------
  // An operation (entity type 100) or geometry group (105, its own members first) takes the
  // geometry of the roles its rule object names; false for any other member.
  bool SetMemberGeometry(const std::vector<IFeature*>& features, PARAM* member);
  // Each list parameter of the rule object that names an object-tag parameter of the object gets
  // the entities of those roles of the features; a geometry group's rule "name" names it. True
  // when a geometry parameter was set.
  bool SetGeometryFromRoles(const std::vector<IFeature*>& features, PARAM* object, int kind,
                            const std::string& ruleId);
};

// The factory interface of a new generator; null when it cannot be allocated.
IFeatureProcessFactory*
CreateFeatureProcessFactory(FeatureProcessGeneration::LineCallback outputLine,
                            FeatureProcessGeneration::LineCallback addLine);
// A generator for a feature process group; null for any other object.
IFeatureProcessGeneration*
CreateFeatureProcessGeneration(const PARAM*                           object,
                               FeatureProcessGeneration::LineCallback outputLine,
                               FeatureProcessGeneration::LineCallback addLine);
} // namespace Vorn::Cam
