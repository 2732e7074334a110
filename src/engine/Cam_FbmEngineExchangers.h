#pragma once
// The program's exchangers that the engine driver makes for every engine: the class exchanger
// (the program's classes into the object model), the object exchanger (host objects as engine
// objects and back), and the base class and base object exchangers (the classes and objects of
// the customisation base). Each is bound to its engine for life; their carrying is added by the
// subsystems that carry those objects.

#include "engine/Cam_FbmClassExchanger.h"
#include "engine/Cam_FbmCutLevelExchanger.h"
#include "engine/Cam_FbmEngineXchr.h"
#include "engine/Cam_FbmNcmExchanger.h"
#include "engine/Cam_FbmParamExchanger.h"
#include "engine/Cam_FbmRSetExchanger.h"
#include "engine/Cam_FbmStepOverExchanger.h"
#include "engine/Cam_FbmSubOpExchanger.h"
#include "engine/Cam_FbmUdeExchanger.h"
#include "fbm/FbmClassExchanger.h"
#include "fbm/FbmExchanger.h"
#include "fbm/QivList.h"
#include "fbm/QivUcString.h"
#include "sys/Point3.h"
#include "sys/UString.h"
#include "sys/Vector3.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

class CUTTER;
class SETUP;
class QivClass;
class QivFbmClass;
class QivFbmFeature;
class QivFbmSetup;
class QivFbmTool;
class QivFbmGroup;
class QivFbmMethodGroup;
class QivFbmProgramGroup;
class QivFbmGeometryGroup;
class QivFbmToolGroup;
class PARAM;
class OPR;
class NCGRP;
class NCGEOM;
class QivFbmOperation;
class QivFbmFeatureGroup;
class QivUcString;
struct QivFbmRecRuleLibrary;
struct QivFbmRecognitionRule;
struct QivFbmExtFunctionLibrary;
struct QivFbmExtFunction;
struct QivFbmExtFunctionParam;

namespace Vorn::OM
{
class Object;
}

namespace Vorn::Cam
{
class IAttribute;
class IFeature;
class FeatureGeometry;

// Carries single objects between the part and the engine. The feature export makes the host
// record of an engine feature (a recognised record by default, a hole sub-feature while the
// sub-features of a hole are exported) or writes the engine feature's members into a record that
// carries attributes of their names; frames cross with the engine's Z against the record's Z.
class FbmObjectExchanger : public FbmExchanger, public Vorn::Mfg::Core::FbmObjectExchanger
{
public:
  // Which host object the feature export makes for a new engine feature.
  enum ZqFtrCtors : std::int32_t
  {
    RecognisedRecord = 1,
    MappedRecord     = 2,
    NotSupported     = 3,
    HoleSubFeature   = 4
  };

  // Host debug flags the constructor makes known: the tool cache's counts are logged under the
  // first; the second is known to the host's debug menu and asked by nothing here.
  // Variables of the tool library query: the units, machine and part material of the search.
  static constexpr const char* toolLibUnitAttributeName      = "search_units";
  static constexpr const char* toolLibMachineAttributeName   = "machine_description";
  static constexpr const char* toolLibMaterialAttributeName  = "part_material_name";
  static constexpr const char* dumpLibToolCacheVariableName  = "cam_fbm_cfp_dumpolcache";
  static constexpr const char* clearLibToolCacheVariableName = "cam_fbm_cfp_cleartoolcache";

  explicit FbmObjectExchanger(FbmEngine* engine);
  FbmObjectExchanger(const FbmObjectExchanger&)            = default;
  FbmObjectExchanger& operator=(const FbmObjectExchanger&) = default;
  ~FbmObjectExchanger() override;

  ZqFtrCtors getFeatureRecordKind() const { return _ftrCtors; }

  // By the kind of object, tried in this order: operations, tools, features, workpiece geometry
  // groups and setups (whole, flag word 0). An object of no kind is no error: isObject answers
  // false, the imports give null and the exports NULL_TAG or nothing; a setup's export makes no
  // host object (NULL_TAG). The two-argument forms act only where both sides are of one kind.
  // What the import gives is what the kind's own import gives (a new tool, feature or setup comes
  // with a link for the caller).
  bool          isObject(const tag_t& object) const;
  QivFbmObject* importObject(const tag_t& object) const;
  void          importObject(const tag_t& object, QivFbmObject* fbmObject) const;
  tag_t         exportObject(const QivFbmObject* fbmObject) const;
  void          exportObject(const QivFbmObject* fbmObject, const tag_t& object) const;

