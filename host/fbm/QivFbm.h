#pragma once
// The feature-based-machining objects of the engine: features, operations, tools, the groups
// that order them (method, program, tool and geometry groups, feature groups) and the setup that
// files all of them. Their classes are the "Fbm" base classes of the library; the machining
// knowledge defines its types below them ("feature.HOLE_ROUND_STRAIGHT" below "Fbm.Feature").
//
// Links: a setup's lists and a group's lists link what they hold; the back references (an
// object's setup, a group's parent, an operation's groups and tool) do not, so the setup keeps
// everything it files alive and purging the setup releases it all.

#include "fbm/QivClass.h"
#include "fbm/QivList.h"
#include "fbm/QivObject.h"
#include "fbm/QivProperties.h"
#include "fbm/QivValues.h"

#include <functional>
#include <string>
#include <vector>

// The names the engine's object model knows its base classes and packages by.
struct QivFbmObjectModel
{
  static constexpr const char* BasePackageName            = "Fbm";
  static constexpr const char* FeaturePackageName         = "feature";
  static constexpr const char* MacToolPackageName         = "mactool";
  static constexpr const char* BaseClassName              = "Fbm.Object";
  static constexpr const char* FeatureTypeName            = "Fbm.Feature";
  static constexpr const char* OperationTypeName          = "Fbm.Operation";
  static constexpr const char* OperationAddOnTypeName     = "Fbm.OperationAddOn";
  static constexpr const char* ToolTypeName               = "Fbm.Tool";
  static constexpr const char* MacToolTypeName            = "Fbm.MacTool";
  static constexpr const char* GroupTypeName              = "Fbm.Group";
  static constexpr const char* MethodGroupTypeName        = "Fbm.MethodGroup";
  static constexpr const char* ProgramGroupTypeName       = "Fbm.ProgramGroup";
  static constexpr const char* ToolGroupTypeName          = "Fbm.ToolGroup";
  static constexpr const char* GeometryGroupTypeName      = "Fbm.GeometryGroup";
  static constexpr const char* FeatureGroupTypeName       = "Fbm.FeatureGroup";
  static constexpr const char* SetupTypeName              = "Fbm.Setup";
  static constexpr const char* DatumGeometryTypeName      = "Fbm.DatumGeometry";
  static constexpr const char* RefGeometryTypeName        = "Fbm.RefGeometry";
  static constexpr const char* RecRuleLibraryTypeName     = "Fbm.RecRuleLibrary";
  static constexpr const char* ExtFunctionLibraryTypeName = "Fbm.ExtFunctionLibrary";
  static constexpr const char* IpRecRuleLibraryTypeName   = "Fbm.IpRecRuleLibrary";
  static constexpr const char* FDL1RecRuleTypeName        = "Fbm.FDL1RecRule";
  static constexpr const char* FDL2RecRuleTypeName        = "Fbm.FDL2RecRule";
  // Base classes and packages of the classes the application defines: machines and materials of
  // its libraries, the classes of its tool library.
  static constexpr const char* MachineTypeName     = "Fbm.Machine";
  static constexpr const char* MaterialTypeName    = "Fbm.Material";
  static constexpr const char* MachinePackageName  = "machine";
  static constexpr const char* MaterialPackageName = "material";
  static constexpr const char* ToolPackageName     = "tool";

  // The library's base class of that name ("Fbm.Feature"), or null.
  static const QivClass* getBaseClass(std::string_view name);
  // Every base class, roots first.
  static std::vector<const QivClass*> getBaseClasses();
};

// The engine library's class register: its value classes, the "Fbm" base classes and the
// template classes over them, by qualified name. With `create`, a template name over library
// classes ("Qiv.Tolerance<Qiv.Length>") makes the template when it is missing. Classes made from
// data are the object model's (QivDynObjectModel::findClass).
struct QivConClass
{
  static const QivClass* findClass(std::string_view name, bool create);
};

