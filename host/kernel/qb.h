#pragma once
// The solid-modelling kernel interface (QB_ calls) and its kernel lists (QE_ calls).
//
// Every length is in kernel units, metres; callers convert with their part's part-to-kernel factor.
// Every entity is an integer tag that stays the same while the entity lives: a body changed in
// place (transform, boolean target) keeps its tag, and so do its faces, edges and vertices that the
// operation keeps or only trims. An entity split into several pieces keeps its tag on the first
// piece in kernel order; the other pieces get new tags. Tool bodies of a boolean are consumed.
//
// Kernel order of a body's faces (and edges, vertices): entities inherited from before an operation
// keep their relative order (target first, then each tool in turn, pieces of a split next to each
// other), entities the operation made come after them. Seam edges of periodic faces, degenerate
// edges at cone apices and the vertices that only close a circular edge are not part of the
// kernel's topology: no call answers them.
//
// Every call answers a QB_ERROR code (0 for success). A failing call leaves the model as it was and
// sets the last-error record (QB_ERROR_ask_last); arguments are checked before any modelling is
// done, so a refused call changes nothing. Arrays that a call hands out are allocated by the kernel
// and released by the caller with QB_MEMORY_free; output records have their own _r_f release call.

#include "sys/Types.h"

#include <cmath>

using QB_ENTITY_t     = tag_t;
using QB_BODY_t       = tag_t;
using QB_FACE_t       = tag_t;
using QB_EDGE_t       = tag_t;
using QB_VERTEX_t     = tag_t;
using QB_TOPOL_t      = tag_t;
using QB_GEOM_t       = tag_t;
using QB_SURF_t       = tag_t;
using QB_CURVE_t      = tag_t;
using QB_POINT_t      = tag_t;
using QB_TRANSF_t     = tag_t;
using QB_PARTITION_t  = tag_t;
using QB_ATTDEF_t     = tag_t;
using QB_ATTRIB_t     = tag_t;
using QB_MARK_t       = tag_t;
using QB_ERROR_code_t = int;

inline constexpr QB_ENTITY_t QB_ENTITY_null = 0;

// Error codes.
inline constexpr QB_ERROR_code_t QB_ERROR_no_errors     = 0;
inline constexpr QB_ERROR_code_t QB_ERROR_bad_tag       = 1;  // dead or unknown tag
inline constexpr QB_ERROR_code_t QB_ERROR_wrong_class   = 2;  // alive, but of the wrong class
inline constexpr QB_ERROR_code_t QB_ERROR_bad_argument  = 3;  // null pointer, bad count or index
inline constexpr QB_ERROR_code_t QB_ERROR_bad_vector    = 4;  // zero or non-perpendicular axis
inline constexpr QB_ERROR_code_t QB_ERROR_distance_le_0 = 15; // a length, radius or size <= 0
inline constexpr QB_ERROR_code_t QB_ERROR_bad_angle     = 16; // angle outside its range
inline constexpr QB_ERROR_code_t QB_ERROR_bad_transform =
    17; // singular, sheared or non-uniform matrix
inline constexpr QB_ERROR_code_t QB_ERROR_modelling_failed = 20; // the modeller could not build it
inline constexpr QB_ERROR_code_t QB_ERROR_boolean_failed   = 21;
inline constexpr QB_ERROR_code_t QB_ERROR_bad_mark         = 22; // unknown or discarded mark
inline constexpr QB_ERROR_code_t QB_ERROR_attdef_exists    = 23;
inline constexpr QB_ERROR_code_t QB_ERROR_bad_name         = 24; // empty attribute definition name
inline constexpr QB_ERROR_code_t QB_ERROR_bad_owner        = 25; // attribute on a wrong owner class
inline constexpr QB_ERROR_code_t QB_ERROR_bad_field        = 26; // field index or field type
inline constexpr QB_ERROR_code_t QB_ERROR_bad_text         = 27; // damaged body text on reading
inline constexpr QB_ERROR_code_t QB_ERROR_not_in_same_partition = 28;
inline constexpr QB_ERROR_code_t QB_ERROR_internal = 99; // unexpected modeller exception

// Entity classes (QB_ENTITY_ask_class).
inline constexpr int QB_CLASS_transf    = 2004;
inline constexpr int QB_CLASS_point     = 2005;
inline constexpr int QB_CLASS_line      = 3001;
inline constexpr int QB_CLASS_circle    = 3002;
inline constexpr int QB_CLASS_ellipse   = 3003;
inline constexpr int QB_CLASS_bcurve    = 3005; // any other curve
inline constexpr int QB_CLASS_plane     = 4001;
inline constexpr int QB_CLASS_cyl       = 4002;
inline constexpr int QB_CLASS_cone      = 4003;
inline constexpr int QB_CLASS_sphere    = 4004;
inline constexpr int QB_CLASS_torus     = 4005;
inline constexpr int QB_CLASS_bsurf     = 4006; // any other surface
inline constexpr int QB_CLASS_vertex    = 5001;
inline constexpr int QB_CLASS_edge      = 5002;
inline constexpr int QB_CLASS_loop      = 5003;
inline constexpr int QB_CLASS_face      = 5004;
inline constexpr int QB_CLASS_body      = 5006;
inline constexpr int QB_CLASS_partition = 5008;
inline constexpr int QB_CLASS_attdef    = 5800;
inline constexpr int QB_CLASS_attrib    = 5810;
inline constexpr int QB_CLASS_list      = 10001; // kernel list (QE_crlist)

// Body types (QB_BODY_ask_type).
inline constexpr int QB_BODY_type_solid   = 5601;
inline constexpr int QB_BODY_type_wire    = 5603;
inline constexpr int QB_BODY_type_sheet   = 5604;
inline constexpr int QB_BODY_type_general = 5605;
inline constexpr int QB_BODY_type_empty   = 5606;

// Boolean functions.
inline constexpr int QB_boolean_intersect = 15901;
inline constexpr int QB_boolean_subtract  = 15902;
inline constexpr int QB_boolean_unite     = 15903;

// Boolean result status.
inline constexpr int QB_boolean_result_success = 21650;
inline constexpr int QB_boolean_result_failed  = 21653;

// Attribute definition classes (how an attribute follows its owner; every class is carried
// through copy, transform and boolean history here) and field types.
inline constexpr int QB_ATTDEF_class_01     = 5801;
inline constexpr int QB_ATTDEF_class_02     = 5802;
inline constexpr int QB_ATTDEF_class_03     = 5803;
inline constexpr int QB_ATTDEF_class_06     = 5806;
inline constexpr int QB_ATTDEF_class_07     = 5807;
inline constexpr int QB_FIELD_type_int_c    = 5901;
inline constexpr int QB_FIELD_type_real_c   = 5902;
inline constexpr int QB_FIELD_type_string_c = 5903;
inline constexpr int QB_FIELD_type_vector_c = 5904;

