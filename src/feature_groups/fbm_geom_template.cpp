// Groups copied from a template group: the alternate group of operations a new group keeps, the
// listing of what was made, the criteria that apply to a group of another feature type, and the
// older path that makes a group's process from a template for a given list of features.
#include "feature_groups/fbm_geom_template.h"

#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/fbm_geom.h"
#include "feature_groups/fbm_geom_process.h"
#include "feature_groups/mfm.h"

#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/RecordSet.h"
#include "cam/RuleLanguage.h"
#include "cam/ToolQuery.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "sys/Assert.h"
#include "sys/L10N.h"
#include "sys/ListingWindow.h"
#include "sys/Memory.h"
#include "sys/ProgressMeter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <strings.h>

using namespace Vorn;

namespace
{
// Carries out, for a group copied from a template, the choice among the template's alternate
// groups of operations, and copies or filters criteria between the two.
// FBM_geom_apply_alternate_group tests the template's rules in order through agoMatches, pairs
// template operations with the group's copies by position, and hands the chosen ones to
// FBM_geom_keep_operations, which deletes the rest. CreateProcessFromTemplate leads to the same
// step from a list of features: it filters and inserts them, then createFeatureProcess classifies
// and chooses. Pairing by position needs the group's operations still complete, so nothing may be
// deleted before the choice is final.
constexpr std::size_t kMaxRuleCall = 400;
// The tool table of the operation listing: cells of 23 characters, lines of cells up to 133.
constexpr std::size_t kToolCellWidth = 23;
// With cells of 23, a line takes five cells (115 characters), since a sixth would make 138. The
// lead in front of the cells is not counted.
constexpr std::size_t kToolLineWidth = 133;

// Gives null for a null group, for an unset or null reference, and for an object of another class,
// so callers need only one test.
FBM_geom_data* dataOf(const PARAM* group)
{
  tag_t data = NULL_TAG;
  return group && group->ask_eid_value(5200, &data) && data
             ? dynamic_cast<FBM_geom_data*>(OM_ask_object_of_tag(data))
             : nullptr;
}

// A snapshot taken before anything changes: FBM_geom_keep_operations unlinks and deletes
// operations while it walks this list, which would break a walk along the group's own chain.
std::vector<OPR*> operationsOf(const PARAM* group)
{
  std::vector<OPR*> out;
  if (const auto* g = dynamic_cast<const NCGRP*>(group))
    for (OPR* o = g->ask_next_opr(nullptr); o; o = g->ask_next_opr(o))
      out.push_back(o);
  return out;
}

// A group without data answers with an empty name, which FBM_geom_ask_matching_criteria compares
// like any other name.
UString featureTypeName(const PARAM* group)
{
  FBM_geom_data* data = dataOf(group);
  return data ? data->GetUserObjectName() : UString();
}

} // namespace

// The pointers are the ones the group's data hands out, not copies; a caller that wants criteria
// for another group goes through FBM_geom_copy_criteria.
std::vector<Cam::IAttribute*> FBM_geom_ask_criteria_of(const PARAM* group)
{
  std::vector<Cam::IAttribute*> out;
  if (FBM_geom_data* data = dataOf(group))
    for (int i = 0; i < data->GetAttributeCount(); ++i)
      out.push_back(data->GetAttribute(i));
  return out;
}