// A class of the "Fbm" tree. The class value "ExtType" (M_ExtType) names the host type a class
// of the knowledge stands for.
class QivFbmClass : public QivClass
{
public:
  static constexpr const char* M_ExtType = "ExtType";
  using QivClass::QivClass;
};

// A feature type: its flags are class values ("IsHole", "IsSurface", "IsTurning", booleans,
// false when absent; "AltDirection", the text naming the member of its alternative direction,
// which a type without one lacks); its roles (sub-geometry) are its members whose
// class is a list of datum geometry, in declaration order from the root down.
class QivFbmFeatureType : public QivFbmClass
{
public:
  using QivFbmClass::QivFbmClass;
  bool isHole() const { return flag("IsHole"); }
  bool isSurface() const { return flag("IsSurface"); }
  bool isTurning() const { return flag("IsTurning"); }
  bool hasAltDirection() const;
  // Also writes the name of the alternative direction when there is one.
  bool                     hasAltDirection(std::string& name) const;
  std::vector<std::string> getSubGeometryNames() const;

private:
  bool flag(const char* name) const;
};

class QivFbmOperationType : public QivFbmClass
{
public:
  using QivFbmClass::QivFbmClass;
};

// A tool type; a library tool type names the machine-tool type its tools are mounted as (null
// until one is set).
class QivFbmToolType : public QivFbmClass
{
public:
  using QivFbmClass::QivFbmClass;
  const QivFbmClass* getMacToolType() const { return m_macToolType; }
  void               setMacToolType(const QivFbmClass* type) { m_macToolType = type; }

private:
  const QivFbmClass* m_macToolType = nullptr;
};

class QivFbmSetup;
class QivFbmOperation;

class QivFbmObject : public QivObject
{
public:
  static constexpr const char* M_Name    = "Name";
  static constexpr const char* M_Comment = "Comment";

  explicit QivFbmObject(const QivClass* cls) : QivObject(cls) {}

  std::string getName() const;
  void        setName(const std::string& name);
  std::string getComment() const;
  void        setComment(const std::string& comment);
  // The host object this engine object stands for (0 when none).
  long getExtTag() const { return m_extTag; }
  void setExtTag(long tag) { m_extTag = tag; }
  // Files the object in every list of the setup that its kinds have (a feature group is also a
  // geometry group and a group); null takes it out of its setup.
  void         setSetup(QivFbmSetup* setup);
  QivFbmSetup* getSetup() const { return m_setup; }

  static std::function<bool(const QivFbmObject*)> byExtTag(long tag);
  // Orders groups by their number of children, fewest first (objects that are no group count 0).
  static bool gtChildCount(const QivFbmObject* a, const QivFbmObject* b);
  static std::function<bool(const QivFbmObject*)> byName(const std::string& name);

protected:
  void copyData(const QivObject& source) override;
  bool equalData(const QivObject& other) const override;

private:
  friend class QivFbmSetup;
  long         m_extTag = 0;
  QivFbmSetup* m_setup  = nullptr;
};

// A place of geometry a feature refers to: "Fbm.RefGeometry" items, each a solid entity number.
class QivDatumGeometry : public QivFbmObject
{
public:
  explicit QivDatumGeometry(const QivClass* cls) : QivFbmObject(cls) {}
};
class QivRefGeometry : public QivDatumGeometry
{
public:
  static constexpr const char* M_Entity = "Entity";
  explicit QivRefGeometry(const QivClass* cls) : QivDatumGeometry(cls) {}
  long getEntity() const;
  void setEntity(long entity);
};

class QivFbmGeometryGroup;

class QivFbmFeature : public QivFbmObject
{
public:
  static constexpr const char* M_Geometry = "Geometry";
  static constexpr const char* M_Position = "Position";

  explicit QivFbmFeature(const QivClass* cls) : QivFbmObject(cls) {}
  ~QivFbmFeature() override;

