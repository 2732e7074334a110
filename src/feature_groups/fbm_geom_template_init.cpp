// A feature geometry group made from a template group: it takes the work part's NC features of
// the template's type, classifies them by the template's criteria, splits the classes by what its
// tool axis reaches, keeps the first class and makes one group per further class, each keeping
// the template's alternate group of operations whose rule holds. Every step can be written to
// the listing window. A template naming feature types of its own gives groups per type.
#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/FBM_geom_names.h"
#include "feature_groups/FBM_geom_tool_axis.h"
#include "feature_groups/fbm_geom.h"
#include "feature_groups/fbm_geom_module.h"
#include "feature_groups/fbm_geom_process.h"
#include "feature_groups/fbm_geom_template.h"
#include "feature_groups/mfm.h"

#include "cam/CamNames.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Preferences.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_McsDirection.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Log.h"
#include "sys/Memory.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
// Fills a new group from a template and adds further groups when its features fall into several
// classes. init_template_data first lets initMultipleTypes try a template with several feature
// types, then handles a single type itself. Both paths collect the features, copy access vectors
// and criteria, get the classes from classesOf, give the first to the group and each further one
// to a duplicate of the template. The classes live in a memory pool that must outlast the last
// group. Operations are chosen last for each group, after the host's initialisation in
// baseTemplateInit.
constexpr int kDataIndex              = 5200;
// Holds the name of the parent a group wants to be under, which is passed to
// FBM_geom_reparent_by_name.
constexpr int kWantedParentIndex      = 5225;
constexpr int kManualHoleIndex        = 5229;
// The one error that baseTemplateInit absorbs; any other is passed on to the caller.
constexpr int kNoToolMountingJunction = 1991003;

// Only looks: a group without data, or with a reference to something else, gives null.
FBM_geom_data* dataOf(const PARAM* group)
{
  tag_t data = NULL_TAG;
  return group && group->ask_eid_value(kDataIndex, &data) && data
             ? dynamic_cast<FBM_geom_data*>(OM_ask_object_of_tag(data))
             : nullptr;
}

UString typeNameOf(const PARAM* group)
{
  FBM_geom_data* data = dataOf(group);
  return data ? data->GetUserObjectName() : UString();
}

// Must run before the features are collected, because FBM_geom_create_nc_features receives nothing
// but the group.
void setTypeName(PARAM* group, const UString& name)
{
  if (FBM_geom_data* data = FBM_geom_ask_fbm_geom_data(group))
    data->SetName(name);
}

// The text stays empty when the parameter cannot be read; the group itself must not be null.
UString textOf(const PARAM* group, int index)
{
  UString text;
  group->ask_string_value(index, &text);
  return text;
}

// A parameter in status 2 counts as no, whatever value it holds.
bool isManualHole(const PARAM* group)
{
  return group->ask_param_status(kManualHoleIndex) != 2 &&
         group->ask_logical_value(kManualHoleIndex);
}

// A class is a ring of rings, and the features of all inner rings are added up: inner rings of 3
// and 2 give 5. A null class or an empty inner ring counts as 0.
int countOf(RING_header_s* cls)
{
  int n = 0;
  for (RING_node_s* t = cls ? cls->first : nullptr; t; t = t->next)
    for (RING_node_s* f = RING_ask_node_subring(t) ? RING_ask_node_subring(t)->first : nullptr; f;
         f              = f->next)
      ++n;
  return n;
}

// Gives null for a tag whose object is not an NC feature, so callers can skip it.
Cam::IFeature* featureOf(tag_t tag)
{
  return dynamic_cast<Cam::IFeature*>(dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag)));
}

int templateKinds(const PARAM* tmpl)
{
  const auto* t = dynamic_cast<const FBM_geom*>(tmpl);
  return t ? t->ask_num_of_types() : 0;
}

// The body of the template's first representative feature is read through its prototype, whose
// part data is loaded before the group's features are compared with it.
void prepareBodies(const PARAM* tmpl)
{
  FBM_geom_data*     data = dataOf(tmpl);
  std::vector<tag_t> reps;
  if (data)
    data->ask_rep_features(reps);
  for (const tag_t rep : reps)
    if (const auto* record = dynamic_cast<const NCFEAT*>(OM_ask_object_of_tag(rep)))
    {
      // Called for its loading effect, so the result is not used. The first representative that is
      // an NC feature is enough, and the loop ends there.
      NCFEAT_ask_loaded_body_prototype(record->ask_feature_body_tag());
      return;
    }
}

