#pragma once
// Vorn::Cam::InProcessFeature: one machining feature as one operation machines it.
//
// A machining feature (usually an NC feature record) is machined by several operations; for each
// of them there is one in-process feature, owned by the operation's part, that holds what this
// operation must remove: references to the machining feature and the operation, a copy of the
// feature's coordinate system and of the geometry of the operation's machining area, and three
// statuses. The geometry status says whether the cut volume is up to date (-1: it must be
// computed again); the operation status is the operation side's; the sense says whether the
// in-process feature's Z axis runs with (aligned) or against (reversed) the machining feature's.
// The floor and wall stock are the double attributes "Floor Stock" and "Wall Stock" (part units).
//
// The order among in-process features is not stored: every order query walks the setup's
// operations in program order again. An in-process feature reacts to changes of its operation's
// parameters (the operation calls OnParamIndexChange) and of its machining feature and its own
// attributes (through the update log) by marking its cut volume and those of its interfering
// successors out of date. It never computes the cut volume here: that is the cut-volume
// calculators' work, reached through their registry.
//
// Every in-process feature must be bound to an operation: the factory refuses to make one without
// (ERROR_OBRIX_no_ipf_cant_find_operation, nothing is created). Contract failures are reported at
// the host's checking level and the operation goes on with its documented result. Standard
// features (holes, bosses, grooves, threads, chamfers) derive from this class.

#include "cam/Opr.h"
#include "cam/ToolPath.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"

#include <vector>

class SETUP;

