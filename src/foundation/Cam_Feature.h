#pragma once
// Vorn::Cam::Feature: the persistent machining feature.
//
// A feature is a geometry set (its links: the faces, edges, curves and points it was recognised
// on) that also has a coordinate system (origin in part units, Z the machining direction), named
// geometry roles, solid bodies (the preview bodies that show its shape or cut volume), ordered
// sub-features that it owns, a prototype feature, a cut-volume record, three user-defined-event
// tags, diagnostic codes, a sub-type and recognition settings. The in-process features, the
// sub-features and the NC feature records derive from it.
//
// Nine double attributes mirror the coordinate system so that rules and users can read and
// override it: X/Y/Z_POSITION (origin), X/Y/Z_ORIENTATION_D (the reversed Z axis, the direction
// into the material) and X/Y/Z_ORIENTATION_L (the X axis). Writing one of them through
// AddAttributeDoubleValue clears the coordinate-system reference: the attributes then lead.
//
// Solid bodies are kernel bodies held by their host tag; they are removed from the display and
// logged for deletion when replaced. Roles and sub-features are owned and deleted with the
// feature. Contract failures are reported through the design-by-contract checks at the host's
// checking level and the operation goes on with its documented result.

#include "fbm/IFilter.h"
#include "foundation/Cam_GeometrySet.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IFeatureLink.h"
#include "foundation/Cam_IGeometry.h"
#include "sys/SharedPtr.h"

#include <vector>

namespace Vorn
{
class CSYSTEM;
class SC_collector;
} // namespace Vorn
namespace Vorn::Display
{
class IHighlightContext;
}

namespace Vorn::Cam
{
class IVolumeCalculator;
class FeatureRole;

// Angle tolerance for axis comparisons and zero vectors.
inline constexpr double MFGFTR_TOLERANCE_ANGLE = 1e-6;

class Feature : public Schema::Generated<Feature, GeometrySet, IFeature, IFeatureLink, IGeometry>
{
  MF_SCHEMA_CLASS(Feature);

public:
  static constexpr const char* kClassName     = "Vorn::Cam::Feature";
  static constexpr int         kSchemaVersion = 12;
  static int                   ThisClassId;
  static OM::AttributeId       m_featureSubTypeAttId, m_featureVolumeAttId, m_rolesAttId,
      m_solidBodiesAttId, m_subFeaturesAttId, m_diagnosticsAttId, m_prototypeFeatureAttId,
      m_recognitionSettingsAttId, m_coordinateSystemAttId, m_startUdesAttId, m_bottomUdesAttId,
      m_finishUdesAttId, m_vectorDisplayHandleAttId, m_obsoletedAttributesAttId,
      m_obsoletedLinksAttId, m_obsoletedFtrTypeAttId;

  // ---- host object ----
  // The view centres on the origin of the feature's coordinate system; false without one.
  bool ask_attention_point(DSS_attention_point_context_s* context) const override;

  // ---- IFeature ----
  UString  GetType() const override;
  bool     IsSuppressed() const override;
  CSYSTEM* GetCoordinateSystem() const override;
  bool     SetCoordinateSystem(Math::Point3& origin, Math::Vector3& x, Math::Vector3& y) override;
  bool     GetPosition(Math::Point3& position) const override;
  bool     GetAxisX(Math::Vector3& axis) const override;
  bool     GetAxisY(Math::Vector3& axis) const override;
  bool     GetAxisZ(Math::Vector3& axis) const override;
  IAttribute*  GetAttributeByName(const UString& name) const override;
  IFeature*    Clone(OM::TaggedObject* owner) const override;
  bool         Copy(const IFeature* source) override;
  double       GetVolumetricSize() const override;
  bool         IsEqual(const IFeature* other) override;
  UString      GetFeatureName() const override;
  void         AddRole(const UString& name, const std::vector<tag_t>& entities) override;
  FeatureRole* GetRole(const UString& name) const override;
  void         GetRoles(std::vector<FeatureRole*>& roles) const override;
  tag_t        GetTag() const override;
  void         Lock(bool locked) override;
  bool         IsLocked() const override;
  bool         CanFlipDirection() override;
  void         FlipDirection(bool keepReference) override;

  // ---- IFeatureLink ----
  bool              InsertLink(OM::TaggedObject* link) override;
  bool              RemoveLink(OM::TaggedObject* link) override;
  OM::TaggedObject* GetLink(int index0) const override;
  int               GetLinkCount() const override;
  void              RemoveAllLinks() override;
  bool              HasLink(OM::TaggedObject* link) override;