// The host's template initialisation of a group, which must not take the template's own data:
// the group keeps its data object. A missing tool mounting junction is noted and skipped.
void baseTemplateInit(FBM_geom* group, const PARAM* tmpl)
{
  // The reference is remembered before the host's initialisation and put back on every way out:
  // after success, after the absorbed error, and before any other error is thrown on.
  tag_t data = NULL_TAG;
  group->ask_eid_value(kDataIndex, &data);
  try
  {
    group->Cam::FeatureGeometry::init_template_data(tmpl);
  }
  catch (const Error::Exception& e)
  {
    if (e.code() != kNoToolMountingJunction)
    {
      group->set_eid_value(kDataIndex, data);
      throw;
    }
    ERROR_lprintf("%s:%d: error %d\n", __FILE__, __LINE__, e.code());
    ERROR_note("No tool mounting junction defined in pocket");
  }
  group->set_eid_value(kDataIndex, data);
}

// Classes of the group's features after classification and the split by the tool axis, those
// still holding a feature, in supergroup order.
std::vector<RING_header_s*> classesOf(FBM_geom* group, CMEM_pool_s* pool, bool show,
                                      const char* afterSplit)
{
  // The classes returned belong to the supergroup made with this pool, so the caller may delete
  // the pool only after the last class has been assigned to a group.
  RING_header_s* supergroup = FBM_geom_create_a_supergroup(group, pool);
  FBM_geom_classify(group, supergroup);
  int n = 0;
  for (RING_node_s* g = supergroup->first; g; g = g->next)
    ++n;
  if (show)
    base_ListWin_AddLine(
        UString::Format("\n\tNumber of Feature Groups after Classification : %d", n).utf8());
  // The axis starts as positive Z, which stays in force if the call below does not set one.
  double                      axis[3] = {0.0, 0.0, 1.0};
  const int                   type    = FBM_geom_ask_tool_axis(group, axis);
  std::vector<RING_header_s*> kept;
  for (RING_node_s* g = supergroup->first; g; g = g->next)
  {
    RING_header_s* cls = RING_ask_node_subring(g);
    // When the tool axis type covers all directions there is nothing to split by, and the class
    // stays whole.
    if (type != Cam::McsDirection::PARAM_tlaxis_type_all)
      cls = FBM_geom_split_group_by_accessibility(group, axis, cls);
    // Classes emptied by the split are dropped and the order of the others is kept: classes left
    // with 3, 0, 2 and 0 features give two entries, those with 3 and 2.
    if (countOf(cls) > 0)
      kept.push_back(cls);
  }
  // A text containing "check" is listed only if a class is left, any other text also with a count
  // of 0. The single-type path passes the first kind, the multiple-type path the second.
  if (show && afterSplit &&
      (!kept.empty() || std::string(afterSplit).find("check") == std::string::npos))
    base_ListWin_AddLine(UString::Format(afterSplit, static_cast<int>(kept.size())).utf8());
  return kept;
}

void showCriteria(const std::vector<Cam::IAttribute*>& criteria)
{
  base_ListWin_AddLine("\tClassification Criteria");
  for (const Cam::IAttribute* criterion : criteria)
    if (criterion)
      base_ListWin_AddLine(UString::Format("\t\t %s", criterion->GetName().utf8()).utf8());
}

std::string defaultName(const char* base)
{
  char name[CAM_default_name_buffer] = "";
  CAM_ask_default_name(FBM_geom::ThisClassId, base, name);
  return name;
}

// A further group for one class: a copy of the template (with its operations) in the work part,
// with data of its own.
FBM_geom* duplicate(const PARAM* tmpl, const std::string& name, const UString& type,
                    const UString& subtype)
{
  // If the copy is not a feature geometry group the result is null, and callers go on to the next
  // class.
  auto* g = dynamic_cast<FBM_geom*>(tmpl->create_dup(name.c_str()));
  if (!g)
    return nullptr;
  // The copied reference is cleared first; otherwise the new group would go on using the
  // template's data object, and setting its type or criteria would change the template.
  g->set_eid_value(kDataIndex, NULL_TAG);
  FBM_geom_ask_fbm_geom_data(g);
  // The copy has the template's operations already; recording where it came from must not copy
  // them again.
  std::vector<std::pair<PARAM*, bool>> flags;
  if (const auto* group = dynamic_cast<const NCGRP*>(tmpl))
    for (PARAM* member : group->ask_member_list())
    {
      flags.emplace_back(member, member->propagate_with_template());
      member->set_propagate_with_template(false);
    }
  // This runs while the template's members are marked as not propagated, which is what stops a
  // second set of operations.
  g->init_from_template(type.utf8(), subtype.utf8(), tmpl);
  // The saved flags must be back before FBM_geom_apply_alternate_group runs: it pairs operations
  // by this flag, and with all flags off no copy would be found to keep.
  for (const auto& [member, flag] : flags)
    member->set_propagate_with_template(flag);
  return g;
}

