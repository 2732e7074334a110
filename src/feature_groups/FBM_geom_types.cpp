// The feature geometry group's older interface: features by kind, the access vectors of a kind
// (kept on its representative feature) and the alternate groups of operations.
#include "feature_groups/FBM_geom.h"

#include "cam/Opr.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/fbm_geom.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/NCFEAT_arc.h"
#include "ncfeat/NCFEAT_edge.h"
#include "ncfeat/NCFEAT_face.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/NCFEAT_point.h"
#include "ncfeat/NCFEAT_standard.h"
#include "ncfeat/NCFEAT_user_defined.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "sys/Assert.h"
#include "sys/Log.h"

#include <algorithm>
#include <climits>
#include <string>

namespace Vorn
{
namespace
{
NCFEAT* ncfeatOf(tag_t tag)
{
  return tag ? dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag)) : nullptr;
}

// Null for a null tag, for an object that is no NC feature and for a record without the interface,
// so callers test only the result.
Cam::IFeature* featureOf(tag_t tag)
{
  NCFEAT* record = ncfeatOf(tag);
  return record ? Cam::Schema::GetInterface<Cam::IFeature>(record) : nullptr;
}

// Takes a snapshot in the group's own order, so callers may change the operations while they loop.
// ask_oper_list_of_ago_i also relies on that order to settle ties.
std::vector<OPR*> operationsOf(const FBM_geom* group)
{
  std::vector<OPR*> out;
  for (const OPR* op = group->ask_next_opr(nullptr); op; op = group->ask_next_opr(op))
    out.push_back(const_cast<OPR*>(op));
  return out;
}
} // namespace

// An unknown kind answers 0, which the callers below take as "no class" and stop before they query
// any list.
int FBM_geom_class_of_type(int kind)
{
  switch (kind)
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
  case FBM_geom_mfgftr:
    return NCFEAT_mfgftr::ThisClassId;
  default:
    return 0;
  }
}

int FBM_geom_type_of_feature(const OM::Object* feature)
{
  if (!feature)
    return 0;
  const int id = feature->ClassId();
  // User-defined is tested before the subclass test for standard, so it keeps its own kind
  // whatever its base class is.
  if (id == NCFEAT_user_defined::ThisClassId)
    return FBM_geom_user_defined;
  // Only the standard kind accepts derived classes; the kinds in the table below need the exact
  // class, and anything else answers 0.
  if (OM::IsSubClass(id, NCFEAT_standard::ThisClassId))
    return FBM_geom_standard;
  const struct
  {
    int classId;
    int kind;
  } exact[] = {{NCFEAT_point::ThisClassId, FBM_geom_point},
               {NCFEAT_arc::ThisClassId, FBM_geom_arc},
               {NCFEAT_edge::ThisClassId, FBM_geom_edge},
               {NCFEAT_face::ThisClassId, FBM_geom_face},
               {NCFEAT_mfgftr::ThisClassId, FBM_geom_mfgftr}};
  for (const auto& e : exact)
    if (id == e.classId)
      return e.kind;
  return 0;
}

// ---- kinds ----

int FBM_geom::ask_num_of_features(int kind)
{
  const int classId = FBM_geom_class_of_type(kind);
  if (!classId)
    return 0;
  std::vector<tag_t> tags;
  // This accessor makes the data object on first use, unlike the const queries, which go through
  // existingData and find nothing when there is none.
  return FBM_geom_ask_fbm_geom_data(this)->GetFeaturesOfType(classId, tags);
}

void FBM_geom::ask_nc_features(int kind, std::vector<tag_t>& tags) const
{
  const int            classId = FBM_geom_class_of_type(kind);
  const FBM_geom_data* data    = existingData();
  if (classId && data)
    data->GetFeaturesOfType(classId, tags);
}

// The first feature of the kind stands for all of them. When it is already logged for deletion the
// answer is null; no later feature is tried in its place.
tag_t FBM_geom::ask_rep_feature_of_type(int kind)
{
  std::vector<tag_t> tags;
  ask_nc_features(kind, tags);
  if (tags.empty() || !tags.front() || UPDATE_is_entity_logged_to_delete(tags.front()))
    return NULL_TAG;
  return tags.front();
}

int FBM_geom::ask_num_of_types() const
{
  const FBM_geom_data* data = existingData();
  return data ? static_cast<int>(data->ncfeat_lists.size()) : 0;
}

// The caller's array needs room for one entry per representative feature. An entry is 0 when the
// representative is null or of no known kind.
void FBM_geom::ask_list_of_types(int* kinds) const
{
  if (!kinds)
    return;
  std::vector<tag_t> reps;
  ask_rep_features(reps);
  for (std::size_t i = 0; i < reps.size(); ++i)
    kinds[i] = reps[i] ? FBM_geom_type_of_feature(OM_ask_object_of_tag(reps[i])) : 0;
}

