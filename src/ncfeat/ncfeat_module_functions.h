#pragma once
// Free functions of the NC feature module on NC feature records and on the entities they are made
// of: CAM geometry lists and heights, points, axes and centres, and entity queries (names,
// occurrences, faces, threads, adjacency). The host's machining operations and the legacy
// hole-making code call the exported ones; the record kinds and neighbouring subsystems the rest.
//
// Points and vectors are in part units. Kernel entities are host tags (type 70: subtype 0 body,
// 2 face, 3 edge). Arrays handed back come from SM_alloc (the interrupt points' from the host's
// persistent reallocation) and the caller frees them with SM_free; none is allocated when the
// count is 0. Null arguments and missing geometry answer false, 0.0 or null; contract checks only
// report.
#include "cam/Camgeom.h"
#include "sys/Point3.h"
#include "sys/Types.h"
#include "sys/UString.h"
#include "sys/Vector3.h"

#include <cstddef>

namespace Vorn
{
class NCFEAT;
namespace OM
{
class Object;
}
} // namespace Vorn

// ---- shared primitives ----

// Whether b lies further along d than a, or at the same level: the angle from b - a to d about
// a x b is below 90.00001 or above 269.99999 degrees. Two equal points count as ahead.
bool NCFEAT_is_ahead(const Vorn::Math::Point3& a, const Vorn::Math::Point3& b,
                     const Vorn::Math::Vector3& d);
// The point of the entity furthest along d (ties broken along the X, then the Y of the frame
// MTX3_init_z builds from d), in part units. False for no entity or a zero direction.
bool NCFEAT_ask_extreme_point(tag_t entity, const Vorn::Math::Vector3& d,
                              Vorn::Math::Point3* point);

// ---- CAM geometry lists and heights ----

// Adds an item for an alive, awake entity with the mean of tolerances[0..1], the hole status and
// the material side; its cut-application data come from cutData, or from the host's defaults
// when cutData is null, with the entity, tolerances, side and status of the call. False for a
// null, condemned or sleeping entity, a null list or tolerances, or an item the list refuses
// (then no item is left behind).
bool NCFEAT_append_an_entity_to_camgeom_list(tag_t entity, const CUTAPP_data_s* cutData,
                                             MATERIAL_SIDE side, CAMGEOM_hole_status_t status,
                                             const double* tolerances, RING_header_s* list);
// Appends each face of the record (ask_list_of_faces order); true when one was appended.
bool NCFEAT_ask_camgeom_list(Vorn::NCFEAT* record, const CUTAPP_data_s* cutData, MATERIAL_SIDE side,
                             CAMGEOM_hole_status_t status, const double* tolerances,
                             RING_header_s* list);
// The record's extent along direction (part units). *failed stays true, and the answer is 0.0,
// when the record has no faces or no extent can be measured. A host error is reported and raised
// again; the working list and its pool are always given back.
double NCFEAT_ask_feature_height(Vorn::NCFEAT* record, const Vorn::Math::Vector3* direction,
                                 bool* failed);
// The record's highest level along direction, as the point on the line through base with that
// direction. False when the record has no faces or no highest level; errors as for the height.
bool NCFEAT_ask_max_point(Vorn::NCFEAT* record, const Vorn::Math::Vector3* direction,
                          const Vorn::Math::Point3* base, Vorn::Math::Point3* maxPoint);
// Whether a's highest point along direction lies ahead of b's (both on the line through base).
// False for a null argument, a direction not longer than 1e-10, or when either record has no
// highest point.
bool NCFEAT_is_max_point_ahead(Vorn::NCFEAT* a, Vorn::NCFEAT* b,
                               const Vorn::Math::Vector3* direction,
                               const Vorn::Math::Point3*  base);

// ---- points, axes and centres ----

// The centre of the record's first entity that has one: a point, an arc's or circle's centre, or
// the middle of a cylinder's or cone's extent on its own axis. False when none has one.
bool NCFEAT_ask_centroid(Vorn::NCFEAT* record, Vorn::Math::Point3* centroid);
// The feature's Z axis.
bool NCFEAT_ask_ncfeat_normal(Vorn::NCFEAT* record, Vorn::Math::Vector3* normal);
// Axis direction and a point on the axis of the record's first cylindrical face.
bool NCFEAT_ask_hole_axis(Vorn::NCFEAT* record, Vorn::Math::Vector3* axis,
                          Vorn::Math::Point3* point);
// The axis of the face of `to` that stands for the first cylindrical or conical face of `from`
// parallel to axis, oriented as axis. False when no such face matches.
bool NCFEAT_ask_mapping_axis(Vorn::NCFEAT* from, Vorn::NCFEAT* to, const Vorn::Math::Vector3* axis,
                             Vorn::Math::Vector3* mappedAxis);

// ---- entity functions ----

// The first alive parent of the smart object that belongs to the record; NULL_TAG when none, for
// a tag that is no smart object, or when the host fails on the way (reported).
tag_t NCFEAT_ask_entity_of_so(Vorn::NCFEAT* record, tag_t smartObject);
// Faces of a modelling record in the work part's bodies. *faces from SM_alloc (caller SM_free).
void NCFEAT_ask_faces_of_frec(tag_t frec, int* count, tag_t** faces);

