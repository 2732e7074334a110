/*
 * Sorts the NC features of a geometry group into classes and removes from the group those that do
 * not belong. FBM_geom_classify reads the features kind by kind, compares the criteria values of
 * each with the classes already in the supergroup and opens a new class when none fits; a customer
 * exit may then exchange the classes. The walking and moving functions work on the rings alone,
 * while the accessibility functions, the merge of the exit's result and the deletion of a class's
 * features also change the group's own list. Rings, cells and criteria records lie in the caller's
 * pool, but the texts in the criteria do not, so they must be released before the nodes that lead
 * to them are deleted.
 */
#include "feature_groups/fbm_geom.h"

#include "cam/Opr.h"
#include "cam/Param.h"
#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/FBM_geom_tool_axis.h"
#include "feature_groups/mfm.h"
#include "feature_sets/Cam_FeatureGroupClassify.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/NCFEAT_arc.h"
#include "ncfeat/NCFEAT_edge.h"
#include "ncfeat/NCFEAT_face.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/NCFEAT_point.h"
#include "ncfeat/NCFEAT_standard.h"
#include "ncfeat/NCFEAT_user_defined.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "part/Dirr.h"
#include "sys/Assert.h"
#include "sys/Memory.h"
#include "sys/Tolerance.h"

#include <cmath>
#include <cstring>
#include <map>

using namespace Vorn;

namespace
{
// Supergroup and class share one kind, so the kind of a ring does not tell the two apart; a
// function relies on being handed the right level.
constexpr int kSupergroupKind = 2;
constexpr int kGroupKind      = 2;
constexpr int kTypeRingKind   = 1;
// The feature's map whose tags are direction objects; FBM_geom_is_accessible_along reads them as
// the directions the feature can be reached from.
constexpr int kAccessMapIndex = 3;
// The tool-axis type for which FBM_geom_classify_by_accessibility removes nothing.
constexpr int kAxisNotFixed   = 29;

// Any number outside 1 to 6 ends in the default, so FBM_geom_mfgftr and an unknown type give the
// same class.
int classOfType(int type)
{
  switch (type)
  {
  case FBM_geom_user_defined:
    return NCFEAT_user_defined::ThisClassId;
  case FBM_geom_standard:
    return NCFEAT_standard::ThisClassId;
  case FBM_geom_edge:
    return NCFEAT_edge::ThisClassId;
  case FBM_geom_face:
    return NCFEAT_face::ThisClassId;
  case FBM_geom_point:
    return NCFEAT_point::ThisClassId;
  case FBM_geom_arc:
    return NCFEAT_arc::ThisClassId;
  default:
    return NCFEAT_mfgftr::ThisClassId;
  }
}

// Null for a null tag and also for an object that is no NCFEAT, so callers need one test for both.
NCFEAT* ncfeatOf(tag_t tag)
{
  return tag ? dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag)) : nullptr;
}

// Without delete functions a ring gives up only its own nodes. Whoever deletes a class must
// therefore delete its type rings and release its criteria separately, as FBM_geom_delete_group
// does.
RING_header_s* newRing(void* mainData, int kind, CMEM_pool_s* pool)
{
  RING_header_s* ring = RING_create_in_pool_private(mainData, kind, pool, __FILE__, __LINE__);
  RING_set_main_data_delfunc(ring, nullptr);
  RING_set_node_main_data_delfunc(ring, nullptr);
  RING_set_sub_ring_delfunc(ring, nullptr);
  return ring;
}

// Stores a value in raw pool memory by assignment, and no destructor ever runs on it. That suits
// the int and tag_t cells made here; a type with memory of its own needs placement new and a
// release, as in copyToPool.
template <class T> T* cell(CMEM_pool_s* pool, T value)
{
  auto* p = static_cast<T*>(CMEM_private_alloc_in_pool(pool, sizeof(T)));
  *p      = value;
  return p;
}

RING_header_s* newTypeRing(int type, CMEM_pool_s* pool)
{
  return newRing(cell(pool, type), kTypeRingKind, pool);
}

void appendTag(RING_header_s* typeRing, tag_t tag)
{
  RING_insert_after(typeRing, nullptr, cell(typeRing->pool, tag));
}

void appendSubring(RING_header_s* ring, RING_header_s* subring)
{
  RING_set_node_subring(RING_insert_after(ring, nullptr, nullptr), subring);
}

// The first type ring of that type. A null class gives null, as does a class with no such ring;
// the callers then create the ring.
RING_header_s* typeRingOf(RING_header_s* group, int type)
{
  for (RING_node_s* node = group ? group->first : nullptr; node; node = node->next)
    if (RING_header_s* ring = RING_ask_node_subring(node);
        ring && FBM_geom_ask_type_of_ring(ring) == type)
      return ring;
  return nullptr;
}