void placeUnder(PARAM* group, PARAM* parent)
{
  // Nothing happens if the parent is not an NC group or already is the group's parent.
  if (auto* into = dynamic_cast<NCGRP*>(parent); into && group->ask_parent() != parent)
  {
    // Taken out of the old member list first, so that the group is never listed under two parents.
    if (auto* from = dynamic_cast<NCGRP*>(group->ask_parent()))
      from->remove_from_member_list(group);
    into->append(nullptr, group);
  }
}

// One group (and further groups per class) for one feature type of a multiple-type template.
void initTemplateDataWithName(FBM_geom* group, PARAM* tmpl, PARAM* parent, const UString& type,
                              bool adopted, bool show)
{
  placeUnder(group, parent);
  setTypeName(group, type);
  FBM_geom_create_nc_features(group);
  FBM_geom_reparent_by_name(group, parent, textOf(group, kWantedParentIndex));
  CMEM_pool_s* pool  = CMEM_private_create_pool(4096, "init_template_data_with_name");
  std::vector<int> kinds(static_cast<std::size_t>(templateKinds(tmpl)), 0);
  if (auto* t = dynamic_cast<FBM_geom*>(tmpl); t && !kinds.empty())
    t->ask_list_of_types(kinds.data());
  // Features of the template's other types are removed before counting, so the count below and the
  // classification see what is left.
  FBM_geom_clear_other_types(group, static_cast<int>(kinds.size()), kinds.data());
  const int    count = FBM_geom_ask_count_of_nc_features(group);
  if (show)
  {
    base_ListWin_AddLine(UString::Format("\nFeature Type: %s", type.utf8()).utf8());
    base_ListWin_AddLine(UString::Format("\tNumber of Features : %d", count).utf8());
  }
  // A group without features still gets the host's initialisation, but no criteria, classes or
  // choice of operations.
  if (count == 0)
  {
    baseTemplateInit(group, tmpl);
    CMEM_private_delete_pool(pool);
    return;
  }
  prepareBodies(tmpl);
  FBM_geom_copy_access_vectors(tmpl, group);
  std::vector<Cam::IAttribute*> criteria;
  // The type handled here may differ from the template's own, so only the criteria that have a
  // counterpart for it are taken over.
  FBM_geom_ask_matching_criteria(group, tmpl, criteria);
  FBM_geom_copy_criteria(group, criteria);
  if (show)
    showCriteria(criteria);
  const std::vector<RING_header_s*> kept =
      classesOf(group, pool, show, "\tNumber of Feature Groups after Accessibility : %d");
  // With no class left the group is handed a null class; otherwise it takes the first one, and the
  // loop below starts at 1.
  FBM_geom_set_nc_features_from_group(group, kept.empty() ? nullptr : kept.front(), NULL_TAG);
  baseTemplateInit(group, tmpl);
  // For a template adopted into the rule system the post-create exit decides whether a choice is
  // made; if it answers false, the group keeps all its operations. Without adoption the choice is
  // always made.
  bool choose = !adopted || FBM_geom_run_post_create_exit(group);
  FBM_geom_apply_alternate_group(group, tmpl, show, choose);
  // Read after the host's initialisation and used for every duplicate, so the further groups carry
  // the same two texts as the first.
  const UString ttype = textOf(group, 105), tsubtype = textOf(group, 106);
  for (std::size_t i = 1; i < kept.size(); ++i)
  {
    FBM_geom* g = duplicate(tmpl, defaultName(type.utf8()), ttype, tsubtype);
    if (!g)
      continue;
    if (adopted)
      g->adopt_object_into_kbe();
    setTypeName(g, type);
    // The duplicate receives its features from its own class and does not search the part again.
    FBM_geom_set_nc_features_from_group(g, kept[i], NULL_TAG);
    FBM_geom_copy_criteria(g, criteria);
    FBM_geom_remove_access_vectors(g, group);
    FBM_geom_copy_access_vectors(tmpl, g);
    baseTemplateInit(g, tmpl);
    placeUnder(g, parent);
    FBM_geom_reparent_by_name(g, parent, textOf(g, kWantedParentIndex));
    // Asked anew for each group, since the exit may answer differently for another class.
    choose = !adopted || FBM_geom_run_post_create_exit(g);
    FBM_geom_apply_alternate_group(g, tmpl, show, choose);
  }
  // Only now are the classes in kept no longer needed.
  CMEM_private_delete_pool(pool);
}

