#pragma once
// Records of a part's modelling history (FEATURE_RECORD).
//
// A record is an object of its part that owns one parameter object (FEATURE_PARMS, whose class is
// the record's kind). Records are ordered by their time stamp, given out 1, 2, ... per part and
// kept in the part file, so history order, proper names ("SIMPLE_HOLE(3)") and face labels stay
// the same after saving and loading while tags change. A record works on the body of its parent
// (a hole on the block it is drilled in); a record that makes a body of its own has no parent and
// is the root of its body. A record may be owned by a meta record that groups it with others.
//
// Suppression: a suppressed record builds nothing on the next update, and neither do the records
// it owns. A record that failed to build keeps its failure message until an update builds it.

#include "modl/FeatureParms.h"
#include "om/Entity.h"
#include "sys/UString.h"

#include <vector>

// Object status of a record (FEAT_ask_object_status).
inline constexpr int FEAT_status_ok          = 0;
inline constexpr int FEAT_status_failed      = 1; // the last update could not build it
inline constexpr int FEAT_status_suppressed  = 2;
inline constexpr int FEAT_status_out_of_date = 3; // changed since it was built

namespace Vorn
{
class FEATURE_RECORD : public RM_entity
{
public:
  static constexpr const char* kClassName = "Vorn::FEATURE_RECORD";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_parmsAttId, m_timestampAttId, m_suppressedAttId, m_parentAttId,
      m_ownerAttId, m_profileAttId, m_statusAttId, m_messageAttId, m_faceRefsAttId, m_edgeRefsAttId,
      sew_tolAttId, m_parentSelectsAttId, m_parentSelectNamesAttId, m_diagnosticValuesAttId,
      m_diagnosticTextsAttId, m_orderAttId;

  tag_t              m_parms      = NULL_TAG;
  int                m_timestamp  = 0;
  bool               m_suppressed = false;
  tag_t              m_parent     = NULL_TAG; // record whose body this one works on
  tag_t              m_owner      = NULL_TAG; // meta record that owns this one
  tag_t              m_profile    = NULL_TAG; // sketch record of a sweep
  int                m_status     = FEAT_status_ok;
  Vorn::UString      m_message;  // why the last update failed
  std::vector<tag_t> m_faceRefs; // face references by label - 1
  std::vector<tag_t> m_edgeRefs; // edge references by label - 1
  // Sewing tolerance of the faces the record makes (a hole package's holes), part units; 0 when
  // the record was given none. Kept in the part file; readers take it through the object model.
  double sew_tol = 0.0;
  // Parent selections: the face references of other records' faces the record was placed by, each
  // with the name of its role (CMCP_parent_select_c), in the order the record's kind gives them.
  std::vector<tag_t>         m_parentSelects;
  std::vector<Vorn::UString> m_parentSelectNames;
  // Diagnostics put on the record (modl/CamRecords.h): code, severity and kind of each, in turn,
  // and their texts.
  std::vector<int>           m_diagnosticValues;
  std::vector<Vorn::UString> m_diagnosticTexts;
  // Place in the history when the record was moved (MODL_reorder_feature); 0: its time stamp.
  double m_order = 0.0;

  // Session only: what the record was last built from.
  bool                m_built = false;
  std::vector<double> m_builtValues;
  bool                m_builtSuppressed = false;
  std::vector<tag_t>  m_toolBodies; // bodies handed over while the record builds
  // Body tracking of its last build: per body the face references of its faces.
  std::vector<std::pair<tag_t, std::vector<tag_t>>> m_bodyTracking;

  FEATURE_PARMS* Parms() const;
  void           cascade_post_load() override;
  // A deleted record takes the bodies it made with it (what the history built on them is built
  // again at the next update).
  void cascade_disconnect() override;
};
} // namespace Vorn

using Vorn::FEATURE_RECORD;

// The record of a tag (null for anything else).
FEATURE_RECORD* FREC_ask_frec(tag_t frec);
// Raises Modl::kErrorNotARecord for anything but a record.
FEATURE_RECORD* FREC_ask_frec_checked(tag_t frec);

FEATURE_PARMS* FREC_ask_parms_of_frec(tag_t frec);                // null for a non-record
int            FREC_ask_parms(tag_t frec, FEATURE_PARMS** parms); // 0 or kErrorNotARecord