FBM_geom_data* dataOf(PARAM* group)
{
  return FBM_geom_ask_fbm_geom_data(group);
}

// The criteria values of one feature; none when the group has no criteria or the feature lacks
// one of them (such a feature is not classified at all). The record lives on the heap until it
// is copied into the pool.
struct Values
{
  std::vector<FBM_geom_criterion_s> items;
};

// Fills out with one item per criterion, in the order of the group's attributes. That order lets
// equalValues compare by position without looking at names.
bool buildCriteriaValues(PARAM* group, tag_t tag, Values& out)
{
  FBM_geom_data* data    = dataOf(group);
  NCFEAT*        feature = ncfeatOf(tag);
  if (!data || !feature || data->GetAttributeCount() == 0)
    return false;
  // All criteria are checked before any value is read, so a feature that lacks the last one leaves
  // out untouched.
  for (int i = 0; i < data->GetAttributeCount(); ++i)
    if (const Cam::IAttribute* criterion = data->GetAttribute(i);
        !criterion || !feature->HasAttribute(criterion->GetName()))
      return false;
  for (int i = 0; i < data->GetAttributeCount(); ++i)
  {
    // The item starts zeroed and only the field of its own kind is filled below. equalValues
    // compares all fields, so the unused ones have to be equal by default. A kind the switch does
    // not know keeps its defaults, and two features with that same kind count as equal in it.
    FBM_geom_criterion_s item{};
    item.name                 = data->GetAttribute(i)->GetName();
    const Cam::IAttribute* at = feature->GetAttributeByName(item.name);
    item.type                 = at ? at->GetValueType() : 0;
    if (at)
      switch (item.type)
      {
      case Cam::IValue::VT_INTEGER:
        Cam::GetIntegerAttributeValue(at, item.integer);
        break;
      case Cam::IValue::VT_DOUBLE:
        Cam::GetAttributeValue(at, item.real);
        break;
      case Cam::IValue::VT_USTRING:
        Cam::GetUStringAttributeValue(at, item.string);
        break;
      case Cam::IValue::VT_BOOL:
        Cam::GetBoolAttributeValue(at, item.logical);
        break;
      default:
        break;
      }
    out.items.push_back(item);
  }
  return true;
}

bool equalValues(const FBM_geom_criteria_s& a, const std::vector<FBM_geom_criterion_s>& b)
{
  if (a.count != static_cast<int>(b.size()))
    return false;
  for (int i = 0; i < a.count; ++i)
  {
    const FBM_geom_criterion_s &x = a.items[i], &y = b[i];
    // The kind must match as well: an integer 5 and a real 5.0 give different classes. The real
    // values may differ by up to the tolerance, measured from the values the class was opened
    // with. With a tolerance of 0.001, a class opened by 10.0 takes 10.0008 but not 10.0016,
    // although the last two are close to each other; the order of the features can thus decide the
    // classes.
    if (x.type != y.type || x.logical != y.logical || x.integer != y.integer ||
        std::fabs(x.real - y.real) > EQ_ask_number_tolerance() || !x.string.equal_i(y.string))
      return false;
  }
  return true;
}

// Gives the class a record of its own, independent of the vector. The pool hands out raw memory,
// so each item is built by placement new and its destructor has to be called by hand later, in
// releaseCriteria or FBM_geom_delete_group.
FBM_geom_criteria_s* copyToPool(const std::vector<FBM_geom_criterion_s>& items, CMEM_pool_s* pool)
{
  auto* record = static_cast<FBM_geom_criteria_s*>(
      CMEM_private_alloc_in_pool(pool, sizeof(FBM_geom_criteria_s)));
  record->count = static_cast<int>(items.size());
  record->items = static_cast<FBM_geom_criterion_s*>(
      CMEM_private_alloc_in_pool(pool, sizeof(FBM_geom_criterion_s) * items.size()));
  for (std::size_t i = 0; i < items.size(); ++i)
    new (&record->items[i]) FBM_geom_criterion_s(items[i]);
  return record;
}

// The criteria values of a class hold texts of their own; a class that is given up releases
// them (its rings stay in the pool).
void releaseCriteria(RING_header_s* cls)
{
  auto* record = cls ? static_cast<FBM_geom_criteria_s*>(cls->main_data) : nullptr;
  if (!record)
    return;
  for (int i = 0; i < record->count; ++i)
    record->items[i].~FBM_geom_criterion_s();
  // A count of zero makes a second release of the same record do nothing.
  record->count = 0;
}

void releaseAll(RING_header_s* supergroup)
{
  for (RING_node_s* g = supergroup ? supergroup->first : nullptr; g; g = g->next)
    releaseCriteria(RING_ask_node_subring(g));
}