  // The frame of a feature as the engine sees it (Z against the record's Z): from its coordinate
  // system, else from the record's first direction and point; false, outputs untouched, when it
  // has neither.
  static bool _getZqFeaturePosition(const IFeature* feature, Math::Point3& origin,
                                    Math::Vector3& xDirection, Math::Vector3& zDirection,
                                    bool transform);
  // Gives the feature the coordinate system of the engine's frame; false (the feature keeps what
  // it had) when the host refuses it.
  static bool _setZqFeaturePosition(IFeature* feature, const Math::Point3& origin,
                                    const Math::Vector3& xDirection,
                                    const Math::Vector3& zDirection, bool transform);
  // The flat names a member is carried under, with the member paths they stand for
  // (FbmObjectModel::mapMember2MemberFlatNames); the member's own name without an object model.
  std::map<std::string, std::string> flatNames(const QivClassMember* member) const;
  // The database forms, in upper case, of the names of the attributes the object carries.
  static std::set<std::string> getAttributeNames(const OM::Object* object);
  // Creates on the typed object the attributes the class's members are carried in (not
  // "VARIANT"), with the members' defaults; names already in attributes are not made again.
  void createAttributes(const QivClass* fbmClass, bool inherited, OM::Object* object,
                        std::vector<IAttribute*>& attributes) const;

  static IFeature* _createZqFeature(ZqFtrCtors kind, const UString& typeName, tag_t body,
                                    const std::vector<tag_t>& entities, int searchMethod,
                                    const std::vector<tag_t>& udaFeatures,
                                    const UString&            sourceName);

  IFeature* exportFeature(const QivFbmFeature* fbmFeature) const;
  void      exportFeature(const QivFbmFeature* fbmFeature, IFeature* feature) const;
  void      exportFeatureAttribute(const QivFbmFeature* fbmFeature, const std::string& memberPath,
                                   IFeature* feature, const UString& attributeName) const;
  void      exportFeatureGeometry(const QivFbmFeature* fbmFeature, IFeature* feature) const;
  void      exportFeaturePosition(const QivFbmFeature* fbmFeature, IFeature* feature) const;
  void      exportFeatureSubGeometry(const QivFbmFeature* fbmFeature, IFeature* feature) const;
  void      exportFeatureGeometryParents(const QivFbmFeature* fbmFeature, IFeature* feature) const;
  void      exportFeatures(const QivObjList<QivFbmFeature*>& fbmFeatures,
                           std::vector<tag_t>&               features) const;
  // As above; the alternatives of each feature become records of their own, filed under it.
  void exportFeatures(const QivObjList<QivFbmFeature*>& fbmFeatures, std::vector<tag_t>& features,
                      std::map<tag_t, std::vector<tag_t>>& alternatives) const;
  // Hole sub-features of the feature; the feature's sub-features become those of subFeatures.
  void exportSubFeatures(IFeature* feature, const QivObjList<QivFbmFeature*>& fbmFeatures,
                         std::vector<tag_t>& subFeatures) const;
  void exportSubFeatures(IFeature* feature, const std::list<QivFbmFeature*>& fbmFeatures,
                         std::vector<tag_t>& subFeatures) const;
  // Mapped records for the output features of the operations, each on the faces, UDA features
  // and body of its operation's input records; the inputs they replace are deleted by a hidden
  // update. features gets the new records, then the input records no mapping consumed.
  void exportMappedFeatures(const QivObjList<QivFbmOperation*>& operations,
                            const std::vector<tag_t>&           inputFeatures,
                            std::vector<tag_t>&                 features) const;

  // An engine feature that already stands for a host feature: not carried by this exchanger.
  virtual IFeature* copyFeature(const QivFbmFeature* fbmFeature) const;

  // The engine setup the imports file new objects in and look existing ones up in (none: every
  // import makes a new object).
  void         setCurrentSetup(QivFbmSetup* setup) { _currentSetup = setup; }
  QivFbmSetup* getCurrentSetup() const { return _currentSetup; }

