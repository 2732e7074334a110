#pragma once
// Vorn::Cam::ToolPathVolume: the tool sweep of one operation kept as a record of the part's
// modelling history ("Tool Path Volume"), the parameters of a host feature record.
//
// The record holds the operation and the solid bodies its path sweeps. At creation every face of
// those bodies is labelled with the part face it lies on, by the matching schemes of the version
// asked for and of the newest version (Cam_SIPW.h); the record keeps both versions as its active
// and best version. Its own bodies are tracked copies of the swept bodies that carry the labels,
// their faces numbered {record, n} in the active scheme's order, so references to the sweep's
// faces find them again whenever the history rebuilds the record.
//
// A sweep without bodies stays in the part with the diagnostic 3935131 instead of a body. A build
// or update that fails is undone to the "Tool Path Volume" mark and Create answers null.

#include "foundation/schema/Schema.h"
#include "inprocess/Cam_SIPW.h"
#include "modl/FeatureParms.h"

#include <vector>

class OPR;

namespace Vorn::Cam
{
class ToolPathVolume : public Schema::Generated<ToolPathVolume, FEATURE_PARMS>
{
  MF_SCHEMA_CLASS(ToolPathVolume);

public:
  static constexpr const char* kClassName     = "Vorn::Cam::ToolPathVolume";
  static constexpr const char* kSchemaName    = "Vorn::Cam::ToolPathVolume";
  static constexpr int         kSchemaVersion = 2;
  static int                   ThisClassId;
  static OM::AttributeId       m_operationAttId, m_solidBodiesAttId;

  // The new record in the work part, or null: for a null operation (after the mark is dropped
  // again), or when building or updating it failed (the part is undone to the mark). An undo
  // error raises its code with "Undo error".
  static FEATURE_RECORD* Create(const OPR* operation, const std::vector<unsigned>& bodies,
                                SIPW::VERSION version);
  // Builds the record now and shows its active labels on its bodies' faces; 0 or the code of the
  // host error caught (logged with source file and line).
  int CreateVolume(FEATURE_RECORD* record) const;

  // ---- the history's operations ----
  const char* KindName() const override { return "TOOL_PATH_VOLUME"; }
  // Copies of the swept bodies with their labels become the record's tool bodies; 690025 when no
  // body could be copied.
  int CreateBody(FEATURE_RECORD* record, int mode, tag_t* body) override;
  int ApplyFeature(FEATURE_RECORD* record) override;
  // After any update that built the record (a replay of the history too): its bodies' faces take
  // their labels up from the kernel again and show the active version.
  int  PostUpdate(FEATURE_RECORD* record) override;
  bool IsWithoutBody() const override { return m_solidBodies.empty(); }
  bool IsMultiBodied() const override { return !m_solidBodies.empty(); }

  const char* ask_icon() const { return "swept_volume_non_facet_2d"; }
  UString     ask_name_prefix() const { return UString("Tool Path Volume"); }
  bool        IsBrowseable() const { return true; }
  bool        CanBeReordered() const { return true; }
  bool        ShouldUseNewRecreate() const { return true; }
  bool        CanFeatureBeEdited() const { return false; }
  int         GetParents(std::vector<tag_t>&) const { return 0; }

  // ---- accessors ----
  OPR* GetOperation() const;
  int  GetNumberSolidBodies() const { return static_cast<int>(m_solidBodies.size()); }
  // Raises the host's index error for an index at or beyond the count.
  tag_t                     GetSolidBody(int index) const;
  const std::vector<tag_t>& GetSolidBodiesRange() const { return m_solidBodies; }
  // Replaces the bodies (a tag 0 is kept as null); the old entries are logged for deletion.
  void SetSolidBodies(const std::vector<unsigned>& bodies);
  // A deleted sweep takes the swept bodies it was made from with it.
  void cascade_disconnect() override;

  tag_t              m_operation = NULL_TAG;
  std::vector<tag_t> m_solidBodies;

protected:
  ToolPathVolume() = default;
  void SetOperation(const OPR* operation);
  void SetNumberSolidBodies(int count);
  // An index equal to the count appends.
  void SetSolidBody(int index, tag_t body);

private:
  FEATURE_RECORD*        GetFeatureRecord() const;
  static ToolPathVolume* GetParms(FEATURE_RECORD* record);

  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);
};

extern int& ToolPathVolumeClassId;

const Schema::SchemaRegistration& RegisterToolPathVolumeSchema();
} // namespace Vorn::Cam