// Files one feature under the first class with equal values. The type ring is created only when
// the class gets its first feature of that kind, so a class built here has no empty type rings.
void classifyOne(PARAM* group, RING_header_s* supergroup, int type, tag_t tag)
{
  Values values;
  if (!buildCriteriaValues(group, tag, values))
    return;
  RING_header_s* found = nullptr;
  for (RING_node_s* node = supergroup->first; node && !found; node = node->next)
    if (RING_header_s* g = RING_ask_node_subring(node))
      if (const auto* record = static_cast<const FBM_geom_criteria_s*>(g->main_data);
          record && equalValues(*record, values.items))
        found = g;
  if (!found)
  {
    found = newRing(copyToPool(values.items, supergroup->pool), kGroupKind, supergroup->pool);
    appendSubring(supergroup, found);
  }
  RING_header_s* typeRing = typeRingOf(found, type);
  if (!typeRing)
  {
    typeRing = newTypeRing(type, supergroup->pool);
    appendSubring(found, typeRing);
  }
  appendTag(typeRing, tag);
}

// Counts the nodes with this tag in all classes by walking the whole supergroup. mergeExitResult
// calls it for each feature, so its time grows with the square of the number of features.
int occurrences(RING_header_s* supergroup, tag_t tag)
{
  int n = 0;
  for (RING_node_s* g = supergroup ? supergroup->first : nullptr; g; g = g->next)
    for (RING_node_s* t = RING_ask_node_subring(g) ? RING_ask_node_subring(g)->first : nullptr; t;
         t              = t->next)
      for (RING_node_s* f = RING_ask_node_subring(t) ? RING_ask_node_subring(t)->first : nullptr; f;
           f              = f->next)
        n += FBM_geom_ask_tag_of_node(f) == tag ? 1 : 0;
  return n;
}

// The customer's classification, when the group is the rule language's and an exit is defined.
RING_header_s* runClassificationExit(PARAM* group, RING_header_s* built)
{
  // A null result means that no exit ran or that it left no classification; FBM_geom_classify then
  // keeps what it built.
  if (!group->is_object_kbe_adopted())
    return nullptr;
  FBM_geom_data* data = dataOf(group);
  // The group's data object carries the supergroup to the exit and back: the exit finds the built
  // classes there and may put others in their place. The pointer is cleared on each way out below,
  // so the data does not keep rings that belong to the caller's pool.
  data->set_feature_classification(built);
  const char* expression = nullptr;
  // The custom function is asked for first and wins when both are defined.
  if (MFM_is_dq_function("kt_fbm_classifyFeaturesCustomFunction"))
    expression = "kt_fbm_classifyFeaturesCustomFunction(self:);";
  else if (MFM_is_dq_function("kt_fbm_classifyFeatures"))
    expression = "kt_fbm_classifyFeatures(self:);";
  if (!expression)
  {
    data->set_feature_classification(nullptr);
    return nullptr;
  }
  // The text the exit returns is not used, only freed; the result is read from the group's data.
  if (const char* text = MFM_execute_dq_exit(group, expression))
    SM_free(const_cast<char*>(text));
  RING_header_s* result = data->ask_feature_classification();
  data->set_feature_classification(nullptr);
  return result;
}

// The exit's classes replace the built ones: each feature at most once (its last place), only
// features the built classification holds; features the exit leaves out leave the group.
void mergeExitResult(PARAM* group, RING_header_s* built, RING_header_s* result)
{
  // An exit that left the classification as it found it changes nothing.
  if (result == built)
    return;
  for (RING_node_s* g = result->first; g;)
  {
    // The successor is fetched before the work on a node at all three levels, because the node may
    // be deleted on the way.
    RING_node_s*   gNext = g->next;
    RING_header_s* cls   = RING_ask_node_subring(g);
    for (RING_node_s* t = cls ? cls->first : nullptr; t;)
    {
      RING_node_s*   tNext = t->next;
      RING_header_s* ring  = RING_ask_node_subring(t);
      for (RING_node_s* f = ring ? ring->first : nullptr; f;)
      {
        RING_node_s* fNext = f->next;
        const tag_t  tag   = FBM_geom_ask_tag_of_node(f);
        // The count is taken anew for each node, which is why the last place wins. A tag in the
        // first and the third class counts 2 at the first, so that node goes; at the third it
        // counts 1 and stays.
        if (tag == NULL_TAG || occurrences(result, tag) >= 2 || occurrences(built, tag) == 0)
          RING_delete_node(ring, f);
        f = fNext;
      }
      if (!ring || ring->count == 0)
        RING_delete_node(cls, t);
      t = tNext;
    }
    if (!cls || cls->count == 0)
    {
      // The texts go before the node, since the class cannot be reached through the result
      // afterwards.
      releaseCriteria(cls);
      RING_delete_node(result, g);
    }
    g = gNext;
  }
  FBM_geom_data*     data = dataOf(group);
  std::vector<tag_t> leaving;
  // Only features of the built classification can leave here. One that was never classified,
  // because it lacks a criterion, is not in these rings and stays in the group.
  for (RING_node_s* g = built->first; g; g = g->next)
    for (RING_node_s* t = RING_ask_node_subring(g)->first; t; t = t->next)
      for (RING_node_s* f = RING_ask_node_subring(t)->first; f; f = f->next)
        if (occurrences(result, FBM_geom_ask_tag_of_node(f)) == 0)
          leaving.push_back(FBM_geom_ask_tag_of_node(f));
  for (const tag_t tag : leaving)
  {
    NCFEAT* feature = ncfeatOf(tag);
    if (ERROR_ASSERT(feature != nullptr) && feature)
      data->RemoveFeature(feature);
  }
  releaseAll(built);
  for (RING_node_s* g = built->first; g; g = g->next)
    RING_delete_all_nodes(RING_ask_node_subring(g));
  RING_delete_all_nodes(built);
  // The new classes go into the emptied built ring, so the supergroup pointer the caller holds
  // remains the right one.
  RING_append_ring(built, result);
}
} // namespace