// Tracking of an operation: one record per original entity with the entities it became.
inline constexpr int QB_TOPOL_track_create = 18301;
inline constexpr int QB_TOPOL_track_modify = 18302;
inline constexpr int QB_TOPOL_track_delete = 18303;
inline constexpr int QB_TOPOL_track_copy   = 18304;

struct QB_VECTOR_t
{
  double coord[3];
};

struct QB_INTERVAL_t
{
  double value[2];
};

// An axis placement: location, axis (unit) and reference (x) direction perpendicular to it.
struct QB_AXIS2_sf_t
{
  QB_VECTOR_t location;
  QB_VECTOR_t axis;
  QB_VECTOR_t ref_direction;
};

struct QB_AXIS1_sf_t
{
  QB_VECTOR_t location;
  QB_VECTOR_t axis;
};

struct QB_LINE_sf_t
{
  QB_AXIS1_sf_t basis_set;
};

struct QB_CIRCLE_sf_t
{
  QB_AXIS2_sf_t basis_set;
  double        radius;
};

struct QB_PLANE_sf_t
{
  QB_AXIS2_sf_t basis_set;
};

struct QB_CYL_sf_t
{
  QB_AXIS2_sf_t basis_set;
  double        radius;
};

// Radius at the basis location; the cone widens along the axis by semi_angle (radians).
struct QB_CONE_sf_t
{
  QB_AXIS2_sf_t basis_set;
  double        radius;
  double        semi_angle;
};

struct QB_POINT_sf_t
{
  QB_VECTOR_t position;
};

// A rigid motion or a reflection, either with a uniform scale, as a 4x4 matrix acting on column
// vectors: p' = M * p.
struct QB_TRANSF_sf_t
{
  double matrix[4][4];
};

struct QB_BOX_t
{
  double coord[6]; // low x, y, z, high x, y, z
};

struct QB_TRACK_record_t
{
  int          track;
  int          n_original_entities;
  QB_ENTITY_t* original_entities;
  int          n_product_entities;
  QB_ENTITY_t* product_entities;
};

struct QB_TRACK_r_t
{
  int                n_track_records;
  QB_TRACK_record_t* track_records;
};

struct QB_FACE_make_sheet_bodies_o_t
{
  int o_t_version = 1;
};

struct QB_ENTITY_copy_o_t
{
  int o_t_version = 1;
};

// Non-manifold results of a boolean: refused (the call answers status failed with one report
// QB_boolean_report_non_manifold and changes nothing), or kept as one general body.
inline constexpr int QB_boolean_non_manifold_refuse_c = 21801;
inline constexpr int QB_boolean_non_manifold_keep_c   = 21800;

// Reports of a boolean (QB_boolean_report_t::type).
inline constexpr int QB_boolean_report_unite_failed = 21601; // never made here (see below)
inline constexpr int QB_boolean_report_faulty_input = 21605; // the modeller found a faulty input
inline constexpr int QB_boolean_report_non_manifold = 21609; // result refused as non-manifold

// The options of a boolean, in field order. Acted on: function, fuzzy (the modeller's fuzzy value
// is fuzzy.value[0] where it is above the modeller's own confusion tolerance, the second value is
// accepted and unused) and non_manifold. The other fields are accepted with any value and change
// nothing here: there is no region selection, imprint control or face matching to steer.
struct QB_BODY_boolean_o_t
{
  int           o_t_version      = 18;
  int           function         = QB_boolean_subtract;
  const void*   selected_regions = nullptr;
  QB_INTERVAL_t limits{{0.0, 0.0}};
  logical       merge_imprinted    = true;
  short         n_extra_targets    = 0;
  int           face_matching      = 18212;
  short         n_excluded_regions = 0;
  int           non_manifold       = QB_boolean_non_manifold_refuse_c;
  QB_INTERVAL_t fuzzy{{1e-5, 0.0}};
  short         n_matched_faces = 0;
  logical       keep_tools      = false;
  int           imprint_target  = 22780;
  int           imprint_tool    = 22780;
  int           merge_target    = 22832;
  int           merge_tool      = 22832;
  int           check_input     = 22922;
  int           check_result    = 23160;
  int           heal_result     = 23471;
  double        heal_tolerance  = 1e-5;
  int           edge_merging    = 23540;
  int           vertex_merging  = 26640;
  QB_INTERVAL_t region_limits{{0.0, 0.0}};
  logical       split_regions   = false;
  int           report_level    = 24941;
  logical       track_edges     = false;
  int           track_faces     = 24343;
  logical       track_vertices  = false;
  int           track_regions   = 24343;
  logical       keep_attributes = false;
};

struct QB_boolean_report_t
{
  int type;
};

struct QB_boolean_r_t
{
  int                  result;
  int                  n_bodies;
  QB_BODY_t*           bodies;
  int                  n_reports;
  QB_boolean_report_t* reports;
};

// Options of the manifold split, the orientation reversal and the removal of redundant topology.
struct QB_BODY_make_manifold_o_t
{
  int o_t_version = 1;
};

// Removal of redundant topology, in field order: edges and vertices between faces (and edges) of
// one surface (curve) are removed. Acted on: nothing beyond that; the tokens are accepted.
struct QB_TOPOL_delete_redundant_o_t
{
  int         o_t_version      = 2;
  int         scope            = 24343;
  int         merge_faces      = 24351;
  int         merge_edges      = 23156;
  logical     keep_vertices    = false;
  double      tolerance        = 0.0;
  int         n_protected      = 0;
  const void* protected_topols = nullptr;
};

// One end of an extrusion, in field order. Acted on: type (only distance bounds are made here)
// and distance (along the path from the profile's plane). The others are accepted.
inline constexpr int QB_extrude_bound_distance = 21850;
struct QB_extrude_bound_t
{
  int         type     = QB_extrude_bound_distance;
  logical     forward  = true;
  double      distance = 0.0;
  QB_ENTITY_t entity   = QB_ENTITY_null; // the bounding entity of other bound types
  logical     nearest  = true;
  int         n_hit    = 1;
  int         side     = 22980;
};

// The kernel's description of a hole as the older recogniser reads it off the faces: a list of
// segments from the hole's entry, each with a kind code (22670 to 22680), an axial value (metres)
// and a radius (metres) or half-angle (radians) by the kind. Kinds the callers tell apart: 22670
// a cylindrical step (its radius the hole's), 22671 and 22672 the cone kinds of a drill tip,
// 22673 to 22676 steps whose second value is already a diameter, 22679 a leading segment before
// the first step, 22679 and 22680 as trailing segments after the last.
inline constexpr int QB_detail_kind_cylinder      = 22670;
inline constexpr int QB_detail_kind_tip_cone      = 22671;
inline constexpr int QB_detail_kind_tip_cone_flat = 22672;
inline constexpr int QB_detail_kind_diameter_low  = 22673;
inline constexpr int QB_detail_kind_diameter_high = 22676;
inline constexpr int QB_detail_kind_lead          = 22679;
inline constexpr int QB_detail_kind_end           = 22680;

struct QB_detail_segment_s
{
  int    kind   = QB_detail_kind_cylinder;
  double axial  = 0.0;
  double second = 0.0; // radius or half-angle
};

