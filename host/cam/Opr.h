#pragma once
// OPR: a machining operation and its classes.
//
// An operation lives in all four views of its setup and has one parent in each: parent 0 its
// method group, 1 its program group, 2 its geometry group, 3 its tool (machine view). It keeps the
// machining features it machines and, for each of them, the in-process feature (a library object
// that stands for the feature as this operation machines it) in m_inProcessFeatures.
//
// When a parameter of the operation changes while parameter updates are on, the operation calls
// OnParamIndexChange(index) on each of its in-process features that implements
// IOperationParamObserver (derives from it, or answers it to GetInterfaceByTypeInfo), in list
// order, and puts the index on its update list when one of them reacted. The operation does not
// interpret the parameters itself.
//
// Parameters the operation classes declare (besides the PARAM ones): 351 in-process workpiece type,
// 380 blank, 3000 to 3006 geometry (inherited from the geometry parent when not set), 5200 feature
// geometry data, 5212 use model geometry, 7239 feature set, 7478 interference mode, 7479 tracking
// point, 8100 machining area (text list, the first entry is the area's name) and the relevant cut
// parameters of the in-process features.

#include "cam/Param.h"

#include <array>
#include <vector>

class CUTTER;
namespace Vorn
{
class FEATURE_RECORD;
}
struct CMEM_pool_s;
struct RING_header_s;

namespace Vorn::CamHost
{
// Implemented by library objects that follow an operation's parameters (in-process features).
// Answers whether the object reacted to the change.
class IOperationParamObserver
{
public:
  virtual bool OnParamIndexChange(int index) = 0;

protected:
  IOperationParamObserver()          = default;
  virtual ~IOperationParamObserver() = default;
};
} // namespace Vorn::CamHost

class OPR : public PARAM
{
public:
  static constexpr const char* kClassName = "OPR";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_inProcessFeaturesAttId, m_machiningFeaturesAttId, m_toolAxisAttId,
      m_propagateUpdateAttId, m_suspectCodesAttId, m_secondaryFeatureUserAttId,
      m_alternateMembersAttId, m_alternatePositionsAttId;

  int ask_parent_index_of_view(SETUP_view_t view) const override;
  // The parent in a view; null when none.
  PARAM* ask_view_parent(SETUP_view_t view) const;

  // The name of the operation's type as the user sees it: its class name ("PMOP_cv").
  const char* ask_name_of_type() const { return ClassName(); }

  CUTTER* ask_cutter() const;
  // Mounts the operation under the tool in the machine view (null takes it off its tool).
  bool set_cutter(CUTTER* tool, Vorn::UString* reason = nullptr);

  // Unit vector; (0, 0, 1) until set. A zero vector is refused (false).
  void ask_tool_axis(double axis[3]) const;
  bool set_tool_axis(const double axis[3]);
  // The tool axis with whether it can be used: false, with axis untouched, when the stored axis is
  // no unit vector (a value that came from a damaged file).
  bool ask_valid_tool_axis(double axis[3]) const;

  // Name of the machining area (parameter 8100, first entry); empty when none.
  Vorn::UString ask_machining_area() const;
  bool          set_machining_area(const Vorn::UString& area);

  // In-process features in order (objects no longer alive are skipped).
  std::vector<Vorn::OM::Object*> GetInProcessFeatures() const;
  void                           AddInProcessFeature(const Vorn::OM::Object* feature);
  bool                           RemoveInProcessFeature(const Vorn::OM::Object* feature);

  std::vector<tag_t> GetMachiningFeatures() const;
  bool               AddMachiningFeature(tag_t feature); // false when already there
  bool               RemoveMachiningFeature(tag_t feature);

  // The operation's geometry is linked to another operation's (logical parameter 120).
  bool IsGeomLinked() const;

  // Diagnostic codes that the operation's last path generation counts as suspect.
  bool IsSuspectDiagnosticCode(int code) const;
  void SetSuspectDiagnosticCodes(const std::vector<int>& codes);

  // Feature sharing. The sharing set is every operation of the setup (setup order; operations of
  // the part in host order when it has no setup) that machines at least one of this operation's
  // machining features, this operation included; access is 1-based. An operation is excluded
  // from owning features while it is suppressed (logical 116). The secondary flag marks an
  // operation that leaves the features to the others of its set.
  int  AskSharingOperationCount() const;
  OPR* AskSharingOperation(int oneBasedIndex) const; // null outside 1 .. count
  bool IsExcludedFromFeatureOwnership() const;
  bool IsSecondaryFeatureUser() const { return m_secondaryFeatureUser; }
  void SetSecondaryFeatureUser(bool secondary);

  void OnParamIndexChange(int index) override;