namespace Vorn
{
void FBM_geom_ask_nc_features(PARAM* group, int type, std::vector<tag_t>& tags)
{
  // Cleared first, so a null group or one without data gives an empty list and not the caller's
  // old tags.
  tags.clear();
  if (FBM_geom_data* data = group ? dataOf(group) : nullptr)
    data->GetFeaturesOfType(classOfType(type), tags);
}
} // namespace Vorn

RING_header_s* FBM_geom_create_a_supergroup(PARAM*, CMEM_pool_s* pool)
{
  return pool ? newRing(nullptr, kSupergroupKind, pool) : nullptr;
}

// Puts the whole group into one class without criteria. Kinds without features get no type ring,
// so an empty group gives a class with no nodes, not null.
RING_header_s* FBM_geom_get_nc_features(PARAM* group, CMEM_pool_s* pool)
{
  if (!group || !pool)
    return nullptr;
  RING_header_s* cls = newRing(nullptr, kGroupKind, pool);
  for (int type = FBM_geom_user_defined; type <= FBM_geom_mfgftr; ++type)
  {
    std::vector<tag_t> tags;
    FBM_geom_ask_nc_features(group, type, tags);
    if (tags.empty())
      continue;
    RING_header_s* ring = newTypeRing(type, pool);
    for (const tag_t tag : tags)
      appendTag(ring, tag);
    appendSubring(cls, ring);
  }
  return cls;
}

void FBM_geom_classify(PARAM* group, RING_header_s* supergroup)
{
  if (!supergroup || !group)
    return;
  // Classifying again starts from nothing. The criteria are released first, because their records
  // can no longer be reached once the nodes are deleted.
  releaseAll(supergroup);
  RING_delete_all_nodes(supergroup);
  FBM_geom_data* data = dataOf(group);
  // With criteria, a feature that lacks one of them appears in no class. Without criteria, all
  // features form a single class, and an empty group leaves the supergroup empty.
  if (data->GetAttributeCount() > 0)
  {
    for (int type = FBM_geom_user_defined; type <= FBM_geom_mfgftr; ++type)
    {
      std::vector<tag_t> tags;
      FBM_geom_ask_nc_features(group, type, tags);
      for (const tag_t tag : tags)
        classifyOne(group, supergroup, type, tag);
    }
  }
  else if (RING_header_s* all = FBM_geom_get_nc_features(group, supergroup->pool);
           all && all->count > 0)
    appendSubring(supergroup, all);
  if (RING_header_s* result = runClassificationExit(group, supergroup))
    mergeExitResult(group, supergroup, result);
}

bool FBM_geom_is_accessible_along(PARAM* group, tag_t tag, const double axis[3])
{
  NCFEAT* feature = ncfeatOf(tag);
  if (!group || !feature)
    return false;
  // A feature without access directions sets no limit and counts as reachable along any axis.
  const int n = feature->ask_num_map_tags(group, kAccessMapIndex);
  if (n == 0)
    return true;
  std::vector<tag_t> directions(n);
  int                count = 0;
  feature->ask_map_tags(group, kAccessMapIndex, directions.data(), &count);
  // The loop is held to n as well as to count, since the buffer has room for n tags only.
  for (int i = 0; i < count && i < n; ++i)
  {
    if (!directions[i])
      continue;
    const Math::Vector3 v = DIRR_ask_direction(directions[i]);
    // Compares the vectors by the distance between their end points, so the sense matters:
    // direction (0,0,-1) against axis (0,0,1) gives 2, not 0. The axis must have the same length
    // as the directions, or parallel vectors would not match either.
    if (std::sqrt((v[0] - axis[0]) * (v[0] - axis[0]) + (v[1] - axis[1]) * (v[1] - axis[1]) +
                  (v[2] - axis[2]) * (v[2] - axis[2])) <= FBM_geom_axis_tolerance())
      return true;
  }
  return false;
}