struct QB_detail_def_s
{
  int                        n_segments = 0;
  const QB_detail_segment_s* segments   = nullptr;
  // As the face classification reports a hole (QB_FACE_classify_details): the classification kind
  // (QB_detail_class_hole, 0 for a detail that was not classified), the hole's faces in kernel
  // order and the axis pointing out of the hole at the end the segments start from. The segments
  // run into the hole, one per face, with QB_detail_kind_lead at each open end: their kinds are
  // the face classes. A cone or torus whose radius shrinks along the segments is of the IN kind
  // (22671, 22673 concave, 22675 convex), one that widens of the OUT kind (22672, 22674, 22676);
  // a shoulder plane facing back to the start is 22677 (the hole narrows), one facing on 22678
  // (it widens), a flat floor 22680.
  int              kind    = 0;
  int              n_faces = 0;
  const QB_FACE_t* faces   = nullptr;
  double           axis[3] = {0.0, 0.0, 0.0};
};

// In field order. An end distance of 0 means the length of the path vector. Acted on: the two
// bounds; the others are accepted and change nothing.
struct QB_BODY_extrude_o_t
{
  int                o_t_version = 7;
  QB_extrude_bound_t start;
  QB_extrude_bound_t end;
  logical            allow_disjoint = false;
  int                profile_kind   = 25691;
  logical            fill           = true;
  double             draft_limit    = M_PI / 2;
  int                tracking       = 26620;
};

// Local check results of a spin.
inline constexpr int QB_local_check_ok       = 18101;
inline constexpr int QB_local_check_not_done = 18102;
inline constexpr int QB_local_check_failed   = 18103;

struct QB_TOPOL_eval_mass_props_o_t
{
  int o_t_version = 1;
};

// amount: volume of a solid, area of a face or sheet, length of an edge or wire.
struct QB_MASS_PROPS_r_t
{
  double      amount;
  double      accuracy;
  QB_VECTOR_t c_of_g;
};

// Non-aligned box: extents of the topology along the axes of a frame.
struct QB_TOPOL_find_nabox_o_t
{
  int           o_t_version = 1;
  QB_AXIS2_sf_t frame;
};

struct QB_NABOX_r_t
{
  QB_AXIS2_sf_t frame;
  double        low[3];
  double        high[3];
};

struct QB_BODY_check_fault_t
{
  int         state;
  QB_ENTITY_t entity;
};

struct QB_ERROR_sf_t
{
  QB_ERROR_code_t code;
  char            function[64];
  QB_ENTITY_t     entity;
  char            message[256];
};

// Attribute definition. Owner classes are entity classes (QB_CLASS_face, ...).
struct QB_ATTDEF_sf_t
{
  const char* name;
  int         attdef_class;
  int         n_owner_types;
  const int*  owner_types;
  int         n_field_types;
  const int*  field_types;
};

// Hole details. Identification finds the body's holes: chains of hollow revolved faces about one
// axis (cylinders, cones, tori, the shoulder planes between them and a flat floor), open at one
// end or both. Detail types: QB_detail_type_hole asked; answered 22252 for a hole of one wall,
// 22253 for a through hole of several, 22254 for a blind one of several. Classification
// classifies details of type 22252 only (others come back with kind 0). The option records are
// taken as given; the one thing they decide is which bodies answer: the record of current bodies
// (hole_mode 22394) finds holes on bodies of creation version 44 and later, the record of older
// bodies (hole_mode 22390) on versions 1 to 43.
inline constexpr int QB_detail_type_hole          = 22252;
inline constexpr int QB_detail_type_through_steps = 22253;
inline constexpr int QB_detail_type_blind_steps   = 22254;
inline constexpr int QB_detail_class_hole         = 22691;
inline constexpr int QB_detail_hole_mode_current  = 22394;
inline constexpr int QB_detail_hole_mode_older    = 22390;
// The creation version of a body made now (import and modelling history): saved with the body.
inline constexpr int QB_BODY_version_current = 44;

struct QB_BODY_identify_details_o_t
{
  int    o_t_version       = 5;
  int    scope             = 22220;
  int    n_scope           = 0;
  double max_size          = 1e8;
  int    hole_mode         = QB_detail_hole_mode_current;
  int    blend_mode        = 22224;
  int    n_blends          = 0;
  double max_blend         = 1e8;
  int    selections[5]     = {22441, 22590, 22601, 23371, 23381};
  double linear_tolerance  = 1e-8;
  double angular_tolerance = 1e-11;
};

struct QB_BODY_details_r_t
{
  QB_BODY_t   body      = QB_ENTITY_null;
  int         n_details = 0;
  int*        types     = nullptr; // per detail
  int*        n_faces   = nullptr; // per detail
  QB_FACE_t** faces     = nullptr; // per detail, kernel order
};

struct QB_FACE_classify_hole_o_t
{
  int    mode     = 2;
  double offset   = 0.0;
  double range[2] = {0.0, 1.0};
  int    flags[5] = {1, 0, 0, 0, 0};
};
struct QB_FACE_classify_details_o_t
{
  int                       o_t_version = 1;
  int                       n_holes     = 1;
  QB_FACE_classify_hole_o_t hole;
};

struct QB_FACE_details_r_t
{
  int              n_details = 0;
  QB_detail_def_s* details   = nullptr;
};

QB_ERROR_code_t QB_BODY_identify_details(QB_BODY_t body, int n_types, const int* types,
                                         const QB_BODY_identify_details_o_t* options,
                                         QB_BODY_details_r_t*                details);
QB_ERROR_code_t QB_FACE_classify_details(const QB_BODY_details_r_t*          details,
                                         const QB_FACE_classify_details_o_t* options,
                                         QB_FACE_details_r_t*                classified);
void            QB_BODY_details_r_f(QB_BODY_details_r_t* details);
void            QB_FACE_details_r_f(QB_FACE_details_r_t* classified);
// The creation version a body was made with; bodies that never had one set are current.
QB_ERROR_code_t QB_BODY_ask_version(QB_BODY_t body, int* version);
QB_ERROR_code_t QB_BODY_set_version(QB_BODY_t body, int version);

// Memory and the last error.
void            QB_MEMORY_free(void* memory);
QB_ERROR_code_t QB_ERROR_ask_last(QB_ERROR_sf_t* error);
void            QB_ERROR_clear_last();

// Session.
QB_ERROR_code_t QB_SESSION_ask_precision(double* precision);
QB_ERROR_code_t QB_SESSION_ask_general_topology(logical* general);
QB_ERROR_code_t QB_SESSION_set_general_topology(logical general);
// Every alive entity of a class (0: of any class), by tag.
QB_ERROR_code_t QB_SESSION_ask_entities(int entity_class, int* n_entities, QB_ENTITY_t** entities);

