#pragma once
// The host's kernel extensions (VK_ calls) and its solid-entity queries (ES_solid_).
//
// The host's solid entities (entity type 70: subtype 0 body, 2 face, 3 edge) are the kernel's
// entities under the kernel's own tags: kernel tags are allocated in a range of their own, so they
// never meet an object-model tag, and the host tag of a kernel entity is its kernel tag
// (VK_ask_ptag_of_kt_eid and ES_solid_ask_brevik_tag answer the tag itself for an alive entity).
// Their host objects (kernel/SolidEntity.h) live under the same tags; an object whose entity is
// gone is answered as no entity here.
//
// Lengths are in kernel units (metres), like the QB_ calls. Calls answering an int answer 0 for
// success or the kernel's QB_ERROR code and set the kernel's last error, unless said otherwise.
// Lists follow the kernel order of qb.h.

#include "sys/Types.h"
#include "sys/UString.h"

#include <array>
#include <limits>
#include <vector>

inline constexpr int VK_solid_entity_type  = 70;
inline constexpr int VK_solid_body_subtype = 0;
inline constexpr int VK_solid_face_subtype = 2;
inline constexpr int VK_solid_edge_subtype = 3;
inline constexpr int VK_face_type_none     = 500; // VK_face_ask_type of something not a face

// Edge convexity (vkcnvx).
inline constexpr int VK_convexity_unknown = 0; // not between two faces
inline constexpr int VK_convexity_convex  = 1;
inline constexpr int VK_convexity_concave = 2;
inline constexpr int VK_convexity_smooth  = 3;

int VK_body_ask_faces_sm(tag_t body, std::vector<tag_t>& faces);
int VK_body_ask_edges_sm(tag_t body, std::vector<tag_t>& edges);
int VK_face_ask_edges_sm(tag_t face, std::vector<tag_t>& edges);
int VK_edge_ask_faces_sm(tag_t edge, std::vector<tag_t>& faces);
// Faces that share an edge with the face, each once, in the face's edge order.
int   VK_face_ask_adjacent_faces(tag_t face, std::vector<tag_t>& faces);
tag_t VK_face_ask_body_sm(tag_t face); // 0 for anything not an alive face
tag_t VK_edge_ask_body_sm(tag_t edge); // 0 for anything not an alive edge

// Surface class of the face (4001 plane, 4002 cylinder, 4003 cone, ...), 500 for no face.
int VK_face_ask_type(tag_t face);
// Curve class of the edge (3001 line, 3002 circle, ...), 0 for no edge.
int VK_edge_ask_type(tag_t edge);

// Face data. Plane: point on the plane, dir the face's normal, radius 0. Cylinder: point on the
// axis, dir the axis, radius. Cone: point on the axis, dir the axis (towards the wide end), radius
// at point, rad_data the semi-angle (radians). Sphere and torus: centre and axis, radius (major),
// rad_data (minor). box: the face's axis-aligned box (low x, y, z, high x, y, z). norm_dir is 1
// when the face's normal is the surface's, -1 when reversed. Any output may be null.
int VK_face_ask_data(tag_t face, int* type, double point[3], double dir[3], double box[6],
                     double* radius, double* rad_data, int* norm_dir);

// Loops of a face. The periphery is the outer loop of a face that has one; the loops of a face that
// wraps round a periodic surface (a full cylinder between two circles) are "other" loops; the inner
// loops of a face with a periphery are hole loops. VK_face_ask_periph_edges appends the periphery's
// edges to the kernel list; the other two append one kernel list of edges per loop (the caller
// deletes the lists with QE_delent). Edges of a loop follow the loop.
int VK_face_ask_periph_edges(tag_t face, tag_t list);
int VK_face_ask_other_loops(tag_t face, tag_t list);
int VK_face_ask_hole_loops(tag_t face, tag_t list);

