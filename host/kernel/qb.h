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

struct QB_BODY_boolean_o_t
{
  int    o_t_version = 1;
  int    function    = QB_boolean_subtract;
  double tolerance   = 1e-5; // accepted, the modeller's own fuzzy value is not changed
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

struct QB_BODY_extrude_o_t
{
  int    o_t_version    = 1;
  double start_distance = 0.0; // along the path from the profile's plane
  double end_distance   = 0.0; // 0 means the length of the path vector
};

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
// result body when the result falls apart); the tools are consumed. A result without volume leaves
// no body: the target is deleted and n_bodies is 0.
QB_ERROR_code_t QB_BODY_boolean_2(QB_BODY_t target, int n_tools, const QB_BODY_t* tools,
                                  const QB_BODY_boolean_o_t* options, QB_TRACK_r_t* tracking,
                                  QB_boolean_r_t* results);
QB_ERROR_code_t QB_boolean_r_f(QB_boolean_r_t* results);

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