  // Alternate groups of operations of the operation's feature group: per alternate group index
  // (0 and up) whether the operation is a member and its position there. Unset indices read as
  // not a member at position 0; negative indices are ignored. Saved with the operation; each
  // write is logged for undo.
  bool AskAlternateGroupMember(int index) const;
  void SetAlternateGroupMember(int index, bool member);
  int  AskAlternateGroupPosition(int index) const;
  void SetAlternateGroupPosition(int index, int position);
  // The operation leaves every alternate group (nothing is kept).
  void ClearAlternateGroups();

  // A group tells a member operation that its parameter index changed: the index goes on the
  // operation's update list at the generation (PARAM::insert_to_update_list). group is the group
  // that changed; a null member is ignored.
  static void OprInsertToUpdateList(PARAM* member, PARAM_gen_index_t generation, int index,
                                    PARAM* group);

  int ask_entity_type() const override { return 100; }
  int ask_entity_subtype() const override { return 0; }

  // The record of the modelling history that keeps the operation's tool sweep: the first feature
  // record referring to the operation whose parameters are of the kind "TOOL_PATH_VOLUME"; null
  // when there is none.
  Vorn::FEATURE_RECORD* GetToolPathVolume() const;

  Vorn::OM::Vla<tag_t>  m_inProcessFeatures;
  Vorn::OM::Vla<tag_t>  m_machiningFeatures;
  std::array<double, 3> m_toolAxis{0.0, 0.0, 1.0};
  int                   m_propagateUpdate = 0;
  Vorn::OM::Vla<int>    m_suspectCodes;
  bool                  m_secondaryFeatureUser = false;
  Vorn::OM::Vla<int>    m_alternateMembers;   // 0 or 1 per alternate group index
  Vorn::OM::Vla<int>    m_alternatePositions; // position per alternate group index

protected:
  void                dropCopiedLinks() override;
  int                 parentSlotCount() const override { return SETUP_view_count; }
  std::vector<PARAM*> geometryParents() const override;

private:
  std::vector<OPR*> sharingSet() const;
};

// The operation classes. Each is a registered class with the behaviour of OPR; the class tests of
// the library (hole drilling, planar milling and its kinds, feature operations) rely on them.
#define CAM_DECLARE_OPERATION_CLASS(Cls, Parent, Subtype)                                          \
  class Cls : public Parent                                                                        \
  {                                                                                                \
  public:                                                                                          \
    static int ThisClassId;                                                                        \
    int        ask_entity_subtype() const override { return Subtype; }                             \
  };

namespace Vorn::Cam
{

// An operation that machines machining features: the features given to it, each with the
// in-process feature that stands for it in this operation, made and deleted with it. The host
// makes in-process features through the maker that the machining-features library registers
// when it is loaded (SetInProcessFeatureServices); without one, features are taken without them.
//
// The feature role names the role a feature must have for this operation ("FACES_CYLINDER_1" for
// a drilling of the walls); empty takes every feature. A role the user gave is fixed: groups that
// take the operation in do not replace it (AskRoleIsFixed). Both are saved with the operation.
class FeatureOperation : public ::OPR
{
public:
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_featureRoleAttId, m_featureRoleFixedAttId;

  struct InProcessFeatureServices
  {
    // A new in-process feature of the feature (a machining feature's tag) for the operation; null
    // when the feature cannot be machined here.
    Vorn::OM::Object* (*make)(FeatureOperation* operation, tag_t feature) = nullptr;
    // The machining feature an in-process feature stands for (NULL_TAG for none).
    tag_t (*featureOf)(const Vorn::OM::Object* inProcessFeature) = nullptr;
  };
  static void SetInProcessFeatureServices(const InProcessFeatureServices& services);

  int ask_entity_subtype() const override { return 20; }

  // The machining features, in order.
  std::vector<tag_t> AskFeatures() const { return GetMachiningFeatures(); }
  // Takes the feature with a new in-process feature; false when it is there already, when it is
  // no object, or when no in-process feature could be made for it (nothing is kept then).
  bool AddFeature(tag_t feature);
  // Gives the feature up and deletes its in-process features; false when it is not there.
  bool RemoveFeature(tag_t feature);

  Vorn::UString AskFeatureRole() const { return m_featureRole; }
  // fixed: the user's choice, which groups leave alone.
  void SetFeatureRole(const Vorn::UString& role, bool fixed = false);
  bool AskRoleIsFixed() const { return m_featureRoleFixed; }

  // Takes a new order of its in-process features: exactly the ones it has, each once; false and
  // nothing changed otherwise.
  bool SetInProcessFeatureOrder(const std::vector<Vorn::OM::Object*>& order);
  // Brings the in-process features in line with the features: one for each feature, in the
  // features' order (made where missing, deleted where the feature went).
  void Refresh();