namespace Vorn::Cam
{
class InProcessFeature : public Schema::Generated<InProcessFeature, Feature, IInProcessFeature>,
                         public CamHost::IOperationParamObserver,
                         public CamHost::IHoleGeometrySource
{
  MF_SCHEMA_CLASS(InProcessFeature);

public:
  static constexpr const char* kClassName     = "Vorn::Cam::InProcessFeature";
  static constexpr const char* kSchemaName    = "Vorn::Cam::InProcessFeature";
  static constexpr int         kSchemaVersion = 5;
  static int                   ThisClassId;
  static OM::AttributeId       m_featureAttId, m_contextAttId, m_geometryStatusAttId,
      m_operationStatusAttId, m_senseStatusAttId;

  // Change flag of a status change reported to the update log.
  static constexpr std::uint32_t kStatusChangedFlag = 0x40000;

  // ---- IInProcessFeature ----
  IMachiningFeature* GetFeature() const override;
  OPR*               GetOperation() const override;
  FtrGeometryStatus  GetGeometryStatus() const override
  {
    return FtrGeometryStatus(m_geometryStatus);
  }
  // The guarded setter; with -1 the diagnostics go, the interfering successors and the 3D-grid
  // users are invalidated and the direction vectors are taken down, also when the status was -1.
  void               SetGeometryStatus(FtrGeometryStatus status) override;
  FtrOperationStatus GetOperationStatus() const override { return m_operationStatus; }
  void               SetOperationStatus(FtrOperationStatus status) override;
  // Takes the geometry of the operation's machining area from the machining feature's role of
  // that name again (when it has entities), then marks the cut volume out of date.
  void   Reset() override;
  void   GetPredecessors(std::vector<IInProcessFeature*>& out) const override;
  void   GetSuccessors(std::vector<IInProcessFeature*>& out) const override;
  void   GetAllPredecessors(std::vector<IInProcessFeature*>& out) const override;
  void   GetAllSuccessors(std::vector<IInProcessFeature*>& out) const override;
  void   GetInterferingPredecessors(std::vector<IInProcessFeature*>& out) const override;
  void   GetInterferingSuccessors(std::vector<IInProcessFeature*>& out) const override;
  double GetFloorStock() const override; // 0.0 without the attribute
  double GetWallStock() const override;
  void   SetFloorStock(double stock) override; // ignored without the attribute
  void   SetWallStock(double stock) override;
  bool   IsCutVolumeUpToDate() const override;
  // The cut volume by face role, read from the kernel attributes the calculators wrote on the
  // faces of the cut-volume record; each clears faces first. A wall without an open/closed mark
  // is in neither wall list.
  void GetFloorFaces(std::vector<tag_t>& faces) const override;
  void GetWallFaces(std::vector<tag_t>& faces) const override;
  void GetOpenWallFaces(std::vector<tag_t>& faces) const override;
  void GetClosedWallFaces(std::vector<tag_t>& faces) const override;
  void GetTopFaces(std::vector<tag_t>& faces) const override;
  // The "Cutting Volume" record referenced as the feature's volume; null when none.
  FEATURE_RECORD* GetCutVolume() const override;
  // Computes the interfering predecessors' cut volumes and then this one's when it is stale, the
  // part is the root and work part and the feature's part is fully loaded; false otherwise.
  bool CreateCutVolume() override;
  // Lowest floor height along the tool axis (part units; the walls when there is no floor);
  // contract check and 1e19 when no face gives a position.
  double GetMinZ() const override;
  // Distance along the tool axis from the highest top face to GetMinZ (part units); contract
  // check and 0 when there is no top face or no height.
  double GetFloorThickness() const override;
  void   GetToolAxis(Math::Vector3& axis) const override;
  // Called by the operation for each changed parameter; whether the feature reacted.
  bool        OnParamIndexChange(int index) override;
  bool        IsReversed() const override;
  bool        IsValidForToolpath() const override;
  SenseStatus GetSenseStatus() const override { return SenseStatus(m_senseStatus); }
  void        SetSenseStatus(SenseStatus sense) override;
  SenseStatus InferSense() override;
  SenseStatus GetDefaultSense() const override;
  bool        HasDiagnostics() const override;
  bool        IsSuspect() const override;

  // The hole this feature stands for, as the host's drilling path asks it: its top (the frame's
  // origin), the axis out of the material (the frame's Z, turned with the sense) and its depth, in
  // part units. False when the feature reads as no hole or has no frame or depth.
  bool  GenerateHoleGeometry(double top[3], double axis[3], double* depth) override;
  void* GetInterfaceByTypeInfo(const std::type_info& type) override;

  // ---- IFeature ----
  bool IsSuppressed() const override;
  bool SetCoordinateSystem(Math::Point3& origin, Math::Vector3& x, Math::Vector3& y) override;
  // A new in-process feature of the same machining feature and operation with this one's data.
  IFeature* Clone(OM::TaggedObject* owner) const override;
  // Lock(true) also marks the cut volume computed (status 1) without invalidating anything.
  void Lock(bool locked) override;
  // Turns the feature and its sub-features over and keeps the sense in step; nothing happens for
  // a feature that cannot flip.
  void FlipDirection(bool keepReference) override;

  // ---- ITypedObject ----
  bool OnChanged(const IAttribute* attribute) override;

  // ---- Feature ----
  bool CanUpdate() const override;
  void SyncCoordinateAttributes() override;
  CSO* create_dup(const char* name) override;

  // ---- Feature ----
  // Clears the cut-volume diagnostics of the last run, then runs the calculator (or, with
  // TELV_CAM_CUT_VOLUME_PREVIEW enabled, makes a "Cutting Volume" record instead).
  void CalculateVolume(IVolumeCalculator* calculator) override;
  // The feature's double attribute "Depth" (part units) when it has one.
  double GetFeatureDepth() const override;
  void   highlight(const Display::IHighlightContext& context) override;

  // ---- host object operations ----
  OM::UpdateResult update() override;

  // ---- own virtual operations, in slot order ----
  virtual void GetCutVolumeFaces(std::vector<tag_t>& faces) const;
  // Sorts the cut volume's faces against the feature's Z axis (reversed with flip): planar faces
  // facing along it to first, against it to third, all others to second; appended. When the
  // feature has no Z axis every face goes to second and the answer is false; false too when no
  // face analysis is available.
  bool           ClassifyFaces(bool flip, std::vector<tag_t>& first, std::vector<tag_t>& second,
                               std::vector<tag_t>& third) const;
  virtual SETUP* GetSetup() const;
  // The 22 operation parameters whose change resets the feature.
  virtual bool IsRelevantParamIndex(int index) const;

protected:
  virtual void        FlipDirectionImpl(bool keepReference);
  virtual SenseStatus GetSenseFromAlignment() const;
  virtual bool        IsDefaultAccessDirectionAligned(const UString& role) const;

public:
  // The machining feature as the feature it is stored as; null when none.
  Feature* GetFeatureImpl() const;
  OPR*     GetOperationImpl() const;
  int      GetGeometryStatusImpl() const { return m_geometryStatus; }
  int      GetOperationStatusImpl() const { return m_operationStatus; }

protected:
  InProcessFeature() = default;

  // Binds a new object to the machining feature (may be null) and the operation (must not be):
  // name, coordinate system and geometry of the operation's machining area, statuses -1 and 0,
  // the default sense. Raises ERROR_OBRIX_no_ipf_cant_find_operation without an operation, before
  // anything is changed.
  void InitCreate(const IMachiningFeature* feature, const OPR* operation);
  void InitCreate(const IMachiningFeature* feature, const OPR* operation, const UString& type);

  // Re-aligns the stored sense and the geometry after the calculators computed a cut volume.
  void AlignDirectionToSense();

  void ImplementCopyFrom(RM_entity* source);
  void implement_notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                  OM::MethodicObject* other, const OM::ChangedFlags& flags,
                                  bool* pass);
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);

