#pragma once
// The host's entity interrogator: positions, directions and descriptors of the model entity a
// feature is linked to (a kernel face, edge, vertex or body), in the units of the entity's part.
//
// Lengths come out in part units: kernel coordinates are divided by the part-to-kernel factor of
// the part that owns the body (Vorn::Kernel::SetBodyPart); a body that belongs to no part is read
// in kernel units. The reference coordinate system given to Create is accepted and not used: all
// answers are in the part's absolute coordinates.
//
// What an interrogator answers, by entity:
// - cylinder face: descriptor kind 1; position the point of the axis halfway along the face; axis
//   the cylinder's axis; X the surface's reference direction; signed value the radius, negative for
//   a hole (concave) and positive for a boss (convex); flag1 concave, flag2 full turn.
// - cone face: kind 3; the same with the semi-angle (radians) as signed value.
// - plane face: kind 2; position the face's centroid; axis its normal; signed value the normal's
//   offset from the origin (normal . position).
// - circular edge: kind 5; position the centre, axis the circle's normal, signed value the radius.
// - vertex: kind 6, position only. Any other face or edge: kind 0 with position (centroid) only.
// Modes 1, 3, 4, 5, 7 and 11 (the cut-volume calculators' interrogator) all answer as above; Create
// answers null for an entity that is not an alive kernel topology (such as a feature's own tag) and
// for any other mode. CreateWithSense orients the axis: sense true keeps the surface's axis, false
// reverses it.
//
// Hole data (every mode):
// - depth: the extent of a cylinder or cone face along its axis;
// - diameter: a cylinder's, a cone's at its wide end, a circular edge's;
// - size, the entity's one length: the same as the diameter;
// - thread: the thread the part's modelling history records on a face (the first one that is not
//   suppressed), asked through the query the modelling layer registers; the diameter it gives is
//   the one a feature of the threaded face is made at: the minor diameter for a thread in a hole,
//   the major one on a boss. False for other entities and while no query is registered.
// Mode 11 made with a reference coordinate system (a coordinate-system object) answers in the
// reference's sense: the axis (and X with it) of a cylinder or cone face, of a plane or of a circle
// is turned to point along the reference's Z axis, and the position of a cylinder or cone face is
// the point of its axis at the face's end furthest along that axis (the entry of a hole whose
// reference Z points out of it), so that the face hangs below its position by its depth.

#include "sys/Csys.h"
#include "sys/Types.h"
#include "sys/UString.h"

#include <memory>
#include <vector>

namespace Vorn::Cam
{
struct EntityDescriptor
{
  int  kind  = 0;
  bool flag1 = false;
  bool flag2 = false;
};

// A thread recorded on a face: sizes in part units, form and call-out as the thread names them.
struct EntityThread
{
  double  diameter      = 0.0;
  double  majorDiameter = 0.0;
  double  minorDiameter = 0.0;
  double  pitch         = 0.0;
  double  length        = 0.0;
  bool    rightHanded   = true;
  bool    tapered       = false;
  int     starts        = 1;
  UString form;
  UString callOut;
};

class IEntityInterrogator
{
public:
  virtual ~IEntityInterrogator() = default;

  virtual bool GetDescriptor(EntityDescriptor& descriptor) const = 0;
  virtual bool GetPosition(double position[3]) const             = 0;
  virtual bool GetAxisZ(double axis[3]) const                    = 0;
  virtual bool GetAxisX(double axis[3]) const                    = 0;
  virtual bool GetSignedValue(double& value) const               = 0;
  virtual bool GetDepth(double& depth) const                     = 0;
  virtual bool GetDiameter(double& diameter) const               = 0;
  virtual bool GetSize(double& size) const                       = 0;
  virtual bool GetThreadData(EntityThread& thread) const         = 0;

  // The modelling layer's answer to which thread a kernel face carries (sizes in part units);
  // false for a face without one. A null query withdraws it.
  using ThreadQuery = bool (*)(tag_t face, EntityThread& thread);
  static void SetThreadQuery(ThreadQuery query);

  // A concave cylinder face (a hole wall) or a convex one (a boss).
  static bool IsHoleGeometry(tag_t face);
  static bool IsBossGeometry(tag_t face);
  // The point of the entities furthest along direction (part units of the first entity's part);
  // ties are settled along the X, then the Y of the frame MTX3_init_z makes from the direction.
  // False when there is no entity or the direction is zero.
  static bool GetExtremePointOfEntities(const std::vector<tag_t>& entities,
                                        const double direction[3], double point[3]);
  // The faces ordered by the distance of each one's middle (the middle of its box) from the
  // frame's origin, nearest first; faces at one distance keep their order.
  static void SortFacesByDistance(std::vector<tag_t>& faces, const CSYS_s& frame);
  // Kernel tag of a host solid entity (the same tag; 0 for anything else).
  static tag_t GetQbTagFromZqTag(tag_t entity);
  // The descriptor kind of the entity's geometry (1 cylinder, 2 plane, 3 cone, 5 circle,
  // 6 vertex); 0 for geometry of no kind and for what is no kernel topology.
  static int GetGeometryTypeOfEntity(tag_t entity);
};

class IEntityInterrogatorFactory
{
public:
  static std::unique_ptr<IEntityInterrogator> Create(tag_t entity, tag_t csys, int mode);
  static std::unique_ptr<IEntityInterrogator> CreateWithSense(tag_t entity, bool sense, int mode);
};
} // namespace Vorn::Cam