  // The engine class name of a feature's type; with base types for stubs, the engine's base
  // feature class when the knowledge has no class of that name.
  UString getFbmFeatureTypeName(const IFeature* feature) const;
  // The engine feature of the current setup that stands for the feature; null when none.
  QivFbmFeature* selectFeature(const IFeature* feature) const;
  // The feature's engine feature: the one of the current setup, else a new one filled from it;
  // null (an error logged) when the knowledge has no class for its type.
  QivFbmFeature* importFeature(const IFeature* feature) const;
  void           importFeature(const IFeature* feature, QivFbmFeature* fbmFeature) const;
  void importFeatures(const std::vector<tag_t>& tags, QivObjList<QivFbmFeature*>& out) const;
  void importFeatureAttribute(const IFeature* feature, const UString& attributeName,
                              QivFbmFeature* fbmFeature, const std::string& memberName) const;
  void importFeaturePosition(const IFeature* feature, QivFbmFeature* fbmFeature) const;
  void importFeatureGeometry(const IFeature* feature, QivFbmFeature* fbmFeature) const;
  void importFeatureSubGeometry(const IFeature* feature, QivFbmFeature* fbmFeature) const;
  virtual void importFeatureGeometryParents(const IFeature* feature,
                                            QivFbmFeature*  fbmFeature) const;
  void         importSubFeatures(const IFeature* feature, QivFbmFeature* fbmFeature) const;
  // One engine feature per UDA feature of each record the light-weight recogniser identifies on
  // the engine's body, carrying that UDA feature's tag; the identified records are deleted.
  void importCadFeatures(QivObjList<QivFbmFeature*>& out) override;

  // Tools. A tool is a library tool when it has a library reference; its engine class is the
  // tool package's class of its tool library class. Library tools come from the session's tool
  // library, or from the tool cache for a class it holds; with setting 3 and a reference, as one
  // bare tool of that reference per class without reading the library. A library class without
  // an engine tool type is logged and skipped.
  using ToolCache = std::map<const QivClass*, QivObjList<QivFbmTool*>>;
  ToolCache&       getToolCache() { return _toolCache; }
  const ToolCache& getToolCache() const { return _toolCache; }
  // The tool's library reference: its own, else its parameter 1085; empty for a tool that does
  // not come from the library.
  static UString          _getZqToolLibref(const CUTTER* tool);
  bool                    isLibTool(const CUTTER* tool) const;
  UString                 getFbmLibToolTypeName(FbmRSetExchanger::DbClass dbClass) const;
  UString                 getFbmLibToolTypeName(const CUTTER* tool) const;
  QivObjList<QivFbmTool*> importLibTools(const std::function<bool(const QivClass*)>& filter,
                                         const UString&                              libref) const;
  QivFbmTool*             importLibTool(const UString& libref) const;
  // The tool library query around a library read: init attaches the library to tool retrieval
  // and restricts the search to the work part's units ("search_units"; no restriction without a
  // work part); exit clears the search variables again, machine and part material included.
  void _initToolLibraryQuery(Vorn::DBC* library) const;
  void _exitToolLibraryQuery(Vorn::DBC* library) const;
  // The library tool of a mounted tool, with the mounted tool's parameters over it.
  QivFbmTool* importLibTool(const CUTTER* tool) const;

  // Machine tools: the tool of that name in the current engine setup, else a new engine tool of
  // the tool's template class (or of the class of its tool type and subtype) with its
  // parameters, filed in the current setup. The caller holds one link of a tool it gets
  // (purge it when done); null (logged) when the knowledge has no class for the tool.
  UString                 getFbmMacToolTypeName(const CUTTER* tool) const;
  UString                 getFbmToolTypeName(const CUTTER* tool) const;
  QivFbmTool*             selectMacTool(const UString& name) const;
  QivFbmTool*             selectMacTool(const CUTTER* tool) const;
  QivFbmTool*             importMacTool(const CUTTER* tool) const;
  void                    importMacTool(const CUTTER* tool, QivFbmTool* fbmTool) const;
  QivObjList<QivFbmTool*> importMacTools(const std::function<bool(const QivClass*)>& filter) const;
  QivFbmTool*             importTool(const CUTTER* tool) const;
  // A new engine setup standing for the CAM setup, made current; the exchanger holds it until the
  // next one replaces it or the exchanger goes. Null without the knowledge's setup class.
  QivFbmSetup* setCurrentZqSetup(const SETUP* setup);
  // The CAM setup of the current engine setup; the host's current setup when there is none.
  SETUP* getCurrentZqSetup() const;