std::vector<UString> multipleTypesOf(PARAM* tmpl)
{
  std::vector<UString> types;
  FBM_geom_ask_multiple_types(tmpl, types);
  return types;
}

// A template naming feature types of its own: one group (or more) per type a selected feature
// carries. False when the template names none, only its own type, or none that is selected.
bool initMultipleTypes(FBM_geom* group, PARAM* tmpl, bool show)
{
  const std::vector<UString> types = multipleTypesOf(tmpl);
  if (types.empty())
    return false;
  // A single type that matches the template's own is left to the ordinary path in
  // init_template_data.
  if (types.size() == 1 && FBM_geom_is_same_attr_name(types.front(), typeNameOf(tmpl)))
    return false;
  tag_t* selected = nullptr;
  int    count    = 0;
  MFM_ask_selected_fea_list(&selected, &count);
  // A set, so a type carried by many selected features is entered once.
  std::set<std::string> names;
  for (int i = 0; i < count; ++i)
    if (Cam::IFeature* feature = featureOf(selected[i]))
    {
      // A selected feature carries a type by its type; its name may also be the type's.
      names.insert(feature->GetFeatureName().str());
      names.insert(feature->GetType().str());
    }
  // The selection array is the caller's to free; the names have been copied out by now.
  SM_free(selected);
  // The template's order decides, not the order of selection: with types A, B and C and selected
  // features of C and A, kept holds A and then C.
  std::vector<UString> kept;
  for (const UString& type : types)
    if (names.count(type.str()))
      kept.push_back(type);
  // Nothing in the group has been changed up to here, so the caller can continue with the
  // single-type path.
  if (kept.empty())
    return false;
  // Read once, before any reparenting, so that the groups of all types start under the same
  // parent.
  PARAM* parent = group->ask_parent();
  group->SetName(TemporaryNameUString(defaultName(kept.front().utf8()).c_str()));
  const bool adopted = tmpl->is_object_kbe_adopted();
  FBM_geom_adopt_template_rules(group, tmpl);
  FBM_geom_run_boot_exit(group);
  initTemplateDataWithName(group, tmpl, parent, kept.front(), adopted, show);
  const UString type = textOf(group, 105), subtype = textOf(group, 106);
  // The given group has taken the first type; each further type gets a duplicate, which may in
  // turn produce more groups for its classes.
  for (std::size_t i = 1; i < kept.size(); ++i)
  {
    FBM_geom* g = duplicate(tmpl, defaultName(kept[i].utf8()), type, subtype);
    if (!g)
      continue;
    if (adopted)
      g->adopt_object_into_kbe();
    initTemplateDataWithName(g, tmpl, parent, kept[i], adopted, show);
  }
  return true;
}
} // namespace