// Changes the group only, not any rings. A supergroup classified before this call still lists the
// removed features, so the removal belongs before the classification.
void FBM_geom_classify_by_accessibility(PARAM* group)
{
  if (!group)
    return;
  double    axis[3]  = {0, 0, 1};
  const int axisType = FBM_geom_ask_tool_axis(group, axis);
  if (axisType == kAxisNotFixed)
    return;
  FBM_geom_data* data = dataOf(group);
  for (int type = FBM_geom_user_defined; type <= FBM_geom_mfgftr; ++type)
  {
    std::vector<tag_t> tags;
    FBM_geom_ask_nc_features(group, type, tags);
    // A kind whose representative has no access directions for the group is left alone.
    NCFEAT* rep = tags.empty() ? nullptr : ncfeatOf(data->ask_rep_feature_of_ncfeat(tags[0]));
    if (!rep || rep->ask_num_map_tags(group, kAccessMapIndex) == 0)
      continue;
    // The tags are a copy of the group's list, so removing features does not disturb the loop.
    for (const tag_t tag : tags)
      if (!FBM_geom_is_accessible_along(group, tag, axis))
        data->RemoveFeature(ncfeatOf(tag));
  }
}

RING_header_s* FBM_geom_split_group_by_accessibility(PARAM* group, const double axis[3],
                                                     RING_header_s* cls)
{
  // Here the caller gets its own class back, not a copy, so it must compare the pointers before
  // deleting both.
  if (!group || !cls || !cls->first)
    return cls;
  const auto*    record = FBM_geom_ask_criteria(cls);
  // The new class gets its own copy of the criteria, so both classes can be released
  // independently. cls is left as it is and still lists the features removed from the group.
  RING_header_s* split =
      newRing(record ? copyToPool(std::vector<FBM_geom_criterion_s>(record->items,
                                                                    record->items + record->count),
                                  cls->pool)
                     : nullptr,
              kGroupKind, cls->pool);
  FBM_geom_data* data = dataOf(group);
  for (RING_node_s* t = cls->first; t; t = t->next)
  {
    RING_header_s* source = RING_ask_node_subring(t);
    RING_header_s* ring   = newTypeRing(FBM_geom_ask_type_of_ring(source), cls->pool);
    for (RING_node_s* f = source ? source->first : nullptr; f; f = f->next)
    {
      const tag_t tag = FBM_geom_ask_tag_of_node(f);
      if (FBM_geom_is_accessible_along(group, tag, axis))
        appendTag(ring, tag);
      else if (NCFEAT* feature = ncfeatOf(tag))
        data->RemoveFeature(feature);
    }
    // A type ring that received no feature is not hung into the class; its memory simply stays in
    // the pool.
    if (ring->count > 0)
      appendSubring(split, ring);
  }
  return split;
}

// ---- reading and walking a class ----

int FBM_geom_ask_count_of_nc_features(PARAM* group)
{
  int n = 0;
  for (int type = FBM_geom_user_defined; type <= FBM_geom_mfgftr; ++type)
  {
    std::vector<tag_t> tags;
    FBM_geom_ask_nc_features(group, type, tags);
    n += static_cast<int>(tags.size());
  }
  return n;
}

// Null for a class without criteria. The record belongs to the class and its items are gone once
// the class is released.
const FBM_geom_criteria_s* FBM_geom_ask_criteria(RING_header_s* group)
{
  return group ? static_cast<const FBM_geom_criteria_s*>(group->main_data) : nullptr;
}

void FBM_geom_ask_attributes(RING_header_s* group, std::vector<UString>& names)
{
  // Appends to names without clearing it, so the names of several classes can be collected in one
  // vector.
  if (const FBM_geom_criteria_s* record = FBM_geom_ask_criteria(group))
    for (int i = 0; i < record->count; ++i)
      names.push_back(record->items[i].name);
}

// 0 stands for no type; the values of FBM_geom_type start at 1.
int FBM_geom_ask_type_of_ring(RING_header_s* typeRing)
{
  return typeRing && typeRing->main_data ? *static_cast<const int*>(typeRing->main_data) : 0;
}

tag_t FBM_geom_ask_tag_of_node(RING_node_s* node)
{
  return node && node->data ? *static_cast<const tag_t*>(node->data) : NULL_TAG;
}

namespace
{
// The type-ring node of the class that holds the tag node; null when none does.
RING_node_s* typeNodeOf(RING_header_s* cls, RING_node_s* node)
{
  for (RING_node_s* t = cls->first; t; t = t->next)
    for (RING_node_s* f = RING_ask_node_subring(t) ? RING_ask_node_subring(t)->first : nullptr; f;
         f              = f->next)
      if (f == node)
        return t;
  return nullptr;
}

// Skips type nodes without features in the given direction. Going forward it enters the next
// filled ring at its first node, going backward at its last.
RING_node_s* firstNode(RING_node_s* t, bool forward)
{
  for (; t; t = forward ? t->next : t->prev)
    if (RING_header_s* ring = RING_ask_node_subring(t); ring && ring->first)
      return forward ? ring->first : ring->last;
  return nullptr;
}
} // namespace