// Rollback marks: nested; going to a mark undoes every change made after it (creations, deletions,
// booleans, attributes) and discards the marks made after it; deleting a mark keeps the changes.
QB_ERROR_code_t QB_MARK_create(QB_MARK_t* mark);
QB_ERROR_code_t QB_MARK_goto(QB_MARK_t mark);
QB_ERROR_code_t QB_MARK_delete(QB_MARK_t mark);
// The entities changed in place, made or deleted since the mark, each once in tag order (what
// going to the mark would undo); the array is freed with QB_MEMORY_free.
QB_ERROR_code_t QB_MARK_ask_changed_entities(QB_MARK_t mark, int* n_entities,
                                             QB_ENTITY_t** entities);

// Entities.
QB_ERROR_code_t QB_ENTITY_ask_class(QB_ENTITY_t entity, int* entity_class);
QB_ERROR_code_t QB_ENTITY_is(QB_ENTITY_t entity, logical* is_entity);
QB_ERROR_code_t QB_ENTITY_delete(int n_entities, const QB_ENTITY_t* entities);
QB_ERROR_code_t QB_ENTITY_copy_2(QB_ENTITY_t entity, const QB_ENTITY_copy_o_t* options,
                                 QB_ENTITY_t* copy, QB_TRACK_r_t* tracking);
QB_ERROR_code_t QB_ENTITY_track_r_f(QB_TRACK_r_t* tracking);
QB_ERROR_code_t QB_TOPOL_track_r_f(QB_TRACK_r_t* tracking);
QB_ERROR_code_t QB_ENTITY_ask_partition(QB_ENTITY_t entity, QB_PARTITION_t* partition);
QB_ERROR_code_t QB_PARTITION_create_empty(QB_PARTITION_t* partition);
QB_ERROR_code_t QB_PARTITION_ask_bodies(QB_PARTITION_t partition, int* n_bodies,
                                        QB_BODY_t** bodies);
QB_ERROR_code_t QB_BODY_change_partition(QB_BODY_t body, QB_PARTITION_t partition);

// Geometry.
QB_ERROR_code_t QB_POINT_create(const QB_POINT_sf_t* point_sf, QB_POINT_t* point);
QB_ERROR_code_t QB_POINT_ask(QB_POINT_t point, QB_POINT_sf_t* point_sf);
QB_ERROR_code_t QB_LINE_create(const QB_LINE_sf_t* line_sf, QB_CURVE_t* line);
QB_ERROR_code_t QB_CIRCLE_create(const QB_CIRCLE_sf_t* circle_sf, QB_CURVE_t* circle);
QB_ERROR_code_t QB_LINE_ask(QB_CURVE_t line, QB_LINE_sf_t* line_sf);
QB_ERROR_code_t QB_CIRCLE_ask(QB_CURVE_t circle, QB_CIRCLE_sf_t* circle_sf);
QB_ERROR_code_t QB_PLANE_ask(QB_SURF_t plane, QB_PLANE_sf_t* plane_sf);
QB_ERROR_code_t QB_CYL_ask(QB_SURF_t cyl, QB_CYL_sf_t* cyl_sf);
QB_ERROR_code_t QB_CONE_ask(QB_SURF_t cone, QB_CONE_sf_t* cone_sf);
QB_ERROR_code_t QB_TRANSF_create(const QB_TRANSF_sf_t* transf_sf, QB_TRANSF_t* transf);
QB_ERROR_code_t QB_TRANSF_create_translation(const QB_VECTOR_t* translation, QB_TRANSF_t* transf);
QB_ERROR_code_t QB_TRANSF_ask(QB_TRANSF_t transf, QB_TRANSF_sf_t* transf_sf);

// Primitives. A block is centred on the basis location in x and y and stands on it in z; a
// cylinder's base circle lies at the basis location; a cone has the given radius at the basis
// location and widens along the axis.
QB_ERROR_code_t QB_BODY_create_solid_block(double x, double y, double z, const QB_AXIS2_sf_t* basis,
                                           QB_BODY_t* body);
QB_ERROR_code_t QB_BODY_create_solid_cyl(double radius, double height, const QB_AXIS2_sf_t* basis,
                                         QB_BODY_t* body);
QB_ERROR_code_t QB_BODY_create_solid_cone(double radius, double height, double semi_angle,
                                          const QB_AXIS2_sf_t* basis, QB_BODY_t* body);
QB_ERROR_code_t QB_BODY_create_sheet_circle(double radius, const QB_AXIS2_sf_t* basis,
                                            QB_BODY_t* body);
QB_ERROR_code_t QB_BODY_create_sheet_rectangle(double x, double y, const QB_AXIS2_sf_t* basis,
                                               QB_BODY_t* body);
// One wire body from bounded curves, joined end to end within tolerance.
QB_ERROR_code_t QB_CURVE_make_wire_body_2(int n_curves, const QB_CURVE_t* curves,
                                          const QB_INTERVAL_t* bounds, double tolerance,
                                          QB_BODY_t* body);
// A planar sheet bounded by a closed planar wire body.
QB_ERROR_code_t QB_BODY_make_sheet_from_wire(QB_BODY_t wire, QB_BODY_t* sheet);
// Extrusion of a wire (gives a sheet) or sheet (gives a solid) profile along a path; the profile
// is left as it is.
QB_ERROR_code_t QB_BODY_extrude(QB_BODY_t profile, const QB_VECTOR_t* path,
                                const QB_BODY_extrude_o_t* options, QB_BODY_t* body);
// Revolution of a profile about an axis by an angle (radians, up to 2 pi); the profile body
// becomes the swept body and keeps its tag.
QB_ERROR_code_t QB_BODY_spin(QB_BODY_t body, const QB_AXIS1_sf_t* axis, double angle);
// The same with the faces the revolution made (kernel order, QB_MEMORY_free) and, with
// local_check, the check of the swept body (QB_local_check_ok or _failed; _not_done without).
// A failed check leaves the body as the revolution made it.
QB_ERROR_code_t QB_BODY_spin(QB_BODY_t body, const QB_AXIS1_sf_t* axis, double angle,
                             logical local_check, int* n_faces, QB_FACE_t** faces,
                             int* check_result);

// Changes the body in place; its entities keep their tags and attributes. A reflection gives the
// mirror image with its faces turned so that they still point out of the material.
QB_ERROR_code_t QB_BODY_transform_2(QB_BODY_t body, QB_TRANSF_t transf, double tolerance,
                                    QB_TRACK_r_t* tracking);
// New bodies of copies of faces (of one or several bodies, each face once); the faces' bodies are
// not changed. The faces of one body that share edges make one body: a solid when they close (every
// edge bounds two of them), a sheet otherwise; bodies are listed by the first of their faces given.
// Each copied face, edge and vertex keeps the attributes of the one it copies; tracking (may be
// null) gets one copy record per copied entity, original to product.
QB_ERROR_code_t QB_FACE_make_sheet_bodies(int n_faces, const QB_FACE_t* faces,
                                          const QB_FACE_make_sheet_bodies_o_t* options,
                                          int* n_bodies, QB_BODY_t** bodies,
                                          QB_TRACK_r_t* tracking);