  // The feature's class as a feature type (null for a class made outside the feature tree).
  const QivFbmFeatureType* getType() const;
  // Solid-model entity numbers the feature lies on.
  QivList<long> getGeometry() const;
  void          setGeometry(const QivList<long>& entities);
  // The frame of the position member (occurrence frame), null when unset.
  const QivCSys* getPosition() const;
  void           setPosition(const QivCSys& position);
  // The frame in absolute coordinates, null when unset.
  const QivCSys* getWorldPosition() const { return m_world; }
  void           setWorldPosition(const QivCSys& position);
  // The other candidates of a search for the same faces.
  QivObjList<QivFbmFeature*>&       getAlternatives() { return m_alternatives; }
  const QivObjList<QivFbmFeature*>& getAlternatives() const { return m_alternatives; }
  QivProperties&                    getRecognitionSettings() { return m_settings; }
  const QivProperties&              getRecognitionSettings() const { return m_settings; }
  // Host tags of the CAD features the feature stands on.
  std::vector<long>&       getCadFeatures() { return m_cadFeatures; }
  const std::vector<long>& getCadFeatures() const { return m_cadFeatures; }
  // The geometry groups that hold the feature (not linked).
  const std::vector<QivFbmGeometryGroup*>& getGeometryGroups() const { return m_groups; }
  int                                      getVariant() const { return m_variant; }
  void                                     setVariant(int variant) { m_variant = variant; }
  // The machining feature an in-process feature machines (not linked; null when none).
  QivFbmFeature* getMachiningFeature() const { return m_machiningFeature; }
  void           setMachiningFeature(QivFbmFeature* feature) { m_machiningFeature = feature; }

protected:
  void copyData(const QivObject& source) override;
  bool equalData(const QivObject& other) const override;

private:
  friend class QivFbmGeometryGroup;
  QivCSys*                          m_world = nullptr;
  QivObjList<QivFbmFeature*>        m_alternatives;
  QivProperties                     m_settings;
  std::vector<long>                 m_cadFeatures;
  std::vector<QivFbmGeometryGroup*> m_groups;
  int                               m_variant          = 0;
  QivFbmFeature*                    m_machiningFeature = nullptr;
};

// Member names of the tool classes the engine defines in code (machine tools, drills, step
// drills), as the host's tool parameters name them.
struct QivFbmMacTool
{
  static constexpr const char* M_ExtType    = "ExtType";
  static constexpr const char* M_ExtSubtype = "ExtSubtype";
  static constexpr const char* M_Depth      = "LENGTH";
  static constexpr const char* M_Diameter   = "DIAMETER";
};
struct QivFbmMacDrillTool
{
  static constexpr const char* M_PointDepth  = "POINT_LENGTH";
  static constexpr const char* M_PointAngle  = "POINT_ANGLE";
  static constexpr const char* M_FluteDepth  = "FLUTE_LENGTH";
  static constexpr const char* M_FluteCount  = "NUMBER_OF_FLUTES";
  static constexpr const char* M_TipDepth    = "TIP_LENGTH";
  static constexpr const char* M_TipDiameter = "TIP_DIAMETER";
};
struct QivFbmMacStepDrillTool
{
  static constexpr const char* M_StepCount    = "STEP_COUNT";
  static constexpr const char* M_StepDepth    = "STEP_LENGTH";
  static constexpr const char* M_StepDiameter = "STEP_DIAMETER";
  static constexpr const char* M_StepAngle    = "STEP_ANGLE";
  static constexpr const char* M_StepRadius   = "STEP_RADIUS";
};

