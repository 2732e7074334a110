// Collinear hole groups: holes on one axis that one tool can machine in a row (through several
// lugs, say), kept on one body unless asked otherwise and broken where the gap between two holes
// is wider than the tolerance.
#include "feature_groups/mfm.h"

#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "om/ObjectStore.h"
#include "sys/Assert.h"
#include "sys/Ring.h"

#include <algorithm>
#include <list>
#include <optional>

using namespace Vorn;

namespace
{
constexpr double kTolerance = 1e-10;
using Group                 = std::vector<NCFEAT*>;

tag_t bodyOf(NCFEAT* member)
{
  // The body of the first solid face; a hole without one is a fault of its record.
  const tag_t solid = NCFEAT_ask_body_of_entity(member);
  ERROR_ASSERT(solid != NULL_TAG);
  return solid;
}

// The group split by body: each member whose body is not yet used with the later members on its
// body, when there is at least one.
std::vector<Group> byBody(const Group& group)
{
  std::vector<tag_t> bodies;
  for (NCFEAT* member : group)
    bodies.push_back(bodyOf(member));
  std::vector<Group> pieces;
  std::vector<tag_t> used;
  for (std::size_t i = 0; i < group.size(); ++i)
  {
    if (std::find(used.begin(), used.end(), bodies[i]) != used.end())
      continue;
    used.push_back(bodies[i]);
    Group piece{group[i]};
    for (std::size_t j = i + 1; j < group.size(); ++j)
      if (bodies[j] == bodies[i])
        piece.push_back(group[j]);
    if (piece.size() > 1)
      pieces.push_back(std::move(piece));
  }
  return pieces;
}

// Holes ordered by their extreme points along the first one's axis, the furthest ahead first.
void orderAlongAxis(Group& group)
{
  Math::Vector3 axis;
  Math::Point3  point;
  if (group.size() < 3 || !NCFEAT_ask_hole_axis(group.front(), &axis, &point))
    return;
  for (std::size_t a = 0; a < group.size(); ++a)
    for (std::size_t b = a + 1; b < group.size(); ++b)
      if (!NCFEAT_is_max_point_ahead(group[a], group[b], &axis, &point))
        std::swap(group[a], group[b]);
}

// The group cut after every member whose gap to the next is not below the limit; pieces of one
// member are dropped. None when no gap exceeds the limit: the group stays whole.
std::optional<std::vector<Group>> byGaps(const Group& group, double limit)
{
  std::vector<double> gaps;
  bool                wide = false;
  for (std::size_t i = 0; i + 1 < group.size(); ++i)
  {
    gaps.push_back(NCFEAT_ask_hole_distance(group[i], group[i + 1]));
    wide = wide || gaps.back() > limit;
  }
  if (!wide)
    return std::nullopt;
  std::vector<Group> pieces;
  Group              piece;
  for (std::size_t i = 0; i < group.size(); ++i)
  {
    piece.push_back(group[i]);
    if (i + 1 == group.size() || gaps[i] >= limit)
    {
      if (piece.size() > 1)
        pieces.push_back(piece);
      piece.clear();
    }
  }
  return pieces;
}

// Replaces each group that splits by its pieces, which go to the front of the list in their
// order; a group the split leaves whole stays where it is.
template <class Split> void replaceSplit(std::list<Group>& groups, Split split)
{
  std::vector<std::list<Group>::iterator> original;
  for (auto it = groups.begin(); it != groups.end(); ++it)
    original.push_back(it);
  for (const auto it : original)
  {
    const std::optional<std::vector<Group>> pieces = split(*it);
    if (!pieces)
      continue;
    groups.insert(groups.begin(), pieces->begin(), pieces->end());
    groups.erase(it);
  }
}
} // namespace

RING_header_s* MFM_get_collinear_holes(const tag_t* tags, int count, double tolerance,
                                       bool acrossBodies, CMEM_pool_s* pool)
{
  if (!tags || count < 2 || !pool)
    return nullptr;
  Group candidates;
  for (int i = 0; i < count; ++i)
    if (auto* hole = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tags[i]));
        hole && NCFEAT_has_coaxial_cylinders(hole))
      candidates.push_back(hole);
  if (candidates.size() < 2)
    return nullptr;

  // Each hole with the later holes on its axis: the partners in order, then the hole itself.
  std::list<Group>  groups;
  std::vector<bool> taken(candidates.size(), false);
  for (std::size_t i = 0; i < candidates.size(); ++i)
  {
    if (taken[i])
      continue;
    Group group;
    for (std::size_t j = i + 1; j < candidates.size(); ++j)
      if (!taken[j] && NCFEAT_is_collinear_holes(candidates[i], candidates[j]))
      {
        group.push_back(candidates[j]);
        taken[j] = true;
      }
    taken[i] = true;
    if (group.empty())
      continue;
    group.push_back(candidates[i]);
    groups.push_back(std::move(group));
  }
  if (groups.empty())
    return nullptr;

  if (!acrossBodies)
    replaceSplit(groups,
                 [](const Group& group) -> std::optional<std::vector<Group>>
                 {
                   const tag_t first = bodyOf(group.front());
                   if (std::all_of(group.begin(), group.end(),
                                   [&](NCFEAT* member) { return bodyOf(member) == first; }))
                     return std::nullopt;
                   return byBody(group);
                 });
  if (tolerance > kTolerance)
  {
    for (Group& group : groups)
      orderAlongAxis(group);
    replaceSplit(groups, [&](const Group& group) { return byGaps(group, tolerance + kTolerance); });
  }
  groups.remove_if([](const Group& group) { return group.size() < 2; });

  RING_header_s* ring = RING_create_in_pool_private(nullptr, 0, pool, __FILE__, __LINE__);
  for (const Group& group : groups)
  {
    RING_header_s* members = RING_create_in_pool_private(nullptr, 0, pool, __FILE__, __LINE__);
    for (NCFEAT* member : group)
      RING_insert_after(members, nullptr, member);
    RING_set_node_subring(RING_insert_after(ring, nullptr, nullptr), members);
  }
  return ring;
}