  // ---- IGeometry ----
  void                               GetGeometry(std::vector<tag_t>& entities) const override;
  void                               GetFaces(std::vector<tag_t>& faces) const override;
  void                               GetEdges(std::vector<tag_t>& edges) const override;
  void                               GetArcs(std::vector<tag_t>& arcs) const override;
  void                               GetPoints(std::vector<tag_t>& points) const override;
  Memory::SharedPtr<Geometry::IBody> GetPartBody() const override;
  bool                               Contains(tag_t entity) const override;
  void                               GetCutVolumes(std::vector<tag_t>& bodies) const override;
  void GetSubFeatures(std::vector<IFeature*>& subFeatures) const override;
  void SetSubFeatures(std::vector<IFeature*>& features) override;
  void GetGeometryRoles(std::vector<UString>& roles) const override;
  void GetGeometryByRole(const UString& name, std::vector<tag_t>& entities) const override;

  // ---- ITypedObject / TypedObject ----
  // Geometry-set equality, then equal coordinate systems and equal roles.
  bool IsEqual(const ITypedObject* pObject) override;
  // Geometry-set copy, then coordinate system, roles and lock state of a source feature.
  bool Copy(const TypedObject* pSource) override;

  // ---- own virtual operations, in slot order ----
  // Adds or updates an attribute's own value (see the class comment for the coordinate names).
  // False when no attribute can be made or one of the name holds another kind of value.
  virtual bool AddAttributeIntegerValue(const UString& name, bool userDefined, int value);
  virtual bool AddAttributeDoubleValue(const UString& name, bool userDefined, double value);
  virtual bool AddAttributeStringValue(const UString& name, bool userDefined, const UString& value);
  virtual bool AddAttributeBoolValue(const UString& name, bool userDefined, bool value);
  virtual void GetUserDefinedAttributes(std::vector<IAttribute*>& out);
  virtual void SetCsystem(unsigned csys);
  // Converts an object stored under an older schema version (obsolete type, attributes, links).
  void           Convert(int version) override;
  virtual void   RemoveAllRoles();
  virtual void   SetType(const UString& type);
  virtual bool   HasAlternativeDirection() const { return false; }
  virtual bool   GetAlternativePositionDirection(Math::Point3& position, Math::Vector3& direction);
  virtual void   UpdateCSys();
  virtual void   GetFilteredAttributes(std::vector<IAttribute*>&             out,
                                       Memory::SharedPtr<Mfg::Core::IFilter> filter) const;
  virtual double GetFeatureDepth() const { return 0.0; }
  virtual void   SetPrototypeFeature(IFeature* prototype);
  virtual void   GetInstances(std::vector<IFeature*>& out) const;

protected:
  virtual void CalculateVolume(IVolumeCalculator* calculator);
  virtual void CalculateDisplayVolume(IVolumeCalculator* calculator, int colour, int translucency);
  virtual std::vector<int> CalculateShape(IVolumeCalculator* calculator) const;
  virtual void             AddBody(tag_t body);
  virtual void             RemoveBody(tag_t body);

public:
  virtual bool CanUpdate() const { return true; }

protected:
  virtual void DrawDirVectors();
  virtual void DoDrawDirVectors(bool draw);
  virtual void RedrawDirVectors(bool protect);

public:
  virtual void GetCSysAttrNames(std::vector<UString>& names);
  virtual void SyncCoordinateAttributes();

protected:
  virtual void GetRotationOffset(double& angle) const { angle = 0.0; }

public:
  // ---- attributes ----
  std::vector<IAttribute*> GetOverriddenAttributes(bool excludeUserDefined) const;
  void                     RemoveOverriddenAttributes(bool excludeUserDefined);

  // ---- plain accessors ----
  UString          GetRecognitionSettings() const { return m_recognitionSettings; }
  void             SetRecognitionSettings(const UString& settings);
  tag_t            GetVolume() const; // the cut-volume modelling record, or NULL_TAG
  void             SetVolume(tag_t record);
  unsigned         GetCsystem() const { return m_coordinateSystem; }
  IFeature*        GetPrototypeFeature() const;
  std::vector<int> GetDiagnostics() const { return m_diagnostics; }
  void             SetDiagnostics(const std::vector<int>& codes);