void FBM_geom::init_template_data(const PARAM* constTemplate)
{
  // The helpers take a changeable template, and duplicate does alter the flags of its members for
  // a moment before restoring them.
  auto* tmpl = const_cast<PARAM*>(constTemplate);
  if (!tmpl)
    return;
  // The listing needs a positive preference, and a manual hole template is never listed.
  const bool show = CP_ask_display_info_window() > 0 && !isManualHole(tmpl);
  if (show && BASE_LISTWIN_is_listdev_closed())
    BASE_LISTWIN_open_device();
  if (show)
    base_ListWin_OutputPrintf("\nTemplate Type and Subtype: %s, %s\n", textOf(this, 105).utf8(),
                              textOf(this, 106).utf8());
  // A local object that lives until the method ends, so it covers every return below.
  FBM_geom_NotifyOff notifyOff;
  if (initMultipleTypes(this, tmpl, show))
  {
    // The user exit runs once for the given group after the groups of all types are complete.
    UserExitPostProcess();
    return;
  }
  const bool samePart = PART_ask_part_of_object(tmpl->Tag()) == PART_ask_part_of_object(Tag());
  FBM_geom_adopt_template_rules(this, tmpl);
  const bool     adopted      = tmpl->is_object_kbe_adopted();
  // Remembered before the group may be reparented: duplicates are placed here first and then moved
  // by the parent name they carry themselves.
  PARAM* const   parent       = ask_nth_parent(0);
  FBM_geom_data* templateData = dataOf(tmpl);
  // The short way, for a template in the same part, without data or without features: the group is
  // reparented and initialised, but no features are collected and no operations chosen. Past this
  // point templateData is not null.
  if (samePart || !templateData || templateData->ask_num_of_feature_list() == 0)
  {
    if (isManualHole(tmpl))
      setTypeName(this, TemporaryNameUString(tmpl->GetUserObjectName().utf8()));
    FBM_geom_reparent_by_name(this, parent, textOf(this, kWantedParentIndex));
    baseTemplateInit(this, tmpl);
    return;
  }
  const UString type = templateData->GetUserObjectName();
  setTypeName(this, type);
  FBM_geom_run_boot_exit(this);
  // The boot exit has run and the type is set by now, so both can influence which features are
  // collected.
  FBM_geom_create_nc_features(this);
  CMEM_pool_s* pool  = CMEM_private_create_pool(4096, "Temporary pool ");
  const int    count = FBM_geom_ask_count_of_nc_features(this);
  if (show)
  {
    base_ListWin_AddLine(UString::Format("\nFeature Type : %s", type.utf8()).utf8());
    base_ListWin_AddLine(UString::Format("\tTotal Number of Features : %d", count).utf8());
  }
  // With nothing to classify, the group is still reparented and initialised, and the pool is
  // released on this way out too.
  if (count == 0)
  {
    FBM_geom_reparent_by_name(this, parent, textOf(this, kWantedParentIndex));
    baseTemplateInit(this, tmpl);
    CMEM_private_delete_pool(pool);
    return;
  }
  prepareBodies(tmpl);
  FBM_geom_copy_access_vectors(tmpl, this);
  // Group and template share the feature type here, so all criteria are copied without the
  // matching that the multiple-type path needs.
  const std::vector<Cam::IAttribute*> criteria = FBM_geom_ask_criteria_of(tmpl);
  FBM_geom_copy_criteria(this, criteria);
  if (show)
    showCriteria(criteria);
  const std::vector<RING_header_s*> kept =
      classesOf(this, pool, show, "\tNumber of Feature Groups after Accessibility check: %d");
  FBM_geom_set_nc_features_from_group(this, kept.empty() ? nullptr : kept.front(), NULL_TAG);
  FBM_geom_reparent_by_name(this, parent, textOf(this, kWantedParentIndex));
  // Here the exit runs before the host's initialisation, whereas initTemplateDataWithName runs it
  // afterwards.
  bool choose = !adopted || FBM_geom_run_post_create_exit(this);
  baseTemplateInit(this, tmpl);
  FBM_geom_apply_alternate_group(this, tmpl, show, choose);
  const UString     ttype = textOf(this, 105), tsubtype = textOf(this, 106);
  const std::string base = tmpl->GetUserObjectName().str();
  // Three classes give the original group and two duplicates, for entries 1 and 2.
  for (std::size_t i = 1; i < kept.size(); ++i)
  {
    FBM_geom* g = duplicate(tmpl, defaultName(base.c_str()), ttype, tsubtype);
    if (!g)
      continue;
    FBM_geom_adopt_template_rules(g, tmpl);
    setTypeName(g, type);
    FBM_geom_copy_criteria(g, criteria);
    FBM_geom_set_nc_features_from_group(g, kept[i], NULL_TAG);
    placeUnder(g, parent);
    FBM_geom_remove_access_vectors(g, this);
    FBM_geom_copy_access_vectors(tmpl, g);
    FBM_geom_reparent_by_name(g, parent, textOf(g, kWantedParentIndex));
    // Without adoption, choose keeps the true it was given for the first group.
    if (adopted)
      choose = FBM_geom_run_post_create_exit(g);
    baseTemplateInit(g, tmpl);
    FBM_geom_apply_alternate_group(g, tmpl, show, choose);
  }
  // Called on the original group only, once all further groups exist.
  UserExitPostProcess();
  CMEM_private_delete_pool(pool);
}