// "<KIND>(<time stamp>)", the name the history gives the record.
Vorn::UString FREC_ask_proper_name(tag_t frec);
// The user's name when the record has one, else the proper name.
Vorn::UString FREC_ask_displayed_legacy_name(tag_t frec);
void          FREC_set_custom_name(tag_t frec, const Vorn::UString& name); // empty: none
// The user's name of the record, empty when it has none.
Vorn::UString FREC_ask_custom_name(tag_t frec);
// The type word of the record's kind ("SIMPLE_HOLE"), empty for a tag that is no record.
Vorn::UString FREC_ask_type_text(tag_t frec);
// A record of the part by displayed or proper name (exact), or NULL_TAG.
tag_t FREC_ask_frec_from_name(tag_t part, const char* name);

// The record's own suppression flag (1 suppressed, 0 not).
int FREC_ask_suppress_flag(tag_t frec);
int SUP_ask_suppress_frec(tag_t frec);
// Suppressed by its own flag or by a record that owns it.
bool SUP_is_feature_suppressed(tag_t frec);
void SUP_set_suppress_frec(tag_t frec, bool suppressed);

// History order of two records: -1 when a comes first, 1 when b does, 0 for the same record.
int FREC_sort_frecs(tag_t a, tag_t b);
// The part's records in history order: the one after frec (NULL_TAG: the first), NULL_TAG at end.
tag_t              ES_cycle_frecs(tag_t part, tag_t frec);
std::vector<tag_t> FREC_ask_frecs_of_part(tag_t part);
// The record of a part with that time stamp, or NULL_TAG.
tag_t FREC_ask_frec_of_timestamp(tag_t part, int timestamp);

tag_t FREC_ask_parent(tag_t frec);
tag_t FREC_ask_owner(tag_t frec);
void  FREC_set_owner(tag_t frec, tag_t owner);
// root: the first record of the parent chain (the one that made the body); meta: the outermost
// meta record of the owner chain, NULL_TAG when there is none.
void FREC_ask_root_and_meta_of_frec(tag_t frec, tag_t* root, tag_t* meta);
bool FREC_is_a_meta_frec(tag_t frec);
bool DATUM_CSYS_is_csys_frec(tag_t frec);
bool SWEEP_is_a_sweep_frec(tag_t frec);
// The sketch a sweep sweeps, then the helixes that guide it (SWEEP_set_guide); empty for other
// records.
std::vector<tag_t> SWEEP_ask_parent_features(tag_t frec);

// The bodies a record's parameters hand over while it builds (CreateBody); the history takes them
// as the record's bodies. Raises kErrorNotARecord.
void               FREC_set_tool_bodies(tag_t frec, int nBodies, const tag_t* bodies);
std::vector<tag_t> FREC_ask_tool_bodies(tag_t frec);

// The record's sewing tolerance (part units, 0: none given); FREC_set_sew_tol raises
// kErrorNotARecord, and kErrorBadParameter for a negative or non-finite tolerance.
double FREC_ask_sew_tol(tag_t frec);
void   FREC_set_sew_tol(tag_t frec, double tolerance);

// Parent selections of a record: per entry the selected object (a FACE_REFERENCE) and the name of
// its role. A hole gives "placement face" (the face its point lies on) and, when through, "through
// face" (the face it leaves the body by), as its last build found them; entries whose face had no
// label are left out. Kept in the part file.
struct CMCP_parent_select_c
{
  tag_t         object = NULL_TAG;
  Vorn::UString name;
};
// The array is the caller's: free it with CMCP_free_cmcp_parent_select_array. 0, or
// kErrorNotARecord (nothing handed out).
int  FREC_ask_parent_selections(tag_t frec, int* n, CMCP_parent_select_c** selections);
void CMCP_free_cmcp_parent_select_array(CMCP_parent_select_c* selections);
// Replaces the record's parent selections (undone with the record). Raises kErrorNotARecord.
void FREC_set_parent_selections(tag_t frec, const std::vector<CMCP_parent_select_c>& selections);

int FEAT_ask_object_status(tag_t frec);
// The failure message of the last update ("" when it built).
Vorn::UString FREC_ask_failure_message(tag_t frec);