// Combines the target with all tools in one operation. The target keeps its tag (on the first
// result body when the result falls apart); the tools are consumed, except that a subtract or
// intersect leaves alone a tool whose box lies apart from the target's (it took no part). A result
// without volume leaves no body: the target is deleted and n_bodies is 0.
QB_ERROR_code_t QB_BODY_boolean_2(QB_BODY_t target, int n_tools, const QB_BODY_t* tools,
                                  const QB_BODY_boolean_o_t* options, QB_TRACK_r_t* tracking,
                                  QB_boolean_r_t* results);
QB_ERROR_code_t QB_boolean_r_f(QB_boolean_r_t* results);
// One unite of the target with all tools (QB_BODY_boolean_2 with the unite function and the
// options' other fields as given; options may be null).
QB_ERROR_code_t QB_BODY_unite_bodies(QB_BODY_t target, int n_tools, const QB_BODY_t* tools,
                                     const QB_BODY_boolean_o_t* options, QB_TRACK_r_t* tracking,
                                     QB_boolean_r_t* results);
// The manifold pieces of a body: each solid, each connected set of faces outside the solids (a
// sheet) and each connected set of edges outside the faces (a wire) becomes a body of its own, in
// kernel order of their first face (edge); the body keeps its tag on the first piece. Every entity
// keeps its tag and attributes. A manifold body comes back as itself.
QB_ERROR_code_t QB_BODY_make_manifold_bodies(QB_BODY_t                        body,
                                             const QB_BODY_make_manifold_o_t* options,
                                             int* n_bodies, QB_BODY_t** bodies);
// Turns the body inside out: every face's normal is reversed; tags and attributes stay.
QB_ERROR_code_t QB_BODY_reverse_orientation(QB_BODY_t body);
// Removes the edges between faces of one surface and the vertices between edges of one curve
// from the bodies of the topologies (faces, edges or bodies); the merged face (edge) keeps the tag
// of the first in kernel order and the attributes of every face it absorbs are dropped but its own.
// tracking (may be null) gets one record per face of the bodies.
QB_ERROR_code_t QB_TOPOL_delete_redundant_2(int n_topols, const QB_TOPOL_t* topols,
                                            const QB_TOPOL_delete_redundant_o_t* options,
                                            QB_TRACK_r_t*                        tracking);

// Test support: the next n_calls booleans (of any entry) change nothing and answer the status and
// reports given, without error. n_calls 0 switches it off.
void QB_TEST_force_boolean_outcome(int n_calls, int status, int n_reports, const int* reports);

// Topology.
QB_ERROR_code_t QB_BODY_ask_type(QB_BODY_t body, int* body_type);
QB_ERROR_code_t QB_BODY_ask_faces(QB_BODY_t body, int* n_faces, QB_FACE_t** faces);
QB_ERROR_code_t QB_BODY_ask_edges(QB_BODY_t body, int* n_edges, QB_EDGE_t** edges);
QB_ERROR_code_t QB_BODY_ask_vertices(QB_BODY_t body, int* n_vertices, QB_VERTEX_t** vertices);
QB_ERROR_code_t QB_FACE_ask_body(QB_FACE_t face, QB_BODY_t* body);
QB_ERROR_code_t QB_FACE_ask_edges(QB_FACE_t face, int* n_edges, QB_EDGE_t** edges);
QB_ERROR_code_t QB_FACE_ask_vertices(QB_FACE_t face, int* n_vertices, QB_VERTEX_t** vertices);
QB_ERROR_code_t QB_EDGE_ask_faces(QB_EDGE_t edge, int* n_faces, QB_FACE_t** faces);
QB_ERROR_code_t QB_EDGE_ask_body(QB_EDGE_t edge, QB_BODY_t* body);
// vertices[1] is QB_ENTITY_null for a closed edge.
QB_ERROR_code_t QB_EDGE_ask_vertices(QB_EDGE_t edge, QB_VERTEX_t vertices[2]);
QB_ERROR_code_t QB_VERTEX_ask_point(QB_VERTEX_t vertex, QB_POINT_t* point);
// The face's surface (a kernel entity owned by the face); orientation is false when the face's
// normal points against the surface normal.
QB_ERROR_code_t QB_FACE_ask_surf(QB_FACE_t face, QB_SURF_t* surf);
QB_ERROR_code_t QB_FACE_ask_oriented_surf(QB_FACE_t face, QB_SURF_t* surf, logical* orientation);
QB_ERROR_code_t QB_EDGE_ask_curve(QB_EDGE_t edge, QB_CURVE_t* curve);

// Measurement and checks.
QB_ERROR_code_t QB_TOPOL_eval_mass_props(int n_topols, const QB_TOPOL_t* topols, double accuracy,
                                         const QB_TOPOL_eval_mass_props_o_t* options,
                                         QB_MASS_PROPS_r_t*                  props);
QB_ERROR_code_t QB_TOPOL_find_box(QB_TOPOL_t topol, QB_BOX_t* box);
QB_ERROR_code_t QB_TOPOL_find_nabox(int n_topols, const QB_TOPOL_t* topols,
                                    const QB_TOPOL_find_nabox_o_t* options, QB_NABOX_r_t* box);
// n_faults is 0 for a valid body; faults (may be null) lists at most max_faults of them.
QB_ERROR_code_t QB_BODY_check(QB_BODY_t body, int max_faults, int* n_faults,
                              QB_BODY_check_fault_t** faults);

// Attributes.
QB_ERROR_code_t QB_ATTDEF_create(const QB_ATTDEF_sf_t* attdef_sf, QB_ATTDEF_t* attdef);
// QB_ENTITY_null without error when no definition has the name.
QB_ERROR_code_t QB_ATTDEF_find(const char* name, QB_ATTDEF_t* attdef);
QB_ERROR_code_t QB_ATTRIB_create_empty(QB_ENTITY_t owner, QB_ATTDEF_t attdef, QB_ATTRIB_t* attrib);
// All attributes of the owner of that definition (every definition for QB_ENTITY_null), in the
// order they were made.
QB_ERROR_code_t QB_ENTITY_ask_attribs(QB_ENTITY_t owner, QB_ATTDEF_t attdef, int* n_attribs,
                                      QB_ATTRIB_t** attribs);
QB_ERROR_code_t QB_ENTITY_ask_first_attrib(QB_ENTITY_t owner, QB_ATTDEF_t attdef,
                                           QB_ATTRIB_t* attrib);
QB_ERROR_code_t QB_ENTITY_delete_attribs(QB_ENTITY_t owner, QB_ATTDEF_t attdef, int* n_deleted);
QB_ERROR_code_t QB_ATTRIB_ask_owner(QB_ATTRIB_t attrib, QB_ENTITY_t* owner);
QB_ERROR_code_t QB_ATTRIB_set_ints(QB_ATTRIB_t attrib, int field, int n_values, const int* values);
QB_ERROR_code_t QB_ATTRIB_set_doubles(QB_ATTRIB_t attrib, int field, int n_values,
                                      const double* values);
