// The choice of one reading per found feature, from where a tool can reach it, and of few
// directions over the features of a body.
#include "recognition/Cam_FeatureRecognizer.h"

#include "cam/Ncgrp.h"
#include "engine/DBC.h"
#include "foundation/Cam_AxisDirection.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_McsDirection.h"
#include "foundation/Cam_PointDirection.h"
#include "foundation/Cam_TypedObject.h"
#include "foundation/Cam_VectorDirection.h"
#include "kernel/vk.h"
#include "modl/FeatureRecord.h"
#include "modl/SymbolicThread.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/NCFEAT_advanced_hole.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "recognition/Cam_FeatureManagerHooks.h"
#include "sys/ProgressMeter.h"
#include "sys/Tolerance.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Vorn::Cam
{
namespace
{
// Settles which of several readings of a machining feature survives and which way the survivors
// face, judged by allowed directions and by what can be reached past the bodies. ChooseCandidate
// keeps one reading of a group, remembers a second in m_alternatives and logs the others for
// deletion. FilterFeaturesAccordingToDirection then lets features with a single possible direction
// fix a set of directions, fits the undecided ones to that set, and turns or deletes records. The
// filter needs an access direction set beforehand, and it empties m_alternatives, so groups must
// be chosen before it runs.
constexpr double kSame             = 1e-6;
constexpr int    kCoordinateSystem = 59;

// Compares the vectors themselves, not their angle: (0,0,1) and (0,0,2) differ, and so do opposite
// directions. Inputs should therefore have equal length.
bool same(const Math::Vector3& a, const Math::Vector3& b)
{
  return (a - b).Length() <= kSame;
}

// Gives null both for a tag without an object and for an object of another class.
NCFEAT* recordOf(tag_t tag)
{
  return dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
}

// Only logs the object; the filter runs the update once its own deletions are logged.
void deleteRecord(tag_t tag)
{
  if (OM::Object* object = OM_ask_object_of_tag(tag))
    UPDATE_log_object_to_delete(object);
}

void addOnce(std::vector<Math::Vector3>& list, const Math::Vector3& direction)
{
  if (std::none_of(list.begin(), list.end(),
                   [&](const Math::Vector3& d) { return same(d, direction); }))
    list.push_back(direction);
}
} // namespace

// The three overloads replace the same member, so the last call decides which rule applies.
void FeatureRecognizer::SetDirectionVector(const Math::Point3& point, const Math::Vector3& axis,
                                           bool flag)
{
  m_machAccessDirection = std::make_unique<AxisDirection>(point, axis, flag);
}

void FeatureRecognizer::SetDirectionVector(const Math::Point3& point, bool flag)
{
  m_machAccessDirection = std::make_unique<PointDirection>(point, flag);
}

void FeatureRecognizer::SetDirectionVector(const std::vector<Math::Vector3>& directions,
                                           double                            tolerance)
{
  m_machAccessDirection = std::make_unique<VectorDirection>(directions, tolerance);
}

// Takes the first reading that is both allowed and accessible. Failing that, it takes the allowed
// one with the largest reported distance: blocked readings with distances 5, 12 and 9 give the
// second. An empty group adds nothing to found.
void FeatureRecognizer::ChooseCandidate(const std::vector<tag_t>& group,
                                        const std::vector<tag_t>& bodies, std::vector<tag_t>& found)
{
  const bool favourite = m_favoriteDirection.Length() > kSame;
  // The caller's access direction holds again after the group: the favourite only stands in for
  // it while the group is chosen.
  std::unique_ptr<MachAccessDirection> callers;
  if (favourite)
  {
    // Moved rather than copied, so it must be handed back before either exit below.
    callers               = std::move(m_machAccessDirection);
    m_machAccessDirection = std::make_unique<VectorDirection>(
        std::vector<Math::Vector3>{m_favoriteDirection}, 89.999999);
  }
  // The group size serves as the mark for "nothing chosen yet".
  std::size_t chosen = group.size();
  double      best   = 0.0;
  for (std::size_t i = 0; i < group.size(); ++i)
  {
    NCFEAT* candidate = recordOf(group[i]);
    DBC_ASSERT(candidate != nullptr, "featureCandidate != NULL");
    if (candidate == nullptr)
      continue;
    Math::Point3  origin;
    Math::Vector3 direction(0.0, 0.0, 1.0);
    candidate->GetOrigin(origin);
    candidate->GetDirection(direction);
    if (m_machAccessDirection->IsDirectionAllowed(origin, direction))
    {
      double distance = 0.0;
      if (FeatureUtils::IsDirectionAccessible(bodies, origin, direction, distance))
      {
        chosen = i;
        break;
      }
      // The margin lets an earlier reading win a tie, and a blocked reading with distance zero is
      // never picked here.
      if (distance > best + kSame)
      {
        chosen = i;
        best   = distance;
      }
    }
    // With a favourite direction set, a group without a suitable reading still keeps its last one,
    // so the feature is not lost at this stage.
    if (chosen == group.size() && i + 1 == group.size() && favourite)
      chosen = i;
  }
  if (favourite)
    m_machAccessDirection = std::move(callers);
  if (chosen == group.size())
  {
    for (const tag_t tag : group)
      deleteRecord(tag);
    return;
  }
  found.push_back(group[chosen]);
  // The first reading other than the chosen one is kept as the second direction. In a group of
  // three with index 2 chosen, index 0 is remembered and index 1 is deleted.
  if (group.size() >= 2)
    m_alternatives[group[chosen]] = group[chosen == 0 ? 1 : 0];
  // For a single reading the test stops at i != chosen, so the map lookup does not insert an empty
  // entry.
  for (std::size_t i = 0; i < group.size(); ++i)
    if (i != chosen && group[i] != m_alternatives[group[chosen]])
      deleteRecord(group[i]);
}

// A feature without an entry in favourites has no usable direction and is dropped. Index 0 leaves
// a record as it is; any other index means it must be turned.
void FeatureRecognizer::FilterFeaturesAccordingToDirection(std::vector<tag_t>& features)
{
  DBC_ASSERT(m_machAccessDirection != nullptr, "m_machAccessDirection != NULL");
  if (m_progressMeter)
    m_progressMeter->StartSubStep(features.size());
  std::map<tag_t, int> favourites;
  GetFavoriteFeatureAlternatives(features, favourites);
  std::vector<tag_t> kept;
  for (const tag_t tag : features)
  {
    const auto it = favourites.find(tag);
    if (it == favourites.end())
      deleteRecord(tag);
    else
    {
      kept.push_back(tag);
      NCFEAT* record = recordOf(tag);
      if (it->second != 0 && record != nullptr)
      {
        const auto alternative = m_alternatives.find(tag);
        // Copying the remembered reading takes precedence over flipping, and it has to happen
        // before the alternatives are deleted below.
        if (alternative != m_alternatives.end() && recordOf(alternative->second) != nullptr)
          record->Copy(static_cast<const TypedObject*>(recordOf(alternative->second)));
        else if (dynamic_cast<NCFEAT_advanced_hole*>(record) != nullptr ||
                 (dynamic_cast<NCFEAT_mfgftr*>(record) != nullptr &&
                  record->AskSearchMethod() != 1))
          record->FlipDirection(false);
      }
    }
    if (m_progressMeter)
      m_progressMeter->AdvanceCurrentStep(1);
  }
  features = kept;
  // Covers the alternatives of dropped features too, since the map is walked whole. Their content
  // has already been copied where it was needed.
  for (const auto& [feature, alternative] : m_alternatives)
    deleteRecord(alternative);
  m_alternatives.clear();
  UPDATE_do_update_hidden();
  if (m_progressMeter)
    m_progressMeter->EndCurrentStep();
}

// Fills both multimaps in step: the nth index of a tag belongs to its nth direction, because equal
// keys keep their insertion order. Index 0 is the record's present direction and 1 its second.
void FeatureRecognizer::GetAllowedFeatureAlternatives(
    const std::vector<tag_t>& features, std::multimap<tag_t, int>& allowed,
    std::multimap<tag_t, Math::Vector3>& directions)
{
  std::vector<tag_t> bodies;
  CollectBodies(bodies);
  for (const tag_t tag : features)
  {
    NCFEAT* record = recordOf(tag);
    if (record == nullptr)
      continue;
    std::vector<Math::Vector3> vectors;
    std::vector<Math::Point3>  points;
    record->ask_vectors(vectors, points);
    // A record that knows no other direction of its own turns by copying the reading kept beside
    // it: that reading's direction is its second one.
    if (vectors.size() == 1 && points.size() == 1)
      if (const auto it = m_alternatives.find(tag); it != m_alternatives.end())
        if (NCFEAT* alternative = recordOf(it->second))
        {
          Math::Point3  origin;
          Math::Vector3 direction;
          if (alternative->GetOrigin(origin) && alternative->GetDirection(direction))
          {
            vectors.push_back(direction);
            points.push_back(origin);
          }
        }
    // Points and vectors are used in pairs, so a surplus in either list is ignored.
    const std::size_t n = std::min(vectors.size(), points.size());
    DBC_ASSERT(n > 0, "n_vectors > 0");
    if (n == 0)
      continue;
    double     d0 = 0.0, d1 = 0.0;
    const bool a0 = m_machAccessDirection->IsDirectionAllowed(points[0], vectors[0]);
    const bool r0 = FeatureUtils::IsDirectionAccessible(bodies, points[0], vectors[0], d0);
    bool       a1 = false, r1 = false;
    if (n > 1)
    {
      a1 = m_machAccessDirection->IsDirectionAllowed(points[1], vectors[1]);
      r1 = FeatureUtils::IsDirectionAccessible(bodies, points[1], vectors[1], d1);
    }
    // A blocked first direction still counts when it is the only one, or when the second is
    // blocked too and reaches no farther: distances 40 and 25 let index 0 in.
    if (a0 && (r0 || m_ignoreAccessibility || n == 1 || (!r1 && d1 - kSame < d0)))
    {
      allowed.emplace(tag, 0);
      directions.emplace(tag, vectors[0]);
    }
    // The second direction gets no such allowance; it must be accessible unless accessibility is
    // ignored.
    if (a1 && (r1 || m_ignoreAccessibility))
    {
      allowed.emplace(tag, 1);
      directions.emplace(tag, vectors[1]);
    }
  }
}

// Works in two passes so that the result does not depend on the order of the features: chosen is
// complete before any undecided feature is compared with it.
void FeatureRecognizer::GetFavoriteFeatureAlternatives(const std::vector<tag_t>& features,
                                                       std::map<tag_t, int>&     favourites)
{
  std::multimap<tag_t, int>           allowed;
  std::multimap<tag_t, Math::Vector3> directions;
  GetAllowedFeatureAlternatives(features, allowed, directions);
  std::vector<Math::Vector3> chosen;
  for (const tag_t tag : features)
    if (allowed.count(tag) == 1)
    {
      favourites[tag] = allowed.find(tag)->second;
      addOnce(chosen, directions.find(tag)->second);
    }
  // The favourite is the direction set by the user of the class, else the tool axis of the work
  // part, else +Z.
  Math::Vector3 favourite(0.0, 0.0, 1.0);
  if (m_favoriteDirection.Length() > kSame)
    favourite = m_favoriteDirection;
  else if (Math::Vector3 axis; AskMcsToolAxis(axis))
    favourite = axis;
  // Without this seed the undecided features would have nothing to be measured against.
  if (chosen.empty())
    chosen.push_back(favourite);
  for (const tag_t tag : features)
    if (allowed.count(tag) > 1)
      favourites[tag] = GetFavoriteFeatureDirection(tag, allowed, directions, chosen, favourite);
}

// The feature must have at least one entry in both maps, as the first entries are read without a
// check.
int FeatureRecognizer::GetFavoriteFeatureDirection(
    tag_t feature, const std::multimap<tag_t, int>& allowed,
    const std::multimap<tag_t, Math::Vector3>& directions, const std::vector<Math::Vector3>& chosen,
    const Math::Vector3& favourite) const
{
  const auto [first, last]   = allowed.equal_range(feature);
  const auto [dFirst, dLast] = directions.equal_range(feature);
  // A threaded feature is machined from where its thread is cut. A record just found links its
  // threads only when it is refreshed, so its faces are asked.
  if (auto* record = OM::TagToTypedPointer<NCFEAT>(feature))
  {
    FEATURE_RECORD* thread = record->GetSymbolicThread();
    if (!thread)
    {
      std::vector<tag_t> faces;
      record->GetFaces(faces);
      const std::set<OM::Object*> threads = ThreadsOnFaces(faces);
      if (!threads.empty())
        thread = OM::DynamicCast<FEATURE_RECORD>(*threads.begin());
    }
    // AskThreadDirection returns true for a thread that must not steer, hence the negation. The
    // length test rejects a zero direction.
    if (Math::Vector3 threadDirection;
        thread && !AskThreadDirection(thread, threadDirection) && threadDirection.Length() > kSame)
    {
      if (same(threadDirection, dFirst->second))
        return first->second;
      // A thread direction that differs from the first entry is taken to mean the second, without
      // comparing the two.
      if (allowed.count(feature) > 1)
        return first->second + 1;
    }
  }
  int    bestIndex    = first->second;
  // Two is the distance between opposite unit vectors, the largest possible.
  double bestDistance = 2.0;
  auto   direction    = dFirst;
  for (auto entry = first; entry != last && direction != dLast; ++entry, ++direction)
  {
    const bool isChosen =
        std::any_of(chosen.begin(), chosen.end(),
                    [&](const Math::Vector3& c) { return same(c, direction->second); });
    // Ends the search even if an earlier entry is equally near. With +Z and -Z both chosen and -Z
    // the favourite, both have distance 0, yet -Z wins.
    if (isChosen && same(direction->second, favourite))
      return entry->second;
    const double distance = MinDistanceToDirections(direction->second, chosen);
    // With only +Z chosen, -Z lies at 2 and +X at about 1.414, so +X is taken. Ties keep the
    // earlier entry.
    if (distance < bestDistance - kSame)
    {
      bestIndex    = entry->second;
      bestDistance = distance;
    }
  }
  return bestIndex;
}

// The result tells whether the thread is excluded, not whether the call succeeded. The direction
// is the reversed axis of the first arc and stays untouched when there are no arcs.
bool FeatureRecognizer::AskThreadDirection(FEATURE_RECORD* thread, Math::Vector3& direction)
{
  const tag_t          tag = thread->Tag();
  THD_symb_thd_parms_t parms;
  // The thread record's two kind fields: 0 and 1 mark a thread the tool is not steered by.
  const bool excluded = THD_get_symb_thd_parms(tag, &parms) == 0 && parms.ints.size() > 2 &&
                        parms.ints[1] == 0 && parms.ints[2] == 1;
  std::vector<THD_arc_t> arcs;
  THD_ask_thread_arcs(tag, &arcs);
  DBC_ASSERT(!arcs.empty(), "nArcs > 0");
  if (!arcs.empty())
    direction = Math::Vector3(-arcs[0].axis[0], -arcs[0].axis[1], -arcs[0].axis[2]);
  return excluded;
}

// An empty list gives 2, the same as an opposite direction.
double FeatureRecognizer::MinDistanceToDirections(const Math::Vector3&              direction,
                                                  const std::vector<Math::Vector3>& directions)
{
  double smallest = 2.0;
  for (const Math::Vector3& d : directions)
    smallest = std::min(smallest, (direction - d).Length());
  return smallest;
}

bool FeatureRecognizer::AskFloorNormal(tag_t face, Math::Vector3& normal)
{
  // A plane's data give the face's own normal, out of the material.
  double dir[3] = {0.0, 0.0, 0.0};
  int    type   = 0;
  // A failed query or another face type leaves normal unchanged.
  if (VK_face_ask_data(face, &type, nullptr, dir, nullptr, nullptr, nullptr, nullptr) != 0 ||
      type != 4001)
    return false;
  normal = Math::Vector3(dir[0], dir[1], dir[2]);
  return true;
}

// Appends points inset from the boundary of a planar face, in part units. Other faces and failed
// queries add nothing.
void FeatureRecognizer::AskRayPoints(tag_t face, std::vector<Math::Point3>& points)
{
  if (VK_face_ask_type(face) != 4001)
    return;
  double kernelToPart = 1000.0, partToKernel = 0.001;
  PART_ask_ov_scale_factors(face, &kernelToPart, &partToKernel);
  const tag_t  part   = CONTEXT_ask_work_part();
  const double offset = part != NULL_TAG && PART_ask_units(part) == 1 ? 0.03 : 0.075;
  std::vector<std::array<double, 3>> samples;
  // The offset is in part lengths and the kernel wants its own: with the starting factors 0.075
  // becomes 0.000075, and a returned 0.05 becomes 50.
  if (VK_face_ask_offset_boundary(face, offset * partToKernel, samples) != 0)
    return;
  for (const auto& p : samples)
    points.emplace_back(p[0] * kernelToPart, p[1] * kernelToPart, p[2] * kernelToPart);
}

// True only if the vector equals the outward normal component by component. A vector pointing the
// opposite way fails, although it is parallel.
bool FeatureRecognizer::IsPlanarFaceParallel(tag_t face, const Math::Vector3& vector)
{
  Math::Vector3 normal;
  if (!AskFloorNormal(face, normal))
    return false;
  const double tolerance = EQ_ask_length_tolerance();
  return std::fabs(normal.X() - vector.X()) <= tolerance &&
         std::fabs(normal.Y() - vector.Y()) <= tolerance &&
         std::fabs(normal.Z() - vector.Z()) <= tolerance;
}

bool FeatureRecognizer::AskMcsToolAxis(Math::Vector3& axis) const
{
  const auto& services = FeatureManagerHooks::Get();
  const tag_t part     = CONTEXT_ask_work_part();
  // The hook is optional; without it or a work part, the favourite falls back to +Z.
  if (!services.askMcsToolAxis || part == NULL_TAG)
    return false;
  // The machine coordinate system groups that name their coordinate system, in the part's order.
  for (const tag_t group : PART_cycle_objects(part, NCGEOM_orient::ThisClassId))
    if (const auto* mcs = OM::TagToTypedPointer<NCGEOM_orient>(group);
        mcs && mcs->IsIndexDefined(kCoordinateSystem) && services.askMcsToolAxis(group, axis))
      return true;
  return false;
}
} // namespace Vorn::Cam
