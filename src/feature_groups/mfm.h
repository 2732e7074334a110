#pragma once
// The feature manager (module mfm): the NC feature records of the feature navigator and the
// customer's rule-language exits around their creation and around process creation.
//
//   - Exits. An exit is named by its base name; the customer's variant "<base>CustomFunction" is
//     taken when the rule language defines it, else the base itself; it is evaluated on an object
//     as "<name>(self:);". "FALSE" exactly is logged; a failed evaluation raises 3270062.
//   - Creation of NC features through the work part's recogniser (identification when the type is
//     one the CAD model can identify, recognition when it is one the engine's rules can find),
//     from a face selection as a legacy milling feature, by the legacy hole recogniser; each new
//     set gets default names, the post-create exit, and the "Feature Recognition Update" callback.
//   - Queries: the selection (the CAM session's selection holder, else a list of this module),
//     the NC features of a part, colours, groups, machined status and access of one feature, the
//     MCS filter of the setup's configuration and the switch for several MCS in one sequence.
//   - Collinear hole groups, unique listing files and the feature update information listing.
//
// Arrays handed out belong to the caller (SM_free); a count of 0 comes with a null array unless
// a function says otherwise. Functions take host objects as plain pointers and answer a neutral
// result for null arguments.
#include "sys/Types.h"
#include "sys/UString.h"
#include "sys/Vector3.h"

#include <map>
#include <string>
#include <vector>

struct CMEM_pool_s;
struct RING_header_s;
class OPR;
class PARAM;

namespace Vorn
{
class NCFEAT;
class FBM_geom;
class MFM_config;
namespace OM
{
class MethodicObject;
}

// Where an NC feature record comes from, by the exact class of the record. (The recogniser's
// creation of records passes a source enumeration of its own, of the same name outside this
// namespace; include its headers before this one.)
enum MFM_source_type_e : int
{
  MFM_SOURCE_OTHER        = 0,
  MFM_SOURCE_UDF          = 1, // a user-defined feature
  MFM_SOURCE_KTF          = 2, // a modelling feature
  MFM_SOURCE_TAGGED_EDGE  = 3,
  MFM_SOURCE_TAGGED_FACE  = 4,
  MFM_SOURCE_TAGGED_POINT = 5,
  MFM_SOURCE_TAGGED_ARC   = 6,
  MFM_SOURCE_MFGFTR       = 7, // found by the legacy recogniser
};

// Error of an exit whose evaluation failed: "The DQ exit function %s has an error."
inline constexpr int kErrorDqExitFailed = 3270062;

struct MFM_recognize_options_s
{
  bool flag = false;
};
} // namespace Vorn

// ---- exits (the rule-language protocol every hook of the feature groups uses) -----------------
bool        MFM_is_dq_function(const char* name);
const char* MFM_execute_dq_exit(Vorn::OM::MethodicObject* object, const char* ruleText);
bool        MFM_is_allowed_to_create_process();
void        MFM_create_process(Vorn::FBM_geom* group);
void        MFM_apply_post_create(std::vector<tag_t>& features);

Vorn::MFM_source_type_e MFM_ask_ncfeat_type(const Vorn::NCFEAT* feature);

// ---- creation ---------------------------------------------------------------------------------
void MFM_create_nc_features_from_ktfs(const char* type, const tag_t* entities, int nEntities,
                                      const tag_t* faces, int nFaces, tag_t** features, int* count);
void MFM_create_nc_features_from_udfs(const char* type, const tag_t* entities, int nEntities,
                                      const tag_t* faces, int nFaces, tag_t** features, int* count);
void MFM_create_nc_features_from_tagged_edges(const char* type, const tag_t* entities,
                                              int nEntities, const tag_t* faces, int nFaces,
                                              tag_t** features, int* count);
void MFM_create_nc_features_from_tagged_faces(const char* type, const tag_t* entities,
                                              int nEntities, const tag_t* faces, int nFaces,
                                              tag_t** features, int* count);
void MFM_create_nc_features_from_tagged_arcs(const char* type, tag_t** features, int* count);
void MFM_create_nc_features_from_tagged_points(const char* type, tag_t** features, int* count);
Vorn::NCFEAT* MFM_create_a_machining_feature(const Vorn::UString&      type,
                                             const std::vector<tag_t>& faces);
Vorn::NCFEAT* MFM_create_ncfeat(const char* type, Vorn::NCFEAT** features, int count);
void MFM_recognize_holes(const std::vector<tag_t>& bodies, const std::vector<Vorn::UString>& types,
                         const Vorn::MFM_recognize_options_s* options,
                         std::vector<tag_t>&                  features);

// The distinct feature types (without regard to case) of the bodies' modelling features and the
// symbolic threads on them, in the order found; with onlyNew, modelling features that already have
// an NC feature on the body offer none (threads always do). Faces are accepted and not used. The
// names are separate SM_alloc copies in an SM_alloc array; null and 0 when none is found.
void MFM_ask_types_from_ktfs(const tag_t* bodies, int nBodies, const tag_t* faces, int nFaces,
                             bool onlyNew, char*** names, int* count);
