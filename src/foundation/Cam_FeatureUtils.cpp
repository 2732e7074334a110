/*
 * Finds, compares, names and orders machining features and manages the preview bodies shown for
 * them. Searches by name, axis, workpiece, status or top face filter the part scan of
 * CollectFeatures, while GetFeaturesWithTag follows the references to one entity instead. Features
 * are passed around as interfaces, and crossCast moves between these through the underlying
 * object. Bulk blanking is a mode kept between calls: SetBulkBlankOn starts it, BlankZqBodies
 * records wanted states meanwhile, and SetBulkBlankOff applies them. The collecting functions with
 * an output vector append to it and leave clearing to the caller.
 */
#include "foundation/Cam_FeatureUtils.h"

#include "cam/CamModuleRoot.h"
#include "cam/GeometryUtils.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/PtpOptim.h"
#include "cam/Setup.h"
#include "engine/DBC.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/GeometryFactory.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "om/ClassRegistrant.h"
#include "om/Entity.h"
#include "om/ObjectStore.h"
#include "part/Attribute.h"
#include "part/Csystem.h"
#include "part/DependentObjects.h"
#include "part/Display.h"
#include "part/FeatureRole.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/SmartObject.h"
#include "part/Xform.h"
#include "sys/Environment.h"
#include "sys/L10N.h"
#include "sys/Log.h"
#include "sys/Memory.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace Vorn::Cam::FeatureUtils
{
namespace
{
constexpr int    kMachiningFeatureType    = 111;
constexpr int    kMachiningFeatureSubtype = 14;
constexpr int    kParkingLayer            = 257;
// One limit for several kinds of value: the difference of two axis vectors, attribute values, and
// ray distances in part units. A change here moves all of these tests.
constexpr double kTolerance               = 1e-6;
constexpr int    kPartGeometryIndex       = 3000;
constexpr int    kSolidEntityType         = 70;

// Library-wide state, used from the host's main thread only.
bool                  g_suppressUpdate = false;
bool                  g_bulkBlankOn    = false;
std::map<tag_t, bool> g_bulkBlankStates; // body -> wanted blank state, in body order

// The object looks the interface up by its type, and the cast holds only if it answers with a
// pointer to exactly that interface. A null object or an unsupported interface gives null.
template <class I> I* interfaceOf(OM::Object* object)
{
  return object ? static_cast<I*>(object->GetInterfaceByTypeInfo(typeid(I))) : nullptr;
}

template <class I, class J> I* crossCast(J* from)
{
  return from ? interfaceOf<I>(const_cast<OM::Object*>(from->GetBaseOMObject())) : nullptr;
}

UString nameOf(IFeature* feature)
{
  return feature ? feature->GetFeatureName() : UString();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Collecting features

void CollectFeatures(std::vector<IMachiningFeature*>& out)
{
  // A null work part tag makes the overload return without appending.
  CollectFeatures(out, Part::Context::GetCoreWorkPartTag());
}

// Scans the objects of the part by type, then narrows by subtype and by the interface. Entries
// already in the vector stay, and a null part adds nothing.
void CollectFeatures(std::vector<IMachiningFeature*>& out, tag_t part)
{
  if (part == NULL_TAG)
    return;
  for (tag_t t : PART_cycle_objects(part, 0, kMachiningFeatureType))
  {
    // The type alone is not enough: objects of other subtypes are passed over here, as is a tag
    // that resolves to no entity.
    auto* entity = dynamic_cast<RM_entity*>(TAG_ask_pointer_of_tag(t));
    if (!entity || entity->ask_entity_subtype() != kMachiningFeatureSubtype)
      continue;
    if (auto* feature = interfaceOf<IMachiningFeature>(entity))
      out.push_back(feature);
  }
}

void CollectFeatures(const Math::Vector3& direction, std::vector<IMachiningFeature*>& out,
                     tag_t part)
{
  // The unfiltered scan needs a vector of its own, otherwise features that fail the direction test
  // would end up in the caller's list.
  std::vector<IMachiningFeature*> all;
  CollectFeatures(all, part);
  for (IMachiningFeature* feature : all)
  {
    auto*         asFeature = crossCast<IFeature>(feature);
    Math::Vector3 z;
    if (!asFeature || !asFeature->GetAxisZ(z))
      continue;
    // Compares the vectors themselves, not the angle, so length and sense count. An axis (0,0,1)
    // against (0,0,2) differs by 1 and against (0,0,-1) by 2; both are rejected.
    const double dx = z.X() - direction.X(), dy = z.Y() - direction.Y(), dz = z.Z() - direction.Z();
    if (std::sqrt(dx * dx + dy * dy + dz * dz) <= kTolerance)
      out.push_back(feature);
  }
}

// Compares the exact user object name of the entity, not GetFeatureName. With several features of
// that name, the first in scan order is returned.
IMachiningFeature* GetFeatureByName(const UString& name, tag_t part)
{
  std::vector<IMachiningFeature*> all;
  CollectFeatures(all, part);
  for (IMachiningFeature* feature : all)
    if (auto* entity = dynamic_cast<const RM_entity*>(feature->GetBaseOMObject()))
      if (entity->GetUserObjectName() == name)
        return feature;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Setup and workpieces

SETUP* GetSetup(PART_part* part)
{
  DBC_REQUIRE(part != nullptr);
  if (!part)
    return nullptr;
  if (part->IsFullyLoaded())
    return SETUP_ask_setup_in_part(part->Tag());
  // In a part that is not fully loaded the setup is looked up among the objects present, and the
  // first one that resolves is taken. Finding none trips the assertion and gives null, so callers
  // must test the result.
  for (tag_t t : PART_cycle_objects(part->Tag(), 0, 122))
    if (auto* setup = dynamic_cast<SETUP*>(TAG_ask_pointer_of_tag(t)))
      return setup;
  DBC_ASSERT(false, "no setup in a partially loaded part");
  return nullptr;
}

// Asks for the exact class, so an object of a class derived from MILL_geom is no workpiece. With
// checkGeometry it must also hold at least one solid entity as part geometry.
bool IsWorkpiece(PARAM* object, bool checkGeometry)
{
  if (!object || object->ClassId() != MILL_geom::ThisClassId)
    return false;
  if (!checkGeometry)
    return true;
  // The index is tested first, so that geometry is read only where the object defines it.
  if (!object->IsIndexDefined(kPartGeometryIndex))
    return false;
  return !object->GetGeometry(kPartGeometryIndex, kSolidEntityType, 0).empty();
}

// Searches all visible levels below the geometry root. GetObjectsOfType also accepts derived
// classes; IsWorkpiece then narrows the result to the exact class, which makes the static_cast
// valid.
std::vector<MILL_geom*> GetWorkpieces(PART_part* part, bool checkGeometry)
{
  std::vector<MILL_geom*> out;
  SETUP*                  setup = part ? GetSetup(part) : nullptr;
  if (!setup)
    return out;
  std::vector<PARAM*> found;
  GetObjectsOfType(setup->ask_root(SETUP_geometry_view), {MILL_geom::ThisClassId}, false, true,
                   true, found);
  for (PARAM* object : found)
    if (IsWorkpiece(object, checkGeometry))
      out.push_back(static_cast<MILL_geom*>(object));
  return out;
}

// Finds the workpieces whose part geometry lists the body of the feature, compared by tag. A
// feature without geometry or without a part body belongs to none, and one body may belong to
// several workpieces.
std::vector<MILL_geom*> GetWorkpieces(IMachiningFeature* feature)
{
  std::vector<MILL_geom*> out;
  auto*                   geometry = crossCast<IGeometry>(feature);
  if (!geometry)
    return out;
  Memory::SharedPtr<Geometry::IBody> body = geometry->GetPartBody();
  if (!body)
    return out;
  const tag_t bodyTag = body->GetTag();
  PART_part*  part    = Part::GetPartOfObject(feature->GetBaseOMObject()->Tag());
  for (MILL_geom* workpiece : GetWorkpieces(part, true))
  {
    const std::vector<tag_t> geometryTags =
        workpiece->GetGeometry(kPartGeometryIndex, kSolidEntityType, 0);
    if (std::find(geometryTags.begin(), geometryTags.end(), bodyTag) != geometryTags.end())
      out.push_back(workpiece);
  }
  return out;
}

// Walks the members below pRoot, not pRoot itself, and returns whether this call added anything.
// If a matching group A holds a matching B, preferDescendants yields just B; otherwise the result
// is A, then B. A hidden member under visibleOnly is skipped together with everything below it.
bool GetObjectsOfType(PARAM* pRoot, const std::set<int>& setTypes, bool preferDescendants,
                      bool recursive, bool visibleOnly, std::vector<PARAM*>& out)
{
  // Reports the bad input when checking is on; the plain test after it rejects the same input at
  // every checking level.
  if (::MACH__checking_level >= 1 && !(pRoot != nullptr && !setTypes.empty()))
    ::DBC::PreconditionViolation(__FILE__, __LINE__, "pRoot != nullptr && !setTypes.empty()",
                                 "FeatureUtils::GetObjectsOfType() - invalid input");
  if (!pRoot || setTypes.empty())
    return false;
  const auto matches = [&](const PARAM* member)
  {
    for (int classId : setTypes)
      if (OM::IsSubClass(member->ClassId(), classId))
        return true;
    return false;
  };
  // Counts the additions of this call. The size of the vector would not do, since the caller or an
  // outer level may have put entries there before.
  std::size_t added = 0;
  for (PARAM* member : pRoot->ask_member_list())
  {
    if (!member || (visibleOnly && !member->is_visible()))
      continue;
    if (preferDescendants)
    {
      const std::size_t before = out.size();
      // A match further down replaces this member, so it is tested itself only when the recursion
      // found nothing.
      if (recursive && GetObjectsOfType(member, setTypes, true, true, visibleOnly, out))
      {
        added += out.size() - before;
        continue;
      }
      if (matches(member))
      {
        out.push_back(member);
        ++added;
      }
    }
    else
    {
      // The member goes in ahead of its descendants, so parents precede children in the result.
      if (matches(member))
      {
        out.push_back(member);
        ++added;
      }
      const std::size_t before = out.size();
      if (recursive)
      {
        GetObjectsOfType(member, setTypes, false, true, visibleOnly, out);
        added += out.size() - before;
      }
    }
  }
  return added > 0;
}

// ---------------------------------------------------------------------------------------------
// Comparison

bool HasIdenticalAttributes(IFeature* first, IFeature* second, const std::vector<UString>& ignore)
{
  // The type names are compared without regard to case; features of different types are never
  // identical here, whatever their attributes. IsSimilar is the looser test.
  if (!first || !second || !first->GetType().equal_i(second->GetType()))
    return false;
  auto* a = crossCast<ITypedObject>(first);
  auto* b = crossCast<ITypedObject>(second);
  if (!a || !b)
    return false;
  std::vector<IAttribute*> mine, theirs;
  a->GetAttributes(mine);
  b->GetAttributes(theirs);
  // Equal counts allow a check in one direction: if every name of the first is found in the second
  // and names are unique, the second has no extra one. The counts include the ignored names.
  if (mine.size() != theirs.size())
    return false;
  for (IAttribute* attribute : mine)
  {
    // A null entry is passed over and does not make the features differ.
    if (!ERROR_ALWAYS(attribute != nullptr))
      continue;
    const UString name = attribute->GetName();
    if (std::find(ignore.begin(), ignore.end(), name) != ignore.end())
      continue;
    IAttribute* other = b->GetAttribute(name);
    if (!other || !IsEqual(attribute, other, kTolerance))
    {
      devlog << "Cam::FeatureUtils::HasIdenticalAttributes - First different attribute : "
             << nameOf(first).utf8() << " - " << name.utf8() << "\n";
      return false;
    }
  }
  return true;
}

// Features of one type must agree in all attributes that are not ignored. Features of different
// types are compared just on the names they share, so two with no name in common count as similar.
bool IsSimilar(IFeature* first, IFeature* second, const std::vector<UString>& ignore)
{
  if (!first || !second)
    return false;
  if (first->GetType().equal_i(second->GetType()))
    return HasIdenticalAttributes(first, second, ignore);
  auto* a = crossCast<ITypedObject>(first);
  auto* b = crossCast<ITypedObject>(second);
  if (!a || !b)
    return false;
  std::vector<IAttribute*> mine, theirs;
  a->GetAttributes(mine);
  b->GetAttributes(theirs);
  // Counts each name over both lists. A name held by both features reaches 2 and is compared; one
  // held by a single feature stays at 1 and is skipped. This relies on names being unique within a
  // feature.
  std::map<std::string, int> counts;
  for (const auto* list : {&mine, &theirs})
    for (IAttribute* attribute : *list)
      if (attribute &&
          std::find(ignore.begin(), ignore.end(), attribute->GetName()) == ignore.end())
        ++counts[attribute->GetName().utf8()];
  for (const auto& [name, count] : counts)
  {
    if (count != 2)
      continue;
    const UString n(name.c_str());
    if (!IsEqual(first->GetAttributeByName(n), second->GetAttributeByName(n), kTolerance))
    {
      devlog << "Cam::FeatureUtils::IsSimilar - First different attribute : "
             << nameOf(first).utf8() << " - " << name << "\n";
      return false;
    }
  }
  return true;
}

// Decides in three steps: the same object or IsEqual, then the geometry if both features have
// some, then the attributes. Once the geometry has been compared, its answer is final and the
// attributes are not consulted.
bool IsSame(IMachiningFeature* lhs, IMachiningFeature* rhs)
{
  auto* first  = crossCast<IFeature>(lhs);
  auto* second = crossCast<IFeature>(rhs);
  DBC_REQUIRE(first != nullptr && second != nullptr);
  if (!first || !second)
    return false;
  if (first == second || first->IsEqual(second))
    return true;
  auto* pLhsGeometry = crossCast<IGeometry>(lhs);
  auto* pRhsGeometry = crossCast<IGeometry>(rhs);
  DBC_ASSERT(pLhsGeometry != nullptr && pRhsGeometry != nullptr);
  std::vector<tag_t> a, b;
  if (pLhsGeometry)
    pLhsGeometry->GetGeometry(a);
  if (pRhsGeometry)
    pRhsGeometry->GetGeometry(b);
  if (!a.empty() && !b.empty())
  {
    // The same geometry, seen through occurrences or not: every entity of one has its
    // prototype among the other's.
    const auto proto = [](tag_t t)
    { return OCC_is_occurrence(t) ? OCC_ask_prototype_of_occ(t) : t; };
    std::vector<tag_t> pa, pb;
    for (tag_t t : a)
      pa.push_back(proto(t));
    for (tag_t t : b)
      pb.push_back(proto(t));
    // Sorting takes the order of the entities out of the comparison, but repeats still count: {7,
    // 5} equals {5, 7}, while {5, 5, 7} does not.
    std::sort(pa.begin(), pa.end());
    std::sort(pb.begin(), pb.end());
    return pa == pb;
  }
  // Also reached when just one of the two has geometry. The empty list means that no attribute is
  // exempt.
  return HasIdenticalAttributes(first, second, {});
}

std::vector<UString> GetFavoriteRoles(const std::vector<IFeature*>& features)
{
  // The first pass covers all features before any other role is considered. If the first feature
  // has other roles and the second has this one, this one wins. The result holds at most one name.
  const UString cylinder("FACES_CYLINDER_1");
  for (IFeature* feature : features)
    if (feature && feature->GetRole(cylinder))
      return {cylinder};
  for (IFeature* feature : features)
  {
    if (!feature)
      continue;
    std::vector<FeatureRole*> roles;
    feature->GetRoles(roles);
    if (!roles.empty())
      return {roles.front()->GetName()};
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Geometry queries

bool IsDirectionAccessible(const std::vector<tag_t>& bodies, const Math::Point3& point,
                           const Math::Vector3& direction, double& distance)
{
  // Nothing can block the ray here. The distance is written only along with a false result, so on
  // true the caller's value stays.
  if (bodies.empty())
    return true;
  // The ray is cast in kernel units; the answer is in the part units of the bodies.
  double      kernelToPart = 1.0, partToKernel = 1.0;
  // The first body sets the scale for all of them, so the bodies should come from parts with the
  // same units. A body without a part falls back to the work part, and without that the factors
  // stay 1.
  const tag_t part = Kernel::AskBodyPart(bodies.front());
  if (part != NULL_TAG)
    PART_ask_ov_scale_factors(part, &kernelToPart, &partToKernel);
  else if (Part::Context::GetCoreWorkPartTag() != NULL_TAG)
    PART_ask_ov_scale_factors(Part::Context::GetCoreWorkPartTag(), &kernelToPart, &partToKernel);
  // The point is scaled but the direction is not. With factors of 0.001 and 1000, a point at x =
  // 50 is cast from 0.05, and a hit at 0.02 is reported as 20.
  const double         origin[3] = {point.X() * partToKernel, point.Y() * partToKernel,
                                    point.Z() * partToKernel};
  const double         dir[3]    = {direction.X(), direction.Y(), direction.Z()};
  VK_BODY_pick_options options;
  options.min_distance = 0.0;
  VK_BODY_picked picked;
  VK_BODY_pick_topols(bodies, origin, dir, options, picked);
  DBC_ASSERT(picked.GetFaces().size() == picked.GetDistances().size());
  for (double d : picked.GetDistances())
  {
    const double inPart = d * kernelToPart;
    // A hit at distance zero is the surface the point lies on and does not block. The first
    // farther hit in the order of the pick result supplies the distance.
    if (std::fabs(inPart) > kTolerance)
    {
      distance = inPart;
      return false;
    }
  }
  return true;
}

bool CalculateHeight(IFeature* feature, double& height)
{
  // Needs the geometry, the axis and the position; if one is missing, the height is left untouched
  // and the result is false.
  auto*         geometry = crossCast<IGeometry>(feature);
  Math::Vector3 z;
  Math::Point3  position;
  if (!geometry || !feature->GetAxisZ(z) || !feature->GetPosition(position))
    return false;
  std::vector<tag_t> faces;
  geometry->GetFaces(faces);
  const double against[3] = {-z.X(), -z.Y(), -z.Z()};
  // Starting at the position gives a feature without faces the height 0, and the result is still
  // true.
  double       extreme[3] = {position.X(), position.Y(), position.Z()};
  if (!faces.empty())
    IEntityInterrogator::GetExtremePointOfEntities(faces, against, extreme);
  // Measures the straight distance to the extreme point, not its share along the axis: from the
  // origin to (3,0,-4) the height is 5.
  const double dx = extreme[0] - position.X(), dy = extreme[1] - position.Y(),
               dz = extreme[2] - position.Z();
  height          = std::sqrt(dx * dx + dy * dy + dz * dz);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Features that reference entities

namespace
{
// The NC feature record class, once registered by the record subsystem; 0 before.
const OM::ClassInfo* recordClass()
{
  return OM::FindClassByName("Vorn::NCFEAT");
}

// The record's stored status (0 up to date, 2 changed and out of date, 4 not valid).
int recordStatus(const OM::Object* record)
{
  // Climbs from the class of the object through its parents until a class declares the attribute.
  // The first declaration decides: if its value is empty or no integer, the status is 0, the same
  // as when no class declares it.
  for (const OM::ClassInfo* c = OM::FindClass(record->ClassId()); c;
       c                      = c->parentId ? OM::FindClass(c->parentId) : nullptr)
    for (const OM::AttributeDescription& row : c->attributes)
      if (row.name && std::string(row.name) == "feature_status" && row.attributeId)
      {
                             const OM::Value v = OM::GetAttributeValue(record, *row.attributeId);
                             if (!v.items.empty())
          if (const int* status = std::get_if<int>(&v.items.front()))
            return *status;
        return 0;
      }
  return 0;
}

// The records that reference the entity's real occurrence, as the object model's reverse
// references give them, so the cost follows the references to the entity and not the size of the
// session. A role is an object of its own that its feature owns: the feature of a role that holds
// the entity counts as referencing it too. Records that are not valid are left out.
void appendReferencingRecords(tag_t entity, std::vector<IMachiningFeature*>& out)
{
  // Until the record class is registered no record can be recognised, so nothing is appended; the
  // same goes for a tag without an object.
  const OM::ClassInfo* records = recordClass();
  OM::Object*          object  = TAG_ask_pointer_of_tag(OCC_ask_real_occurrence(entity));
  if (!records || !object)
    return;
  std::vector<OM::Object*> found;
  for (OM::Object* top : OM_ask_referencing_top_objects(object, 0))
  {
    // The query above passes 0 instead of the record class because roles must be seen too. Records
    // are taken directly, while a role leads on to the records that reference it.
    if (top->IsKindOf(records->classId))
      found.push_back(top);
    else if (dynamic_cast<FeatureRole*>(top))
      for (OM::Object* owner : OM_ask_referencing_top_objects(top, records->classId))
        found.push_back(owner);
  }
  // A record can turn up both directly and through one or more of its roles. It is kept once, at
  // its first place, but the check does not look at what the caller's vector already holds.
  std::vector<OM::Object*> seen;
  for (OM::Object* record : found)
  {
    if (std::find(seen.begin(), seen.end(), record) != seen.end() || recordStatus(record) == 4)
      continue;
    seen.push_back(record);
    if (auto* machining = interfaceOf<IMachiningFeature>(record))
      out.push_back(machining);
  }
}
} // namespace

// Looks up an entity that is not a solid one directly, a face likewise, and an edge together with
// its adjacent faces. Other solid subtypes, such as a body, give nothing.
void GetFeaturesWithTag(tag_t entity, std::vector<IMachiningFeature*>& out)
{
  int type = 0, subtype = 0;
  if (!ES_solid_ask_type_and_subtype(entity, &type, &subtype))
  {
    appendReferencingRecords(entity, out);
    return;
  }
  if (subtype == VK_solid_face_subtype)
    appendReferencingRecords(entity, out);
  else if (subtype == VK_solid_edge_subtype)
  {
    // A feature often references the faces and not the edge, hence the step to the faces. One that
    // references both faces of the edge is appended once for each.
    appendReferencingRecords(entity, out);
    std::vector<tag_t> faces;
    VK_edge_ask_faces_sm(entity, faces);
    for (tag_t face : faces)
      GetFeaturesWithTag(face, out);
  }
}

void GetFeaturesWithTags(const std::vector<tag_t>& entities, std::vector<IMachiningFeature*>& out)
{
  for (tag_t entity : entities)
    GetFeaturesWithTag(entity, out);
}

void GetFeaturesWithAllTags(const std::vector<tag_t>&        entities,
                            std::vector<IMachiningFeature*>& out)
{
  // Collects every feature that touches at least one entity, then keeps those whose geometry
  // contains all of them. An edge can bring in a feature through a neighbouring face, so Contains
  // has the last word. An empty entity list gives no candidates and no result.
  std::vector<IMachiningFeature*> candidates;
  GetFeaturesWithTags(entities, candidates);
  for (IMachiningFeature* feature : candidates)
  {
    auto* geometry = crossCast<IGeometry>(feature);
    if (geometry && std::all_of(entities.begin(), entities.end(),
                                [&](tag_t e) { return geometry->Contains(e); }))
      out.push_back(feature);
  }
}

IMachiningFeature* GetMachiningFeature(tag_t entity)
{
  if (entity == NULL_TAG)
    return nullptr;
  // The tag may be that of a feature itself, which takes precedence over features that reference
  // it. Otherwise the first one found is returned, even if there are several.
  if (auto* feature = interfaceOf<IMachiningFeature>(TAG_ask_pointer_of_tag(entity)))
    return feature;
  std::vector<IMachiningFeature*> found;
  GetFeaturesWithTag(entity, found);
  return found.empty() ? nullptr : found.front();
}

// The reverse of GetWorkpieces for a feature: each feature of the part is asked for its
// workpieces. Every such question searches the setup again, so the cost grows with features times
// setup objects.
std::vector<IMachiningFeature*> GetMachiningFeatures(MILL_geom* workpiece)
{
  std::vector<IMachiningFeature*> out;
  if (!workpiece)
    return out;
  std::vector<IMachiningFeature*> all;
  CollectFeatures(all, PART_ask_part_of_object(workpiece->Tag()));
  for (IMachiningFeature* feature : all)
  {
    const std::vector<MILL_geom*> workpieces = GetWorkpieces(feature);
    if (std::find(workpieces.begin(), workpieces.end(), workpiece) != workpieces.end())
      out.push_back(feature);
  }
  return out;
}

std::vector<IMachiningFeature*> GetOutdatedFeatures(PART_part* part)
{
  std::vector<IMachiningFeature*> out;
  const OM::ClassInfo*            records = recordClass();
  if (!part || !records)
    return out;
  std::vector<IMachiningFeature*> all;
  CollectFeatures(all, part->Tag());
  for (IMachiningFeature* feature : all)
  {
    OM::Object* object = feature->GetBaseOMObject();
    // The status belongs to record classes, so other features are left out before it is read. Just
    // the value 2 qualifies; a record that is not valid, status 4, is not reported as outdated.
    if (OM::IsSubClass(object->ClassId(), records->classId) && recordStatus(object) == 2)
      out.push_back(feature);
  }
  return out;
}

bool ContainsOutdatedFeatures(PART_part* part)
{
  return !GetOutdatedFeatures(part).empty();
}

void CollectFeaturesFromTopFace(const std::vector<tag_t>&        faces,
                                std::vector<IMachiningFeature*>& out)
{
  // Scanned once, ahead of the loop over the faces, and limited to the work part.
  std::vector<IMachiningFeature*> all;
  CollectFeatures(all);
  for (tag_t face : faces)
  {
    Memory::SharedPtr<Geometry::IFace> geometryFace = Geometry::Factory::GetFace(face, 0, 2);
    if (!geometryFace)
      continue;
    std::vector<tag_t> faceEdges;
    geometryFace->GetEdges(faceEdges);
    for (IMachiningFeature* feature : all)
    {
      auto* geometry = crossCast<IGeometry>(feature);
      if (!geometry)
        continue;
      std::vector<tag_t> edges;
      geometry->GetEdges(edges);
      // One shared edge is enough to link the feature to the face. A feature that touches several
      // of the given faces is appended once for each of them.
      if (std::any_of(edges.begin(), edges.end(),
                      [&](tag_t e) {
                        return std::find(faceEdges.begin(), faceEdges.end(), e) != faceEdges.end();
                      }))
        out.push_back(feature);
    }
  }
}

bool IsPrimaryFeatureOwner(OPR* operation)
{
  DBC_REQUIRE(operation != nullptr);
  if (!operation || operation->IsExcludedFromFeatureOwnership())
    return false;
  // An operation with in-process features of its own is a primary owner, whatever its kind and
  // whoever shares with it.
  if (!operation->GetInProcessFeatures().empty())
    return true;
  if (!operation->IsKindOf(FeatureOperation::ThisClassId) &&
      !operation->IsKindOf(GrooveMilling::ThisClassId))
    return false;
  const int n = operation->AskSharingOperationCount();
  // A count below two means that no other operation competes for the features.
  if (n < 2)
    return true;
  std::vector<OPR*> others;
  // The indexes start at 1, and the set may contain the operation itself, which is left out of the
  // others.
  for (int i = 1; i <= n; ++i)
    if (OPR* other = operation->AskSharingOperation(i); other && other != operation)
    {
      // One such operation in the set settles the question against this one, before the secondary
      // flags are looked at.
      if (!other->GetInProcessFeatures().empty() || other->IsExcludedFromFeatureOwnership())
        return false;
      others.push_back(other);
    }
  if (!operation->IsSecondaryFeatureUser())
  {
    // The first of the set that does not leave the features to the others owns them.
    for (int i = 1; i <= n; ++i)
      if (OPR* member = operation->AskSharingOperation(i);
          member && !member->IsSecondaryFeatureUser())
        return member == operation;
    // Reached only if the set does not list this operation and all of its members are secondary.
    return true;
  }
  // A secondary user owns the features only when all the others are secondary as well.
  return std::all_of(others.begin(), others.end(),
                     [](const OPR* other) { return other->IsSecondaryFeatureUser(); });
}

// ---------------------------------------------------------------------------------------------
// Loading

bool IsLoaded(tag_t object)
{
  // A null tag counts as loaded, since there is nothing to load.
  if (object == NULL_TAG)
    return true;
  // The load state is read from the prototype; an occurrence whose prototype cannot be reached
  // counts as not loaded.
  if (OCC_is_occurrence(object))
  {
    object = OCC_ask_prototype_of_occ(object);
    if (object == NULL_TAG)
      return false;
  }
  return TAG_ask_tag_loaded(object) == 1;
}

bool EnsureIsFullyLoaded(tag_t object)
{
  DBC_REQUIRE(object != NULL_TAG);
  if (object == NULL_TAG)
    return true;
  if (OCC_is_occurrence(object))
    object = OCC_ask_prototype_of_occ(object);
  // A solid entity finds its part through its body, any other object directly. The type stays 0
  // for the latter, which tells the two apart below when no part is found.
  tag_t part = NULL_TAG;
  int   type = 0, subtype = 0;
  if (ES_solid_ask_type_and_subtype(object, &type, &subtype))
    part = Kernel::AskBodyPart(ES_solid_ask_body(object));
  else
    part = PART_ask_part_of_object(object);
  if (part == NULL_TAG)
    // Kernel entities of no part (a body being built) are in memory already.
    return type == kSolidEntityType;
  auto* partObject = OM::TagToTypedPointer<PART_part>(part);
  if (!partObject)
    return false;
  if (partObject->IsFullyLoaded())
    return true;
  // Zero means success. The result is false when loading fails, so callers must not touch the
  // object regardless.
  return PART_ensure_parts_fully_loaded({part}) == 0;
}

bool IsInprocessGeometry(tag_t entity)
{
  int type = 0, subtype = 0;
  if (!ES_solid_ask_type_and_subtype(entity, &type, &subtype) || type != kSolidEntityType)
    return false;
  // Faces and edges are traced to their body, because the features are compared by their solid
  // bodies.
  const tag_t body = ES_solid_ask_body(entity);
  if (body == NULL_TAG)
    return false;
  const OM::ClassInfo* inProcess = OM::FindClassByName("Vorn::Cam::InProcessFeature");
  if (!inProcess)
    return false;
  // Visits every object of the session until a feature of the class or a subclass claims the body.
  // A negative answer costs the full scan, so avoid calling this per face in a loop.
  for (tag_t t : OM::AllObjects())
    if (auto* feature = OM::TagToTypedPointer<Feature>(t))
      if (OM::IsSubClass(feature->ClassId(), inProcess->classId))
      {
        const std::vector<tag_t> bodies = feature->GetSolidBodiesRange();
        if (std::find(bodies.begin(), bodies.end(), body) != bodies.end())
          return true;
      }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Preview bodies

bool IsBulkBlankOn()
{
  return g_bulkBlankOn;
}

// Returns the previous state, so a nested caller can see that the mode was already on. The calls
// are not counted: the first SetBulkBlankOff ends the mode for everyone.
bool SetBulkBlankOn()
{
  const bool previous = g_bulkBlankOn;
  g_bulkBlankOn       = true;
  return previous;
}

bool SetBulkBlankOff()
{
  const bool previous = g_bulkBlankOn;
  if (!previous)
    return false;
  DBC_REQUIRE(IsBulkBlankOn());
  // Splits the recorded bodies by wanted state, so that the preview update runs once per state and
  // not once per body.
  std::vector<tag_t> toBlank, toShow;
  for (const auto& [body, blank] : g_bulkBlankStates)
    if (body != NULL_TAG)
      (blank ? toBlank : toShow).push_back(body);
  ASSO_blank_or_unblank_preview_bodies(true, toBlank);
  ASSO_blank_or_unblank_preview_bodies(false, toShow);
  // The next bulk phase must start empty, or it would apply these states again to bodies that may
  // be gone.
  g_bulkBlankStates.clear();
  g_bulkBlankOn = false;
  return previous;
}

// Moves the bodies between layers at once, even in bulk mode; just the preview update is put off.
// Unblanking uses the current work layer, not the layer a body was on before.
void BlankZqBodies(const std::vector<tag_t>& bodies, bool blank)
{
  if (bodies.empty())
    return;
  const int layer = blank ? kParkingLayer : LAYER_ask_global_work();
  for (tag_t body : bodies)
  {
    if (ES_ask_entity_layer(body) != layer)
      ES_set_layer(body, layer);
    // A later request for the same body replaces the earlier one: blank, then show, leaves it
    // shown when the mode ends.
    if (g_bulkBlankOn)
      g_bulkBlankStates[body] = blank;
  }
  if (g_bulkBlankOn)
    return;
  ASSO_blank_or_unblank_preview_bodies(blank, bodies);
}

tag_t CreateZqBody(tag_t kernelBody, int colour, int translucency, bool blank)
{
  if (kernelBody == NULL_TAG)
    return NULL_TAG;
  // Stays the original body unless the copy below succeeds, so a failed query or copy carries on
  // with the body as given.
  tag_t          body      = kernelBody;
  QB_PARTITION_t partition = NULL_TAG;
  int            count     = 0;
  QB_BODY_t*     inside    = nullptr;
  if (QB_ENTITY_ask_partition(kernelBody, &partition) == QB_ERROR_no_errors &&
      QB_PARTITION_ask_bodies(partition, &count, &inside) == QB_ERROR_no_errors && count != 1)
  {
    // A preview body needs a partition of its own: move a copy there.
    QB_ENTITY_copy_o_t options;
    QB_TRACK_r_t       tracking{};
    tag_t              copy = NULL_TAG;
    if (QB_ENTITY_copy_2(kernelBody, &options, &copy, &tracking) == QB_ERROR_no_errors)
    {
      QB_ENTITY_track_r_f(&tracking);
      // The copy takes the place of the original, whose tag is dead from here on. Callers must go
      // on with the returned tag and not the one they passed.
      QB_ENTITY_delete(1, &kernelBody);
      QB_PARTITION_t own = NULL_TAG;
      QB_PARTITION_create_empty(&own);
      QB_BODY_change_partition(copy, own);
      body = copy;
    }
  }
  // The query allocates the array of bodies, and it has to be released whether or not a copy was
  // made.
  if (inside)
    QB_MEMORY_free(inside);
  logical alive = false;
  QB_ENTITY_is(body, &alive);
  DBC_ASSERT(alive);
  const tag_t preview = ASSO_reassign_preview_body(body);
  if (preview == NULL_TAG)
    return NULL_TAG;
  ES_write_color(preview, colour);
  ES_write_translucency(preview, translucency);
  if (blank)
    ES_set_blank_status(preview, true);
  DSS_REGEN_regen_object(preview);
  // Brings the layer in line with the blank state and, in bulk mode, records the body like any
  // other.
  BlankZqBodies({preview}, blank);
  return preview;
}

// Sets the blank status and the layer directly. Unlike BlankZqBodies it runs no preview update and
// records nothing for bulk mode.
void HideZqBody(tag_t body)
{
  if (body == NULL_TAG)
    return;
  ES_set_blank_status(body, true);
  if (ES_ask_entity_layer(body) != kParkingLayer)
    ES_set_layer(body, kParkingLayer);
}

bool RemoveZqBody(tag_t body)
{
  // Read before the status is overwritten, since this is the return value. The body is blanked and
  // moved to the parking layer, not deleted, so its tag stays in use.
  const bool wasBlanked = ES_is_blanked(body);
  ES_set_blank_status(body, true);
  DSS_REGEN_regen_object(body);
  BlankZqBodies({body}, true);
  return wasBlanked;
}

// ---------------------------------------------------------------------------------------------
// Coordinate systems and names

bool CopyCSystem(CSYSTEM* source, CSYSTEM* target)
{
  if (!source || !target)
    return false;
  auto* from = dynamic_cast<CSYSTEM_xform_parms*>(source->GetParms());
  auto* to   = dynamic_cast<CSYSTEM_xform_parms*>(target->GetParms());
  // Both systems must be defined by a transform; with any other kind of definition nothing is
  // changed and the result is false.
  if (!from || !to || from->GetXform() == NULL_TAG || to->GetXform() == NULL_TAG)
    return false;
  const tag_t xf = from->GetXform(), xt = to->GetXform();
  // Copies the values into the target's own transform instead of handing over the source's tag, so
  // the two systems stay separate objects.
  XFORM_set_point(xt, XFORM_ask_point(xf));
  XFORM_set_xy_directions(xt, XFORM_ask_x_direction(xf), XFORM_ask_y_direction(xf));
  target->SetParms(to);
  SO_update_called_from_replace(target->Tag(), 2);
  return true;
}

void SetDefaultFeatureName(IFeature* feature)
{
  if (feature)
    SetDefaultFeatureNames({feature->GetTag()});
}

void SetDefaultFeatureNames(const std::vector<tag_t>& features)
{
  if (features.empty())
    return;
  IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  DBC_ASSERT(recognizer != nullptr);
  if (!recognizer)
    return;
  int n = recognizer->GetMaxUsedFeatureID();
  for (tag_t t : features)
  {
    auto* feature = OM::TagToTypedPointer<Feature>(t);
    // A feature that already has a name keeps it and uses up no number.
    if (!feature || !feature->GetUserObjectName().empty())
      continue;
    feature->SetUserObjectName(UString::Format("%s_%d", feature->GetType().utf8(), n));
    ++n;
  }
  // The counter holds the last number handed out, so the next call goes on at the number after
  // the last name given: storing n itself would leave one number out at every call.
  recognizer->SetMaxUsedFeatureID(n - 1);
}

// ---------------------------------------------------------------------------------------------
// Ordering

namespace
{
// What the ring carries for each feature: the position for the distance, and the feature itself so
// that the new order can be read back.
struct SequenceNode
{
  bool          hasData = false;
  Math::Point3  position;
  Math::Vector3 axis;
  IFeature*     feature = nullptr;
};

double nodeDistance(RING_node_s* from, RING_node_s* to)
{
  const auto* a = from ? static_cast<const SequenceNode*>(from->data) : nullptr;
  const auto* b = to ? static_cast<const SequenceNode*>(to->data) : nullptr;
  // A node without position or axis is at distance 0 from all others, so it adds no cost wherever
  // it is placed. The axis itself does not enter the distance.
  if (!a || !b || !a->hasData || !b->hasData)
    return 0.0;
  const double dx = a->position.X() - b->position.X(), dy = a->position.Y() - b->position.Y(),
               dz = a->position.Z() - b->position.Z();
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
} // namespace

bool OptimizeSequence(const std::vector<IFeature*>& features, bool option, bool keepFirst,
                      std::vector<IFeature*>& out)
{
  if (features.size() < 3)
  {
    // Fewer than three features are passed on in their given order. False says that no optimised
    // order was made, not that the output is unusable.
    out.insert(out.end(), features.begin(), features.end());
    return false;
  }
  // Sized once up front: the ring keeps pointers to these elements, and growing the vector later
  // would leave them dangling.
  std::vector<SequenceNode> nodes(features.size());
  RING_header_s*            ring = RING_create_private(nullptr, 0, __FILE__, __LINE__);
  for (std::size_t i = 0; i < features.size(); ++i)
  {
    SequenceNode& node = nodes[i];
    node.feature       = features[i];
    node.hasData =
        features[i] && features[i]->GetPosition(node.position) && features[i]->GetAxisZ(node.axis);
    RING_insert_after(ring, nullptr, &node);
  }
  // Marks where this call's entries begin, so that a failed attempt can be undone without losing
  // what the caller had.
  const std::size_t start   = out.size();
  bool              success = false;
  if (PtpOptim(ring, option ? 1 : 0, keepFirst ? ring->first : nullptr, nullptr, &nodeDistance) ==
      1)
  {
    for (RING_node_s* n = ring->first; n; n = n->next)
      out.push_back(static_cast<SequenceNode*>(n->data)->feature);
    // Guards against a ring that lost nodes: with 2 entries before and 5 features, a final size of
    // 6 means 4 were returned, and the result is dropped.
    success = out.size() - start == features.size();
  }
  RING_delete(ring);
  if (!success)
  {
    // Cuts off a partial result and appends the given order, so out gains each feature in either
    // case.
    out.resize(start);
    out.insert(out.end(), features.begin(), features.end());
  }
  return success;
}

// ---------------------------------------------------------------------------------------------
// Operations

bool SetRoleByEntity(OPR* operation, IMachiningFeature* feature, tag_t entity)
{
  auto* asFeature = crossCast<IFeature>(feature);
  if (!operation || !asFeature || entity == NULL_TAG)
    return false;
  // An area already set on the operation is kept and not replaced.
  if (!operation->ask_machining_area().empty())
    return false;
  std::vector<FeatureRole*> roles;
  asFeature->GetRoles(roles);
  for (FeatureRole* role : roles)
  {
    std::vector<tag_t> entities;
    role->GetEntities(entities);
    // Just the first entity of a role identifies it; an entity further back does not match. The
    // first role that fits is used, and the operation's answer is the result.
    if (!entities.empty() && entities.front() == entity)
      return operation->set_machining_area(role->GetName());
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Switches and callbacks

bool GetSuppressUpdateFeature()
{
  return g_suppressUpdate;
}

void SetSuppressUpdateFeature(bool suppress)
{
  g_suppressUpdate = suppress;
}

namespace
{
// Tries three sources and stops at the first that yields something: the feature that is or
// references the entity, features among its occurrences, then another manufacturing object.
// Objects and names are appended in pairs, so equal indexes belong together.
bool reportDependentObjects(tag_t entity, std::vector<tag_t>& objects, std::vector<UString>& names)
{
  int type = 0, subtype = 0;
  if (entity == NULL_TAG || (!dynamic_cast<RM_entity*>(TAG_ask_pointer_of_tag(entity)) &&
                             !ES_solid_ask_type_and_subtype(entity, &type, &subtype)))
    return false;
  if (IMachiningFeature* machining = GetMachiningFeature(entity))
    if (auto* feature = crossCast<IFeature>(machining))
    {
      objects.push_back(feature->GetTag());
      names.push_back(feature->GetFeatureName());
      return true;
    }
  bool added = false;
  // Unlike the step above, which reports one feature, this one reports every occurrence that is a
  // machining feature.
  for (tag_t occurrence : OCC_ask_occurrences_of_entity(entity))
  {
    OM::Object* object  = TAG_ask_pointer_of_tag(occurrence);
    auto*       feature = interfaceOf<IFeature>(object);
    if (feature && interfaceOf<IMachiningFeature>(object))
    {
      objects.push_back(feature->GetTag());
      names.push_back(feature->GetFeatureName());
      added = true;
    }
  }
  if (added)
    return true;
  // The referrer is known just by its tag, so it gets a general localised label in place of a
  // feature name.
  tag_t referrer = NULL_TAG;
  if (GeometryUtils::IsReferencedByManufacturingObject(entity, &referrer))
  {
    objects.push_back(referrer);
    names.emplace_back(System::L10N::Localize("Cam_FeatureUtils",
                                              "FindFeaturesReferencingGeometry_CAMObject",
                                              "CAM object", "Replacement Assistant", nullptr));
    return true;
  }
  return false;
}

const System::EnvironmentVariable& dependentsSwitch()
{
  // Built at the first call and then kept, so it does not depend on the order in which static
  // objects are set up at load.
  static const System::EnvironmentVariable variable(
      "ZQ_CAM_ENABLE_REPLACEMENT_ASSISTANT_MATCH_OBJECTS_WITH_DEPENDENTS_ONLY");
  return variable;
}
} // namespace

void RegisterCallbacks()
{
  // The switch is tested at registration, not inside the callback, so enabling it later has no
  // effect until this function runs again.
  if (dependentsSwitch().IsEnabled())
    PEM_RegisterCallbackToReportDependentObjects(&reportDependentObjects);
}
} // namespace Vorn::Cam::FeatureUtils