// Member names of the stepped hole and pocket classes ("STEP3HOLE"), as the feature records name
// their attributes: step n's diameter "DIAMETER_n", its wall "FACES_CYLINDER_n", the depth to the
// end of step n "DEPTH_n", the chamfers at the top or bottom of step n "ANGLE_TOP_CHAMFER_n" ..
// "FACES_BOTTOM_CHAMFER_n", the floor between steps n and n + 1 "ANGLE_BOTTOM_n" and
// "FACES_BOTTOM_n", a thread "THREAD_n". Step 0 is the hole as a whole and has no number: its
// total depth "DEPTH", the chamfers at its opening "ANGLE_TOP_CHAMFER", its thread "THREAD".
struct QivFbmStepHoleFeature
{
  enum TopBottom
  {
    Top    = 1,
    Bottom = 2
  };
  static std::string M_Diameter(std::size_t step);
  static std::string M_FacesCylinder(std::size_t step);
  static std::string M_Depth(std::size_t step);
  static std::string M_AngleBottom(std::size_t step);
  static std::string M_FacesBottom(std::size_t step);
  static std::string M_Thread(std::size_t step);
  static std::string M_AngleChamfer(TopBottom where, std::size_t step);
  static std::string M_RadiusChamfer(TopBottom where, std::size_t step);
  static std::string M_DepthChamfer(TopBottom where, std::size_t step);
  static std::string M_FacesChamfer(TopBottom where, std::size_t step);
};

class QivFbmTool : public QivFbmObject
{
public:
  static constexpr const char* M_Libref = "Libref";
  explicit QivFbmTool(const QivClass* cls) : QivFbmObject(cls) {}
  // The tool library reference; empty for a tool of the machine.
  std::string getLibref() const;
  void        setLibref(const std::string& libref);
  bool        isLibTool() const { return !getLibref().empty(); }
  // The operations of the tool's setup that use the tool, in the setup's order; none while the
  // tool is in no setup.
  std::vector<QivFbmOperation*> getOperations() const;

  static std::function<bool(const QivFbmObject*)> byLibref(const std::string& libref);
};

// A direction from which a tool may reach a feature.
class QivDirection : public QivObject
{
public:
  using QivObject::QivObject;
  // True when a tool along this direction may machine from `access` (a unit vector).
  virtual bool admits(const QivXYZ& access) const = 0;
};

// A fixed tool axis.
class QivVecDirection : public QivDirection
{
public:
  explicit QivVecDirection(const QivUVector3& axis);
  explicit QivVecDirection(const QivClass* cls);
  const QivXYZ& getAxis() const { return m_axis; }
  bool          admits(const QivXYZ& access) const override;

protected:
  void copyData(const QivObject& source) override;
  bool equalData(const QivObject& other) const override;

private:
  QivXYZ m_axis{0.0, 0.0, 1.0};
};

// The Z axis of a frame, tilted between the minimum and maximum tilt angle away from Z and turned
// between the minimum and maximum rotation angle about Z from the frame's X axis (degrees).
class QivCSysDirection : public QivDirection
{
public:
  explicit QivCSysDirection(const QivCSys& csys);
  explicit QivCSysDirection(const QivClass* cls);
  const QivCSys& getCSys() const { return m_csys; }
  void           setMinTiltAngle(double degrees) { m_minTilt = degrees; }
  void           setMaxTiltAngle(double degrees) { m_maxTilt = degrees; }
  void           setMinRotationAngle(double degrees) { m_minRotation = degrees; }
  void           setMaxRotationAngle(double degrees) { m_maxRotation = degrees; }
  bool           admits(const QivXYZ& access) const override;

protected:
  void copyData(const QivObject& source) override;
  bool equalData(const QivObject& other) const override;

private:
  QivCSys m_csys;
  double  m_minTilt = 0.0, m_maxTilt = 0.0, m_minRotation = 0.0, m_maxRotation = 360.0;
};

class QivFbmOperation;

// A part of an operation's parameters that the rules see as an object of its own (a non-cutting
// move, a user-defined event, a step-over row). Add-ons nest: a child names its parent add-on and
// the parent's member it belongs to; the parent links its children, in the order they joined.
class QivFbmOperationAddOn : public QivFbmObject
{
public:
  explicit QivFbmOperationAddOn(const QivClass* cls) : QivFbmObject(cls) {}
  ~QivFbmOperationAddOn() override;

