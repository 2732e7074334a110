#pragma once
// The cut volume of one feature kept as a record of the part's modelling history ("Machining
// Feature"), so that what an operation removes shows as a body of its own in the part navigator,
// its faces labelled {record, n} for references downstream.
//
// Two parameter classes of host feature records carry the same attributes:
//   - MachiningFeature: the volume factory's body of a machining feature; for an in-process
//     feature the body of its machining feature, fitted to the operation's in-process workpiece;
//   - InProcessFeatureParms: copies of the solid bodies an in-process feature (or a sub-feature)
//     already holds, the cut volume it computed.
// Records are made on work layer 200 under the undo mark "Cutting Volume"; a record that does not
// build (no body, a refused update) is undone to that mark, so the part stands as before.
//
// The records do not compute cut volumes themselves: without bodies from the feature they build
// nothing (690025).

#include "foundation/schema/Schema.h"
#include "modl/FeatureParms.h"
#include "sys/UString.h"

#include <vector>

class PARAM;

namespace Vorn
{
class EXP_expression;
}

namespace Vorn::Cam
{
class IFeature;
class IInProcessFeature;

// How a record infers its depth; 0, 1 and 2 are the valid modes.
enum class InferMode : int
{
  None  = 0,
  Depth = 1,
  Faces = 2,
};

// What both record classes hold and do. Not registered itself: the host sees the two classes
// below, each a direct child of its feature parameters.
class CutVolumeRecord : public FEATURE_PARMS
{
public:
  tag_t              m_feature = NULL_TAG;
  tag_t              m_depth   = NULL_TAG;
  tag_t              m_context = NULL_TAG;
  std::vector<tag_t> m_faces;
  tag_t              m_ipw       = NULL_TAG;
  InferMode          m_inferMode = InferMode::None;
  bool               m_isBlanked = false;

  // ---- accessors ----
  IFeature*       GetFeature() const; // null when the referenced object is no feature
  double          GetDepth() const;   // 0 without expression
  EXP_expression* GetDepthExpression() const;
  void            SetDepthExpression(EXP_expression* expression);
  PARAM*          GetContext() const;
  void            SetContext(PARAM* context);
  int             GetFaceCount() const { return static_cast<int>(m_faces.size()); }
  void            SetFaceCount(int count);
  // An index equal to the count appends; above it raises the host's index-out-of-range error.
  void                      SetFace(int index, tag_t faceReference);
  const std::vector<tag_t>& GetFacesRange() const { return m_faces; }
  tag_t                     GetIPW() const { return m_ipw; }
  void                      SetIPW(tag_t bref);
  InferMode                 GetInferMode() const { return m_inferMode; }
  void                      SetInferMode(InferMode mode);
  bool                      GetIsBlanked() const { return m_isBlanked; }
  void                      SetIsBlanked(bool blanked);
  FEATURE_RECORD*           GetFeatureRecord() const;

  // ---- operations of the records ----
  // The faces of the record's bodies in the work part (appended).
  void GetFaces(std::vector<tag_t>& faces) const;
  int  Check() const { return 0; }
  // One expression, the depth, named "Depth". 670314 (outputs cleared) for a missing output or
  // an infer mode outside 0 .. 2.
  int AskExpressions(FEATURE_RECORD* record, std::vector<EXP_expression*>* expressions,
                     std::vector<UString>* names, int* count) const;
  // Colours the faces of an in-process feature's bodies by their marks, looking along the
  // feature's z axis; nothing for other features. Always 0.
  int ColorFeatureBodies(FEATURE_RECORD* record, const IFeature* feature) const;
  // The bodies fitted to the in-process workpiece of the operation (the record's context); the
  // operation's first blank body is kept as the record's workpiece reference.
  std::vector<tag_t> AdjustFeatureBodies(IInProcessFeature*        feature,
                                         const std::vector<tag_t>& bodies);
  // Builds the record's feature and names it; 0 or the code of the host error caught.
  int CreateFeature(FEATURE_RECORD* record) const;
  // A copy of the record for the context, built; null when the copy does not build.
  FEATURE_RECORD* Clone(PARAM* context);

  // ---- the history's operations ----
  const char* KindName() const override { return "MACHINING_FEATURE"; }
  int         ApplyFeature(FEATURE_RECORD* record) override;
  int         PostUpdate(FEATURE_RECORD* record) override;
  // Always allowed; a later direct edit of the body of a record in a group joins the group, right
  // behind its last member.
  int  AllowLaterFeature(FEATURE_RECORD* record, FEATURE_RECORD* later, bool* allow) override;
  bool IsWithoutBody() const override { return false; }
  bool IsMultiBodied() const override { return true; }

