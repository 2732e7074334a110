#pragma once
// What an operation removes, filed in the part's modelling history under the operation's name.
//
// For an operation, while cut-volume preview (or the feature-based preview) is on, the history
// holds a feature set named after the operation (the operation group) with
//   - a feature set "<operation>_Features" holding the operation's cut-volume records or its
//     "Tool Path Volume" record, and
//   - one Boolean that subtracts all bodies of that set from the operation's blank, keeping them.
// Filing again for the same operation finds both sets by name, adds the member and replaces the
// subtraction by one over all members. Without a blank body there is no subtraction.
//
// MachiningOperation and OperationGroupParms are registered so that parts holding them load; the
// groups built here are plain host feature sets. OperationVolumeParms ("Tool Path Volume") keeps
// copies of an operation's swept bodies, made on work layer 201 under the undo mark of that name.

#include "foundation/schema/Schema.h"
#include "modl/FeatureParms.h"
#include "modl/FeatureSet.h"

#include <vector>

class OPR;

namespace Vorn::Cam
{
// What both feature-set classes of an operation hold and answer: the operation, whose name the
// set carries.
template <class Self> class OperationSetParms : public Schema::Generated<Self, FSET_parms>
{
public:
  inline static int             ThisClassId = 0;
  inline static OM::AttributeId m_operationAttId;

  const char* ask_icon() const { return "toolpath_generate"; }
  UString     ask_name_prefix() const;
  bool        IsBrowseable() const { return true; }
  OPR*        GetOperation() const;
  void        SetOperation(OPR* operation);

  tag_t m_operation = NULL_TAG;

protected:
  OperationSetParms() = default;
};

class MachiningOperation : public OperationSetParms<MachiningOperation>
{
  MF_SCHEMA_CLASS(MachiningOperation);

public:
  static constexpr const char* kClassName     = "Vorn::Cam::MachiningOperation";
  static constexpr const char* kSchemaName    = "Vorn::Cam::MachiningOperation";
  static constexpr int         kSchemaVersion = 1;

  // A feature set named after the operation holding the tool record and, with cut-volume preview
  // on and a blank body, the Boolean that subtracts the tool record's bodies from the blank.
  static tag_t Create(OPR* operation, FEATURE_RECORD* toolRecord);

protected:
  MachiningOperation() = default;
};

class OperationGroupParms : public OperationSetParms<OperationGroupParms>
{
  MF_SCHEMA_CLASS(OperationGroupParms);

public:
  static constexpr const char* kClassName     = "Vorn::Cam::OperationGroupParms";
  static constexpr const char* kSchemaName    = "Vorn::Cam::OperationGroupParms";
  static constexpr int         kSchemaVersion = 1;

  // Files the member (may be null: only the operation group is found or made) into the
  // operation's groups; the operation group, or null when neither preview is on.
  static FEATURE_RECORD* Create(OPR* operation, FEATURE_RECORD* member);

protected:
  OperationGroupParms() = default;

private:
  // The Boolean of the members' bodies from the target, or NULL_TAG; a host error while it is
  // built gives its code in failure (the record made so far stays).
  static tag_t CreateSubtract(tag_t target, const std::vector<tag_t>& members, int* failure);
  static tag_t GetSubtract(tag_t group);
};

class OperationVolumeParms : public Schema::Generated<OperationVolumeParms, FEATURE_PARMS>
{
  MF_SCHEMA_CLASS(OperationVolumeParms);

public:
  static constexpr const char* kClassName     = "Vorn::Cam::OperationVolumeParms";
  static constexpr const char* kSchemaName    = "Vorn::Cam::OperationVolumeParms";
  static constexpr int         kSchemaVersion = 1;
  static int                   ThisClassId;
  static OM::AttributeId       m_operationAttId, m_solidBodiesAttId;

  // The record of the operation's swept bodies (a tag 0 is kept as a null entry); null for a null
  // operation or when it does not build (the part is undone to the "Tool Path Volume" mark).
  static FEATURE_RECORD* Create(const OPR* operation, std::vector<unsigned> bodies);
  int                    CreateVolume(FEATURE_RECORD* record) const;
  // Files the record into its operation's groups; 0 or the code of the host error caught.
  int CreateFeatureGroup(FEATURE_RECORD* record) const;
  // The old bodies go at the next update.
  void SetSolidBodies(const std::vector<unsigned>& bodies);

  // ---- the history's operations ----
  const char* KindName() const override { return "TOOL_PATH_VOLUME"; }
  int         CreateBody(FEATURE_RECORD* record, int mode, tag_t* body) override;
  int         ApplyFeature(FEATURE_RECORD* record) override;
  bool        IsWithoutBody() const override { return false; }
  bool        IsMultiBodied() const override { return true; }
  const char* ask_icon() const { return "qj_tools_trim_region"; }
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
  tag_t                        GetSolidBody(int index) const;
  const std::vector<tag_t>&    GetSolidBodiesRange() const { return m_solidBodies; }
  FEATURE_RECORD*              GetFeatureRecord() const;
  static OperationVolumeParms* GetThis(FEATURE_RECORD* record);

  tag_t              m_operation = NULL_TAG;
  std::vector<tag_t> m_solidBodies;

protected:
  OperationVolumeParms() = default;
  void SetOperation(const OPR* operation);

private:
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);
};

extern int& MachiningOperationClassId;
extern int& OperationGroupParmsClassId;
extern int& OperationVolumeParmsClassId;

// The feature set of the part with that name (records of other kinds may carry it too), NULL_TAG
// when none.
tag_t FindGroupByName(tag_t part, const UString& name);
// The tag of a set's first member that is a Boolean, NULL_TAG when none.
tag_t FindSubtractOfGroup(tag_t group);

const Schema::SchemaRegistration& RegisterOperationGroupSchemas();
} // namespace Vorn::Cam