private:
  void setGeometryStatusGuarded(int status);
  void invalidateLocal();
  void invalidate3DGrid();
  void updateCutVolume();
  void CalculateCutVolume();
  void CalculatePredecessorsCutVolume();
  void ClearCutVolumeDiagnostics();
  // The cut-volume faces whose attribute of that definition is value, in order.
  void facesWithValue(const std::vector<tag_t>& faces, bool openDefinition, int value,
                      std::vector<tag_t>& out) const;
  // Highest (top) or lowest (floor) projection of the faces' positions on the tool axis.
  double extremeHeight(const std::vector<tag_t>& faces, int mode, bool absolute,
                       bool highest) const;
  void   setStockAttribute(const char* name, double value);
  bool   axes(Math::Vector3& own, Math::Vector3& machining) const;

  tag_t m_feature         = NULL_TAG;
  tag_t m_context         = NULL_TAG;
  int   m_geometryStatus  = 0;
  int   m_operationStatus = 0;
  int   m_senseStatus     = 0;

  friend struct InProcessFeatureFactory;
  friend const Schema::SchemaRegistration& RegisterInProcessFeatureSchema();
};

// A separately registered class with the behaviour of InProcessFeature.
class InProcessFeaturePocket : public Schema::Generated<InProcessFeaturePocket, InProcessFeature>
{
  MF_SCHEMA_CLASS(InProcessFeaturePocket);

public:
  static constexpr const char* kClassName = "Vorn::Cam::InProcessFeaturePocket";
  static int                   ThisClassId;

protected:
  InProcessFeaturePocket() = default;
};

struct InProcessFeatureFactory
{
  // A new in-process feature in the operation's part. Raises
  // ERROR_OBRIX_no_ipf_cant_find_operation for a null operation and makes nothing.
  static InProcessFeature* Create(const IMachiningFeature* feature, const OPR* operation);
  static InProcessFeature* Create(const IMachiningFeature* feature, const OPR* operation,
                                  const UString& type);
};

class IFeatureSetMutator;

// Feature lists that hold in-process features, and in-process features for them.
class InProcessFeatureSetFactory
{
public:
  virtual ~InProcessFeatureSetFactory() = default;
  // A feature list in the owner (the current work part for none), as its mutator; null when the
  // list cannot be made.
  static IFeatureSetMutator* Create(OM::TaggedObject* owner);
  // An in-process feature of the feature for the operation; null for a null operation.
  static IInProcessFeature* CreateFeature(IMachiningFeature* feature, OPR* operation);
};

// Registers the schema "Vorn::Cam::InProcessFeature" (done at load; tests may call it again).
const Schema::SchemaRegistration& RegisterInProcessFeatureSchema();
} // namespace Vorn::Cam