  // ---- coordinate system ----
  bool        CopyCsys(CSYSTEM* source);
  bool        IsEqualCsys(CSYSTEM* other) const;
  bool        UpdateCoordinateAttributes();
  bool        EraseCoordinateAttributes();
  void        HighlightCSys(const Display::IHighlightContext& context);
  static void SetDisplayVectors(bool on);
  static bool GetDisplayVectors();
  static void SetDirVectorColors(int direction, int alternative);
  static int  GetAltDirColor();

  // ---- bodies ----
  void               SetSolidBodies(const std::vector<tag_t>& bodies);
  tag_t              GetSolidBody(int index) const; // host index error outside 0 .. count-1
  int                GetNumberSolidBodies() const;
  std::vector<tag_t> GetSolidBodiesRange() const { return m_solidBodies; }
  void               SetSolidBody(int index, tag_t body);
  void               SetNumberSolidBodies(int count);
  // The feature whose solid bodies hold the body of the entity, or null.
  static IFeature* IsCutVolumeOfFeature(tag_t entity);

  // ---- sub-features ----
  Feature*              GetSubFeature(int index) const;
  int                   GetNumberSubFeatures() const;
  std::vector<Feature*> GetSubFeaturesRange() const;
  void                  SetSubFeature(int index, Feature* feature);
  void                  SetNumberSubFeatures(int count);

  // ---- host object operations ----
  // A new feature of this feature's class with this feature's data (see Clone). A class that
  // overrides neither this nor Clone answers null.
  virtual CSO* create_dup(const char* name);
  bool         can_update() const override;
  bool         can_undefer() const { return CanUpdate(); }
  int          ask_update_cost_measure() const { return -1; }
  char*        ask_journal_class_name() const; // caller frees (SM_free)
  void         do_undelay_action(int event, std::uint32_t flags, void* data);
  virtual void highlight(const Display::IHighlightContext& context);
  unsigned     GetDisplayHandle() const { return static_cast<unsigned>(m_vectorDisplayHandle); }

protected:
  Feature() = default;

  void InitCreateFeature(OM::TaggedObject* owner);
  void InitCreateFeature(OM::TaggedObject* owner, const UString& strType);
  void InitCreateFeature(OM::TaggedObject* owner, const UString& strType, SC_collector* collector);

  UString GetSubTypeImpl() const { return m_featureSubType; }
  void    SetSubTypeImpl(const UString& subType);
  void    SetDisplayHandle(unsigned label);
  void    DeleteSubFeatures();
  // Gives the feature a new identity coordinate system made in the part of owner.
  void CreateIdentityCsys(OM::TaggedObject* owner);

  void ImplementCopyFrom(RM_entity* source);
  // A feature being deleted also takes its roles and its coordinate system (with the transform the
  // coordinate system follows) when nothing else holds them.
  void cascade_disconnect() override;
  void implement_destroy();
  void implement_post_load();
  void implement_notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                  OM::MethodicObject* other, const OM::ChangedFlags& flags,
                                  bool* pass);
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);

private:
  tag_t GetStartUdes() const { return m_startUdes; }
  tag_t GetBottomUdes() const { return m_bottomUdes; }
  tag_t GetFinishUdes() const { return m_finishUdes; }
  void  SetStartUdes(tag_t udes);
  void  SetBottomUdes(tag_t udes);
  void  SetFinishUdes(tag_t udes);

  tag_t xformTag() const; // the transform of the coordinate system, NULL_TAG when none
  template <class V>
  bool addAttributeValue(const UString& name, bool userDefined, IValue::ValueType kind,
                         const V& value);

  UString        m_featureSubType;
  tag_t          m_featureVolume = NULL_TAG;
  OM::LinkSet    m_roles;
  OM::Vla<tag_t> m_solidBodies;
  OM::Vla<tag_t> m_subFeatures;
  OM::Vla<int>   m_diagnostics;
  tag_t          m_prototypeFeature = NULL_TAG;
  UString        m_recognitionSettings;
  tag_t          m_coordinateSystem    = NULL_TAG;
  tag_t          m_startUdes           = NULL_TAG;
  tag_t          m_bottomUdes          = NULL_TAG;
  tag_t          m_finishUdes          = NULL_TAG;
  int            m_vectorDisplayHandle = 0; // transient

  friend struct FeatureFactory;
  friend const Schema::SchemaRegistration& RegisterFeatureSchema();
};

// Registers the schema "Vorn::Cam::Feature" (done at load; tests may call it again).
const Schema::SchemaRegistration& RegisterFeatureSchema();
} // namespace Vorn::Cam
