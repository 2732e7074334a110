// Reordering of operations in a setup: each run of selected sibling operations sorted by the
// user's criteria, the operations of one feature geometry group kept in their group's order.
//
// A run is ordered bucket by bucket (one per machine coordinate system when that is the first
// criterion). Within a bucket every feature geometry group is one entry of an ordering tree,
// expanded into a chain of its operations (each the daughter of the one before), and the tree is
// placed operation by operation into the output: an operation goes after the last of the placed
// operations it matches by the first criterion that finds one, never before the operation that
// precedes it in its group. Hole-making runs of one tool may then be wrapped into
// optimize-traverse groups; optimisation groups left with fewer than two operations go.
#include "cam/CamNames.h"
#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "feature_groups/FBM_geom.h"
#include "feature_groups/mfm.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "optimisation/NCOPTIM_trav.h"
#include "optimisation/setup_commands.h"
#include "part/Part.h"
#include "sys/Cfi.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Mtx3.h"
#include "sys/Ring.h"
#include "sys/Tree.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <list>
#include <set>
#include <string>
#include <vector>

namespace
{
using Vorn::NCOPTIM;
using Vorn::NCOPTIM_trav;
using Vorn::UString;
using Output = std::list<PARAM*>;

constexpr const char* kSource        = "setup_reorder_opr";
// Used twice in sameCsys: as the greatest distance allowed between two origins and as the
// tolerance for comparing the two matrices.
constexpr double      kMcsTolerance  = 1e-10;
constexpr int         kGeometrySlot  = 2;
constexpr int         kGroupData     = 5200;
constexpr int         kTemplateType  = 106;
constexpr int         kTemplateSet   = 105;
constexpr int         kMaxSimpleName = 199;

bool debugListing()
{
  return RDEBUG__enabled && RDEBUG_ask_flag("cam_optim", 0) != 0;
}

std::string nameOf(const PARAM* object)
{
  return object ? object->GetName().str() : std::string("(none)");
}

template <typename List> void dumpRing(const List& objects)
{
  if (!debugListing())
    return;
  base_ListWin_OutputLine("   OPTIMIZED RING   ");
  for (const PARAM* object : objects)
    base_ListWin_OutputPrintf(" %s", nameOf(object).c_str());
  base_ListWin_OutputPrintf("\n");
}

void dumpTree(const TREE_header_s* tree)
{
  if (!debugListing())
    return;
  base_ListWin_OutputLine("   OPTIMIZATION TREE   ");
  if (!tree->root)
    return;
  base_ListWin_OutputPrintf("Root Node: %s\n",
                            nameOf(static_cast<const PARAM*>(tree->root->data)).c_str());
  int branch = 0;
  for (const TREE_node_s* sister = tree->root; sister; sister = sister->sister)
  {
    base_ListWin_OutputPrintf("Sister Branch # %i of %s\n", ++branch,
                              nameOf(static_cast<const PARAM*>(sister->data)).c_str());
    // Following one daughter per node lists the whole branch, because expand builds chains without
    // side branches. In the dump made before the expansion no node has daughters yet, so a branch
    // shows its head line alone.
    for (const TREE_node_s* d = sister->daughter; d; d = d->daughter)
      base_ListWin_OutputPrintf("%s\n", nameOf(static_cast<const PARAM*>(d->data)).c_str());
  }
}

const OPR* asOperation(const PARAM* object)
{
  return dynamic_cast<const OPR*>(object);
}

NCGRP* programParent(const PARAM* object)
{
  const int slot = object ? object->ask_parent_index_of_view(SETUP_program_view) : -1;
  return slot < 0 ? nullptr : dynamic_cast<NCGRP*>(object->ask_nth_parent(slot));
}

// An operation inside an optimisation group counts as a child of that group's parent, so it can
// share a run with plain operations standing beside the group. One level is looked through, not a
// whole chain of nested groups.
NCGRP* effectiveParent(const PARAM* object)
{
  NCGRP* parent = programParent(object);
  if (dynamic_cast<NCOPTIM*>(parent))
    return dynamic_cast<NCGRP*>(parent->ask_parent());
  return parent;
}

const CUTTER* toolOf(const PARAM* object)
{
  const OPR* operation = asOperation(object);
  return operation ? operation->ask_cutter() : nullptr;
}

// Different tags may still describe the same system, so origin and matrix decide when the tags
// differ. If either system cannot be read the answer is false, and the operations end up in
// separate buckets.
bool sameCsys(const OPR* a, const OPR* b)
{
  if (!a || !b)
    return false;
  const tag_t mcsA = OPR_ask_mcs(a), mcsB = OPR_ask_mcs(b);
  if (mcsA == mcsB)
    return true;
  double originA[3], originB[3], matrixA[9], matrixB[9];
  if (!OPR_ask_msys(a, originA, matrixA) || !OPR_ask_msys(b, originB, matrixB))
    return false;
  const double dx = originA[0] - originB[0], dy = originA[1] - originB[1],
               dz = originA[2] - originB[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz) <= kMcsTolerance &&
         MTX3_is_equal(matrixA, matrixB, kMcsTolerance);
}

// Criterion 3 compares the method groups, the parent the operation keeps for its machining
// method.
bool sameMethodParent(const PARAM* a, const PARAM* b)
{
  const int slot = a ? a->ask_parent_index_of_view(SETUP_method_view) : -1;
  return slot >= 0 && b && a->ask_nth_parent(slot) == b->ask_nth_parent(slot);
}

// Two operations without a tool match by criterion 1, since both tools are null, while a program
// group matches nothing by it. Criterion 2 accepts everything here: the split by coordinate system
// is made in orderRun, and only when it is the first criterion. Zero, an unset criterion, matches
// nothing.
bool matches(const PARAM* a, const PARAM* b, int criterion)
{
  switch (criterion)
  {
  case 1:
    return asOperation(a) && asOperation(b) && toolOf(a) == toolOf(b);
  case 2:
    return true;
  case 3:
    return sameMethodParent(a, b);
  default:
    return false;
  }
}

// ---- ordering a bucket ----

struct Placement
{
  const SETUP_reorder_prior_t& priorities;
  // The list grows with each placed node, so an operation is compared with those placed before it.
  Output&                      output;
};

// Where the new object goes by criterion index k (0 to 2) between start and stop; false when
// nothing matches.
bool findBy(const Placement& p, int k, const PARAM* object, Output::iterator start,
            Output::iterator stop, Output::iterator& position)
{
  const int criterion = p.priorities.criteria[k];
  auto      first     = start;
  while (first != stop && !matches(object, *first, criterion))
    ++first;
  if (first == stop)
    return false;
  position = first;
  // The position moves to the end of the first unbroken block of matches and no further. With
  // tools T1, T1, T2, T1 already placed, a new T1 operation goes after the second entry; the
  // fourth is not reached, because T2 ends the block.
  for (auto it = std::next(first); it != stop; ++it)
  {
    bool taken = matches(*it, *first, criterion);
    // The block must also agree with its first entry in the criteria ranked before k. Otherwise a
    // match by a lesser criterion could carry the new object into the middle of a block that a
    // higher criterion holds together.
    for (int j = 0; taken && j < k; ++j)
      taken = matches(*it, *first, p.priorities.criteria[j]);
    if (!taken)
      break;
    position = it;
  }
  return true;
}

// The last entry from the start that is like the start entry by any criterion.
bool findAny(const Placement& p, Output::iterator start, Output::iterator stop,
             Output::iterator& position)
{
  if (p.output.empty())
    return false;
  // The new object itself is not looked at here; the entries are compared with the start entry, so
  // the object is put behind the block its predecessor belongs to, or behind the first block when
  // it has no predecessor.
  position = start;
  auto it  = start;
  for (; it != stop; ++it)
  {
    bool like = false;
    for (int j = 0; j < 3 && !like; ++j)
      like = matches(*it, *start, p.priorities.criteria[j]);
    if (!like)
      return true;
    position = it;
  }
  // Reached when everything up to stop is alike. The object then goes directly before stop, and if
  // stop is the first entry, the end iterator tells place to put it at the front.
  if (stop != p.output.end())
    position = stop == p.output.begin() ? p.output.end() : std::prev(stop);
  return true;
}

Output::iterator placedAt(Output& output, const void* object)
{
  return std::find(output.begin(), output.end(), static_cast<const PARAM*>(object));
}

// Looks for a position by each criterion in turn and inserts the object behind it. Say a1 (T1) and
// a2 (T2) are placed, b1 (T1) and b2 (T2) form another group, and the tool is the first criterion:
// b1 goes behind a1, then b2, searched from b1 onwards, goes behind a2, giving a1, b1, a2, b2.
void place(const Placement& p, TREE_node_s* node)
{
  auto* object = static_cast<PARAM*>(node->data);
  if (!object)
    return;
  Output&          out   = p.output;
  Output::iterator start = out.begin();
  // The search starts at the group predecessor itself, and the insertion is behind the position
  // found, so the object cannot land ahead of its predecessor.
  if (node->parent)
    if (auto at = placedAt(out, node->parent->data); at != out.end())
      start = at;
  Output::iterator stop = out.end();
  // A daughter not placed yet gives the end of the list, which leaves the search open to the last
  // entry.
  if (node->daughter)
    stop = placedAt(out, node->daughter->data);

  const int* c        = p.priorities.criteria;
  auto       position = out.end();
  bool       found    = false;
  // Criterion 2 in first place is skipped because the bucket has already been split by it; as it
  // matches everything, it would send each object to the end and hide the later criteria.
  if (c[0] != 0 && c[0] != 2)
    found = findBy(p, 0, object, start, stop, position);
  if (!found && c[1] != 0)
    found = findBy(p, 1, object, start, stop, position);
  if (!found && c[2] != 0)
    found = findBy(p, 2, object, start, stop, position);
  if (!found)
    found = findAny(p, start, stop, position);
  if (!found)
    position = out.empty() ? out.end() : std::prev(out.end());
  // The end iterator means "at the front" here, both for an empty list and when findAny asks for
  // it. It must be handled apart, since std::next of the end is not allowed.
  if (position == out.end())
    out.push_front(object);
  else
    out.insert(std::next(position), object);
}

// The feature geometry group an operation is ordered with: its geometry parent, or when the
// operation keeps no group data of its own, the nearest feature geometry group above it. The
// operation itself when that is no feature geometry group; null when it has no entry.
PARAM* entryOf(const PARAM* object)
{
  // An operation that gets null here receives no tree node and so is missing from the ordered
  // bucket; the size check in orderRun reports that.
  PARAM* parent = object->ask_nth_parent(kGeometrySlot);
  if (!parent || !asOperation(object))
    return nullptr;
  if (object->HasIndex(kGroupData) && object->ask_param_status(kGroupData) != 1)
  {
    // The visited set ends the climb if the parent chain loops back on itself.
    std::set<const PARAM*> seen;
    while (parent && !dynamic_cast<Vorn::FBM_geom*>(parent) && seen.insert(parent).second)
      parent = parent->ask_parent();
    if (!dynamic_cast<Vorn::FBM_geom*>(parent))
      return nullptr;
  }
  return dynamic_cast<Vorn::FBM_geom*>(parent) ? parent : const_cast<PARAM*>(object);
}

struct Expansion
{
  TREE_header_s*             tree;
  const std::vector<PARAM*>* bucket;
};

// Replaces a group node by a chain of the group's operations that lie in the bucket, in the
// group's order. If the group holds a, b, c and the bucket only a and c, the node becomes a with
// daughter c. Nodes that already hold an operation are left alone, which also covers daughters
// added during the same scan.
bool expand(TREE_node_s* node, int /*depth*/, void* data)
{
  const auto& e     = *static_cast<Expansion*>(data);
  auto*       group = dynamic_cast<NCGRP*>(static_cast<PARAM*>(node->data));
  if (!group)
    return true;
  std::vector<OPR*> operations;
  group->GetAllOperations(operations);
  // If no operation of the group is in the bucket the node stays empty, and place passes over it.
  node->data        = nullptr;
  TREE_node_s* last = nullptr;
  for (OPR* operation : operations)
  {
    if (std::find(e.bucket->begin(), e.bucket->end(), operation) == e.bucket->end())
      continue;
    if (!last)
    {
      // The cast to PARAM comes before the pointer is stored as void, because readers of the tree
      // cast it straight back to PARAM; an OPR address stored as it is need not be the same.
      node->data = static_cast<PARAM*>(operation);
      last       = node;
    }
    else
      last = TREE_insert_daughter(e.tree, last, static_cast<PARAM*>(operation));
  }
  return true;
}

bool placeNode(TREE_node_s* node, int /*depth*/, void* data)
{
  place(*static_cast<const Placement*>(data), node);
  return true;
}

// Two scans are needed: the tree must be fully expanded before placing starts, since place reads
// the parent and daughter links. Entries are kept in order of first appearance, and a group met
// through several of its operations is added once.
Output orderBucket(const std::vector<PARAM*>& bucket, const SETUP_reorder_prior_t& priorities)
{
  if (bucket.size() < 2)
    return Output(bucket.begin(), bucket.end());
  TREE_header_s*      tree = TREE_create_in_pool(nullptr, nullptr);
  std::vector<PARAM*> entries;
  for (PARAM* object : bucket)
    if (PARAM* entry = entryOf(object))
      if (std::find(entries.begin(), entries.end(), entry) == entries.end())
      {
        entries.push_back(entry);
        TREE_add_sister(tree, nullptr, entry);
      }
  dumpTree(tree);
  Expansion expansion{tree, &bucket};
  TREE_scan_down_left_right(tree, &expand, &expansion);
  dumpTree(tree);
  Output    output;
  Placement placement{priorities, output};
  TREE_scan_down_left_right(tree, &placeNode, &placement);
  TREE_delete(tree);
  return output;
}

// Buckets keep the order in which their first operation appears and are joined in that order, so
// operations of different coordinate systems are not mixed. Without the reorder option, or with a
// single object, the run comes back unchanged.
Output orderRun(const std::vector<PARAM*>& run, const SETUP_reorder_prior_t& priorities)
{
  if (!priorities.reorder || run.size() < 2)
    return Output(run.begin(), run.end());
  dumpRing(run);
  std::vector<std::vector<PARAM*>> buckets;
  if (priorities.criteria[0] != 2)
    buckets.push_back(run);
  else
    for (PARAM* object : run)
    {
      const OPR*           operation = asOperation(object);
      std::vector<PARAM*>* into      = nullptr;
      // These operations are not bound to one coordinate system, so they join the first bucket
      // whatever system it has, or open it when there is none.
      if (NCOPTIM_trav::IsNewOprType(operation) || MFM_is_ncoptim_allow_multiple_mcs())
        into = buckets.empty() ? nullptr : &buckets.front();
      else
        for (auto& bucket : buckets)
          if (sameCsys(asOperation(bucket.front()), operation))
          {
            into = &bucket;
            break;
          }
      // The pointer is good for this object only, as a further emplace_back may move the buckets
      // in memory.
      if (!into)
        into = &buckets.emplace_back();
      into->push_back(object);
    }
  Output result;
  for (const auto& bucket : buckets)
    result.splice(result.end(), orderBucket(bucket, priorities));
  // Ordering may only permute the run. An object lost or doubled would otherwise go unnoticed into
  // the program order.
  if (result.size() != run.size())
    ERROR_internal(kSource, __LINE__,
                   "Number of Objects in Optimized ring: %d is not same as Number of original "
                   "ring: %d",
                   static_cast<int>(result.size()), static_cast<int>(run.size()));
  return result;
}

// ---- wrapping hole-making runs ----

bool qualifies(const PARAM* object)
{
  const OPR* operation = asOperation(object);
  if (!operation)
    return false;
  const bool holeMaking = operation->ClassId() == HMOP::ThisClassId ||
                          operation->ClassId() == PMOP_fb::ThisClassId ||
                          NCOPTIM_trav::IsNewOprType(operation);
  return holeMaking && PARAM_ask_num_of_inst(operation) == 1 && operation->ask_cutter();
}

std::vector<tag_t> ncFeaturesOf(const OPR* operation)
{
  std::vector<tag_t> tags;
  for (Vorn::OM::Object* object : operation->GetInProcessFeatures())
    if (const auto* inProcess = dynamic_cast<const Vorn::Cam::IInProcessFeature*>(object))
      if (auto* record = dynamic_cast<Vorn::NCFEAT*>(inProcess->GetFeature()))
        tags.push_back(record->GetTag());
  // Sorted because compatible passes the tags to std::set_intersection, which requires ordered
  // ranges.
  std::sort(tags.begin(), tags.end());
  return tags;
}

// Both need the same tool and the same class, and the same coordinate system unless the type or
// the multiple-system setting lifts that. Operations of the new types must also share no feature:
// tags {11, 14} and {14, 20} have 14 in common, so those two are refused.
bool compatible(const OPR* a, const PARAM* follower)
{
  const OPR* b = asOperation(follower);
  if (!b || a->ask_cutter() != b->ask_cutter())
    return false;
  if (!NCOPTIM_trav::IsNewOprType(a) && !MFM_is_ncoptim_allow_multiple_mcs() && !sameCsys(a, b))
    return false;
  if (a->ClassId() != b->ClassId())
    return false;
  if (!NCOPTIM_trav::IsNewOprType(a))
    return true;
  const std::vector<tag_t> mine = ncFeaturesOf(a), theirs = ncFeaturesOf(b);
  std::vector<tag_t>       common;
  std::set_intersection(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                        std::back_inserter(common));
  return common.empty();
}

// The session's first template of an optimize-traverse group among the program templates: from
// the current template part through every template part once.
PARAM* traverseTemplate(UString* setName, UString* templateName)
{
  const CAM_options* options = CAM_ask_options();
  if (!options)
    return nullptr;
  const std::vector<tag_t> parts   = options->AskTemplateParts();
  const tag_t              current = options->AskCurrentTemplatePart();
  const auto   at    = std::find(parts.begin(), parts.end(), current);
  const size_t first = at == parts.end() ? 0 : static_cast<size_t>(at - parts.begin());
  for (size_t k = 0; k < parts.size(); ++k)
  {
    // The index wraps round: with three parts and the current one at index 1, the order is 1, 2,
    // 0. If the current part is not in the list, the search starts at 0.
    const tag_t part = parts[(first + k) % parts.size()];
    for (const UString& name : options->AskTemplateObjectNames(part, NCTASK::ThisClassId))
      if (PARAM* tmpl = options->AskTemplateObject(part, name);
          tmpl && Vorn::OM::IsSubClass(tmpl->ClassId(), NCOPTIM_trav::ThisClassId))
      {
        *setName      = options->AskTemplatePartName(part);
        *templateName = name;
        return tmpl;
      }
  }
  return nullptr;
}

// A template is tried first. When there is none, or it cannot be duplicated, a plain group is
// created in the part of the first operation and gets its template type and set names here.
NCOPTIM_trav* newTraverseGroup(const OPR* first)
{
  char name[CAM_default_name_buffer] = {};
  CAM_ask_default_name(NCOPTIM::ThisClassId, "Optimized_NC", name);
  UString setName, templateName;
  if (PARAM* tmpl = traverseTemplate(&setName, &templateName))
  {
    NCOPTIM_trav* group = dynamic_cast<NCOPTIM_trav*>(tmpl)->create_dup(name);
    if (group)
    {
      group->init_from_template(setName.utf8(), templateName.utf8(), tmpl);
      group->init_template_data(tmpl);
      return group;
    }
  }
  NCOPTIM_trav* group = NCOPTIM_trav::Create(PART_ask_part_of_object_p(first), false);
  group->set_string_value(kTemplateType, UString("OPTIMIZED NC"));
  std::string simple =
      CFI_get_simple_name(PART_ask_filename_of_part(CONTEXT_ask_work_part()).c_str()).str();
  if (simple.size() > kMaxSimpleName)
    simple.resize(kMaxSimpleName);
  group->set_string_value(kTemplateSet, UString(simple));
  group->SetName(UString(name));
  return group;
}

// Puts each group into the result in place of the operations it takes in, so that apply later
// moves the group as one object. Operations it refuses stay in the result behind it and are tried
// in their turn.
void wrapHoleMaking(Output& result, NCGRP* parent, std::vector<tag_t>& made)
{
  for (auto it = result.begin(); it != result.end();)
  {
    if (!qualifies(*it))
    {
      ++it;
      continue;
    }
    const OPR*    operation  = asOperation(*it);
    const CUTTER* tool       = operation->ask_cutter();
    auto*         group      = dynamic_cast<NCOPTIM*>(programParent(operation));
    bool          compatible_ = false;
    // Scans the unbroken stretch of followers with the same tool. One compatible follower
    // justifies a group; the scan goes on past it only while no existing optimisation group has
    // been found to reuse, either the operation's own or a compatible follower's.
    for (auto f = std::next(it); f != result.end() && toolOf(*f) == tool; ++f)
      if (compatible(operation, *f))
      {
        compatible_ = true;
        if (!group)
          if (auto* held = dynamic_cast<NCOPTIM*>(programParent(*f)))
          {
            group = held;
            break;
          }
        if (group)
          break;
      }
    if (!compatible_)
    {
      ++it;
      continue;
    }
    const bool isNew = group == nullptr;
    if (isNew)
    {
      group = newTraverseGroup(operation);
      parent->insert(nullptr, group);
      // Tags are recorded instead of pointers, because tidy may delete the group before the caller
      // reads the list.
      made.push_back(group->Tag());
    }
    it = result.insert(it, group);
    auto* groupParent = dynamic_cast<NCGRP*>(group->ask_parent());
    // Members of a reused group are first moved out beside it, so the loop below can put them back
    // one by one in the sorted order. This is not done when the group hangs directly under a
    // setup.
    if (groupParent && !dynamic_cast<SETUP*>(static_cast<PARAM*>(groupParent)))
      for (PARAM* member : group->ask_member_list())
        groupParent->insert(group, member);
    char message[NCOPTIM_trav::kMessageLength] = {};
    for (auto f = std::next(it); f != result.end() && toolOf(*f) == tool;)
      if (group->can_accept_object(*f, message) && group->insert(nullptr, *f))
        f = result.erase(f);
      else
        ++f;
    // Done after the loop, when the new group already holds its operations.
    if (isNew)
      if (auto* traverse = dynamic_cast<NCOPTIM_trav*>(group))
        traverse->InitNcmWithFirstOpr();
    ++it;
  }
  dumpRing(result);
}

// ---- applying and tidying ----

PARAM* memberBefore(const NCGRP* parent, const PARAM* object)
{
  PARAM* before = nullptr;
  for (PARAM* m = parent->ask_next_obj_in_list(NCGRP_member_any, nullptr); m;
       m        = parent->ask_next_obj_in_list(NCGRP_member_any, m))
  {
    if (m == object)
      return before;
    before = m;
  }
  return nullptr;
}

// Objects that already follow their predecessor are not touched. For the list X, a, b, c with
// anchor X and result b, a, c, only b is moved: after that a follows b and c follows a. A null
// anchor stands for the front of the parent's list.
void apply(const Output& result, NCGRP* parent, PARAM* anchor)
{
  PARAM* predecessor = anchor;
  for (PARAM* object : result)
  {
    if (parent->ask_next_obj_in_list(NCGRP_member_any, predecessor) != object)
    {
      parent->remove_from_list(object);
      parent->append(predecessor, object);
    }
    predecessor = object;
  }
}

// Looks at optimisation groups alone; other program groups stay even when empty. A single
// remaining operation is inserted behind its group before the group is deleted, so it survives and
// keeps its place.
void tidy(NCGRP* parent)
{
  PARAM* member = parent->ask_next_obj_in_list(NCGRP_member_group, nullptr);
  while (auto* group = dynamic_cast<NCGRP*>(member))
  {
    // The successor is fetched first, since the group may be deleted below.
    PARAM* next = parent->ask_next_obj_in_list(NCGRP_member_group, group);
    if (dynamic_cast<NCOPTIM*>(group) && group->ask_opr_count() < 2)
    {
      if (OPR* only = group->ask_next_opr(nullptr))
      {
        group->remove_from_member_list(only);
        parent->insert(group, only);
      }
      parent->remove_from_list(group);
      group->delete_object();
    }
    member = next;
  }
}
} // namespace

