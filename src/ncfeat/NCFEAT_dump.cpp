// The feature information listing: what the user reads when asking a feature what machines it,
// how far each operation has got, which of its attributes were overridden and what the
// manufacturing core diagnosed on it.
#include "ncfeat/NCFEAT.h"

#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "engine/Cam_FilterFactory.h"
#include "engine/Cam_IFilterAttribute.h"
#include "fbm/DiagnosticsObject.h"
#include "ncfeat/ncfeat_feature_group_services.h"
#include "om/ObjectStore.h"
#include "part/Attribute.h"
#include "sys/Assert.h"
#include "sys/L10N.h"
#include "sys/ListingWindow.h"

#include <string>

namespace Vorn
{
namespace
{
// Both -1 and 0 read "Regenerate". A status outside -1 to 2 gives an empty word, so the listing
// shows the label with nothing after it.
const char* statusWord(int status)
{
  switch (status)
  {
  case -1:
  case 0:
    return "Regenerate";
  case 1:
    return "Incomplete";
  case 2:
    return "Complete";
  default:
    return "";
  }
}

// For a geometry group, -1 means that dump could not get a status, so it has to stay blank;
// statusWord alone would turn it into "Regenerate". The other values read the same as for an
// operation.
const char* machinedWord(int status)
{
  return status == -1 ? "" : statusWord(status);
}

// A value as the listing shows it; empty when it is not set.
std::string valueText(const Cam::IValue* value)
{
  // Null is accepted as well as unset, which lets dump pass nullptr for an attribute without an
  // override.
  if (!value || !value->IsSet())
    return {};
  char buffer[64];
  switch (value->GetType())
  {
  case Cam::IValue::VT_INTEGER:
    std::snprintf(buffer, sizeof buffer, "%d",
                  static_cast<const Cam::IValueInteger*>(value)->GetValue());
    return buffer;
  case Cam::IValue::VT_DOUBLE:
    // Four decimals are always written: 12.5 is listed as "12.5000". A text longer than the buffer
    // is cut off, not written past its end.
    std::snprintf(buffer, sizeof buffer, "%.4f",
                  static_cast<const Cam::IValueDouble*>(value)->GetValue());
    return buffer;
  case Cam::IValue::VT_USTRING:
    return static_cast<const Cam::IValueUString*>(value)->GetValue().str();
  case Cam::IValue::VT_BOOL:
    return static_cast<const Cam::IValueBool*>(value)->GetValue() ? "TRUE" : "FALSE";
  // Points and vectors have no text form here: they raise the assertion and, if execution goes on,
  // are listed as empty.
  case Cam::IValue::VT_POINT3:
  case Cam::IValue::VT_VECTOR3:
    ERROR_ASSERT_MSG(false, "attribute value type not listed");
    return {};
  }
  // Reached by a type that has no case above; it is listed as empty without an assertion.
  return {};
}

void line(const std::string& text)
{
  base_ListWin_OutputLine(text.c_str());
}
} // namespace

void NCFEAT::dump()
{
  base_ListWin_OutputSep(0);
  line("---------- Feature Information ----------");
  line("Feature Name:    " + GetUserObjectName().str());

  std::vector<tag_t> groups;
  GetGeometryGroups(groups);
  // With no groups the two lines below stand in for the loop, which then runs zero times.
  if (groups.empty())
  {
    line("    Geometry Group:    Not available");
    line("    Status        :    Not available");
  }
  for (const tag_t groupTag : groups)
  {
    // A tag that does not lead to an NCGRP gives null. The group is still listed, with a blank
    // name and its machined status, but its operations are skipped.
    auto* group = OM::TagToTypedPointer<NCGRP>(groupTag);
    line("    Geometry Group:    " + (group ? group->GetName().str() : std::string()));
    int status = -1;
    // The reset after a failure discards whatever the call may have left in status, so the line
    // stays blank.
    if (MFM_ask_machined_status(this, groupTag, status) != 0)
      status = -1;
    line(std::string("    Status        :    ") + machinedWord(status));
    if (!group)
      continue;
    // The member list can hold other kinds of PARAM; the cast picks out the operations.
    for (PARAM* member : group->ask_active_member_list())
      if (auto* operation = dynamic_cast<OPR*>(member))
      {
        line("        Operation Name:    " + operation->GetName().str());
        line(std::string("        Tool Path Generation Status:    ") +
             statusWord(GetOperationUpdateStatus(operation)));
      }
  }

  // Only overridden attributes are listed: the others have no original value apart from the
  // current one.
  Memory::SharedPtr<Mfg::Core::IFilter> filter = Cam::Fbm::FilterFactory::MakeFilter(
      Cam::Fbm::FilterFactory::FILTER_FEATURE_ATTRIBUTE, "", true);
  if (auto attributeFilter = Memory::DynamicCast<Cam::IFilterAttribute>(filter))
    attributeFilter->SetOverriddenOnly();
  std::vector<Cam::IAttribute*> overridden;
  // Without a filter no attributes are fetched, so the list stays empty and the line below reads
  // "No".
  if (filter)
    GetFilteredAttributes(overridden, filter);
  line(overridden.empty() ? "    Overridden:    No" : "    Overridden:    Yes");
  for (Cam::IAttribute* attribute : overridden)
  {
    if (!attribute)
      continue;
    line("        Attribute Name:    " + attribute->GetName().str());
    // The attribute itself holds the original value; the current one is reached through the
    // override interface. An attribute that lacks this interface gets a blank current value.
    const auto* override = dynamic_cast<const Cam::IAttributeOverride*>(attribute);
    line("            Original Value:    " + valueText(attribute->GetValue()));
    line("            Current Value:    " +
         valueText(override ? override->GetOverrideValue() : nullptr));
  }

  // The returned set belongs to this function and is released when it ends. A null or empty set
  // leaves out the whole section, heading included.
  std::unique_ptr<Mfg::Core::DiagnosticsSet> diagnostics =
      Mfg::Core::DiagnosticsObject::GetDiagnostics(this, true);
  if (diagnostics && !diagnostics->empty())
  {
    line("---------- Diagnostic Information ----------");
    const char* label =
        System::L10N::Localize("NCFEAT", "Diagnostics", "Diagnostics", nullptr, nullptr);
    for (const Mfg::Core::DiagnosticsObject* diagnostic : *diagnostics)
      if (diagnostic)
        line(std::string("    ") + label + ":    " + diagnostic->GetErrorText().str());
  }
  base_ListWin_OutputSep(0);
}
} // namespace Vorn