  // Groups of the four views, found again by name in the current setup, else made: parameters,
  // the unused flag of the null program group and the whole chain of parents; a workpiece is of
  // geometry type 1, a machine coordinate system of type 2. A group made here is held by the
  // current setup, or by the exchanger while there is none (until the exchanger goes). Null
  // (logged) when the knowledge lacks the kind's class; the dispatch by entity type gives null
  // for a setup (122) and anything that is no group.
  QivFbmMethodGroup*   selectMethodGroup(const PARAM* zqGroup) const;
  QivFbmProgramGroup*  selectProgramGroup(const PARAM* zqGroup) const;
  QivFbmGeometryGroup* selectGeometryGroup(const PARAM* zqGroup) const;
  QivFbmToolGroup*     selectToolGroup(const PARAM* zqGroup) const;
  // Feature geometry groups as engine feature groups, found again by name in the current setup
  // (refilled only when content is asked for), else made: the geometry group's data and, with
  // content, the group's features and operations (in the group's order; each operation names the
  // group). The list form makes a setup of the host's current one for the duration of the call,
  // merges groups of reversed operations and orders each group's operations as the setup's first
  // program group does. Null (logged) when the knowledge lacks the feature group class.
  QivFbmFeatureGroup* selectFeatureGroup(const FeatureGeometry* zqGroup) const;
  QivFbmFeatureGroup* importFeatureGroup(const FeatureGeometry* zqGroup, bool withContent) const;
  void importFeatureGroup(const FeatureGeometry* zqGroup, QivFbmFeatureGroup* fbmGroup,
                          bool withContent) const;
  void importFeatureGroups(const std::vector<tag_t>& tags, QivObjList<QivFbmFeatureGroup*>& out);
  QivFbmGroup*         importGroup(const PARAM* zqGroup) const;
  void                 importGroup(const PARAM* zqGroup, QivFbmGroup* fbmGroup) const;
  QivFbmMethodGroup*   importMethodGroup(const PARAM* zqGroup) const;
  QivFbmProgramGroup*  importProgramGroup(const PARAM* zqGroup) const;
  QivFbmToolGroup*     importToolGroup(const PARAM* zqGroup) const;
  QivFbmGeometryGroup* importGeometryGroup(const PARAM* zqGroup) const;
  void importGeometryGroup(const PARAM* zqGroup, QivFbmGeometryGroup* fbmGroup) const;
  // The group's tool axis as the engine group's: a fixed axis for tool-axis types 0 and 1; for
  // type 29 (rotary axes, parameter 7490 not 0) the engine group's frame with the tilt limits
  // 7491, 7492 and rotation limits 7493, 7494; nothing for other types.
  void importGeometryGroupToolAxis(const PARAM* zqGroup, QivFbmGeometryGroup* fbmGroup) const;

  // Operations: found again by name in the current setup, else a new engine operation of the
  // class its template names (or of the class of its host subtype) with its parameters, its
  // method, program and geometry groups (and their names in the name members, the geometry
  // group's parameters as the geometry add-on), its machining features, its tool and its tool
  // query; held like groups. Null (logged) when the knowledge has no class for it.
  UString          getFbmOperationTypeName(const OPR* zqOperation) const;
  QivFbmOperation* selectOperation(const OPR* zqOperation) const;
  QivFbmOperation* importOperation(const OPR* zqOperation) const;
  virtual void     importOperation(const OPR* zqOperation, QivFbmOperation* fbmOperation) const;
  void importOperations(const std::vector<tag_t>& tags, QivObjList<QivFbmOperation*>& out) const;
  void importOperationParents(const OPR* zqOperation, QivFbmOperation* fbmOperation) const;
  void importOperationFeatures(const OPR* zqOperation, QivFbmOperation* fbmOperation) const;
  void importOperationTool(const OPR* zqOperation, QivFbmOperation* fbmOperation) const;
  void importOperationToolQuery(const OPR* zqOperation, QivFbmOperation* fbmOperation) const;
  // The frame of the operation's first in-process feature (with its occurrence's transform);
  // without one the engine operation keeps its position.
  void importOperationPosition(const OPR* zqOperation, QivFbmOperation* fbmOperation) const;

