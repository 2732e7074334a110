/*
 * Ranks a list of operations by the straight distance from the end of the reference's path to the
 * start of each operation's path, and returns the group with the smallest distance. The list form
 * of DoEvaluation leaves the work to findNearest and then reports the objects missing from its
 * result. findNearest moves the reference point into the first object's component once; the
 * measured starts are used as they come. The order of the list therefore matters, as its first
 * object sets the coordinates.
 */
#include "engine/Cam_FilterObjectShortestDistance.h"

#include "cam/Opr.h"
#include "cam/ToolPath.h"
#include "engine/Cam_FilterComponents.h"
#include "engine/DBC.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "sys/Assert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace Vorn::Cam
{
namespace
{
struct PathPlace
{
  double position[3]  = {0.0, 0.0, 0.0};
  double direction[3] = {0.0, 0.0, 1.0};
};

// Where an operation's available tool path ends (end) or starts, in its part's units.
bool pathPlace(const OPR* operation, bool end, PathPlace& place)
{
  if (!operation || !OPR_ask_tool_path_available(operation))
    return false;
  // The expanded path is owned here and released on return; the position and direction are written
  // into the caller's arrays before that.
  const std::unique_ptr<IMotionPath> path = OPR_expand_path(operation);
  if (!path)
    return false;
  return end ? PATH_ask_motion_path_end(path.get(), place.position, place.direction)
             : PATH_ask_motion_path_start(path.get(), place.position, place.direction);
}

// The component occurrence of a parameter object's part geometry, asked in the object's part.
tag_t componentOccurrence(const PARAM* pContext)
{
  DBC_REQUIRE(pContext != nullptr);
  if (!pContext)
    return NULL_TAG;
  // A look-up that fails is not told apart from geometry without an occurrence: both leave the
  // null tag, which findNearest refuses.
  tag_t occurrence = NULL_TAG;
  Part::Context::CoreContextStateSaver::ExecuteWithRootPart(
      Part::GetPartTagOfObject(pContext),
      [&] { FilterComponents::PartOccurrenceOfGeometry(pContext, occurrence); });
  return occurrence;
}

bool toolPathPosition(const OPR* pOperation, PathPlace& place)
{
  DBC_REQUIRE(pOperation != nullptr);
  if (!pathPlace(pOperation, false, place))
    return false;
  FilterComponents::ShowDebugMarker(place.position, place.direction, false, false);
  return true;
}
} // namespace

FilterObjectShortestDistance::FilterObjectShortestDistance()
    : Filter("ObjectShortestDistanceFilter")
{
}

FilterObjectShortestDistance::~FilterObjectShortestDistance() = default;

void FilterObjectShortestDistance::SetReferences(const std::vector<OM::Object*>& references)
{
  // The whole list is kept, as pointers to objects owned elsewhere, though findNearest measures
  // from the first one.
  m_references = references;
}

bool FilterObjectShortestDistance::DoEvaluation(OM::Object*)
{
  return true;
}

std::vector<OM::Object*>
FilterObjectShortestDistance::DoEvaluation(const std::vector<OM::Object*>& objects)
{
  std::vector<OM::Object*> nearest = findNearest(objects);
  for (OM::Object* object : objects)
    if (std::find(nearest.begin(), nearest.end(), object) == nearest.end())
      Report(0, object, UString("did not pass"));
  return nearest;
}

std::vector<OM::Object*>
FilterObjectShortestDistance::findNearest(const std::vector<OM::Object*>& objects) const
{
  std::vector<OM::Object*> result;
  if (m_references.empty() || objects.empty())
    return result;
  const auto* pContext = dynamic_cast<const PARAM*>(objects.front());
  DBC_ASSERT(pContext != nullptr);
  // With checking off the contract is not checked: without a context there is nothing to map
  // the reference into, so nothing is found nearest.
  if (!pContext)
    return result;

  // The reference position, mapped out of the reference's component and into the context's.
  FILTER_CHECK_AS(PreconditionViolation, !m_references.empty(), "!m_vecRefObjects.empty()");
  PathPlace   reference;
  // A first reference that is no operation becomes null here, and pathPlace answers false for
  // null, so the result is empty.
  const auto* referenceOperation = dynamic_cast<const OPR*>(m_references.front());
  if (!pathPlace(referenceOperation, true, reference))
    return result;
  const PARAM* pParamReference = referenceOperation;
  DBC_ASSERT(pParamReference != nullptr);
  const tag_t tagPartOccReference = componentOccurrence(pParamReference);
  const tag_t tagPartOccContext   = componentOccurrence(pContext);
  if (!ERROR_ALWAYS(tagPartOccReference != NULL_TAG && tagPartOccContext != NULL_TAG))
    return result;
  // The order counts: out of the reference's component first, then into the context's. Point and
  // direction go through separate calls because a shift of the component moves a point but leaves
  // a direction unchanged.
  OCC_untrans_part_occ_point(tagPartOccReference, reference.position);
  OCC_transform_part_occ_point(tagPartOccContext, reference.position);
  OCC_untrans_part_occ_direct(tagPartOccReference, reference.direction);
  OCC_transform_part_occ_direct(tagPartOccContext, reference.direction);
  FilterComponents::ShowDebugMarker(reference.position, reference.direction, true, true);

  // Objects by distance, each distance's objects in input order.
  std::map<double, std::vector<OM::Object*>> byDistance;
  for (OM::Object* object : objects)
  {
    // The largest double stands for "not measured" and sorts behind the real distances.
    double    distance = std::numeric_limits<double>::max();
    PathPlace place;
    if (const auto* operation = dynamic_cast<const OPR*>(object);
        operation && toolPathPosition(operation, place))
      distance = std::hypot(place.position[0] - reference.position[0],
                            place.position[1] - reference.position[1],
                            place.position[2] - reference.position[2]);
    // Ties need exactly equal doubles, as no tolerance is applied. Distances 5, 3, unmeasured, 3
    // give the keys 3, 5 and the maximum, and the second and fourth objects are returned.
    byDistance[distance].push_back(object);
  }
  // The map has at least one entry, because an empty list was turned away at the top.
  return byDistance.begin()->second;
}
} // namespace Vorn::Cam
