/*
 * Builds records that tag one solid face and pairs entities between two such faces. init_object
 * stores the face and its body through NCFEAT_tagged, then adds a role if the record has none.
 * ask_matching_entity first makes sure that both faces have the same surface type, pairs the faces
 * directly and leaves edges to matchingEdge.
 */
#include "ncfeat/NCFEAT_face.h"

#include "kernel/EntityInterrogator.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_edge.h"
#include "part/Part.h"

#include <algorithm>

namespace Vorn
{
int NCFEAT_face::ThisClassId = 0;

namespace
{
constexpr int kCylinderFace = 4002;
constexpr int kConeFace     = 4003;
constexpr int kCircleEdge   = 3002;

// The two edges of a face when it has exactly two and both are circular.
bool twoCircles(const std::vector<tag_t>& edges)
{
  return edges.size() == 2 &&
         std::all_of(edges.begin(), edges.end(),
                     [](tag_t e) { return VK_edge_ask_type(e) == kCircleEdge; });
}

double radiusOf(tag_t edge)
{
  double radius = 0.0;
  VK_curve_ask_radius(edge, &radius);
  return radius;
}

// Index of the larger of two circular edges; with equal radii the first counts as the larger.
std::size_t larger(const std::vector<tag_t>& edges)
{
  return radiusOf(edges[1]) > radiusOf(edges[0]) ? 1 : 0;
}
} // namespace

NCFEAT_face* NCFEAT_faceFactory::object(tag_t owner, const UString& type, tag_t face,
                                        bool fileTagged)
{
  auto* record = Cam::Schema::NewObject<NCFEAT_face>();
  record->init_object(owner, type, face, fileTagged);
  return record;
}

void NCFEAT_face::init_object(tag_t owner, const UString& type, tag_t face, bool fileTagged)
{
  NCFEAT_tagged::init_object(owner, type, face, NCFEAT_edge::BodyOfLoadedEntity(face), fileTagged);
  std::vector<Cam::FeatureRole*> roles;
  // The roles are read after the base class has run, so roles already present by then are kept and
  // no second one is added.
  GetRoles(roles);
  if (!roles.empty())
    return;
  const bool round = Cam::IEntityInterrogator::IsHoleGeometry(face) ||
                     Cam::IEntityInterrogator::IsBossGeometry(face);
  AddRole(UString(round ? kCylinderRole : kGeometryRole), {face});
}

CSO* NCFEAT_face::create_dup(const char*)
{
  return NCFEAT_faceFactory::object(CONTEXT_ask_work_part(), GetType(), ask_feature_tag(),
                                    GetTaggedByFile());
}

bool NCFEAT_face::ask_matching_entity(tag_t otherRecord, tag_t entity, tag_t* match)
{
  // Cleared before the checks, so each false return leaves 0 in *match. A null match is refused
  // just below.
  if (match)
    *match = NULL_TAG;
  const auto* other = OM::TagToTypedPointer<NCFEAT>(otherRecord);
  if (!match || !other || entity == NULL_TAG)
    return false;
  const tag_t face = ask_feature_tag(), otherFace = other->ask_feature_tag();
  if (face == NULL_TAG || otherFace == NULL_TAG ||
      VK_face_ask_type(face) != VK_face_ask_type(otherFace))
    return false;
  int type = 0, subtype = 0;
  if (!ES_solid_ask_type_and_subtype(entity, &type, &subtype))
    return false;
  if (subtype == VK_solid_face_subtype)
  {
    // A face other than the record's own leaves *match at 0, and the method returns false.
    if (entity == face)
      *match = otherFace;
  }
  else if (subtype == VK_solid_edge_subtype)
    *match = matchingEdge(face, otherFace, entity);
  return *match != NULL_TAG;
}

// Finds the edge's position in this face's list and turns it into an edge of the other face. An
// edge that does not bound this face gives 0.
tag_t NCFEAT_face::matchingEdge(tag_t face, tag_t otherFace, tag_t edge) const
{
  std::vector<tag_t> own, others;
  VK_face_ask_edges_sm(face, own);
  VK_face_ask_edges_sm(otherFace, others);
  const auto at = std::find(own.begin(), own.end(), edge);
  if (at == own.end())
    return NULL_TAG;
  const std::size_t index = static_cast<std::size_t>(at - own.begin());
  switch (VK_face_ask_type(face))
  {
  case kConeFace:
  {
    // The two rims of a cone are told apart by their radii, whatever order the faces list them.
    if (!twoCircles(own) || !twoCircles(others))
      return NULL_TAG;
    // Example: own radii 5 and 10, the other's 10 and 5. Edge 0 is the smaller one here; the
    // larger of the others is at 0, so 1 - 0 picks edge 1, also of radius 5.
    const bool isLarger = index == larger(own);
    return others[isLarger ? larger(others) : 1 - larger(others)];
  }
  case kCylinderFace:
  {
    if (!twoCircles(own) || !twoCircles(others))
      return NULL_TAG;
    // Cylinder rims can have equal radii, so convexity tells them apart. If one rim of the other
    // face is convex and one is not, exactly one candidate fits.
    const int convexity = vkcnvx(edge);
    tag_t     same      = NULL_TAG;
    int       count     = 0;
    for (const tag_t candidate : others)
      if (vkcnvx(candidate) == convexity)
      {
        same = candidate;
        ++count;
      }
    // With two fitting rims, or none, convexity decides nothing and the position in the list is
    // used.
    return count == 1 ? same : others[index];
  }
  default:
    // Other surfaces are paired by position, which needs lists of equal length; this also keeps
    // index within range.
    return own.size() == others.size() ? others[index] : NULL_TAG;
  }
}

bool NCFEAT_face::HasBody(tag_t body) const
{
  return AcceptsBody(body);
}

tag_t NCFEAT_face::ask_feature_body_tag() const
{
  return SolidBodyOfEntity();
}
} // namespace Vorn