  // The engine class name of any host object: an operation's operation type, a tool's tool type,
  // a machining feature's feature type; empty for anything else (or no object).
  UString getFbmClassName(const tag_t& zqObject) const;

  // A whole CAM setup as a new engine setup (the caller owns it), or filled into one: with flags
  // 0 everything, else the parts of the set bits in this order: 8 method groups, 16 program
  // groups, 32 geometry groups, 64 machine tool groups, 2 machine tools, 1 operations (with
  // their parents), 4 the NC feature records of the setup's part. The engine setup is current
  // while it is filled, so an object reached twice is made once; the current setup is none
  // afterwards. Null (logged) without the knowledge's setup class.
  QivFbmSetup* importSetup(const SETUP* zqSetup, int flags) const;
  void         importSetup(const SETUP* zqSetup, QivFbmSetup* fbmSetup, int flags) const;

  // The machine class of a setup's machine: named by its machine-library record's "Description"
  // (a library of one root class), else by its description parameter, else by its name; the
  // material class of a geometry group's workpiece material: named by its material-library
  // record's "matname", else by its name. The class of that name in the machine or material
  // package, or null (no message) when there is no machine or material, no name or no class.
  const QivFbmClass* getMachine(const SETUP* zqSetup) const;
  const QivFbmClass* getMachine(const QivFbmSetup* fbmSetup) const;
  const QivFbmClass* getMaterial(const NCGEOM* zqGroup) const;
  const QivFbmClass* getMaterial(const QivFbmGeometryGroup* fbmGroup) const;

  // The add-ons of an operation, by the bits of the flag word (0: all), in this order: 1
  // non-cutting moves, 2 user-defined events and the cycle, 4 cut levels, 8 step-overs, 16
  // sub-operations.
  enum AddOnFlags : int
  {
    AddOnNcms       = 1,
    AddOnUdes       = 2,
    AddOnCutLevels  = 4,
    AddOnStepOvers  = 8,
    AddOnSubOps     = 16,
    AddOnEverything = 0
  };
  void importOperationAddOns(const OPR* zqOperation, QivFbmOperation* fbmOperation,
                             int flags) const;
  void exportOperationAddOns(const QivFbmOperation* fbmOperation, OPR* zqOperation,
                             int flags) const;
  // ---- export of operations, groups, tools and setups ----
  // An engine operation without host operation gets a new one from the template of its class,
  // written whole (parameters, parents, features, tool, tool query, add-ons unless setting 2);
  // the engine operation then carries the new operation's tag. One that carries a tag already is
  // a copy, which this exchanger does not make (null). Null (contract) without a template.
  OPR*         exportOperation(const QivFbmOperation* fbmOperation) const;
  virtual void exportOperation(const QivFbmOperation* fbmOperation, OPR* operation) const;
  virtual OPR* copyOperation(const QivFbmOperation* fbmOperation) const;
  void         exportOperations(const QivObjList<QivFbmOperation*>& fbmOperations,
                                std::vector<tag_t>&                 operations) const;
  // Parents in the method, program and geometry views: the host group of the engine group, or
  // the group of the current setup that the name member names exactly.
  void exportOperationParents(const QivFbmOperation* fbmOperation, OPR* operation) const;
  // The operation's machining features become exactly the engine input features that stand for
  // host features.
  void exportOperationFeatures(const QivFbmOperation* fbmOperation, OPR* operation) const;
  void exportOperationTool(const QivFbmOperation* fbmOperation, OPR* operation) const;
  // The query object (5600) is replaced only when its text differs from the engine's.
  void exportOperationToolQuery(const QivFbmOperation* fbmOperation, OPR* operation) const;
  void exportOperationPosition(const QivFbmOperation* fbmOperation, OPR* operation) const;