  // Moves the add-on below `parent` (null: below none), last among its children.
  void                  setParentAddOn(QivFbmOperationAddOn* parent);
  QivFbmOperationAddOn* getParentAddOn() const { return m_parent; }
  void                  setParentMemberName(std::string name) { m_parentMember = std::move(name); }
  const std::string&    getParentMemberName() const { return m_parentMember; }
  // The child add-ons, of the class or below it when one is given.
  QivObjList<QivFbmOperationAddOn*> getAddOns(const QivClass* cls = nullptr) const;

private:
  QivFbmOperationAddOn*             m_parent = nullptr;
  std::string                       m_parentMember;
  QivObjList<QivFbmOperationAddOn*> m_children;
};

class QivFbmGroup : public QivFbmObject
{
public:
  explicit QivFbmGroup(const QivClass* cls) : QivFbmObject(cls) {}
  // The parent in a role (the default role is the empty name); null when none.
  QivFbmGroup* getParent(const std::string& role = {}) const;
  void         setParent(QivFbmGroup* parent, const std::string& role = {});
  bool         isUnused() const { return m_unused; }
  void         setIsUnused(bool unused) { m_unused = unused; }
  // Groups of the setup whose parent (default role) this group is; 0 without a setup.
  int getChildCount() const;

protected:
  void copyData(const QivObject& source) override;

private:
  std::map<std::string, QivFbmGroup*> m_parents;
  bool                                m_unused = false;
};

class QivFbmMethodGroup : public QivFbmGroup
{
public:
  using QivFbmGroup::QivFbmGroup;
};
class QivFbmProgramGroup : public QivFbmGroup
{
public:
  using QivFbmGroup::QivFbmGroup;
};
class QivFbmToolGroup : public QivFbmGroup
{
public:
  using QivFbmGroup::QivFbmGroup;
};

// Geometry to machine with its operations. Its tool axis (own, or else the nearest parent's)
// says from where its tools come.
class QivFbmGeometryGroup : public QivFbmGroup
{
public:
  static constexpr const char* M_MCS = "MCS";
  explicit QivFbmGeometryGroup(const QivClass* cls) : QivFbmGroup(cls) {}
  ~QivFbmGeometryGroup() override;

  const std::string& getType() const { return m_type; }
  void               setType(std::string type) { m_type = std::move(type); }
  // The group keeps a link to the direction; null clears it.
  void                setToolAxis(QivDirection* axis);
  const QivDirection* getToolAxis() const { return m_toolAxis; }
  // The own tool axis or the nearest geometry-group parent's; null when none on the way.
  const QivDirection* findToolAxis() const;

  // Appends the group's features (with `recursive`, also those of groups whose parent it is,
  // which needs a setup) to `out`.
  void getFeatures(QivObjList<QivFbmFeature*>& out, bool recursive) const;
  void getOperations(QivObjList<QivFbmOperation*>& out, bool recursive) const;
  const QivObjList<QivFbmFeature*>&   getFeatures() const { return m_features; }
  const QivObjList<QivFbmOperation*>& getOperations() const { return m_operations; }
  void                                appendFeature(QivFbmFeature* feature);
  void                                appendFeatures(const QivObjList<QivFbmFeature*>& features);
  void                                appendOperation(QivFbmOperation* operation);
  void appendOperations(const QivObjList<QivFbmOperation*>& operations);
  void removeFeature(QivFbmFeature* feature);
  // Orders the group's operations as the program group lists them (the setup's operation order
  // among the operations whose program group it is); the others follow in their present order.
  void sortOperations(const QivFbmProgramGroup* programGroup);

  // Selects groups of the given type.
  static std::function<bool(const QivFbmObject*)> byType(const std::string& type);

protected:
  std::string                  m_type;
  QivDirection*                m_toolAxis = nullptr;
  QivObjList<QivFbmFeature*>   m_features;
  QivObjList<QivFbmOperation*> m_operations;
};

// Features machined together by one list of operations. The group operations below decide
// where a group may go and keep groups of equal work together.
class QivFbmFeatureGroup : public QivFbmGeometryGroup
{
public:
  explicit QivFbmFeatureGroup(const QivClass* cls) : QivFbmGeometryGroup(cls) {}