  const char*     ask_icon() const { return "qj_tools_trim_region"; }
  UString         ask_name_prefix() const { return UString("Machining Feature"); }
  bool            IsBrowseable() const { return true; }
  bool            CanBeReordered() const { return true; }
  bool            ShouldUseNewRecreate() const { return true; }
  int             GetParents(std::vector<tag_t>&) const { return 0; }
  int             DeleteLinks() const { return 0; }
  virtual UString GetName() const = 0;

  // Labels each body's faces {record, 1..n} across all bodies, tracks them and puts them on the
  // layer, then hands the bodies to the record.
  static void LabelAndTrack(FEATURE_RECORD* record, const std::vector<tag_t>& bodies, int layer);

protected:
  // The attribute ids of the class the record is (each class registers its own rows).
  struct AttIds
  {
    OM::AttributeId &feature, &depth, &context, &faces, &ipw, &inferMode, &isBlanked;
  };
  virtual AttIds Ids() const = 0;

  CutVolumeRecord() = default;
  void SetFeature(const IFeature* feature);
  // The faces the record's feature lies on, recorded on a first build.
  void RecordFeatureFaces();
  // A deleted context or feature takes the record's group with it at the next update.
  void                   ReferenceDeleted(const OM::AttributeId& attribute);
  static FEATURE_RECORD* CreateRecord(int classId, const IFeature* feature, PARAM* context);
};

class MachiningFeature : public Schema::Generated<MachiningFeature, CutVolumeRecord>
{
  MF_SCHEMA_CLASS(MachiningFeature);

public:
  static constexpr const char* kClassName     = "Vorn::Cam::MachiningFeature";
  static constexpr const char* kSchemaName    = "Vorn::Cam::MachiningFeature";
  static constexpr int         kSchemaVersion = 5;
  static int                   ThisClassId;
  static OM::AttributeId m_featureAttId, m_depthAttId, m_contextAttId, m_facesAttId, m_ipwAttId,
      m_inferModeAttId, m_isBlankedAttId;

  // The record of the feature's cut volume for the context; null for a null feature or when it
  // does not build (the part is undone to the "Cutting Volume" mark).
  static FEATURE_RECORD* Create(const IFeature* feature, PARAM* context);
  int                    CreateBody(FEATURE_RECORD* record, int mode, tag_t* body) override;
  UString                GetName() const override { return UString("Machining Feature"); }

protected:
  MachiningFeature() = default;
  AttIds Ids() const override
  {
    return {m_featureAttId, m_depthAttId,     m_contextAttId,  m_facesAttId,
            m_ipwAttId,     m_inferModeAttId, m_isBlankedAttId};
  }

private:
  void implement_notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                  OM::MethodicObject* other, const OM::ChangedFlags& flags,
                                  bool* pass);
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);
};

class InProcessFeatureParms : public Schema::Generated<InProcessFeatureParms, CutVolumeRecord>
{
  MF_SCHEMA_CLASS(InProcessFeatureParms);

public:
  static constexpr const char* kClassName     = "Vorn::Cam::InProcessFeatureParms";
  static constexpr const char* kSchemaName    = "Vorn::Cam::InProcessFeatureParms";
  static constexpr int         kSchemaVersion = 1;
  static int                   ThisClassId;
  static OM::AttributeId m_featureAttId, m_depthAttId, m_contextAttId, m_facesAttId, m_ipwAttId,
      m_inferModeAttId, m_isBlankedAttId;

  static FEATURE_RECORD* Create(const IFeature* feature, PARAM* context);
  int                    CreateBody(FEATURE_RECORD* record, int mode, tag_t* body) override;
  // The object name of the feature, "?" when the record holds none.
  UString GetName() const override;

protected:
  InProcessFeatureParms() = default;
  AttIds Ids() const override
  {
    return {m_featureAttId, m_depthAttId,     m_contextAttId,  m_facesAttId,
            m_ipwAttId,     m_inferModeAttId, m_isBlankedAttId};
  }

private:
  void implement_notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                  OM::MethodicObject* other, const OM::ChangedFlags& flags,
                                  bool* pass);
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);
};

extern int& MachiningFeatureClassId;
extern int& InProcessFeatureParmsClassId;

// The record's cut-volume parameters (either class), or null.
CutVolumeRecord* GetCutVolumeRecord(tag_t frec);

const Schema::SchemaRegistration& RegisterCutVolumeRecordSchemas();
} // namespace Vorn::Cam