namespace Vorn::Optimisation
{
std::vector<NCGRP*> ReorderOperations(RING_header_s* objects, const SETUP_reorder_prior_t& priorities)
{
  std::vector<tag_t> made;
  std::set<PARAM*>    given;
  const int           count = objects ? objects->count : 0;
  for (RING_node_s* node = objects ? objects->first : nullptr; node; node = node->next)
    if (node->data)
      given.insert(static_cast<PARAM*>(node->data));

  // The selection is rebuilt in program order, because the runs below are found by comparing
  // neighbours. An object given twice, a node without data or an object outside the program view
  // makes the count differ and is reported.
  std::vector<PARAM*> view;
  NCGRP_build_compressed_list(SETUP_ask_task_root(), view);
  std::deque<PARAM*> selection;
  for (PARAM* object : view)
    if (given.count(object))
      selection.push_back(object);
  if (static_cast<int>(selection.size()) != count)
    ERROR_internal(kSource, __LINE__,
                   "Number of Objects in duplicated ring: %d is not same as original ring: %d",
                   static_cast<int>(selection.size()), count);
  dumpRing(selection);

  while (selection.size() >= 2)
  {
    std::vector<PARAM*> run{selection.front()};
    selection.pop_front();
    NCGRP* parent = effectiveParent(run.front());
    // A run ends at a change of parent or at an unselected operation in between. With siblings a,
    // b, c, d and a, b, d selected, a and b form a run, and d is left over alone and stays where
    // it is.
    while (!selection.empty() && parent && effectiveParent(selection.front()) == parent &&
           parent->ask_next_obj_in_list(NCGRP_member_operation, run.back()) == selection.front())
    {
      run.push_back(selection.front());
      selection.pop_front();
    }
    if (!parent)
      continue;
    PARAM* holder = run.front();
    if (NCGRP* direct = programParent(holder); dynamic_cast<NCOPTIM*>(direct))
      holder = direct;
    // Taken before ordering and wrapping change the parent's list. When the first operation sits
    // in an optimisation group, the group is the parent's member, so the anchor is what stands
    // before the group.
    PARAM* anchor = memberBefore(parent, holder);

    Output result = orderRun(run, priorities);
    if (priorities.group)
      wrapHoleMaking(result, parent, made);
    apply(result, parent, anchor);
    tidy(parent);
  }
  // Groups made and dissolved again in the same command are not reported.
  std::vector<NCGRP*> kept;
  for (const tag_t tag : made)
    if (auto* group = dynamic_cast<NCGRP*>(OM_ask_object_of_tag(tag));
        group && !UPDATE_is_object_logged_to_delete(group))
      kept.push_back(group);
  return kept;
}
} // namespace Vorn::Optimisation

// Null priorities are replaced by a default-built set, and a null ring changes no order. The
// answer is true in either case, so it does not tell whether anything was moved.
bool SETUP_reorder_opr(SETUP* /*setup*/, RING_header_s* objects, SETUP_reorder_prior_t* priorities)
{
  static const SETUP_reorder_prior_t none{};
  (void)Vorn::Optimisation::ReorderOperations(objects, priorities ? *priorities : none);
  return true;
}
