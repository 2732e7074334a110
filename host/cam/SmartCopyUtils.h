#pragma once
// The smart-copy helpers of the host: what copies of CAM objects between workpieces and parts ask
// of the objects' geometry, and the references that tie a copy to its source while it is made.
//
// Geometry of CAM objects as the helpers hand it out: the entities under a geometry index, own or
// inherited from the geometry parents, restricted to an entity type and subtype (-1: any), in
// stored order. Entity type 70 is the solid kernel's (subtype 0 bodies, 2 faces, 3 edges).
//
// Part geometry and prototypes. The workpiece of an object is the group whose own part geometry
// (3000) is in effect for it (PARAM::find_parameter). Its part geometry object is where its first
// body lives: the part occurrence of a body occurrence, the owning part of a part's own body. Its
// part prototype is the part that body is made in: the component of the occurrence, the owning
// part of an own body. Two workpieces that see two occurrences of one component thus have
// different part geometry objects and the same part prototype.
//
// Settings. Under linked settings (ScopedSettings(true)) a copy may be linked to geometry its
// source does not carry: a source workpiece without part geometry counts as lying on every part
// prototype, so that the objects of a template part without geometry can be copied onto a part's
// geometry. A target workpiece without part geometry never does: a copy needs geometry there.
//
// Smart-copy references are kept for the session by object tag: the objects a copy in progress
// is tied to, and the source each copy stands for. They are no part data and are not saved.

#include "sys/Types.h"

#include <set>
#include <vector>

class PARAM;
class MILL_geom;

namespace Vorn::Cam
{
class WithinPartLinked;
}

namespace Vorn::Cam::SmartCopyUtils
{
// Empty for a null object or an index the object and its geometry parents do not define.
std::vector<tag_t> GetGeometry(const PARAM* object, int index, int entityType, int entitySubtype);
// The part occurrence through which an entity of the geometry is seen: that of an entity
// occurrence (light-weight or real), NULL_TAG for an entity of the part itself or no entity.
tag_t GetPartOccurrenceOfEntity(tag_t entity);

// Puts the linked settings in force for a scope and the previous ones back at its end.
class ScopedSettings
{
public:
  explicit ScopedSettings(bool linked);
  ~ScopedSettings();
  ScopedSettings(const ScopedSettings&)            = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;

private:
  bool m_saved;
};
bool AskLinkedSettings();

// The workpiece of the object (the group that gives it part geometry, else the nearest workpiece
// group above it; null when none), its part geometry object and its part prototype (NULL_TAG
// without part geometry).
const PARAM* AskWorkpiece(const PARAM* object);
tag_t        AskPartGeomObject(const PARAM* object);
tag_t        AskPartPrototype(const PARAM* object);
// The part geometry object all the objects share; NULL_TAG when they differ, when one has none or
// for no objects.
tag_t FindCommonPartGeomObject(const std::vector<PARAM*>& objects);
// Whether a workpiece of the first objects (the sources) and a different workpiece of the second
// (the targets) lie on the same part prototype (under linked settings a source workpiece without
// geometry lies on every one).
bool HaveDifferentWorkpiecesWithSamePartProto(const std::vector<PARAM*>& first,
                                              const std::vector<PARAM*>& second);

// The objects the object is tied to while a copy is made; the caller adds to it.
std::set<tag_t>& GetSmartCopyReferences(const PARAM* object);
// Records the source the copy stands for (one per copy; a later call replaces it).
void  AddReferenceToSource(const PARAM* source, const PARAM* copy);
tag_t AskReferenceSource(const PARAM* copy);
// Whether the object holds smart-copy references to remove.
bool IsRemoveRefAvailable(const PARAM* object);
// Drops all the object's references; bothWays also takes the object out of the references of
// those it was tied to. False, nothing changed, for an object that is no longer alive.
bool RemoveReferenceAll(const PARAM* object, bool bothWays);
// The object stops depending on the source recorded for it (its copy context stays).
void RemoveLinkedDependencies(const PARAM* object);
// Forgets every reference (a new session).
void ResetForTesting();
} // namespace Vorn::Cam::SmartCopyUtils

namespace Vorn::Cam
{
struct WithinPartLinkedFactory
{
  // A context in the owner's part whose destination is the owner, naming the source group and
  // the two workpieces, and matching each body of the source workpiece's part geometry, and each
  // face of it, with its occurrence in the target workpiece's geometry of the same prototype
  // (entities without one are left unmatched).
  static WithinPartLinked* Create(PARAM* owner, PARAM* sourceGroup, MILL_geom* sourceWorkpiece,
                                  MILL_geom* targetWorkpiece);
};
} // namespace Vorn::Cam