  void   exportGroup(const QivFbmGroup* fbmGroup, PARAM* group) const;
  void   exportProgramGroup(const QivFbmProgramGroup* fbmGroup, PARAM* group) const;
  void   exportMethodGroup(const QivFbmMethodGroup* fbmGroup, PARAM* group) const;
  void   exportToolGroup(const QivFbmToolGroup* fbmGroup, PARAM* group) const;
  PARAM* exportGeometryGroup(const QivFbmGeometryGroup* fbmGeometryGroup) const;
  void   exportGeometryGroup(const QivFbmGeometryGroup* fbmGeometryGroup, PARAM* group) const;
  void exportGeometryGroupToolAxis(const QivFbmGeometryGroup* fbmGeometryGroup, PARAM* group) const;
  // The host feature group of an engine feature group: a new feature process geometry group in
  // the work part when it has none (null while no feature process subsystem makes them).
  FeatureGeometry* exportFeatureGroup(const QivFbmFeatureGroup* fbmFeatureGroup) const;
  void exportFeatureGroup(const QivFbmFeatureGroup* fbmFeatureGroup, FeatureGeometry* group) const;

  // The host tool of an engine tool: a library tool by name in the current engine setup, else
  // retrieved from the tool library and mounted; a machine tool that stands for a host tool is
  // that tool, any other gets a new one. Null (contract) when none can be had.
  CUTTER* exportTool(const QivFbmTool* fbmTool) const;
  CUTTER* exportLibTool(const QivFbmTool* fbmTool) const;
  CUTTER* exportMacTool(const QivFbmTool* fbmTool) const;
  void    exportMacTool(const QivFbmTool* fbmTool, CUTTER* tool) const;
  // Writes an engine setup into a CAM setup by the flag word (0 all): 32 feature groups, 2 tool
  // parameters, 1 operations, 4 features. Host objects of a written kind that the engine setup
  // no longer holds are logged for deletion (they go at the next update); objects made by the
  // same call are never among them. The first form makes no CAM setup (null).
  SETUP* exportSetup(const QivFbmSetup* fbmSetup, int flags) const;
  void   exportSetup(const QivFbmSetup* fbmSetup, SETUP* setup, int flags) const;

  // Retrieves the tool of the reference from the session's tool library onto the machine; null
  // (a severe error reported) when the library refuses.
  static CUTTER* _mountLibTool(const UString& libref, NCGRP* machine);
  static void    _mountMacTool(CUTTER* tool, NCGRP* machine);

  const FbmRSetExchanger&  getRSetExchanger() const { return _rsetExchanger; }
  const FbmUdeExchanger&   getUdeExchanger() const { return _udeExchanger; }
  const FbmParamExchanger& getParamExchanger() const { return _paramExchanger; }

private:
  mutable QivFbmSetup*           _currentSetup = nullptr;
  FbmAttrExchanger               _attrExchanger;
  FbmRSetExchanger               _rsetExchanger;
  FbmParamExchanger              _paramExchanger;
  FbmNcmExchanger                _ncmExchanger;
  FbmUdeExchanger                _udeExchanger;
  FbmCutLevelExchanger           _cutLevelExchanger;
  FbmStepOverExchanger           _stepOverExchanger;
  FbmSubOpExchanger              _subOpExchanger;
  ToolCache                      _toolCache;
  QivObjList<QivFbmSetup*>       _madeSetups;       // the setup setCurrentZqSetup made
  mutable QivObjList<QivObject*> _madeOutsideSetup; // groups made while no setup was current
  // A new engine group of the class, filed in the current setup (or kept to be filed); null, with
  // the class logged as undefined, without a class.
  template <class Group>
  Group* newGroup(const QivClass* type, const char* typeName, const char* kind) const;
  template <class Group>
  Group*             makeGroup(const PARAM* zqGroup, const QivClass* type, const char* typeName,
                               const char* kind) const;
  mutable ZqFtrCtors _ftrCtors = RecognisedRecord;
  // The host objects each setup import brought into its engine setup: a setup export deletes
  // only among these, so what an import could not carry (a class the knowledge lacks, a second
  // object of one name) is never taken for something the engine dropped.
  mutable std::map<const QivFbmSetup*, std::set<tag_t>> _importedTags;
  bool isCoveredByImport(const QivFbmSetup* fbmSetup, tag_t tag) const;
};

// Defines engine base classes in code. The stepped holes and pockets: "STEP" (abstract) below the
// given feature class, then for n = 1 to 6 "STEPnHOLE" and "STEPnPOCKET", each below the class of
// its kind with one step fewer ("STEP" for n = 1), the hole variants with back steps
// ("STEP5HOLE2": n steps of which up to ceil(n / 2) - 1 open out again) below the same parent as
// "STEPnHOLE", and for each of these a "<name>_THREAD" class below it that adds the thread. Each
// step class adds its own step's members: diameter and wall, the depth to the end of the step
// before (holes) or of its own (pockets), the top and bottom chamfers, and the floor to the step
// before (or, for the first step, the chamfers at the hole's opening). The classes go with the
// customisation base, below every knowledge library; a class the model has already is kept as it
// is.
//
// The machine tools: the machine-tool base below the given tool class (the engine library's own
// base when it has one), "DRILL" (host tool type 2) in the machine-tool package below it with the
// drill's point, flute and tip members, and the fifteen drilling tool classes of the host's drill
// subtypes (none for 9 and 11) below "DRILL", "STEP_DRILL" with the step lists. "MILL" (type 1)
// and "TURN" (type 3) only on their own calls. A class the model has already is kept as it is and
// the classes below it are defined below it.
class FbmBaseClassExchanger : public FbmExchanger, public Vorn::Mfg::Core::FbmClassExchanger
{
public:
  explicit FbmBaseClassExchanger(FbmEngine* engine);