// Makes the given features the group's features of this kind. With A and B present and B and C
// given, A is removed, then B and C both go through DoInsertFeature. A null array or a count of 0
// or less removes every current feature of the kind.
void FBM_geom::set_nc_features(int kind, int count, const tag_t* tags, tag_t source)
{
  std::vector<tag_t> current;
  ask_nc_features(kind, current);
  const std::vector<tag_t> given(tags, tags + (tags && count > 0 ? count : 0));
  if (given.empty())
  {
    for (const tag_t tag : current)
      if (Cam::IFeature* feature = featureOf(tag))
        DoRemoveFeature(feature);
  }
  else
  {
    // Map data such as the access vectors is copied before anything is removed, because the source
    // may be one of the features about to leave. The source itself is skipped as a target.
    if (NCFEAT* from = ncfeatOf(source))
      for (const tag_t tag : given)
        if (NCFEAT* to = ncfeatOf(tag); to && to != from)
          from->copy_map_data(to);
    for (const tag_t tag : current)
      if (std::find(given.begin(), given.end(), tag) == given.end())
        if (Cam::IFeature* feature = featureOf(tag))
          DoRemoveFeature(feature);
    for (const tag_t tag : given)
      if (Cam::IFeature* feature = featureOf(tag))
        DoInsertFeature(feature);
  }
  // Reported as a change of the group data, which re-checks no feature but tells the group's
  // members.
  insert_to_update_list(PARAM_gen_parameters, kGroupDataIndex);
}

// ---- access vectors ----

int FBM_geom::ask_num_of_access_vecs(int kind)
{
  // The vectors are stored on the kind's representative feature, under this group and the access
  // vector index. Without a representative there are none.
  NCFEAT* rep = ncfeatOf(ask_rep_feature_of_type(kind));
  return rep ? rep->ask_num_map_tags(this, kAccessVectorMapIndex) : 0;
}

// The array must hold at least as many tags as ask_num_of_access_vecs answers for the kind; the
// number written is not passed back.
void FBM_geom::ask_access_vecs(int kind, tag_t* tags)
{
  NCFEAT* rep = ncfeatOf(ask_rep_feature_of_type(kind));
  if (!rep || !tags)
    return;
  int count = 0;
  rep->ask_map_tags(this, kAccessVectorMapIndex, tags, &count);
}

void FBM_geom::set_access_vecs(int kind, int count, const tag_t* tags)
{
  // Writing goes through the data object, not straight to the feature as reading does. When the
  // kind has no representative the vectors are dropped silently.
  if (const tag_t rep = ask_rep_feature_of_type(kind))
    FBM_geom_ask_fbm_geom_data(this)->set_map_tags(this, rep, kAccessVectorMapIndex, tags, count);
}

void FBM_geom::append_to_access_vecs(int kind, tag_t tag)
{
  if (const tag_t rep = ask_rep_feature_of_type(kind))
    FBM_geom_ask_fbm_geom_data(this)->append_map_tag(this, rep, kAccessVectorMapIndex, tag);
}

void FBM_geom::remove_from_access_vecs(int kind, tag_t tag)
{
  if (const tag_t rep = ask_rep_feature_of_type(kind))
    FBM_geom_ask_fbm_geom_data(this)->remove_map_by_tag(this, rep, kAccessVectorMapIndex, tag);
}

bool FBM_geom::has_access_vecs() const
{
  const FBM_geom_data* data = existingData();
  // Asks about the features of all kinds at once. The cast is needed because has_map_tags takes a
  // non-const PARAM, which here serves as the key of the map.
  return data && data->has_map_tags(const_cast<FBM_geom*>(this), kAccessVectorMapIndex);
}

// ---- alternate groups of operations ----

int FBM_geom::ask_number_of_agos() const
{
  const FBM_geom_data* data = existingData();
  return data ? data->ask_number_of_agos() : 0;
}

std::string FBM_geom::ask_ago_name(int index) const
{
  const FBM_geom_data* data = existingData();
  return data ? data->ask_ago_name(index) : std::string();
}

int FBM_geom::ask_ago_names(std::vector<std::string>& names) const
{
  names.clear();
  if (const FBM_geom_data* data = existingData())
    names = data->ago_names;
  return static_cast<int>(names.size());
}

UString FBM_geom::ask_ago_query(int index) const
{
  const FBM_geom_data* data = existingData();
  return data ? data->ask_ago_query(index) : UString();
}

int FBM_geom::ask_ago_queries(std::vector<UString>& queries) const
{
  queries.clear();
  if (const FBM_geom_data* data = existingData())
    queries = data->ago_queries;
  return static_cast<int>(queries.size());
}

// Like the other setters of names and queries below, this does nothing on a group that has no data
// object yet.
void FBM_geom::set_ago_name(const char* name, int index)
{
  if (FBM_geom_data* data = existingData())
    data->set_ago_name(name, index);
}

void FBM_geom::set_ago_names(const char* const* names, int count)
{
  if (FBM_geom_data* data = existingData())
    data->set_ago_names(names, count);
}

void FBM_geom::set_ago_query(const UString& query, int index)
{
  if (FBM_geom_data* data = existingData())
    data->set_ago_query(query, index);
}

void FBM_geom::set_ago_queries(const UString* queries, int count)
{
  if (FBM_geom_data* data = existingData())
    data->set_ago_queries(queries, count);
}