// Walks the features of a class across its type rings as one closed circle; a null node starts it.
// With an edge ring A, B and a face ring C the order is A, B, C and then A again. It gives null
// only for a class without features or a node that is not in it, so a loop has to stop when its
// first node returns.
RING_node_s* FBM_geom_ask_next_node(PARAM*, RING_header_s* cls, RING_node_s* node)
{
  if (!cls || !cls->first)
    return nullptr;
  if (!node)
    return firstNode(cls->first, true);
  RING_node_s* t = typeNodeOf(cls, node);
  if (!t)
    return nullptr;
  if (node->next)
    return node->next;
  RING_node_s* next = firstNode(t->next, true);
  return next ? next : firstNode(cls->first, true);
}

RING_node_s* FBM_geom_ask_prev_node(PARAM*, RING_header_s* cls, RING_node_s* node)
{
  if (!cls || !cls->first)
    return nullptr;
  // A null node starts at the first feature here too, not at the last. From there the walk goes
  // backward: with rings A, B and C, the node before A is C and the one before C is B.
  if (!node)
    return firstNode(cls->first, true);
  RING_node_s* t = typeNodeOf(cls, node);
  if (!t)
    return nullptr;
  if (node->prev)
    return node->prev;
  RING_node_s* prev = firstNode(t->prev, false);
  return prev ? prev : firstNode(cls->last, false);
}

void FBM_geom_move_a_group_node(PARAM*, RING_header_s* from, RING_node_s* node, RING_header_s* to)
{
  if (!from || !node || !to)
    return;
  RING_node_s* t = typeNodeOf(from, node);
  if (!t)
    return;
  RING_header_s* source = RING_ask_node_subring(t);
  const int      type   = FBM_geom_ask_type_of_ring(source);
  RING_header_s* target = typeRingOf(to, type);
  if (!target)
  {
    // A missing type ring is created in the pool of the target class, while the tag cell moved
    // below stays in the pool it came from. That pool must therefore live as long as the target
    // class.
    target = newTypeRing(type, to->pool);
    appendSubring(to, target);
  }
  // Only the data cell moves: the target gets a new node, and the node passed in is no longer part
  // of any class.
  void* data = node->data;
  RING_disconnect_node(source, node);
  RING_insert_after(target, nullptr, data);
  // Takes the emptied type ring out of the source class, which FBM_geom_move_all_group_nodes
  // relies on to come to its end.
  if (source->count == 0)
    RING_disconnect_node(from, t);
}

RING_header_s* FBM_geom_cre_sprgrp_from_lists(PARAM*, int count, const int* counts,
                                              const tag_t* const* lists, CMEM_pool_s* pool)
{
  if (count <= 0 || !counts || !lists || !pool)
    return nullptr;
  RING_header_s* supergroup = newRing(nullptr, kSupergroupKind, pool);
  for (int i = 0; i < count; ++i)
  {
    // A skipped list leaves no empty class, so class numbers can differ from list numbers: counts
    // 2, 0, 3 give two classes, the second from the third list. If all lists are skipped, the
    // supergroup is empty but not null.
    if (counts[i] <= 0 || !lists[i])
      continue;
    RING_header_s* cls = newRing(nullptr, kGroupKind, pool);
    for (int k = 0; k < counts[i]; ++k)
    {
      const NCFEAT*  feature = ncfeatOf(lists[i][k]);
      // A tag that is no NC feature is kept, in a ring of type 0.
      const int      type    = feature ? static_cast<int>(MFM_ask_ncfeat_type(feature)) : 0;
      RING_header_s* ring    = typeRingOf(cls, type);
      if (!ring)
      {
        ring = newTypeRing(type, pool);
        appendSubring(cls, ring);
      }
      appendTag(ring, lists[i][k]);
    }
    appendSubring(supergroup, cls);
  }
  return supergroup;
}

