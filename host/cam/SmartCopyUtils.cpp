/*
 * Finds the workpiece of a CAM object and the part its geometry comes from, keeps the ties between
 * copies and sources, and matches the bodies and faces of two workpieces. The geometry queries
 * build on one another: AskWorkpiece finds the group, its first body leads to the part geometry
 * object or the prototype, and the comparisons work on those. Two session maps keyed by tag hold
 * the ties, and a file-wide flag holds the linked settings. The factory at the end relies on the
 * occurrence lookup and leaves the maps alone.
 */
#include "cam/SmartCopyUtils.h"

#include "cam/Ncgrp.h"
#include "cam/Param.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "part/CopyContext.h"
#include "part/Occurrence.h"
#include "part/Part.h"

#include <algorithm>
#include <map>

namespace Vorn::Cam::SmartCopyUtils
{
namespace
{
constexpr int kPartGeometry = 3000;
constexpr int kSolid        = 70;

bool g_linked = false;

// Maps an object's tag to the tags it is tied to. An entry may be empty, because
// GetSmartCopyReferences creates one just by being asked.
std::map<tag_t, std::set<tag_t>>& references()
{
  static std::map<tag_t, std::set<tag_t>> r;
  return r;
}
// Keyed by the copy and not by the source, so several copies can share one source.
std::map<tag_t, tag_t>& sources()
{
  static std::map<tag_t, tag_t> s;
  return s;
}

// The first body stands for the whole workpiece in the part queries below; further bodies are not
// looked at.
tag_t firstBody(const PARAM* workpiece)
{
  if (!workpiece)
    return NULL_TAG;
  const std::vector<tag_t> bodies = workpiece->GetGeometry(kPartGeometry, kSolid, 0);
  return bodies.empty() ? NULL_TAG : bodies.front();
}

tag_t owningPart(tag_t body)
{
  // The kernel's answer comes first, and the part layer is asked only when the kernel names no
  // part.
  const tag_t part = Kernel::AskBodyPart(body);
  return part != NULL_TAG ? part : PART_ask_part_of_object(body);
}

// Objects under the same workpiece give one entry and objects without a workpiece give none, so
// five operations under one group are compared once.
std::vector<const PARAM*> workpiecesOf(const std::vector<PARAM*>& objects)
{
  std::vector<const PARAM*> out;
  for (const PARAM* object : objects)
    if (const PARAM* workpiece = AskWorkpiece(object))
      if (std::find(out.begin(), out.end(), workpiece) == out.end())
        out.push_back(workpiece);
  return out;
}
} // namespace

std::vector<tag_t> GetGeometry(const PARAM* object, int index, int entityType, int entitySubtype)
{
  return object ? object->GetGeometry(index, entityType, entitySubtype) : std::vector<tag_t>{};
}

tag_t GetPartOccurrenceOfEntity(tag_t entity)
{
  if (entity == NULL_TAG || !OCC_is_occurrence(entity))
    return NULL_TAG;
  const tag_t partOccurrence = OCC_ask_part_occurrence(entity);
  // A part occurrence is not seen through itself: when the lookup returns the entity it was given,
  // the answer is NULL_TAG.
  return partOccurrence == entity ? NULL_TAG : partOccurrence;
}

// Scopes can be nested, since each one saves the value it found: an inner false inside an outer
// true puts true back when it ends.
ScopedSettings::ScopedSettings(bool linked) : m_saved(g_linked)
{
  g_linked = linked;
}

ScopedSettings::~ScopedSettings()
{
  g_linked = m_saved;
}

bool AskLinkedSettings()
{
  return g_linked;
}

const PARAM* AskWorkpiece(const PARAM* object)
{
  if (!object)
    return nullptr;
  // Part geometry in effect wins over a nearer workpiece group that has none. The fallback walk
  // follows a sole parent, otherwise the parent in slot 2, and stops at the first workpiece group
  // or at null.
  if (const PARAM* owner = object->find_parameter(kPartGeometry))
    return owner;
  // No part geometry on the way: the nearest workpiece group, which holds none.
  for (const PARAM* node = object; node;
       node = node->ask_num_parents() == 1 ? node->ask_nth_parent(0) : node->ask_nth_parent(2))
    if (node->ClassId() == MILL_geom::ThisClassId)
      return node;
  return nullptr;
}

tag_t AskPartGeomObject(const PARAM* object)
{
  const tag_t body = firstBody(AskWorkpiece(object));
  if (body == NULL_TAG)
    return NULL_TAG;
  if (const tag_t partOccurrence = GetPartOccurrenceOfEntity(body))
    return partOccurrence;
  return owningPart(body);
}

tag_t AskPartPrototype(const PARAM* object)
{
  const tag_t body = firstBody(AskWorkpiece(object));
  if (body == NULL_TAG)
    return NULL_TAG;
  // The owner is asked of the prototype body and not of the occurrence, which leads to the
  // component's part.
  if (GetPartOccurrenceOfEntity(body) != NULL_TAG)
    return owningPart(OCC_ask_prototype_of_occ(body));
  return owningPart(body);
}

tag_t FindCommonPartGeomObject(const std::vector<PARAM*>& objects)
{
  tag_t common = NULL_TAG;
  for (std::size_t i = 0; i < objects.size(); ++i)
  {
    const tag_t object = AskPartGeomObject(objects[i]);
    // The first object only sets the value to compare with. NULL_TAG ends the search at once, so
    // objects that all lack geometry do not count as sharing one.
    if (object == NULL_TAG || (i > 0 && object != common))
      return NULL_TAG;
    common = object;
  }
  return common;
}

bool HaveDifferentWorkpiecesWithSamePartProto(const std::vector<PARAM*>& first,
                                              const std::vector<PARAM*>& second)
{
  for (const PARAM* a : workpiecesOf(first))
    for (const PARAM* b : workpiecesOf(second))
    {
      if (a == b)
        continue;
      const tag_t protoA = AskPartPrototype(a), protoB = AskPartPrototype(b);
      // Without the null test, two workpieces lacking geometry would compare equal here.
      if (protoA != NULL_TAG && protoA == protoB)
        return true;
      if (g_linked && protoA == NULL_TAG)
        return true;
    }
  return false;
}

// The returned set lives in the map, so the reference must not be kept across RemoveReferenceAll
// or ResetForTesting, which may erase it. A null object uses the entry under NULL_TAG.
std::set<tag_t>& GetSmartCopyReferences(const PARAM* object)
{
  return references()[object ? object->Tag() : NULL_TAG];
}

void AddReferenceToSource(const PARAM* source, const PARAM* copy)
{
  if (source && copy)
    sources()[copy->Tag()] = source->Tag();
}

tag_t AskReferenceSource(const PARAM* copy)
{
  const auto found = copy ? sources().find(copy->Tag()) : sources().end();
  return found != sources().end() ? found->second : NULL_TAG;
}

bool IsRemoveRefAvailable(const PARAM* object)
{
  const auto found = object ? references().find(object->Tag()) : references().end();
  // Finding an entry is not enough, as it may be an empty one left by a mere query.
  return found != references().end() && !found->second.empty();
}

bool RemoveReferenceAll(const PARAM* object, bool bothWays)
{
  if (!object || !OM_ask_object_of_tag(object->Tag()))
    return false;
  const auto found = references().find(object->Tag());
  if (found == references().end())
    return true;
  // Copied because the erase destroys the set while the loop still needs its tags. If A is tied to
  // B, and B to A and C, removing A both ways leaves B with C; had B held only A, its entry would
  // go too.
  const std::set<tag_t> tied = found->second;
  references().erase(found);
  if (bothWays)
    for (const tag_t other : tied)
      if (auto there = references().find(other); there != references().end())
      {
        there->second.erase(object->Tag());
        if (there->second.empty())
          references().erase(there);
      }
  return true;
}

void RemoveLinkedDependencies(const PARAM* object)
{
  // Only the source record goes; the ties in the reference map are untouched.
  if (object)
    sources().erase(object->Tag());
}

void ResetForTesting()
{
  references().clear();
  sources().clear();
  g_linked = false;
}
} // namespace Vorn::Cam::SmartCopyUtils