  // True when the candidate's tool axis (its own, or the nearest parent's) admits the access
  // direction of every feature: opposite to the Z axis of its world position (or, without one,
  // its position), which points into the material; along that Z axis when `reversed` (the
  // operations come from the back). A candidate without any tool
  // axis constrains nothing; a feature without a frame has no direction to check.
  bool isAcceptableBy(const QivFbmGeometryGroup* candidate, bool reversed) const;
  // True when an operation of the group machines from the back (its class value "IsReversed").
  bool hasReversedOperations() const;
  // True when every operation does.
  bool hasOnlyReversedOperations() const;
  // Removes the operations from the group (they stay alive as long as others link them).
  void removeOperations(const QivObjList<QivFbmOperation*>& operations);
  // Names the group after its first feature's type and name: "<TYPE>_<name>" ("FEATURE_GROUP"
  // without features).
  void setDefaultName();
  // Operations based on in-process features (class value "IsInprocessFeatureBased").
  int getInprocessFeatureBasedOperationCount() const;

  // Gives each of the group's operations the group's features, in the group's order, as its input
  // features; their outputs stay as they are.
  void setOperationIOFeatures();
  // Binds the feature to the operations as their in-process input (their only input feature).
  static void setOperationIOFeatures(const QivObjList<QivFbmOperation*>& operations,
                                     QivFbmFeature*                      feature);
  // A group with operations from both sides that no candidate accepts both ways is split: its
  // reversed operations move to a new group of the same features, appended to `groups`.
  static void splitWithReversedOperations(const QivObjList<QivFbmGeometryGroup*>& candidates,
                                          QivObjList<QivFbmFeatureGroup*>&        groups);
  // Groups of the same features, one of them with only reversed operations, become one: the
  // reversed group's operations are appended to the other and the reversed group leaves the list.
  static void mergeWithReversedOperations(QivObjList<QivFbmFeatureGroup*>& groups);
  // Groups whose operations are identical (same classes in the same order, equal values, tools of
  // the same class) become one: the later group's features join the earlier, each of the earlier
  // group's operations machines what its counterpart in the later did as well, and the later
  // leaves the list.
  static void mergeWithIdenticalOperations(QivObjList<QivFbmFeatureGroup*>& groups);
  // The same against groups already placed: a group of `groups` identical to one of `existing`
  // gives its features (and its operations' input features) to that one and leaves `groups`.
  static void mergeWithIdenticalOperations(const QivObjList<QivFbmFeatureGroup*>& existing,
                                           QivObjList<QivFbmFeatureGroup*>&       groups);
  // Orders for sorting: more in-process-feature-based operations first.
  static bool gtInprocessFeatureBasedOperationCount(const QivFbmFeatureGroup* a,
                                                    const QivFbmFeatureGroup* b);

  bool hasIdenticalOperations(const QivFbmFeatureGroup& other) const;
};

class QivFbmOperation : public QivFbmObject
{
public:
  static constexpr const char* M_MethodGroupName    = "MethodGroupName";
  static constexpr const char* M_ProgramGroupName   = "ProgramGroupName";
  static constexpr const char* M_GeometryGroupName  = "GeometryGroupName";
  static constexpr const char* M_FeatureGroupName   = "FeatureGroupName";
  static constexpr const char* M_GeometryParentName = "GeometryParent";

  explicit QivFbmOperation(const QivClass* cls) : QivFbmObject(cls) {}