void FBM_geom_get_list_of_criteria(PARAM* group, std::vector<Cam::IAttribute*>& out)
{
  std::vector<tag_t> tags;
  for (int type = FBM_geom_user_defined; type <= FBM_geom_mfgftr; ++type)
  {
    std::vector<tag_t> ofType;
    FBM_geom_ask_nc_features(group, type, ofType);
    tags.insert(tags.end(), ofType.begin(), ofType.end());
  }
  // Keys: name by collation, a later name first; equal names by ascending value kind.
  const auto later = [](const Cam::IAttribute* a, const Cam::IAttribute* b)
  {
    const int order = a->GetName().collate(b->GetName());
    return order != 0 ? order > 0 : a->GetValueType() < b->GetValueType();
  };
  // Finds attributes by name and value kind, not by pointer, so a real and an integer attribute of
  // the same name are counted apart. The first copy becomes the key and keeps its value; later
  // ones only raise the count.
  std::map<Cam::IAttribute*, int, decltype(later)> counts(later);
  for (const tag_t tag : tags)
  {
    const auto* typed = Cam::Schema::GetInterface<Cam::ITypedObject>(OM_ask_object_of_tag(tag));
    if (!typed)
      continue;
    std::vector<Cam::IAttribute*> attributes;
    typed->GetAttributes(attributes);
    for (const Cam::IAttribute* attribute : attributes)
    {
      if (!attribute ||
          Cam::FeatureGroupClassify::IsPositionOrOrientationName(attribute->GetName()))
        continue;
      Cam::Attribute* clone = attribute->CreateCopy(group);
      if (!clone)
        continue;
      if (auto found = counts.find(clone); found != counts.end())
      {
        ++found->second;
        // The key stays the copy from the earlier feature, so this one is surplus.
        UPDATE_log_object_to_delete(clone);
      }
      else
        counts.emplace(clone, 1);
    }
  }
  out.clear();
  // An attribute stays when its count equals the number of features. Of three features, a name
  // found in all three counts 3 and is returned; one found in two counts 2 and its copy is
  // deleted.
  for (const auto& [clone, n] : counts)
    if (n == static_cast<int>(tags.size()))
      out.push_back(clone);
    else
      UPDATE_log_object_to_delete(static_cast<Cam::Attribute*>(clone));
  // Runs the update for the copies logged above, after out has received those that remain.
  UPDATE_do_update_hidden();
}

bool FBM_geom_remove_nc_feature(PARAM* group, NCFEAT* feature)
{
  // Nothing to remove is no success.
  if (!group || !feature)
    return false;
  return dataOf(group)->RemoveFeature(feature);
}

// Gives 2 when the group is no feature geometry, has no features, or any pair of feature and
// operation has status -1 or 0; otherwise 1 when some pair has status 1, else 0. Pairs with 2, 1,
// 2 give 1, while a single 0 among them gives 2. A group with features but no operations gives 0.
int FBM_geom_get_update_status(PARAM* group)
{
  auto* geometry = dynamic_cast<Cam::FeatureGeometry*>(group);
  if (!geometry)
    return 2;
  std::vector<tag_t> features, operations;
  dataOf(group)->ask_feature_list(features);
  if (features.empty())
    return 2;
  geometry->GetOperations(operations);
  bool someOne = false;
  for (const tag_t tag : features)
    for (const tag_t o : operations)
      if (auto* operation = dynamic_cast<OPR*>(OM_ask_object_of_tag(o)))
        if (NCFEAT* feature = ncfeatOf(tag))
        {
          const int status = feature->GetOperationStatus(operation);
          if (status == -1 || status == 0)
            return 2;
          someOne = someOne || status == 1;
        }
  return someOne ? 1 : 0;
}

bool FBM_geom_is_hole_feature_record(const char* typeName)
{
  if (!typeName)
    return false;
  // These names must match in full and in case. The two prefixes at the end also accept longer
  // names: QJ_HOLE_X passes, SIMPLE_HOLE_X does not.
  static const char* const kHoles[] = {"SIMPLE_HOLE",
                                       "COUNTER_BORE_HOLE",
                                       "COUNTER_SUNK_HOLE",
                                       "THREADED_SIMPLE_HOLE",
                                       "THREADED_COUNTER_BORE_HOLE",
                                       "THREADED_COUNTER_SUNK_HOLE",
                                       "CYLINDRICAL_POCKET",
                                       "RECTANGULAR_POCKET",
                                       "RECTANGULAR_SLOT",
                                       "BALL_END_SLOT",
                                       "U_SLOT"};
  for (const char* hole : kHoles)
    if (std::strcmp(typeName, hole) == 0)
      return true;
  return std::strncmp(typeName, "QJ_HOLE", 7) == 0 || std::strncmp(typeName, "VTL_HOLE", 8) == 0;
}

namespace
{
// The first criterion of that name decides: if its kind differs the answer is null and the search
// ends. Nothing is converted, so an integer criterion of 8 read as a real gives 0.0, and the
// caller cannot tell this from a stored zero.
const FBM_geom_criterion_s* criterionNamed(RING_header_s* cls, const char* name, int type)
{
  const FBM_geom_criteria_s* record = FBM_geom_ask_criteria(cls);
  if (!record || !name)
    return nullptr;
  for (int i = 0; i < record->count; ++i)
    if (record->items[i].name.equal_i(UString(name)))
      return record->items[i].type == type ? &record->items[i] : nullptr;
  return nullptr;
}
} // namespace