QB_ERROR_code_t QB_ATTRIB_set_string(QB_ATTRIB_t attrib, int field, const char* value);
QB_ERROR_code_t QB_ATTRIB_set_vectors(QB_ATTRIB_t attrib, int field, int n_values,
                                      const QB_VECTOR_t* values);
QB_ERROR_code_t QB_ATTRIB_ask_nth_int(QB_ATTRIB_t attrib, int field, int n, int* value);
QB_ERROR_code_t QB_ATTRIB_ask_nth_double(QB_ATTRIB_t attrib, int field, int n, double* value);
// value is allocated by the kernel (QB_MEMORY_free).
QB_ERROR_code_t QB_ATTRIB_ask_string(QB_ATTRIB_t attrib, int field, char** value);
QB_ERROR_code_t QB_ATTRIB_ask_nth_vector(QB_ATTRIB_t attrib, int field, int n, QB_VECTOR_t* value);

// Clash of topologies. Every face of the targets is met with every face of the tools (a body
// stands for its faces), their boxes first; each pair that touches or overlaps gives one clash:
//  - interfere: the faces cross (their intersection runs inside both);
//  - abut_b_in_a / abut_b_out_a: the faces lie on one surface and share area, the tool's material
//    on the same side as the target's (normals alike) or on the other side;
//  - abut_no_class: the faces touch only along edges or at points (this includes faces of one
//    surface whose common part has no area);
//  - a_in_b / b_in_a: a face touching no face of the other side lies inside a solid of the other
//    side; it is paired with each face of that solid.
// Types 0 and 3 are never given.
inline constexpr int QB_TOPOL_clash_a_in_b        = 1;
inline constexpr int QB_TOPOL_clash_b_in_a        = 2;
inline constexpr int QB_TOPOL_clash_abut_no_class = 4;
inline constexpr int QB_TOPOL_clash_abut_b_in_a   = 5;
inline constexpr int QB_TOPOL_clash_abut_b_out_a  = 6;
inline constexpr int QB_TOPOL_clash_interfere     = 7;

// In field order. Acted on: tolerance (0 means the session precision; contact is judged within
// it), find_containment (types 1 and 2) and find_abutting (types 4 to 6); max_clashes above 0
// stops the search after that many. The other fields are accepted and change nothing.
struct QB_TOPOL_clash_o_t
{
  int         o_t_version       = 2;
  int         max_clashes       = 0;
  double      tolerance         = 0.0;
  const void* excluded          = nullptr;
  logical     find_containment  = true;
  logical     find_abutting     = true;
  short       n_excluded        = 0;
  double      excluded_distance = 0.0;
};

struct QB_TOPOL_clash_t
{
  QB_TOPOL_t target;
  QB_TOPOL_t tool;
  int        type;
};

// Targets and tools may be moved first by a transform each (QB_ENTITY_null: none); the bodies
// themselves are not changed. clashes is allocated by the kernel (QB_MEMORY_free), ordered by
// target face, then tool face, in the order given (kernel order within a body).
QB_ERROR_code_t QB_TOPOL_clash(int n_targets, const QB_TOPOL_t* targets, QB_TRANSF_t target_transf,
                               int n_tools, const QB_TOPOL_t* tools, QB_TRANSF_t tool_transf,
                               const QB_TOPOL_clash_o_t* options, int* n_clashes,
                               QB_TOPOL_clash_t** clashes);

// A sheet body of a copy of one face (a solid when the face closes on itself); see
// QB_FACE_make_sheet_bodies.
QB_ERROR_code_t QB_FACE_make_sheet_body(QB_FACE_t face, QB_BODY_t* body);

// The face's box in its surface's parameters: param = {u low, v low, u high, v high}.
struct QB_UVBOX_t
{
  double param[4];
};
QB_ERROR_code_t QB_FACE_find_uvbox(QB_FACE_t face, QB_UVBOX_t* uvbox);

struct QB_UV_t
{
  double param[2];
};
// The point of a surface at (u, v) with n_u_derivs and n_v_derivs derivatives (0 or 1 each):
// p[0] the point, then du (when asked), dv (when asked), duv (when both are asked and triangular
// is false); normal is the surface's unit normal (not a face's). p holds room for all of them.
QB_ERROR_code_t QB_SURF_eval_with_normal(QB_SURF_t surf, QB_UV_t uv, int n_u_derivs, int n_v_derivs,
                                         logical triangular, QB_VECTOR_t p[], QB_VECTOR_t* normal);
// The surface's points on a grid of parameters, n_u by n_v of them, u-major: the point of (u[i],
// v[j]) is points[i * n_v + j]. points holds room for all of them.
QB_ERROR_code_t QB_SURF_eval_grid(QB_SURF_t surf, int n_u, const double* u, int n_v,
                                  const double* v, QB_VECTOR_t* points);
// Whether each position lies on the face (on its surface within the session precision, inside
// its boundary or on it); on_face holds one answer per position.
QB_ERROR_code_t QB_FACE_contains_vectors(QB_FACE_t face, int n_vectors, const QB_VECTOR_t* vectors,
                                         logical* on_face);

// Checks of one face, edge or transform, like QB_BODY_check. Face and edge faults are the
// modeller's check states (18000 + its code); an entity whose tolerance the modeller had to
// widen beyond the session precision (after a fuzzy boolean, say) is given as a fault of state
// QB_check_fault_tolerance, which callers count as valid. A transform is faulty (state
// QB_check_fault_transform) when it is not a rigid motion or reflection with a uniform scale.
inline constexpr int QB_check_fault_tolerance = 13816;
inline constexpr int QB_check_fault_transform = 18050;
struct QB_TOPOL_check_o_t
{
  int o_t_version = 1;
  int max_faults  = 10;
};
QB_ERROR_code_t QB_FACE_check(QB_FACE_t face, const QB_TOPOL_check_o_t* options, int* n_faults,
                              QB_BODY_check_fault_t** faults);
QB_ERROR_code_t QB_EDGE_check(QB_EDGE_t edge, const QB_TOPOL_check_o_t* options, int* n_faults,
                              QB_BODY_check_fault_t** faults);
QB_ERROR_code_t QB_TRANSF_check(QB_TRANSF_t transf, int* n_faults, QB_BODY_check_fault_t** faults);

// Convexity of an edge between its two faces, as the face graph classifies it (one code): the
// material's angle across the edge below pi is convex, above pi concave, tangent faces smooth.
// An edge not between two faces (a wire's, a sheet's boundary) is QB_EDGE_convexity_unknown.
inline constexpr int QB_EDGE_convexity_unknown = 23595;
inline constexpr int QB_EDGE_convexity_convex  = 23596;
inline constexpr int QB_EDGE_convexity_concave = 23597;
inline constexpr int QB_EDGE_convexity_smooth  = 23598;
QB_ERROR_code_t      QB_EDGE_ask_convexity(QB_EDGE_t edge, int* convexity);
// Whether the faces meet tangentially along the edge (convexity smooth). angle_tol (radians, above
// 0 and below pi/2) is checked; the face graph's own tangency angle decides.
QB_ERROR_code_t QB_EDGE_is_smooth(QB_EDGE_t edge, double angle_tol, logical* smooth);