  QivObjList<QivFbmFeature*>&       getInputFeatures() { return m_input; }
  const QivObjList<QivFbmFeature*>& getInputFeatures() const { return m_input; }
  QivObjList<QivFbmFeature*>&       getOutputFeatures() { return m_output; }
  const QivObjList<QivFbmFeature*>& getOutputFeatures() const { return m_output; }
  QivFbmTool*                       getTool() const { return m_tool; }
  void                              setTool(QivFbmTool* tool) { m_tool = tool; }
  // The class values "IsReversed" and "IsInprocessFeatureBased" of the operation's type.
  bool isReversed() const;
  bool isInprocessFeatureBased() const;
  // True when one of the features stands on in-process geometry (its type's class value
  // "IsInprocessFeature").
  static bool          hasInprocessFeatureGeometry(const QivObjList<QivFbmFeature*>& features);
  const QivUcString&   getToolQuery() const { return m_toolQuery; }
  void                 setToolQuery(QivUcString query) { m_toolQuery = std::move(query); }
  QivFbmMethodGroup*   getMethodGroup() const { return m_method; }
  void                 setMethodGroup(QivFbmMethodGroup* group) { m_method = group; }
  QivFbmProgramGroup*  getProgramGroup() const { return m_program; }
  void                 setProgramGroup(QivFbmProgramGroup* group) { m_program = group; }
  QivFbmGeometryGroup* getGeometryGroup() const { return m_geometry; }
  void                 setGeometryGroup(QivFbmGeometryGroup* group) { m_geometry = group; }
  // The feature group among the operation's geometry group and its parents; null when none.
  QivFbmFeatureGroup* getFeatureGroup() const;
  const QivCSys*      getPositionFrame() const { return m_position.get(); }
  void                setPosition(const QivCSys* position);

protected:
  void copyData(const QivObject& source) override;

private:
  QivObjList<QivFbmFeature*> m_input;
  QivObjList<QivFbmFeature*> m_output;
  QivFbmTool*                m_tool = nullptr;
  QivUcString                m_toolQuery;
  QivFbmMethodGroup*         m_method   = nullptr;
  QivFbmProgramGroup*        m_program  = nullptr;
  QivFbmGeometryGroup*       m_geometry = nullptr;
  std::unique_ptr<QivCSys>   m_position;
};

// One setup of the part: every engine object of the work, filed by kind. The lists link what
// they hold; an object filed twice appears once.
class QivFbmSetup : public QivFbmObject
{
public:
  explicit QivFbmSetup(const QivClass* cls) : QivFbmObject(cls) {}
  ~QivFbmSetup() override;

  const QivObjList<QivFbmFeature*>&       getFeatures() const { return m_features; }
  const QivObjList<QivFbmOperation*>&     getOperations() const { return m_operations; }
  const QivObjList<QivFbmTool*>&          getTools() const { return m_tools; }
  const QivObjList<QivFbmGroup*>&         getGroups() const { return m_groups; }
  const QivObjList<QivFbmGeometryGroup*>& getGeometryGroups() const { return m_geometryGroups; }
  const QivObjList<QivFbmFeatureGroup*>&  getFeatureGroups() const { return m_featureGroups; }
  const QivObjList<QivFbmMethodGroup*>&   getMethodGroups() const { return m_methodGroups; }
  const QivObjList<QivFbmProgramGroup*>&  getProgramGroups() const { return m_programGroups; }
  const QivObjList<QivFbmToolGroup*>&     getToolGroups() const { return m_toolGroups; }
  // The class of the machine the setup runs on; null when none is known.
  const QivFbmClass* getMachine() const { return m_machine; }
  void               setMachine(const QivFbmClass* machine) { m_machine = machine; }

private:
  friend class QivFbmObject;
  void file(QivFbmObject* object);
  void unfile(QivFbmObject* object);

  QivObjList<QivFbmFeature*>       m_features;
  QivObjList<QivFbmOperation*>     m_operations;
  QivObjList<QivFbmTool*>          m_tools;
  QivObjList<QivFbmGroup*>         m_groups;
  QivObjList<QivFbmGeometryGroup*> m_geometryGroups;
  QivObjList<QivFbmFeatureGroup*>  m_featureGroups;
  QivObjList<QivFbmMethodGroup*>   m_methodGroups;
  QivObjList<QivFbmProgramGroup*>  m_programGroups;
  QivObjList<QivFbmToolGroup*>     m_toolGroups;
  const QivFbmClass*               m_machine = nullptr;
};