namespace
{

// The rule's answer counts as true when it is "1" or "true" in any case.
bool isTrue(const char* answer)
{
  return answer && (std::strcmp(answer, "1") == 0 || strcasecmp(answer, "true") == 0);
}

// Not the opposite of isTrue: an answer such as "maybe", an empty text or null is neither true nor
// false. agoMatches relies on this, asking for a clear true in one form of rule and only for the
// absence of a clear false in the other.
bool isFalse(const char* answer)
{
  return answer && (std::strcmp(answer, "0") == 0 || strcasecmp(answer, "false") == 0);
}

// Evaluates a rule of the template on an object; a failed evaluation answers ok false.
std::string evaluate(OM::MethodicObject* object, const UString& rule, bool& ok)
{
  ok                 = false;
  // The answer is copied into a string before its memory is released, and a null answer becomes an
  // empty text.
  char*       answer = CAM_KBE_eval_rule_on_object(object, rule.utf8(), &ok);
  std::string text   = answer ? answer : "";
  SM_free(answer);
  return text;
}

// A text as a literal of the rule language: in double quotes, with quote and backslash escaped,
// so that a name is only ever a value of the call.
std::string literal(const std::string& text)
{
  std::string out = "\"";
  for (const char c : text)
  {
    // The backslash goes in front of the character it protects, so 6"x2 comes out as "6\"x2" with
    // its outer quotes.
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

// The criterion supplies only the name; the value comes from the feature's attribute of that name.
// Without a feature or such an attribute the type is -1, and the line shows the name with nothing
// after the equals sign.
void writeCriterionValue(const Cam::IFeature* feature, const Cam::IAttribute* criterion)
{
  const UString          name = criterion->GetName();
  const Cam::IAttribute* at   = feature ? feature->GetAttributeByName(name) : nullptr;
  const int              type = at ? at->GetValueType() : -1;
  int                    i    = 0;
  double                 d    = 0.0;
  UString                s;
  bool                   b = false;
  std::string            line;
  // Each branch needs both the matching kind and a successful read, so a value that cannot be read
  // also ends in the last branch, with the bare name.
  if (type == Cam::IValue::VT_INTEGER && Cam::GetIntegerAttributeValue(at, i))
    line = UString::Format("\t\t\t%s = %d", name.utf8(), i).str();
  else if (type == Cam::IValue::VT_DOUBLE && Cam::GetAttributeValue(at, d))
    line = UString::Format("\t\t\t%s = %f", name.utf8(), d).str();
  else if (type == Cam::IValue::VT_USTRING && Cam::GetUStringAttributeValue(at, s))
    line = UString::Format("\t\t\t%s = %s", name.utf8(), s.utf8()).str();
  else if (type == Cam::IValue::VT_BOOL && Cam::GetBoolAttributeValue(at, b))
    line = UString::Format("\t\t\t%s = %s", name.utf8(), b ? "TRUE" : "FALSE").str();
  else
    line = UString::Format("\t\t\t%s = ", name.utf8()).str();
  base_ListWin_AddLine(line.c_str());
}

// A cell of the tool table: the text padded with blanks or cut to the cell's width.
std::string cell(const std::string& text)
{
  // A text of 5 characters gets 18 blanks, and one of 30 loses its last 7.
  std::string out = text.substr(0, kToolCellWidth);
  out.resize(kToolCellWidth, ' ');
  return out;
}

// One row of cells, wrapped into lines of at most kToolLineWidth characters of cells: the first
// line after its lead, the further ones after the continuation's.
void writeCells(const std::vector<std::string>& cells, const std::string& lead)
{
  std::string line;
  bool        first = true;
  for (const std::string& text : cells)
  {
    // The test for an empty line makes sure that each line written here holds at least one cell.
    // Twelve columns give lines of five, five and two cells.
    if (!line.empty() && line.size() + kToolCellWidth > kToolLineWidth)
    {
      base_ListWin_AddLine(((first ? lead : std::string("\t\t\t\t\t")) + line).c_str());
      first = false;
      line.clear();
    }
    line += cell(text);
  }
  // The last line is still pending when the loop ends. With no cells at all, the lead is written
  // alone.
  base_ListWin_AddLine(((first ? lead : std::string("\t\t\t\t\t")) + line).c_str());
}

// The tools of an operation's tool query: their number, then the columns and one row per tool.
void writeToolTable(const RSET& records)
{
  const int tools = records.AskNumRecords();
  base_ListWin_AddLine(
      UString::Format("\t\t\tTotal Number of Tools from Query : %i", tools).utf8());
  // The count above is listed even when it is zero; only the table is left out.
  if (tools < 1)
    return;
  std::vector<std::string> names;
  for (int c = 0; c < records.AskNumColumns(); ++c)
    names.push_back(records.AskColumnName(c).str());
  writeCells(names, "\t\t\t\tTools\t");
  for (int r = 0; r < tools; ++r)
  {
    std::vector<std::string> values;
    for (int c = 0; c < records.AskNumColumns(); ++c)
    {
      // Declared inside the loop, so a cell that AskString leaves unset is blank instead of
      // showing the value of the cell before it.
      UString value;
      records.AskString(r, c, &value);
      values.push_back(value.str());
    }
    writeCells(values, "\t\t\t\t" + std::to_string(r + 1) + "\t");
  }
}

// The template's operations that go with its copies, each paired with the group's operation at
// the same place (the group's copies are made in the template's order).
std::vector<std::pair<OPR*, OPR*>> pairedOperations(const PARAM* group, const PARAM* tmpl)
{
  std::vector<std::pair<OPR*, OPR*>> pairs;
  const std::vector<OPR*>            own  = operationsOf(group);
  std::size_t                        next = 0;
  for (OPR* t : operationsOf(tmpl))
  {
    // Only a propagated template operation uses up one of the group's own. With template
    // operations A, B and C, of which B is not propagated, and group operations a and c, the pairs
    // are A with a, B with null, and C with c. If the group has too few, the remaining partners
    // are null.
    OPR* mine = nullptr;
    if (t->propagate_with_template())
      mine = next < own.size() ? own[next++] : nullptr;
    pairs.emplace_back(t, mine);
  }
  return pairs;
}

// A rule comes in two forms. With the GROUP_ONLY prefix, the rest is evaluated once on the group
// and must answer true. Otherwise the whole text is evaluated on each of the group's operations
// that is paired with a member of this alternate group, and the first failed evaluation or clear
// false rejects it.
bool agoMatches(PARAM* group, PARAM* tmpl, int index, const UString& query)
{
  const std::string text = query.str();
  if (text.compare(0, 10, "GROUP_ONLY") == 0)
  {
    // The prefix is 10 characters long, so GROUP_ONLYholes_up_to("D", "7"); leaves
    // holes_up_to("D", "7"); to evaluate. A prefix with nothing behind it never matches.
    const std::string rest = text.substr(10);
    bool              ok   = false;
    if (rest.empty())
      return false;
    const std::string answer = evaluate(group, UString(rest.c_str()), ok);
    return ok && isTrue(answer.c_str());
  }
  for (const auto& [t, mine] : pairedOperations(group, tmpl))
  {
    // Operations outside this alternate group, and those with no copy in the group, have no say in
    // the rule.
    if (!t->propagate_with_template() || !mine || !FBM_geom_opr_is_ago_member(t, index))
      continue;
    bool              ok     = false;
    const std::string answer = evaluate(mine, query, ok);
    if (!ok || isFalse(answer.c_str()))
      return false;
  }
  // Reached when no operation objected, which includes an alternate group that has no copied
  // member to ask.
  return true;
}
} // namespace

// Every operation is first taken out of the member list, and the kept ones are then appended one
// after another, which is what gives them the requested order. A count of 0 with a null array is
// valid and deletes all operations of the group.
void FBM_geom_keep_operations(PARAM* group, int count, OPR* const* operations)
{
  auto* g = dynamic_cast<Cam::FeatureGeometry*>(group);
  if (!g)
    return;
  // Kept operations are recognised by pointer, so the entries must be the group's own operation
  // objects.
  const std::vector<OPR*> kept(operations, operations + count);
  bool                    deleted = false;
  for (OPR* o : operationsOf(group))
  {
    g->remove_from_member_list(o);
    if (std::find(kept.begin(), kept.end(), o) == kept.end())
    {
      o->delete_object();
      deleted = true;
    }
  }
  // One update serves all deletions, and it runs before the kept operations are linked in again.
  if (deleted)
    UPDATE_do_update();
  // Null entries are skipped; FBM_geom_apply_alternate_group passes them for members that are not
  // copied. The insertion point moves on only after a successful append, so a failed one does not
  // become the anchor of the next.
  PARAM* previous = nullptr;
  for (OPR* o : kept)
    if (o && g->append(previous, o))
      previous = o;
}

void FBM_geom_write_operation_listing(OPR* operation)
{
  if (!operation)
    return;
  base_ListWin_AddLine(
      UString::Format("\n\t\tCreating Operation: %s", operation->GetUserObjectName().utf8())
          .utf8());
  if (operation->HasIndex(116))
    base_ListWin_AddLine(operation->ask_logical_value(116) ? "\t\t\tSuppressed Status : True"
                                                           : "\t\t\tSuppressed Status : False");
  // Tool class, tool query and tool table are listed only for an operation adopted into the rule
  // system.
  if (!operation->is_object_kbe_adopted())
    return;
  UString toolClass;
  operation->ask_string_value(5209, &toolClass);
  base_ListWin_AddLine(UString::Format("\t\t\tTool Class : %s", toolClass.utf8()).utf8());
  tag_t       queryTag = NULL_TAG;
  // An operation without a query object still gets its line, with an empty text.
  const auto* query    = operation->ask_eid_value(5600, &queryTag)
                             ? dynamic_cast<QRY_query*>(OM_ask_object_of_tag(queryTag))
                             : nullptr;
  base_ListWin_AddLine(
      UString::Format("\t\t\tTool Query : %s", query ? query->AskText().utf8() : "").utf8());
  const tag_t results = OPR_ask_tool_query_results(operation);
  if (results == NULL_TAG)
    return;
  if (const RSET_object* set = RSET_ask_object(results); set && set->AskRecords())
    writeToolTable(*set->AskRecords());
  // The result set is this method's to delete once a tag has been returned, whether or not it held
  // records to list.
  RSET_delete(results);
}

// With choose false, or with no alternate groups in the template, every operation stays. Otherwise
// the first alternate group whose rule holds decides, and when none holds the group loses all its
// operations. The flag show affects only the listing, not the outcome.
void FBM_geom_apply_alternate_group(PARAM* group, PARAM* tmpl, bool show, bool choose)
{
  FBM_geom_data* templateData = dataOf(tmpl);
  if (show)
  {
    base_ListWin_AddLine(
        UString::Format("\n\tCreating Group: %s", group->GetUserObjectName().utf8()).utf8());
    base_ListWin_AddLine(UString::Format("\t\tTotal Number of Features : %d",
                                         FBM_geom_ask_count_of_nc_features(group))
                             .utf8());
    const std::vector<Cam::IAttribute*> criteria = FBM_geom_ask_criteria_of(group);
    FBM_geom_data*                      data     = dataOf(group);
    std::vector<tag_t>                  reps;
    if (data)
      data->ask_rep_features(reps);
    // The criteria values are listed from the first representative feature alone, which stands for
    // the whole group in the listing.
    const auto* first =
        reps.empty() ? nullptr : dynamic_cast<Cam::IFeature*>(OM_ask_object_of_tag(reps[0]));
    if (!criteria.empty() && first)
    {
      base_ListWin_AddLine("\t\tClassification Criteria Values");
      for (const Cam::IAttribute* criterion : criteria)
        if (criterion)
          writeCriterionValue(first, criterion);
      base_ListWin_AddLine("  ");
    }
  }
  const int n = templateData ? templateData->ask_number_of_agos() : 0;
  // The group's own alternate group names and rules are cleared on every path, before the early
  // return below. The choice is unaffected, because names and rules are read from the template's
  // data.
  if (FBM_geom_data* data = dataOf(group))
  {
    data->set_ago_names(nullptr, 0);
    data->set_ago_queries(nullptr, 0);
  }
  if (n == 0 || !choose)
  {
    if (show)
      for (OPR* o : operationsOf(group))
        FBM_geom_write_operation_listing(o);
    return;
  }
  // The loop stops at the first match, so the template's order is a priority. With an empty rule,
  // then a false one, then two that hold, match becomes 2; an empty rule is passed over without
  // being evaluated.
  int match = -1;
  for (int i = 0; i < n && match < 0; ++i)
  {
    const UString query = templateData->ask_ago_query(i);
    if (!query.empty() && agoMatches(group, tmpl, i, query))
      match = i;
  }
  if (match < 0)
  {
    FBM_geom_keep_operations(group, 0, nullptr);
    return;
  }
  if (show)
  {
    base_ListWin_AddLine(UString::Format("\t\tAlternate Group of Operations: %s",
                                         templateData->ask_ago_name(match).c_str())
                             .utf8());
    base_ListWin_AddLine(
        UString::Format("\t\t\tRule : %s\n", templateData->ask_ago_query(match).utf8()).utf8());
  }
  // The template's members of the matched alternate group are translated into the group's copies
  // while all operations still exist. A member that is not propagated adds a null, so the size may
  // exceed the number of operations kept.
  std::vector<OPR*> kept;
  for (const auto& [t, mine] : pairedOperations(group, tmpl))
    if (FBM_geom_opr_is_ago_member(t, match))
      kept.push_back(t->propagate_with_template() ? mine : nullptr);
  // Listed before the call below, while the operations to be dropped are still there to be
  // compared with the kept ones; the listing follows the group's present order.
  if (show)
    for (OPR* o : operationsOf(group))
      if (std::find(kept.begin(), kept.end(), o) != kept.end())
        FBM_geom_write_operation_listing(o);
  FBM_geom_keep_operations(group, static_cast<int>(kept.size()), kept.data());
}

void FBM_geom_ask_matching_criteria(PARAM* group, PARAM* tmpl, std::vector<Cam::IAttribute*>& out)
{
  // Cleared first, so the early return for want of a matching function leaves an empty result and
  // not the caller's old contents.
  out.clear();
  const std::vector<Cam::IAttribute*> criteria = FBM_geom_ask_criteria_of(tmpl);
  const UString                       mine     = featureTypeName(group);
  const UString                       theirs   = featureTypeName(tmpl);
  // For equal feature types the template's criteria apply as they are, and no rule function is
  // called.
  if (criteria.empty() || mine.str() == theirs.str())
  {
    out = criteria;
    return;
  }
  // The custom function takes precedence when both are defined.
  const char* function = MFM_is_dq_function("kt_fbm_askMatchingAttributeCustomFunction")
                             ? "kt_fbm_askMatchingAttributeCustomFunction"
                         : MFM_is_dq_function("kt_fbm_askMatchingAttribute")
                             ? "kt_fbm_askMatchingAttribute"
                             : nullptr;
  if (!function)
    return;
  std::vector<Cam::IAttribute*> shared;
  // This list belongs to the comparison only and is given up for deletion at the end, so out
  // receives the template's criterion and never an entry of shared.
  FBM_geom_get_list_of_criteria(group, shared);
  for (Cam::IAttribute* criterion : criteria)
  {
    if (!criterion)
      continue;
    // The names go in as literals of the call, never as rule text; a call that would not fit is
    // not made rather than cut.
    const std::string call = std::string(function) + "(" + literal(theirs.str()) + ", " +
                             literal(criterion->GetName().str()) + ", " + literal(mine.str()) +
                             ");";
    // A criterion whose call reaches 400 characters is left out of the result.
    if (call.size() >= kMaxRuleCall)
      continue;
    // The answer is the name of the group's matching attribute. It is copied before its memory is
    // released, and an empty answer means that the criterion has no counterpart.
    const char*       answer = MFM_execute_dq_exit(group, call.c_str());
    const std::string text   = answer ? answer : "";
    SM_free(const_cast<char*>(answer));
    if (text.empty())
      continue;
    for (Cam::IAttribute* s : shared)
      if (s && s->GetName().str() == text)
      {
        out.push_back(criterion);
        break;
      }
  }
  // The shared attributes are marked for deletion only after the last comparison, and the hidden
  // update then handles them together.
  for (Cam::IAttribute* s : shared)
    if (auto* object = dynamic_cast<OM::Object*>(s))
      UPDATE_log_object_to_delete(object);
  UPDATE_do_update_hidden();
}

// ---- the older path: a group's process from a template for a list of features ----------------

bool FBM_geom_insert_checked_features(FBM_geom* group, const std::vector<tag_t>& tags,
                                      const std::function<bool(Cam::IFeature*)>& insert)
{
  // The parent's name is needed for the messages, so the group should already be placed under its
  // parent when this is called; without one the name is empty.
  const std::string parentName =
      group->ask_parent() ? group->ask_parent()->GetUserObjectName().str() : std::string();
  // In the loop, insert stands to the left of the "or", so it runs for each accepted feature even
  // after an earlier one succeeded.
  bool inserted = false;
  for (const tag_t tag : tags)
  {
    auto* record  = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
    auto* feature = dynamic_cast<Cam::IFeature*>(record);
    if (!feature)
      continue;
    char name[400] = "";
    record->ask_user_defined_name(name, sizeof name);
    // The checks run in a fixed order, part geometry, then access direction, then feature type,
    // and a feature is reported only for the first one it fails.
    if (!group->CheckClassificationCriteria(feature, 3000))
      base_ListWin_OutputPrintf(
          nat110("Feature %s filtered out: part geometry of the selected geometry group (%s) "
                 "does not contain the feature\n"),
          name, parentName.c_str());
    else if (!group->CheckClassificationCriteria(feature, 1202))
      base_ListWin_OutputPrintf(
          nat110("Feature %s filtered out: access direction does not match with the selected "
                 "geometry group (%s)\n"),
          name, parentName.c_str());
    else if (group->CheckClassificationCriteria(feature, 5200))
      inserted = insert(feature) || inserted;
    else
      base_ListWin_OutputPrintf(
          nat110("Feature %s filtered out: feature type does not match classification criteria\n"),
          name);
  }
  return inserted;
}

// The group's existing criteria are removed before the copying starts, so the list passed in must
// come from another group. Null entries and criteria that are not Cam::Attribute objects are
// skipped.
void FBM_geom_copy_criteria(PARAM* group, const std::vector<Cam::IAttribute*>& criteria)
{
  FBM_geom_data* data = FBM_geom_ask_fbm_geom_data(group);
  if (!data)
    return;
  // Removing from the end leaves the positions of the remaining attributes unchanged.
  while (data->GetAttributeCount() > 0)
    data->RemoveAttribute(data->GetAttributeCount() - 1);
  for (Cam::IAttribute* criterion : criteria)
    if (auto* attribute = criterion ? dynamic_cast<Cam::Attribute*>(criterion) : nullptr)
      if (Cam::Attribute* copy = attribute->CreateCopy(data))
        data->InsertAttribute(copy);
}

namespace
{
bool createFeatureProcess(FBM_geom* group, FBM_geom* tmpl)
{
  if (FBM_geom_ask_count_of_nc_features(group) == 0)
    return false;
  FBM_geom_copy_criteria(group, FBM_geom_ask_criteria_of(tmpl));
  FBM_geom_classify_by_accessibility(group);
  // Counted again because the classification by accessibility can take features out of the group.
  if (FBM_geom_ask_count_of_nc_features(group) == 0)
    return false;
  FBM_geom_apply_alternate_group(group, tmpl, true, true);
  group->UserExitPostProcess();
  // The operations are counted after the user exit, so the message and the result reflect what the
  // exit left in the group.
  std::vector<tag_t> operations;
  group->GetOperations(operations);
  base_ListWin_OutputLine(std::string(80, '-').c_str());
  const bool made = !operations.empty();
  if (made)
    base_ListWin_OutputPrintf(nat110("Feature process successfully created (%d operations)\n"),
                              static_cast<int>(operations.size()));
  else
    base_ListWin_OutputPrintf(
        "%s\n", nat110("No matching operations found in template, no feature process created"));
  if (Cam::ProgressMeter* progress = Cam::ProgressMeter::GetInstance())
    progress->AdvanceCurrentStep(FBM_geom_ask_count_of_nc_features(group));
  return made;
}
} // namespace

bool FBM_geom::CreateProcessFromTemplate(FBM_geom* tmpl, PARAM* parent,
                                         const std::vector<tag_t>& features,
                                         std::vector<OM::Object*>& created,
                                         std::vector<tag_t>&       rejected)
{
  auto* into = dynamic_cast<NCGRP*>(parent);
  if (!tmpl || !into)
    return false;
  FBM_geom_adopt_template_rules(this, tmpl);
  // The group goes under its parent before any feature is checked, since
  // FBM_geom_insert_checked_features asks it for the parent's name.
  into->append(nullptr, this);
  const std::vector<Cam::IAttribute*> criteria = FBM_geom_ask_criteria_of(tmpl);
  FBM_geom_copy_criteria(this, criteria);
  std::vector<tag_t> accepted;
  for (const tag_t tag : features)
  {
    auto* record  = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
    auto* feature = dynamic_cast<Cam::IFeature*>(record);
    if (!feature)
      continue;
    // A template without criteria accepts every feature at this stage; the part geometry and
    // access direction checks follow during insertion.
    if (criteria.empty() || CheckClassificationCriteria(feature, 5200))
      accepted.push_back(tag);
    else
    {
      char name[400] = "";
      record->ask_user_defined_name(name, sizeof name);
      base_ListWin_OutputPrintf(
          nat110("Feature %s filtered out: feature type does not match classification criteria\n"),
          name);
    }
  }
  const char* noneLeft = "All features have been filtered out, no feature process created";
  // The insertion runs only when something was accepted, and both failures share one message.
  if (accepted.empty() ||
      !FBM_geom_insert_checked_features(this, accepted,
                                        [this](Cam::IFeature* f) { return DoInsertFeature(f); }))
  {
    base_ListWin_OutputPrintf("%s\n", nat110(noneLeft));
    return false;
  }
  if (tmpl->is_object_kbe_adopted())
    FBM_geom_run_post_create_exit(this);
  UString wanted;
  ask_string_value(5225, &wanted);
  // Reparenting is tried only when a parent is named and differs from the present one; a failed
  // attempt raises the assertion.
  if (!wanted.empty() && wanted.str() != parent->GetUserObjectName().str() &&
      !FBM_geom_reparent_by_name(this, parent, wanted))
    ERROR_ASSERT_MSG(false, "bReparented");
  // The group counts as created only if it still has operations. Otherwise it is unlinked and the
  // features it holds are passed back in rejected.
  if (createFeatureProcess(this, tmpl))
    created.push_back(this);
  else
  {
    into->remove_from_member_list(this);
    for (Cam::IFeature* feature : FBM_geom_ask_fbm_geom_data(this)->GetFeatures())
      rejected.push_back(feature->GetTag());
  }
  return !created.empty();
}

// Alternate groups are counted from 0 in the template's order, and a null operation belongs to
// none.
bool FBM_geom_opr_is_ago_member(const OPR* operation, int index)
{
  return operation && operation->AskAlternateGroupMember(index);
}