// Local operations: faces moved in place, bodies cut by a surface.
// Status of a local operation (QB_TOPOL_local_r_t::status).
inline constexpr int QB_local_status_ok        = 21450; // done, the changed faces checked valid
inline constexpr int QB_local_status_unchecked = 21451; // done, not checked (local check off)
inline constexpr int QB_local_status_failed    = 21452; // not done: nothing changed

struct QB_TOPOL_local_r_t
{
  int         status;
  int         n_topols; // the faces the operation made or changed
  QB_TOPOL_t* topols;
};
QB_ERROR_code_t QB_TOPOL_local_r_f(QB_TOPOL_local_r_t* results);

// In field order; acted on: local_check (results answer ok after a check of the changed body,
// unchecked without). The tokens are accepted and change nothing.
struct QB_FACE_offset_o_t
{
  int     o_t_version    = 11;
  logical allow_disjoint = false;
  int     step_faces     = 18341;
  int     offset_type    = 22150;
  logical keep_blends    = false;
  int     blend_kind     = 24850;
  logical report_changes = false;
  int     growing        = 22310;
  logical local_check    = true;
  int     shrinking      = 24140;
  int     repair         = 22640;
  double  step_tolerance = 0.0;
  int     tangent_faces  = 24121;
  int     merge_faces    = 24280;
  int     rollback       = 24320;
  int     vertex_policy  = 24330;
};

// Offsets planar faces of solid bodies in place: each face moves along its own normal by its
// offset (positive adds material, negative removes it), its neighbours follow (the faces they
// meet it with stretch or shrink). Each face keeps its tag and attributes, and so do its
// neighbours; the faces the move adds along the neighbours are new. An offset of 0, a face that is
// not planar or not of a solid, or a move through the opposite side is refused: nothing changes.
QB_ERROR_code_t QB_FACE_offset_2(int n_faces, const QB_FACE_t* faces, const double* offsets,
                                 double tolerance, const QB_FACE_offset_o_t* options,
                                 QB_TRACK_r_t* tracking, QB_TOPOL_local_r_t* results);

// Sweeps planar faces of solids in place along a vector: each face moves by the vector and the
// material it passes is added (towards its outside) or removed (into its body). Tags as for
// QB_FACE_offset_2; a vector parallel to a face or zero is refused. results may be null.
QB_ERROR_code_t QB_FACE_sweep(int n_faces, const QB_FACE_t* faces, QB_VECTOR_t path,
                              QB_TOPOL_local_r_t* results);

// Sides of a section (QB_BODY_section_with_surf_o_t::side): with keep_back the first list holds
// the pieces behind the surface (its normal points away from them) and the second those in
// front; keep_front swaps the lists.
inline constexpr int QB_section_keep_back  = 18200;
inline constexpr int QB_section_keep_front = 18201;

// In field order; acted on: side. The others are accepted and change nothing.
struct QB_BODY_section_with_surf_o_t
{
  int           o_t_version  = 5;
  int           side         = QB_section_keep_back;
  const void*   region       = nullptr;
  logical       sew          = true;
  logical       check_result = true;
  logical       imprint_only = false;
  int           fence        = 21811;
  QB_INTERVAL_t tolerances{{1e-5, 0.0}};
  char          reserved_1 = 0;
  char          reserved_2 = 0;
  int           tracking   = 26620;
};

struct QB_section_r_t
{
  int        n_first;
  QB_BODY_t* first;
  int        n_second;
  QB_BODY_t* second;
};
QB_ERROR_code_t QB_section_r_f(QB_section_r_t* results);

// Cuts a solid body by a surface (extended as far as the body reaches). The body keeps its tag on
// the first piece of the first list (or of the second when the first is empty); its faces keep
// theirs on the pieces, the cut faces are new. A surface that misses the body leaves it whole, in
// the list of its side.
QB_ERROR_code_t QB_BODY_section_with_surf(QB_BODY_t body, QB_SURF_t surf,
                                          const QB_BODY_section_with_surf_o_t* options,
                                          QB_section_r_t*                      results);

// Imprint: each body is split along where it meets the other (faces of sheets and solids cut
// along the intersection curves); both keep their tags, pieces of a split face or edge take new
// ones after the first. The new edges of each body are answered. Options in field order; none is
// acted on beyond that.
struct QB_BODY_imprint_o_t
{
  int o_t_version    = 1;
  int imprint_target = 22780;
  int target_edges   = 22790;
  int imprint_tool   = 22780;
  int tool_edges     = 22790;
  int report_level   = 24941;
};
struct QB_imprint_r_t
{
  int        n_target_edges;
  QB_EDGE_t* target_edges;
  int        n_tool_edges;
  QB_EDGE_t* tool_edges;
};
QB_ERROR_code_t QB_BODY_imprint_body(QB_BODY_t target, QB_BODY_t tool,
                                     const QB_BODY_imprint_o_t* options, QB_imprint_r_t* results);
QB_ERROR_code_t QB_imprint_r_f(QB_imprint_r_t* results);

// Rays and distances.
inline constexpr int QB_pick_method_ray = 20901;
inline constexpr int QB_pick_ahead      = 22181; // hits at a distance of 0 or more only
inline constexpr int QB_pick_both_ways  = 22180; // hits behind the origin too (negative)

struct QB_BODY_pick_topols_o_t
{
  int           o_t_version = 4;
  QB_AXIS1_sf_t ray{{{0, 0, 0}}, {{0, 0, 1}}};
  int           method    = QB_pick_method_ray;
  int           direction = QB_pick_ahead;
};
// Faces hit, by increasing distance from the ray's origin along it, with the hit points.
struct QB_BODY_pick_topols_r_t
{
  int          n_topols;
  QB_TOPOL_t*  topols;
  double*      distances;
  QB_VECTOR_t* points;
};
// The faces of the bodies (each moved by its transform first when transfs is not null) that the
// ray meets.
QB_ERROR_code_t QB_BODY_pick_topols(int n_bodies, const QB_BODY_t* bodies,
                                    const QB_TRANSF_t*             transfs,
                                    const QB_BODY_pick_topols_o_t* options,
                                    QB_BODY_pick_topols_r_t*       picks);
QB_ERROR_code_t QB_BODY_pick_topols_r_f(QB_BODY_pick_topols_r_t* picks);

inline constexpr int QB_range_found     = 18270;
inline constexpr int QB_range_not_found = 18271; // no pair within max_distance
struct QB_TOPOL_range_array_o_t
{
  int    o_t_version  = 1;
  int    bound        = 22820;
  int    report       = 23760;
  double max_distance = -1.0; // below 0: no limit
};
struct QB_TOPOL_range_r_t
{
  int         result;
  double      distance;
  QB_TOPOL_t  topol_a, topol_b; // the nearest entities: the topologies given or their faces,
  QB_VECTOR_t point_a, point_b; // edges or vertices where the nearest points lie
};
// The closest approach between any topology of the first array and any of the second.
QB_ERROR_code_t QB_TOPOL_range_array(int n_a, const QB_TOPOL_t* a, int n_b, const QB_TOPOL_t* b,
                                     const QB_TOPOL_range_array_o_t* options,
                                     QB_TOPOL_range_r_t*             range);