  // The data-source enumeration, then the library tool class below the customisation base's tool
  // prototype.
  void importClasses() override;
  // "Enum_Data_Source_Type": PartUnits 0, Dq 1, Library 2, Calculated 3, ToolDiameterPercentage 4,
  // CutDepthPercentage 5, Expression 6, ToolFlutLengthPercentage 7.
  void importEnumTypes();
  void importLibTools(QivFbmClass* super);
  void importMacTools(QivFbmClass* super);
  void importMacDrillTools(QivFbmClass* super);
  void importMacMillTools(QivFbmClass* super);
  void importMacTurnTools(QivFbmClass* super);

  void importStepFeatures(QivFbmClass* super);

  // Definitions of the other kinds of base classes this exchanger offers callers outside the
  // library; these classes come from the customisation base and the knowledge instead, so each
  // defines nothing.
  void importAmBaseNodes(QivFbmClass*) {}
  void importBlankFeatures(QivFbmClass*) {}
  void importBossFeatures(QivFbmClass*) {}
  void importConstants(QivFbmClass*) {}
  void importCornerNotchFeatures(QivFbmClass*) {}
  void importCustomerFeatures(QivFbmClass*) {}
  void importCutLevelAddOns(QivFbmClass*) {}
  void importCycleAddOns(QivFbmClass*) {}
  void importDrillMillFeatures(QivFbmClass*) {}
  void importDrillOperations(QivFbmClass*) {}
  void importEmopNodes(QivFbmClass*) {}
  void importFeatures(QivFbmClass*) {}
  void importFunctions(QivFbmClass*) {}
  void importGrooveFeatures(QivFbmClass*) {}
  void importHoleFeatures(QivFbmClass*) {}
  void importIdentifiedFeatures(QivFbmClass*) {}
  void importInprocessFeatures(QivFbmClass*) {}
  void importLibraries(QivFbmClass*) {}
  void importMachines(QivFbmClass*) {}
  void importMachiningFeatures(QivFbmClass*) {}
  void importMaterials(QivFbmClass*) {}
  void importMillOperations(QivFbmClass*) {}
  void importVqxBaseNodes(QivFbmClass*) {}
  void importNcmAddOns(QivFbmClass*) {}
  void importOperationAddOns(QivFbmClass*) {}
  void importOperations(QivFbmClass*) {}
  void importParametericFeatures(QivFbmClass*) {}
  void importPocketFeatures(QivFbmClass*) {}
  void importRules(QivFbmClass*) {}
  void importSideNotchFeatures(QivFbmClass*) {}
  void importSlotFeatures(QivFbmClass*) {}
  void importStepOverAddOns(QivFbmClass*) {}
  void importSubOpAddOns(QivFbmClass*) {}
  void importSurfaceFeatures(QivFbmClass*) {}
  void importTurningFeatures(QivFbmClass*) {}
  void importTurningOperations(QivFbmClass*) {}
  void importUdeAddOns(QivFbmClass*) {}
  void importWedmFeatures(QivFbmClass*) {}
  void importWedmOperations(QivFbmClass*) {}

protected:
  void _generate() {}
  void _importStepFeature(const UString& stepTypeName, std::size_t stepNr, bool pocket,
                          QivFbmClass* super);
  void _importStepMembers(QivFbmClass* stepType, bool pocket, std::size_t stepNr);
  void _importStepPocketMembers(QivFbmClass* stepType, std::size_t stepNr);
  void _importStepThreadMembers(QivFbmClass* stepType, std::size_t stepNr);

private:
  // A new feature class of the customisation base; null when the model has it already.
  QivFbmClass* importBaseFeatureClass(const std::string& name, const QivClass* super) const;
  QivFbmClass* featureClass(const std::string& name) const;
  // The machine-tool class of that name below super with its host type: the model's when it has
  // one (kept as it is; created says false), else a new abstract one.
  QivFbmClass* macToolClass(const std::string& name, QivFbmClass* super, int type, int subtype,
                            bool* created) const;
};

// Puts rule libraries with their rules and function libraries with their functions into the
// repository in code, and reads the texts of function bodies and recognition-rule conditions from
// the source folders below the directory string ("<directory>src/fbmengine/no/ind/TclFunctions/
// <name>_tcl.txt"; "MachiningFeatures/<name>_fdl1.txt", "InProcessFeatures/<name>_fdl2.txt").
// A name becomes part of a path, so only names of letters, digits and "_" are read; any other is
// reported and reads nothing. A file that cannot be read gives an empty text.
class FbmBaseObjectExchanger : public FbmExchanger, public Vorn::Mfg::Core::FbmBaseObjectExchanger
{
public:
  explicit FbmBaseObjectExchanger(FbmEngine* engine);