// The same for the user-defined features of the bodies (their sets when those carry attributes of
// their own, the ones a mirror pattern mirrors, and those of the bodies a body was mirrored from).
void MFM_ask_types_from_udfs(const tag_t* bodies, int nBodies, const tag_t* faces, int nFaces,
                             bool onlyNew, char*** names, int* count);

// ---- selection and queries --------------------------------------------------------------------
void MFM_set_selected_fea_list(const tag_t* tags, int count);
void MFM_ask_selected_fea_list(tag_t** tags, int* count);
void MFM_clean_selected_fea_list();
bool MFM_has_selected_fea_list();
void MFM_ask_types_of_selected_fea_list(char*** names, int* count);

// The NC features of the part in the part's order, leaving out every unsuppressed record whose
// type equals the type name (without regard to case); with a null or empty type, all of them.
void MFM_ask_nc_features_of_part(tag_t part, const char* type, tag_t** tags, int* count);
void MFM_ask_nc_features(const char* type, tag_t** tags, int* count);

void MFM_ask_colors(Vorn::NCFEAT* feature, int** colours, int* count);
void MFM_ask_list_of_geometry_groups(Vorn::NCFEAT* feature, tag_t** groups, int* count);
bool MFM_is_accessible(Vorn::NCFEAT* feature, const Vorn::Math::Vector3& direction);
bool MFM_is_subset_of_ncfeat(Vorn::NCFEAT* feature);
void MFM_ask_operations(PARAM* group, OPR*** operations, int* count);

// Operations of a feature geometry group for which the feature has user-defined start (map index
// 5) or end (6) events, in the group's order; other indices select none.
void MFM_ask_operations_with_udes(Vorn::NCFEAT* feature, Vorn::FBM_geom* group, int mapIndex,
                                  tag_t** operations, int* count);
bool MFM_has_members_with_udes(Vorn::NCFEAT* feature, Vorn::FBM_geom* group, int mapIndex);

// Legacy per-kind lists of the older geometry-group workflow: NC features of one source kind in no
// geometry group, named as the type (without regard to case; every name for null), from the work
// part or from a selection, with the kind's test on the bodies and faces given.
#define MFM_LEGACY_LISTS_WITH_GEOMETRY(existingName, selectedName)                                 \
  void existingName(const char* type, const tag_t* bodies, int nBodies, const tag_t* faces,        \
                    int nFaces, tag_t** features, int* count);                                     \
  void selectedName(const tag_t* selected, int nSelected, const char* type, const tag_t* bodies,   \
                    int nBodies, const tag_t* faces, int nFaces, tag_t** features, int* count);
MFM_LEGACY_LISTS_WITH_GEOMETRY(MFM_ask_mfgftr_ncfeats, MFM_ask_selected_mfgftr_ncfeats)
MFM_LEGACY_LISTS_WITH_GEOMETRY(MFM_ask_tagged_edge_ncfeats, MFM_ask_selected_tagged_edge_ncfeats)
MFM_LEGACY_LISTS_WITH_GEOMETRY(MFM_ask_tagged_face_ncfeats, MFM_ask_selected_tagged_face_ncfeats)
MFM_LEGACY_LISTS_WITH_GEOMETRY(MFM_ask_udf_ncfeats, MFM_ask_selected_udf_ncfeats)
MFM_LEGACY_LISTS_WITH_GEOMETRY(MFM_ask_ktf_ncfeats, MFM_ask_selected_ktf_ncfeats)
#undef MFM_LEGACY_LISTS_WITH_GEOMETRY
void MFM_ask_tagged_arc_ncfeats(const char* type, tag_t** features, int* count);
void MFM_ask_selected_tagged_arc_ncfeats(const tag_t* selected, int nSelected, const char* type,
                                         tag_t** features, int* count);
void MFM_ask_tagged_point_ncfeats(const char* type, tag_t** features, int* count);
void MFM_ask_selected_tagged_point_ncfeats(const tag_t* selected, int nSelected, const char* type,
                                           tag_t** features, int* count);

Vorn::MFM_config* MFM_ask_mfn_configuration();
bool              MFM_ask_filter_mcs(tag_t* mcs);
bool              MFM_ask_filter_mcs_tool_axis(Vorn::Math::Vector3* axis);
bool              MFM_set_filter_mcs(tag_t mcs);
bool              MFM_is_ncoptim_allow_multiple_mcs();

// ---- collinear holes, files -------------------------------------------------------------------
RING_header_s* MFM_get_collinear_holes(const tag_t* tags, int count, double tolerance,
                                       bool acrossBodies, CMEM_pool_s* pool);
std::string    MFM_create_unique_file(const char* base, int kind);

// The earliest copy-body record among the records of the body reference (history order); NULL_TAG
// when none.
tag_t NCFEAT_ask_first_copy_body_frec(tag_t bodyReference);

namespace Vorn::Mfm
{
// The update information listing (the NC feature records append to it through their registry):
// the path of this session's file, empty before the first entry.
const std::string& UpdateInformationFile();
void               WriteUpdateInformation(const char* text);
// Registers the feature manager's services with the recogniser and the NC feature records.
void RegisterServices();
} // namespace Vorn::Mfm
