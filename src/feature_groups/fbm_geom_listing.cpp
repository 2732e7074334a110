// The information listing of a feature geometry group, as the listing window shows it: its name,
// feature type and counts per kind, the criteria its features share, the criteria it classifies by
// with their values on its first feature, and its access vectors per kind.
#include "feature_groups/fbm_geom.h"

#include "feature_groups/FBM_geom.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IFeature.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "sys/ListingWindow.h"
#include "sys/UString.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
// Values line up under their label.
const char* const kIndent = "                                   ";
// A listing line is cut to what the listing window shows.
constexpr std::size_t kLineBytes = 400;
// Counted in characters where kLineBytes counts bytes: 133 characters of up to three bytes each
// and the terminator come to exactly 400, so a change to one calls for a look at the other.
constexpr std::size_t kLineChars = 133;

// Indexed by kind - 1, so the order must follow the kind values from FBM_geom_user_defined to
// FBM_geom_mfgftr; a kind added between them needs its label at the matching place.
const char* const kKindLabels[] = {
    "     User Defined Features:", "     Standard Features:", "     Edge Features:",
    "     Face Features:",         "     Point Features:",    "     Arc Features:",
    "     Recognized Features:"};

// The criterion gives just the name; the value is looked up under that name on the given feature.
// Without a feature, or when it has no such attribute, the name stands alone on the line.
std::string criterionLine(const Cam::IAttribute* criterion, const Cam::IFeature* first)
{
  const UString          name      = criterion->GetName();
  const Cam::IAttribute* attribute = first ? first->GetAttributeByName(name) : nullptr;
  UString                line;
  if (!attribute)
    line = UString::Format("%s", name.utf8());
  else
    switch (attribute->GetValueType())
    {
    case Cam::IValue::VT_INTEGER:
    {
      int value = 0;
      Cam::GetIntegerAttributeValue(attribute, value);
      line = UString::Format("%s      %d", name.utf8(), value);
      break;
    }
    case Cam::IValue::VT_DOUBLE:
    {
      // Ten decimals are printed whatever the value, so 6.5 shows as 6.5000000000.
      double value = 0.0;
      Cam::GetAttributeValue(attribute, value);
      line = UString::Format("%s      %.10f", name.utf8(), value);
      break;
    }
    case Cam::IValue::VT_USTRING:
    {
      UString value;
      Cam::GetUStringAttributeValue(attribute, value);
      line = UString::Format("%s      %s", name.utf8(), value.utf8());
      break;
    }
    case Cam::IValue::VT_BOOL:
    {
      bool value = false;
      Cam::GetBoolAttributeValue(attribute, value);
      line = UString::Format("%s      %s", name.utf8(), value ? "True" : "False");
      break;
    }
    case Cam::IValue::VT_POINT3:
    case Cam::IValue::VT_VECTOR3:
      line = UString::Format("\t\t\t%s = ", name.utf8());
      break;
    }
  return line.str();
}

// Both limits go to the conversion: the buffer size in bytes and the line length in characters.
// The return copies the text out of the local buffer into a string the caller owns.
std::string cut(const std::string& text)
{
  char buffer[kLineBytes];
  UString(text.c_str()).to_locale_truncated(buffer, sizeof buffer, kLineChars);
  return buffer;
}
} // namespace

void FBM_geom_write_group_listing(FBM_geom* group)
{
  if (!group)
    return;
  const std::string name = group->GetUserObjectName().str();
  const int         all  = FBM_geom_ask_count_of_nc_features(group);
  // A manual hole group has a short listing of its own and leaves here, so nothing about criteria
  // or access vectors follows; one without a name prints nothing, not even the separator.
  if (group->is_manual_hole())
  {
    if (name.empty())
      return;
    base_ListWin_OutputSep(0);
    base_ListWin_OutputLine("---------- Manual Hole Group Information ----------");
    base_ListWin_OutputString("Name:", name.c_str());
    base_ListWin_OutputInteger("Total Number of Holes:", all);
    return;
  }
  base_ListWin_OutputSep(0);
  base_ListWin_OutputLine("---------- Feature Group Information ----------");
  if (!name.empty())
    base_ListWin_OutputString("Feature Group Name:", name.c_str());
  char type[kLineBytes];
  group->ask_feature_name(type);
  base_ListWin_OutputString("Feature Type:", type);
  base_ListWin_OutputSep(0);
  base_ListWin_OutputInteger("Total Number of Features:", all);
  // Kept beyond the loop below, because the access vector section at the end uses the same counts
  // to choose which kinds get a line.
  int counts[FBM_geom_mfgftr] = {};
  for (int kind = FBM_geom_user_defined; kind <= FBM_geom_mfgftr; ++kind)
    if ((counts[kind - 1] = group->ask_num_of_features(kind)) > 0)
      base_ListWin_OutputInteger(kKindLabels[kind - 1], counts[kind - 1]);

  // These copies are read for their display names first and logged for deletion after that. From
  // then on the vector may be asked whether it is empty, but its pointers must not be followed.
  std::vector<Cam::IAttribute*> available;
  FBM_geom_get_list_of_criteria(group, available);
  base_ListWin_OutputSep(0);
  base_ListWin_OutputInteger("Number of Available Criteria:", static_cast<int>(available.size()));
  base_ListWin_OutputLine("The List of Available Criteria:");
  for (Cam::IAttribute* criterion : available)
    base_ListWin_OutputString(kIndent, criterion->GetDisplayName().utf8());
  // The shared criteria were copies made for the listing only.
  for (Cam::IAttribute* criterion : available)
    if (OM::Object* copy = const_cast<OM::Object*>(criterion->GetBaseOMObject()))
      UPDATE_log_object_to_delete(copy);
  UPDATE_do_update_hidden();

  if (!available.empty())
  {
    // Unlike the available criteria, these are not logged for deletion here, so nothing in this
    // block may dispose of them.
    std::vector<Cam::IAttribute*> used;
    group->GetClassificationCriteria(used);
    base_ListWin_OutputSep(0);
    base_ListWin_OutputInteger("Number of Used Criteria:", static_cast<int>(used.size()));
    if (!used.empty())
    {
      base_ListWin_OutputLine("The List of Used Criteria:");
      std::vector<tag_t> reps;
      // The values shown come from the first representative feature alone; with no representative,
      // first stays null and the criteria are listed by name.
      group->ask_rep_features(reps);
      const auto* first =
          reps.empty()
              ? nullptr
              : Cam::Schema::GetInterface<Cam::IFeature>(OM_ask_object_of_tag(reps.front()));
      for (const Cam::IAttribute* criterion : used)
        if (criterion)
          base_ListWin_OutputString(kIndent, cut(criterionLine(criterion, first)).c_str());
    }
  }
  // A heading without a number; the lines after it carry the numbers. With counts of 0, 4, 0, 0,
  // 0, 0, 1 it is followed by a line for standard and one for recognized features.
  base_ListWin_OutputLine("Number of Accessibility Vectors:");
  for (int kind = FBM_geom_user_defined; kind <= FBM_geom_mfgftr; ++kind)
    if (counts[kind - 1] > 0)
      base_ListWin_OutputInteger(kKindLabels[kind - 1], group->ask_num_of_access_vecs(kind));
}