namespace Vorn::Cam
{
WithinPartLinked* WithinPartLinkedFactory::Create(PARAM* owner, PARAM* sourceGroup,
                                                  MILL_geom* sourceWorkpiece,
                                                  MILL_geom* targetWorkpiece)
{
  // Registration comes first because the creation below uses the class id of the link.
  RegisterCopyContextClass();
  auto* link = static_cast<WithinPartLinked*>(
      OM::ObjectFactory::CreateObject(WithinPartLinked::ThisClassId, 1, nullptr));
  link->init_object(owner ? owner->Tag() : NULL_TAG);
  if (owner)
    OM::SetReferencedObject(link, CopyContext::m_destinationAttId, owner);
  if (sourceGroup)
    OM::SetReferencedObject(link, WithinPartLinked::m_sourceGroupAttId, sourceGroup);
  if (sourceWorkpiece)
    OM::SetReferencedObject(link, WithinPartLinked::m_sourceWorkpieceAttId, sourceWorkpiece);
  if (targetWorkpiece)
    OM::SetReferencedObject(link, WithinPartLinked::m_targetWorkpieceAttId, targetWorkpiece);
  // An incomplete link is still returned with the references it has. Matching needs both
  // workpieces, and each match is recorded under the owner's tag.
  if (!owner || !sourceWorkpiece || !targetWorkpiece)
    return link;

  // Each source body is matched with the target body of the same prototype, and so are their
  // faces; a body of the part itself has no counterpart on another workpiece.
  const std::vector<tag_t> targets = targetWorkpiece->GetGeometry(3000, 70, 0);
  for (const tag_t body : sourceWorkpiece->GetGeometry(3000, 70, 0))
  {
    const tag_t prototype = SmartCopyUtils::GetPartOccurrenceOfEntity(body) != NULL_TAG
                                ? OCC_ask_prototype_of_occ(body)
                                : NULL_TAG;
    if (prototype == NULL_TAG)
      continue;
    for (const tag_t target : targets)
    {
      // Skips the target part's own bodies, and a body that both workpieces hold, which would be
      // matched with itself.
      const tag_t targetOccurrence = SmartCopyUtils::GetPartOccurrenceOfEntity(target);
      if (targetOccurrence == NULL_TAG || target == body ||
          OCC_ask_prototype_of_occ(target) != prototype)
        continue;
      const tag_t sourceOccurrence = SmartCopyUtils::GetPartOccurrenceOfEntity(body);
      PARAM_record_matching_tag(body, target, owner->Tag());
      // Faces are listed on the shared prototype and looked up in both occurrences, which pairs
      // them without comparing shapes. A block with 6 faces gives 7 records: one for the body and
      // 6 for its faces.
      for (const tag_t face : ES_solid_ask_faces(prototype))
        PARAM_record_matching_tag(OCC_find_occurrence(sourceOccurrence, face),
                                  OCC_find_occurrence(targetOccurrence, face), owner->Tag());
      // The first qualifying target in stored order is taken, so a source body gets at most one
      // counterpart.
      break;
    }
  }
  return link;
}
} // namespace Vorn::Cam