// Not a plain query: a call uses up a number. Without a data object the name is empty.
std::string FBM_geom::ask_next_ago_name()
{
  FBM_geom_data* data = existingData();
  return data ? data->ask_next_ago_name() : std::string();
}

// Fills out with the operations of one alternate group in position order and answers their number.
// It may write new positions to the operations, so it is not const.
int FBM_geom::ask_oper_list_of_ago_i(int index, std::vector<OPR*>& out)
{
  out.clear();
  if (index < 0 || index >= ask_number_of_agos())
    return 0;
  std::vector<OPR*> members;
  for (OPR* op : operationsOf(this))
    if (op->AskAlternateGroupMember(index))
      members.push_back(op);
  const int m = static_cast<int>(members.size());
  if (m == 0)
    return 0;
  // Each operation keeps its position when the positions give every one a slot of its own;
  // otherwise (a gap past the end, or two on one position) they are renumbered in position order,
  // the earlier in the group first, so that no operation is lost from the list.
  std::vector<OPR*> slots(static_cast<std::size_t>(m), nullptr);
  bool              own = true;
  for (OPR* op : members)
  {
    const int position = op->AskAlternateGroupPosition(index);
    // With m operations, m different positions from 0 to m - 1 fill every slot, so passing this
    // test for all of them leaves no null in the list.
    if (position < 0 || position >= m || slots[static_cast<std::size_t>(position)])
    {
      own = false;
      break;
    }
    slots[static_cast<std::size_t>(position)] = op;
  }
  if (!own)
  {
    // Example: A, B and C at positions 0, 2 and 2. C finds slot 2 taken, so all three are
    // renumbered and A, B, C get 0, 1, 2. min_element returns the first of equal positions and
    // erase keeps the order of the rest, so B stays ahead of C.
    std::vector<OPR*> remaining = members;
    for (int s = 0; s < m; ++s)
    {
      auto next = std::min_element(
          remaining.begin(), remaining.end(),
          [&](const OPR* a, const OPR* b)
          { return a->AskAlternateGroupPosition(index) < b->AskAlternateGroupPosition(index); });
      // Every slot is written again, so what the broken-off first pass left there does not matter.
      slots[static_cast<std::size_t>(s)] = *next;
      (*next)->SetAlternateGroupPosition(index, s);
      remaining.erase(next);
    }
  }
  out = slots;
  return m;
}

// Replaces the membership of one alternate group: operations not in the given list leave it.
// Operations given that are not in this feature group are ignored.
void FBM_geom::set_oper_list_of_ago_i(int index, OPR* const* operations, int count)
{
  const int agos = ask_number_of_agos();
  if (!ERROR_ASSERT_MSG((index >= 0) && (index < agos), "(i >= 0) && (i < num_agos)"))
    return;
  const std::vector<OPR*> own = operationsOf(this);
  for (OPR* op : own)
  {
    op->SetAlternateGroupMember(index, false);
    op->SetAlternateGroupPosition(index, 0);
  }
  const std::vector<OPR*> given(operations, operations + (operations && count > 0 ? count : 0));
  for (OPR* op : own)
    if (auto at = std::find(given.begin(), given.end(), op); at != given.end())
    {
      op->SetAlternateGroupMember(index, true);
      // The position counts ignored entries too: for a given list X, A with X foreign, A gets 1.
      // The next ask_oper_list_of_ago_i finds 1 outside its single slot and renumbers A to 0. An
      // operation given twice takes its first place.
      op->SetAlternateGroupPosition(index, static_cast<int>(at - given.begin()));
    }
}

void FBM_geom::clear_all_agos()
{
  set_ago_names(nullptr, 0);
  set_ago_queries(nullptr, 0);
  // Operations refer to alternate groups by index, so marks left behind would make them members of
  // whatever group gets that index next.
  for (OPR* op : operationsOf(this))
    op->ClearAlternateGroups();
}

void FBM_geom::dump_ago_i(int index)
{
  const std::string name = GetUserObjectName().str();
  ERROR_lprintf("\nFeature Group: %s, Alternate Group of Operations %d. %s\n", name.c_str(), index,
                ask_ago_name(index).c_str());
  ERROR_lprintf("   Has query: %s\n", ask_ago_query(index).to_locale().c_str());
  std::vector<OPR*> operations;
  // Goes through the ordinary query, so even a dump can renumber the operations' positions.
  ask_oper_list_of_ago_i(index, operations);
  std::string names;
  for (const OPR* op : operations)
    names += (names.empty() ? "" : ", ") + op->GetUserObjectName().str();
  ERROR_lprintf("   Has operations: %s", names.c_str());
  ERROR_lprintf("\n\n");
}

void FBM_geom::dump_all_agos()
{
  const int count = ask_number_of_agos();
  if (count == 0)
  {
    ERROR_lprintf("Feature Group %s has NO Alternate Groups of Operations.\n",
                  GetUserObjectName().str().c_str());
    return;
  }
  for (int i = 0; i < count; ++i)
    dump_ago_i(i);
}
} // namespace Vorn