// Where an entity's CAM feature name came from.
enum NCFEAT_feature_name_kind_t : int
{
  NCFEAT_feature_name_none           = 0,
  NCFEAT_feature_name_knowledge      = 1, // a knowledge-engine value "CAM_FEATURE_NAME"
  NCFEAT_feature_name_user_attribute = 2, // the user attribute "CAM_FEATURE_NAME"
};
// The CAM feature name an entity (or an occurrence's prototype) carries, upper-cased, written into
// name with its terminating zero. bufferSize is the size of name in bytes; a name that does not
// fit is not written (name is left empty) and the answer is false, as for no name. Kind 0 when
// there is none.
bool NCFEAT_ask_feature_name_of_entity(tag_t entity, char* name, std::size_t bufferSize,
                                       NCFEAT_feature_name_kind_t* kind);
// The feature type name through the part's recogniser; empty when there is none.
Vorn::UString NCFEAT_ask_feature_type(tag_t feature);
// The entity's occurrence in a part occurrence; the prototype itself when either tag is null,
// when the prototype is already an occurrence or when the second tag is no occurrence.
tag_t NCFEAT_ask_occurrence_of_entity(tag_t prototype, tag_t partOccurrence);
// The body of the record's first face; NULL_TAG when it has none.
tag_t NCFEAT_ask_body_of_entity(Vorn::NCFEAT* record);
// The symbolic-thread curves of a modelling record: a thread record's own, or for a hole record
// those of the threads on its faces; awake edges only. *curves from SM_alloc (caller SM_free).
void NCFEAT_ask_thread_curves_of_frec(tag_t frec, int* count, tag_t** curves);
// Removes the record's maps for every CAM parameter object in the group object's tree.
void NCFEAT_remove_from_params(Vorn::NCFEAT* record, Vorn::OM::Object* group);
// Whether a modelling record (an instance through its initial master) makes a hole.
bool NCFEAT_is_hole_frec(tag_t frec);
// Whether an edge of the entity (an edge, or a face's edges) lies on one of the given faces.
// False for a null entity or one that is neither; true when no faces are given; given entities
// that are not faces are skipped, and false when none is a face. The body callers pass is not
// needed: the entity knows its faces.
bool NCFEAT_is_entity_adjacent_to_faces(tag_t entity, tag_t body, const tag_t* faces, int count);
// The same over the edges of all faces of a modelling record; true also when no given entity is a
// face. Callers pass 0 as the second argument.
bool NCFEAT_is_feature_adjacent_to_faces(tag_t frec, tag_t unused, const tag_t* faces, int count);

// The record and the record it maps entities towards, for the entity-mapping callback.
struct NCFEAT_matching_pair_s
{
  Vorn::NCFEAT* record = nullptr;
  Vorn::NCFEAT* target = nullptr;
};
// The record's matching entity of target; a host error is reported and answers false with *match
// NULL_TAG.
bool NCFEAT_ask_matching_entity_guarded(tag_t entity, void* pair, tag_t* match);

// ---- hole sections along the axis ----

// Section kinds of a hole along its axis.
enum NCFEAT__interrupt_type_e : int
{
  NCFEAT__interrupt_span = 1, // a face of another kind, or the span between a wall's loops
  NCFEAT__interrupt_wall = 2, // a cylindrical wall bounded by one loop of its own
  NCFEAT__interrupt_gap  = 3, // empty space between two sections
};

// Whether every cylindrical face of the record shares the first one's axis (at least one).
bool NCFEAT_has_coaxial_cylinders(Vorn::NCFEAT* record);
// Whether two holes, each with coaxial cylinders, share one axis.
bool NCFEAT_is_collinear_holes(Vorn::NCFEAT* a, Vorn::NCFEAT* b);
// The gap along the common axis between two collinear holes (part units); 0.0 when they overlap
// or touch, for a null record and for holes that are not collinear.
double NCFEAT_ask_hole_distance(Vorn::NCFEAT* a, Vorn::NCFEAT* b);
// The merged extents of the hole's faces along axis, furthest along axis first: *count sections
// from tops[i] down to bottoms[i]. Nothing (null, 0) for an axis not longer than 1e-5 or a record
// without cylindrical face.
void NCFEAT_ask_hole_tops_and_bottoms(Vorn::NCFEAT* record, const Vorn::Math::Vector3* axis,
                                      Vorn::Math::Point3** tops, Vorn::Math::Point3** bottoms,
                                      int* count);
// The typed sections of the hole along axis, furthest along axis first. value is carried with the
// sections and does not change the result. Nothing (null, 0) for an axis not longer than 1e-10 or
// a record without cylindrical face.
void NCFEAT_ask_hole_interrupt_points(Vorn::NCFEAT* record, const Vorn::Math::Vector3* axis,
                                      double value, Vorn::Math::Point3** tops,
                                      Vorn::Math::Point3**       bottoms,
                                      NCFEAT__interrupt_type_e** types, int* count);

// The prototype body of an occurrence of a solid body, its part data loaded on demand; any other
// tag as it is. Callers use it only for the loading, before they read the body's faces.
tag_t NCFEAT_ask_loaded_body_prototype(tag_t body);