  // Importers of the base libraries this exchanger offers callers outside the library; the
  // libraries come from the knowledge instead, so each imports nothing.
  void importBOSSESLibrary() {}
  void importCORNER_NOTCHESLibrary() {}
  void importCustomerFeaturesLibrary() {}
  void importEmopNodes() {}
  void importFunctionsLibrary() {}
  void importGROOVESLibrary() {}
  void importHOLESLibrary() {}
  void importIP_BOSSESLibrary() {}
  void importIP_GROOVESLibrary() {}
  void importIP_HOLESLibrary() {}
  void importInprocessRecognitionLibrary() {}
  void importMachiningKnowledgeLibrary() {}
  void importMappingLibrary() {}
  void importObjects() {}
  void importPOCKETSLibrary() {}
  void importParametricFeaturesLibrary() {}
  void importRecognitionLibrary() {}
  void importSIDE_NOTCHESLibrary() {}
  void importSLOTSLibrary() {}
  void importSTEPSLibrary() {}
  void importSURFACESLibrary() {}
  void importSystemFunctionsLibrary() {}
  void importTURNINGLibrary() {}
  void importWEDMLibrary() {}

protected:
  void                   _generate() {}
  QivFbmRecRuleLibrary*  _importRuleLibrary(const UString& name, const QivClass* libraryType) const;
  QivFbmRecRuleLibrary*  _importRecRuleLibrary(const UString& name) const;
  QivFbmRecRuleLibrary*  _importInProcessRecRuleLibrary(const UString& name) const;
  QivFbmRecognitionRule* _importRule(QivFbmRecRuleLibrary* library, const UString& name,
                                     const QivClass* ruleType) const;
  QivFbmRecognitionRule* _importFDL1RecRule(QivFbmRecRuleLibrary* library,
                                            const UString&        name) const;
  QivFbmRecognitionRule* _importFDL2RecRule(QivFbmRecRuleLibrary* library,
                                            const UString&        name) const;
  QivFbmExtFunctionLibrary* _importExtFunctionLibrary(const UString& name) const;
  QivFbmExtFunction*        _importExtFunction(QivFbmExtFunctionLibrary* library,
                                               const UString&            name) const;
  QivFbmExtFunctionParam* _importExtFunctionParam(QivFbmExtFunction* function, const UString& name,
                                                  const QivClass* type) const;
  QivUcString             _loadExtFunctionBody(const QivFbmExtFunction& function) const;
  QivUcString             _loadFDL1RecRuleCondition(const QivFbmRecognitionRule& rule) const;
  QivUcString             _loadFDL2RecRuleCondition(const QivFbmRecognitionRule& rule) const;

private:
  QivUcString loadSource(const char* folder, const char* pattern, const std::string& name) const;
  const QivClass* modelClass(const char* name) const;
};
} // namespace Vorn::Cam
