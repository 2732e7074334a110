/*
 * Fills a feature operation navigator from the multi-part instances of a work part and returns the
 * tree as text lines with counts. RunNavigator finds or makes the setup, instance manager and
 * navigator, applies grouping and filter, adds the components, links on request and then lists the
 * tree. MF_run_navigator wraps it for C callers: it packs plain arguments into the options, sends
 * the lines to a callback and turns exceptions into -1.
 */
#include "feature_sets/Cam_NavigatorJob.h"

#include "cam/Opr.h"
#include "cam/Setup.h"
#include "feature_sets/Cam_FeatureOperationManager.h"
#include "feature_sets/Cam_MPInstanceManager.h"
#include "feature_sets/NavUtils_Filter.h"
#include "ncfeat/NCFEAT_realized.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Assembly.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <functional>

namespace Vorn::Cam
{
namespace
{
template <class T> T* firstOf(tag_t part)
{
  for (tag_t t : PART_cycle_objects(part, T::ThisClassId))
    if (auto* object = dynamic_cast<T*>(TAG_ask_pointer_of_tag(t)))
      return object;
  return nullptr;
}

int countOf(tag_t part, int classId)
{
  return static_cast<int>(PART_cycle_objects(part, classId).size());
}

// Whatever is not a group counts as 1, and an empty group as 0. A group holding 2 entries and a
// subgroup of 3 gives 5; filtered-out entries are not left out.
int leavesBelow(NavUtils::IEntry* entry)
{
  auto* group = dynamic_cast<NavUtils::IGroupEntry*>(entry);
  if (!group)
    return 1;
  int count = 0;
  for (int i = 0; i < group->GetChildEntryCount(); ++i)
    count += leavesBelow(group->GetChildEntry(i));
  return count;
}

void listTree(NavUtils::IGroupEntry* group, int depth, std::vector<std::string>& lines)
{
  const std::string indent(std::size_t(2 * depth), ' ');
  for (int i = 0; i < group->GetChildEntryCount(); ++i)
  {
    NavUtils::IEntry* child = group->GetChildEntry(i);
    if (auto* sub = dynamic_cast<NavUtils::IGroupEntry*>(child))
    {
      lines.push_back(indent + "group " + child->GetDisplayName().str() + " (" +
                      std::to_string(leavesBelow(child)) + ")");
      listTree(sub, depth + 1, lines);
      continue;
    }
    auto* entry = dynamic_cast<FeatureOperationEntry*>(child);
    if (!entry)
      continue;
    std::string line = indent + "entry ";
    for (int column = 0; column < FeatureOperationEntry::kColumnCount; ++column)
    {
      const NavUtils::IAttribute* value = entry->GetAttribute(column);
      // A missing attribute leaves an empty text between the separators, so later columns keep
      // their place.
      line += (column ? " | " : "") + (value ? value->GetStringValue().str() : std::string());
    }
    // An entry that is both filtered out and linked is marked only as hidden.
    if (entry->IsFilteredOut())
      line += " hidden";
    else if (entry->IsLinked())
      line += " linked";
    lines.push_back(line);
  }
}
} // namespace

NavigatorResult RunNavigator(tag_t workPart, const NavigatorOptions& options)
{
  NavigatorResult                      result;
  Part::Context::CoreContextStateSaver saver;
  Part::Context::SetWorkPart(workPart);
  SETUP* setup = SETUP_ask_setup_in_part(workPart);
  if (!setup)
    setup = SETUP_create();
  // Has to precede the search, as GetAllMPsFromInstance makes the current setup the owner of new
  // instances.
  SETUP_set_current_setup(setup);

  MPInstanceManager* instances = firstOf<MPInstanceManager>(workPart);
  if (!instances)
    instances = MPInstanceManagerFactory::Create(setup);
  std::vector<tag_t> found;
  for (tag_t instance : OCC_ask_instances_of_part(workPart))
    instances->GetAllMPsFromInstance(instance, found);

  std::vector<tag_t> occurrences;
  // Reads the manager's whole list rather than found, which lacks the occurrences held from an
  // earlier run.
  for (const MPInstance* instance : instances->GetMPInstances())
  {
    if (!instance)
      continue;
    UString name = OM::UserObjectName::Get(TAG_ask_pointer_of_tag(instance->GetPartOccurrence()));
    UString set;
    OCC_ask_part_occ_ref_set_name(instance->GetPartOccurrence(), &set);
    result.lines.push_back("instance " + name.str() + " " + set.str());
    occurrences.push_back(instance->GetPartOccurrence());
  }
  result.instances = static_cast<int>(occurrences.size());

  FeatureOperationManager* navigator = firstOf<FeatureOperationManager>(workPart);
  if (!navigator)
    navigator = FeatureOperationManagerFactory::Create(setup);
  if (options.setGrouping)
    navigator->SetGroupElements(options.grouping);
  // Without this option a reused navigator is given no new filter, yet SetApplyFilter below is
  // called all the same.
  if (options.setFilter)
  {
    NavUtils::Filter* filter = NavUtils::FilterFactory::Create(UString("navigator"));
    filter->AddFilterCriterion(NavUtils::StringFilterCriterionFactory::Create(
        options.filterColumn, NavUtils::IFilterCriterion::CriterionOperator(options.filterOperator),
        options.filterPattern));
    navigator->SetFilter(filter);
  }
  // A reused navigator may still hold its former tree, so it is emptied before the components are
  // added.
  navigator->RemoveAllGroupingNodes();
  navigator->RemoveAllEntries();
  navigator->SetApplyFilter(true);
  navigator->AddComponents(occurrences);
  std::vector<NavUtils::ILeafEntry*> entries;
  navigator->GetAllEntries(entries);
  result.entries = static_cast<int>(entries.size());

  if (options.link)
  {
    // The results are differences: 4 operations before and 7 after give 3. The update runs before
    // the second count so that its changes are included.
    const int operationsBefore = countOf(workPart, OPR::ThisClassId);
    const int featuresBefore   = countOf(workPart, NCFEAT_realized::ThisClassId);
    navigator->CreateLinkedObjects(navigator->GetRootObject(), nullptr, nullptr, nullptr, nullptr);
    UPDATE_do_update();
    result.linkedOperations = countOf(workPart, OPR::ThisClassId) - operationsBefore;
    result.realisedFeatures = countOf(workPart, NCFEAT_realized::ThisClassId) - featuresBefore;
  }
  // Listed after linking, so that entries linked just now are marked as such.
  listTree(navigator->GetRootObject(), 0, result.lines);
  if (options.link)
    result.lines.push_back("linked operations " + std::to_string(result.linkedOperations) +
                           ", realised features " + std::to_string(result.realisedFeatures));
  return result;
}
} // namespace Vorn::Cam