// The point of the topology nearest the position (kernel units): result, distance, the nearest
// point and the face, edge or vertex it lies on (the topology itself when it is none of them).
struct QB_TOPOL_range_vector_r_t
{
  int         result;
  double      distance;
  QB_TOPOL_t  topol;
  QB_VECTOR_t point;
};
QB_ERROR_code_t QB_TOPOL_range_vector(QB_TOPOL_t topol, const QB_VECTOR_t* vector,
                                      QB_TOPOL_range_vector_r_t* range);

// Edges, curves and wires.
// Edge types: an open edge runs between two vertices; a ring edge closes on itself (a full circle)
// and has at most one vertex.
inline constexpr int QB_EDGE_type_open = 3650;
inline constexpr int QB_EDGE_type_ring = 3651;
QB_ERROR_code_t      QB_EDGE_ask_type(QB_EDGE_t edge, int* type);
// The edge's curve and the interval of the curve it spans (curve QB_ENTITY_null for an edge
// without one).
QB_ERROR_code_t QB_EDGE_ask_geometry(QB_EDGE_t edge, QB_CURVE_t* curve, QB_INTERVAL_t* interval);
// The curve and whether the edge runs along it (false: against it).
QB_ERROR_code_t QB_EDGE_ask_oriented_curve(QB_EDGE_t edge, QB_CURVE_t* curve, logical* orientation);
QB_ERROR_code_t QB_CURVE_find_length(QB_CURVE_t curve, QB_INTERVAL_t interval, double* length);
// The parameter interval of the curve from the point nearest start to the point nearest end,
// following the curve's direction (on a closed curve it runs on past the seam when it must).
QB_ERROR_code_t QB_CURVE_find_vector_interval(QB_CURVE_t curve, const QB_VECTOR_t* start,
                                              const QB_VECTOR_t* end, QB_INTERVAL_t* interval);
// p[0] the point at t, then n_derivs derivatives (0 to 2); tangent the unit tangent.
QB_ERROR_code_t QB_CURVE_eval_with_tangent(QB_CURVE_t curve, double t, int n_derivs,
                                           QB_VECTOR_t p[], QB_VECTOR_t* tangent);
// Points along the curve over the interval, the first at its start and the last at its end, no
// chord further than chord_tol (above 0) from the curve.
QB_ERROR_code_t QB_CURVE_output_vectors(QB_CURVE_t curve, QB_INTERVAL_t interval, double chord_tol,
                                        int* n_vectors, QB_VECTOR_t** vectors);
// Reverses an edge of a wire body; tags stay.
QB_ERROR_code_t QB_EDGE_reverse_2(QB_EDGE_t edge);
// Turns the other edges of the edge's wire body to run on from it, end to start; tags stay.
QB_ERROR_code_t QB_EDGE_propagate_orientation(QB_EDGE_t edge);
// Wire bodies of copies of the edges (of any bodies, each edge once): one body per connected set,
// in the order of the first edge of each set. Copies keep the edges' attributes. Ends closer than
// tolerance join.
QB_ERROR_code_t QB_EDGE_make_wire_bodies(int n_edges, const QB_EDGE_t* edges, double tolerance,
                                         int* n_bodies, QB_BODY_t** bodies);
// Turns the closed planar loop of a wire body through the first edge into a face: the wire body
// becomes a sheet body and keeps its tag, its edges keep theirs. senses and shared_loops are
// accepted (true and -1 as the callers pass them).
QB_ERROR_code_t QB_EDGE_make_faces_from_wire(int n_edges, const QB_EDGE_t* edges,
                                             const logical* senses, const int* shared_loops,
                                             int* n_faces, QB_FACE_t** faces);
// The faces made from wires carry their plane already: this checks them (local_check) and answers
// QB_local_status_ok, or unchecked without the check.
QB_ERROR_code_t QB_FACE_attach_surf_fitting(int n_faces, const QB_FACE_t* faces,
                                            logical local_check, int* status);
// A helix about the axis through axis_point along axis_dir through the point, over the turns
// interval (the curve's parameter counts turns: the point is at 0), rising by pitch per turn along
// the axis; hand 1 turns right-handed about the axis, -1 left-handed. spiral_pitch must be 0 (no
// spirals here). Approximated within tolerance (1e-7 at the finest).
QB_ERROR_code_t QB_POINT_make_helical_curve(QB_POINT_t point, const QB_VECTOR_t* axis_dir,
                                            const QB_VECTOR_t* axis_point, int hand,
                                            QB_INTERVAL_t turns, double pitch, double spiral_pitch,
                                            double tolerance, QB_CURVE_t* curve);
// Vectors: a unit vector (bad_vector for a zero one), and a unit vector perpendicular to one.
QB_ERROR_code_t QB_VECTOR_normalise(const QB_VECTOR_t* vector, QB_VECTOR_t* unit);
QB_ERROR_code_t QB_VECTOR_perpendicular(const QB_VECTOR_t* vector, QB_VECTOR_t* perpendicular);

// The volume an axisymmetric tool solid sweeps moving along a wire body with its axis fixed (the
// line through the wire's start along axis, where the tool must stand): a new solid body; the tool
// and the wire are left as they are. An edge across the axis (a curve in a plane perpendicular to
// it) sweeps the tool's outline, one along it (a line parallel to it) the tool's shank end; the
// tool's radius must not shrink away from its tip for motions along the axis (true of drills and
// mills). A line oblique to the axis (a ramp) is swept exactly for a tool whose surfaces of
// revolution are cylinders, cones and spheres. Other curves (a helix) and other tools are refused
// with QB_ERROR_modelling_failed.
QB_ERROR_code_t QB_BODY_make_swept_tool(QB_BODY_t tool, QB_BODY_t wire, const QB_VECTOR_t* axis,
                                        double tolerance, QB_BODY_t* swept);

// Kernel lists of tags.
QB_ERROR_code_t QE_crlist(int list_class, QB_ENTITY_t* list);
QB_ERROR_code_t QE_adinli(QB_ENTITY_t list, QB_ENTITY_t item);
QB_ERROR_code_t QE_lenlst(QB_ENTITY_t list, int* length);
// item at a 0-based index.
QB_ERROR_code_t QE_gtinli(QB_ENTITY_t list, int index, QB_ENTITY_t* item);
// Deletes a list together with the lists it holds.
QB_ERROR_code_t QE_delent(QB_ENTITY_t list);
// Surface interrogation: the unit normal of the surface at the point closest to position, and
// sense true when that is the normal of the face that owns the surface.
QB_ERROR_code_t QE_outsur(QB_SURF_t surf, const QB_VECTOR_t* position, QB_VECTOR_t* normal,
                          logical* sense);