  Vorn::UString m_featureRole;
  bool          m_featureRoleFixed = false;
};

// A drilling operation. Its depth comes from the model's hole when its integer parameter 264
// (hole depth mode) is 1, otherwise from the feature's attributes. The geometry role it machines
// is its text parameter 7496 ("FACES_BOTTOM", "FACES_CYLINDER_2", ...), empty when it names none.
// It machines machining features (a FeatureOperation): each hole it is given gets an in-process
// feature, which tells the path generation where the hole is (cam/ToolPath.h).
class HoleDrilling : public FeatureOperation
{
public:
  static int ThisClassId;
  int        ask_entity_subtype() const override { return 10; }

  bool          UsesModelDepth() const;
  Vorn::UString AskGeometryRole() const;
  // The offset along the tool axis of the tracking point the operation drives (string parameter
  // 7479) from the tool's tip; false without tool or when the tool has no such point.
  bool GetDriveTrackingPoint(double& offset) const;
  // The part geometry (3000, own or inherited) as a CAM geometry list of its kernel entities in
  // the pool (cam/ToolPathChecker.h); null without pool or part geometry.
  RING_header_s* GetCachedPartGeometry(CMEM_pool_s* pool) const;
};

CAM_DECLARE_OPERATION_CLASS(GenericFeatureOperation, FeatureOperation, 21)
CAM_DECLARE_OPERATION_CLASS(RadialGrooveMilling, FeatureOperation, 22)
// A feature operation that mills the chamfers of holes (cylinder and thread milling:
// cam/StepOverParams.h).
CAM_DECLARE_OPERATION_CLASS(ChamferMilling, FeatureOperation, 25)
} // namespace Vorn::Cam
CAM_DECLARE_OPERATION_CLASS(PMOP, OPR, 30)
CAM_DECLARE_OPERATION_CLASS(PMOP_fb, PMOP, 31)
CAM_DECLARE_OPERATION_CLASS(PMOP_fc, PMOP, 32)
CAM_DECLARE_OPERATION_CLASS(PMOP_cv, PMOP, 33)
CAM_DECLARE_OPERATION_CLASS(PMOP_zl, PMOP, 34)
CAM_DECLARE_OPERATION_CLASS(PMOP_pm, PMOP, 35)
CAM_DECLARE_OPERATION_CLASS(HMOP, OPR, 40)
CAM_DECLARE_OPERATION_CLASS(GrooveMilling, OPR, 50)
CAM_DECLARE_OPERATION_CLASS(UDMOP, OPR, 60)
CAM_DECLARE_OPERATION_CLASS(UDLOP, OPR, 61)
CAM_DECLARE_OPERATION_CLASS(UDWOP, OPR, 62)
CAM_DECLARE_OPERATION_CLASS(WEOP, OPR, 70)
// Turning operations: TOPR is the base of every turning operation class.
CAM_DECLARE_OPERATION_CLASS(TOPR, OPR, 81)
CAM_DECLARE_OPERATION_CLASS(TROPR, TOPR, 80)
// A mill operation that machines a geometry group's faces and curves (no features).
CAM_DECLARE_OPERATION_CLASS(MMCOP, OPR, 90)
#undef CAM_DECLARE_OPERATION_CLASS

// Propagated update of an operation: level 2 and above mark its path for regeneration.
void OPR_SetPropagateUpdate(OPR* operation, int level);
int  OPR_ask_propagate_update(const OPR* operation);
// Whether the index is a blank (stock) parameter: 380 blank, 3001 blank geometry.
bool OPR_IsBlankIndex(int index);
// Whether two operations machine a part in common: their part geometry (3000, own or inherited)
// shares an entity; without part geometry on both, whether they have the same geometry parent.
bool Opr_MachineCommonPart(const OPR* first, const OPR* second);
bool OPR_has_suspect_diagnostics(const OPR* operation);
// The operation's machine coordinate system: the coordinate system of its parameter 59, its own
// or the nearest geometry parent's (the MCS group's); NULL_TAG when none.
tag_t OPR_ask_mcs(const OPR* operation);
// Origin and orientation (rows X, Y, Z) of that coordinate system; false, nothing written, without.
bool OPR_ask_msys(const OPR* operation, double origin[3], double matrix[9]);
// The machining features of the operation, in order.
void OPR_ask_list_of_features(const OPR* operation, std::vector<tag_t>& features);
// The operation's in-process features are out of date (logged for update); its path too.
void OPR_InvalidateInprocessFeatures(OPR* operation);

// A planar-milling operation is told that its geometry changed, with the kind of change (1202: a
// feature of the operation changed its direction). The host keeps what it was told for the session,
// oldest first, per operation; a null operation is ignored.
void             PMOP_notify_geom_change_of_type(PMOP* operation, int kind);
std::vector<int> PMOP_ask_geom_change_kinds(const PMOP* operation);