// A negative groupCount leaves the grouping alone while 0 sets an empty one; a negative
// filterColumn sets no filter. For a positive groupCount, groups must hold that many values. Lines
// are sent only after the run has succeeded, and each text lives no longer than this call, so the
// callback must copy what it keeps.
extern "C" int MF_run_navigator(unsigned part, int groupCount, const int* groups, int filterColumn,
                                int filterOperator, const char* filterPattern, int link,
                                void (*line)(const char* text, void* data), void* data)
{
  using namespace Vorn;
  try
  {
    Cam::NavigatorOptions options;
    options.setGrouping = groupCount >= 0;
    for (int i = 0; i < groupCount; ++i)
      options.grouping.push_back(groups[i]);
    options.setFilter                 = filterColumn >= 0;
    options.filterColumn              = filterColumn;
    options.filterOperator            = filterOperator;
    options.filterPattern             = UString(filterPattern ? filterPattern : "");
    options.link                      = link != 0;
    const Cam::NavigatorResult result = Cam::RunNavigator(part, options);
    if (line)
      for (const std::string& text : result.lines)
        line(text.c_str(), data);
    return result.entries;
  }
  catch (const Error::Exception& error)
  {
    // C callers cannot handle a C++ exception, so both handlers report it and return -1, a value
    // no entry count takes.
    error.Report();
    return -1;
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    return -1;
  }
}