int FBM_geom_ask_attr_int_value(PARAM*, RING_header_s* cls, const char* name)
{
  const FBM_geom_criterion_s* item = criterionNamed(cls, name, Cam::IValue::VT_INTEGER);
  return item ? item->integer : 0;
}

double FBM_geom_ask_attr_double_value(PARAM*, RING_header_s* cls, const char* name)
{
  const FBM_geom_criterion_s* item = criterionNamed(cls, name, Cam::IValue::VT_DOUBLE);
  return item ? item->real : 0.0;
}

char* FBM_geom_ask_attr_string_value(PARAM*, RING_header_s* cls, const char* name)
{
  const FBM_geom_criterion_s* item = criterionNamed(cls, name, Cam::IValue::VT_USTRING);
  return item ? SM_string_copy(item->string.utf8()) : nullptr;
}

bool FBM_geom_ask_attr_logical_value(PARAM*, RING_header_s* cls, const char* name)
{
  const FBM_geom_criterion_s* item = criterionNamed(cls, name, Cam::IValue::VT_BOOL);
  return item && item->logical;
}

// The rings live in the pool; the criteria values hold texts of their own, which go here.
void FBM_geom_delete_group(PARAM*, RING_header_s* cls)
{
  if (!cls)
    return;
  if (auto* record = static_cast<FBM_geom_criteria_s*>(cls->main_data))
  {
    for (int i = 0; i < record->count; ++i)
      record->items[i].~FBM_geom_criterion_s();
    record->count  = 0;
    // The record's memory stays in the pool; the class just no longer points to it.
    cls->main_data = nullptr;
  }
  // The type rings go first, because they are reached through the nodes of cls, which the last
  // call deletes.
  for (RING_node_s* t = cls->first; t; t = t->next)
    if (RING_header_s* ring = RING_ask_node_subring(t))
      RING_delete(ring);
  RING_delete(cls);
}

void FBM_geom_delete_supergroup(PARAM* group, RING_header_s* supergroup)
{
  if (!supergroup)
    return;
  // Each class is deleted while the supergroup's nodes still lead to it; the supergroup itself
  // comes last.
  for (RING_node_s* g = supergroup->first; g; g = g->next)
    FBM_geom_delete_group(group, RING_ask_node_subring(g));
  RING_delete(supergroup);
}

void FBM_geom_delete_ncfeat_objects_of_group(PARAM* group, RING_header_s* cls)
{
  if (!group || !cls)
    return;
  FBM_geom_data* data = dataOf(group);
  for (RING_node_s* t = cls->first; t; t = t->next)
    for (RING_node_s* f = RING_ask_node_subring(t) ? RING_ask_node_subring(t)->first : nullptr; f;
         f              = f->next)
      if (NCFEAT* feature = ncfeatOf(FBM_geom_ask_tag_of_node(f)))
        data->RemoveFeature(feature);
}

RING_node_s* FBM_geom_ask_node_with_entity(PARAM*, RING_header_s* cls, tag_t entity)
{
  // The entity is a member of a feature, such as its geometry, not the tag stored in the node. The
  // first feature that has it is returned, and a null entity finds nothing.
  for (RING_node_s* t = cls && entity ? cls->first : nullptr; t; t = t->next)
    for (RING_node_s* f = RING_ask_node_subring(t) ? RING_ask_node_subring(t)->first : nullptr; f;
         f              = f->next)
      if (NCFEAT* feature = ncfeatOf(FBM_geom_ask_tag_of_node(f));
          feature && feature->is_entity_member(entity))
        return f;
  return nullptr;
}

RING_header_s* FBM_geom_ask_group_with_entity(PARAM* group, RING_header_s* supergroup, tag_t entity)
{
  for (RING_node_s* g = supergroup && entity ? supergroup->first : nullptr; g; g = g->next)
    if (FBM_geom_ask_node_with_entity(group, RING_ask_node_subring(g), entity))
      return RING_ask_node_subring(g);
  return nullptr;
}

void FBM_geom_move_all_group_nodes(PARAM* group, RING_header_s* from, RING_header_s* to)
{
  if (!from || !to || !from->first)
    return;
  // Each turn either drops a type node without features or moves one feature, and the move drops a
  // type ring it empties, so from runs empty. The two classes must be different ones for that.
  while (from->first)
  {
    RING_header_s* ring = RING_ask_node_subring(from->first);
    if (!ring || !ring->first)
    {
      RING_disconnect_node(from, from->first);
      continue;
    }
    FBM_geom_move_a_group_node(group, from, ring->first, to);
  }
}

// The same test that keeps attributes out of FBM_geom_get_list_of_criteria, so both agree on which
// names are excluded.
bool FBM_geom_is_csys_attribute(const UString& name)
{
  return Cam::FeatureGroupClassify::IsPositionOrOrientationName(name);
}