// Radius of a circular edge or circle curve.
int VK_curve_ask_radius(tag_t curve, double* radius);
// Convexity of the edge between its two faces (VK_convexity_...).
int vkcnvx(tag_t edge);
// How the edge's two faces meet along it (kernel/EdgeConvexity.h's EdgeShape): kind 0 (not between
// two faces), 1 sharp, 2 smooth, 3 mixed, 4 knife, and whether convex. 0 or the kernel error (not
// an edge).
int VK_edge_ask_shape(tag_t edge, int* kind, bool* convex);
// 1 with the face's unit normal for a planar face, 0 otherwise (no error is set).
int VK_get_planar_face_normal(tag_t face, double normal[3]);
int VK_is_face_planar(tag_t face);
// The face's midpoint, the point of its surface at the middle of its parameter box, and the face's
// unit normal there (turned where the face runs against its surface), kernel units.
int VK_face_ask_normal_at_midpoint(tag_t face, double point[3], double normal[3]);

// The point of the entity (vertex, edge, face or body) furthest along directions[0..2]; a tie along
// the first direction (within 1e-9 m) is settled by the second, then the third.
int VK_ask_extreme_point(tag_t entity, const double directions[9], double point[3]);

// Unicode-string fields of kernel attributes (string fields hold UTF-8). Answer a QB_ERROR code;
// get leaves value empty on failure.
int VK_ATT_set_ustring_field(tag_t attrib, int field, const Vorn::UString& value);
int VK_ATT_get_ustring_field(tag_t attrib, int field, Vorn::UString& value);

// Ray picking.
struct VK_BODY_pick_options
{
  double min_distance = -std::numeric_limits<double>::infinity(); // signed, along the ray
  double max_distance = std::numeric_limits<double>::infinity();
};

// What a ray met: faces and their signed distances from the origin (negative behind it), by
// increasing distance; the two lists always have the same length.
class VK_BODY_picked
{
public:
  const std::vector<tag_t>&  GetFaces() const { return m_faces; }
  const std::vector<double>& GetDistances() const { return m_distances; }
  void                       Add(tag_t face, double distance);
  void                       Clear();

private:
  std::vector<tag_t>  m_faces;
  std::vector<double> m_distances;
};

// The boundary of a planar face with exactly one loop, sampled (each edge at its ends and
// between them, more on curved edges) and offset into the face by `inward` (kernel units), moved
// to the height of the face's centroid along its normal: the points a ray test is cast from.
// Empty for a face of another kind or with more loops; points in kernel units, in loop order.
int VK_face_ask_offset_boundary(tag_t face, double inward,
                                std::vector<std::array<double, 3>>& points);

int VK_BODY_pick_topols(const std::vector<tag_t>& bodies, const double origin[3],
                        const double direction[3], const VK_BODY_pick_options& options,
                        VK_BODY_picked& picked);

// Host tag of a kernel entity (the tag itself when alive, else 0).
tag_t VK_ask_ptag_of_kt_eid(tag_t kernelEntity);
// Solid entities: the body of a body, face or edge (0 otherwise), and the kernel tag.
tag_t ES_solid_ask_body(tag_t entity);
// The body of a face or edge, seen where the entity is: for an occurrence of a kernel face or edge
// the occurrence of its body in the same part occurrence, for a kernel face or edge its body; 0
// for anything else.
tag_t OCC_get_body_of_face_or_edge(tag_t entity);
tag_t ES_solid_ask_brevik_tag(tag_t entity);
// The faces of a solid entity's body in kernel order (an entity of no body: none); each face's host
// tag is its kernel tag.
std::vector<tag_t> ES_solid_ask_faces(tag_t entity);
// The displayed object of a face and the kernel face it shows: the same tag here. False, with 0,
// for anything that is no alive kernel face.
bool MOD_UI_ask_ref_of_disp_entity(tag_t displayed, tag_t* kernelFace);
// Entity type 70 with its subtype for a kernel body, face or edge; false for anything else.
bool ES_solid_ask_type_and_subtype(tag_t entity, int* type, int* subtype);
