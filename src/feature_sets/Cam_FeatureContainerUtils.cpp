/*
 * Works on feature sets from outside, through their interfaces: it counts, displays, lists,
 * compares and erases their contents, and copies features and attribute sets from one parameter
 * object to another. Erasing detaches an entry from its set first and logs the object for deletion
 * only if that succeeded. Copying goes through CloneContainers, which checks that the target's
 * copy context knows all geometry of the features before it makes any instance. The attribute set
 * is copied last and does not depend on that check.
 */
#include "feature_sets/Cam_FeatureContainerUtils.h"

#include "cam/AttributeSet.h"
#include "cam/CamgeomDisplay.h"
#include "cam/Opr.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/Cam_IFeatureSet.h"
#include "feature_sets/Cam_IFeatureSetMutator.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IFeatureLink.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "foundation/schema/Schema.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "part/CopyContext.h"
#include "part/Csystem.h"
#include "part/Curves.h"
#include "part/Display.h"
#include "part/SmartObject.h"
#include "part/Xform.h"
#include "sys/Assert.h"
#include "sys/L10N.h"
#include "sys/ListingWindow.h"

#include <climits>
#include <cstdio>
#include <string>

namespace Vorn::Cam
{
namespace
{
// The host's translation of the listing's short texts ("##92Origin": the catalogue's marker is no
// part of the text).
const char* localized(const char* text)
{
  return nat110(text);
}

// Only reports a breach and then returns, so callers test the same condition again before they use
// the pointer.
void require(bool condition, const char* text)
{
  if (!condition)
    ERROR_assertion_failed(__FILE__, __LINE__, "Always condition false: %s", text);
}

std::string triple(double x, double y, double z)
{
  char text[128];
  // Pads each number to eight characters with four decimals, so 1, 0 and -2.5 give "  1.0000,
  // 0.0000, -2.5000". Very large values are cut at the buffer's end, not written past it.
  std::snprintf(text, sizeof text, "%8.4f,%8.4f,%8.4f", x, y, z);
  return text;
}

// The attribute's first value that holds one, override before own before default, with its name.
void dumpAttribute(const IAttribute* attribute)
{
  require(attribute != nullptr, "pAttribute != nullptr");
  if (!attribute)
    return;
  const IValue* value = nullptr;
  // An override that exists but is not set does not count: with an unset override, an own value of
  // 5 and a default of 3, the listing shows 5. Override and default are separate interfaces that
  // an attribute may lack, hence the casts.
  if (const auto* overridden = dynamic_cast<const IAttributeOverride*>(attribute))
    if (const IValue* v = overridden->GetOverrideValue(); v && v->IsSet())
      value = v;
  if (!value)
    if (const IValue* v = attribute->GetValue(); v && v->IsSet())
      value = v;
  if (!value)
    if (const auto* defaulted = dynamic_cast<const IAttributeDefault*>(attribute))
      if (const IValue* v = defaulted->GetDefaultValue(); v && v->IsSet())
        value = v;
  // An attribute with no set value leaves no line at all, not even its name.
  if (!value)
    return;
  const UString     attributeName = attribute->GetName();
  const std::string name          = localized(attributeName.utf8());
  // The static casts below rely on GetType naming the value's real interface. A new value type
  // needs its own case here to be listed.
  switch (value->GetType())
  {
  case IValue::VT_INTEGER:
    base_ListWin_OutputPrintf("%-24s = %d\n", name.c_str(),
                              static_cast<const IValueInteger*>(value)->GetValue());
    break;
  case IValue::VT_DOUBLE:
    base_ListWin_OutputPrintf("%-24s = %f\n", name.c_str(),
                              static_cast<const IValueDouble*>(value)->GetValue());
    break;
  case IValue::VT_USTRING:
    base_ListWin_OutputPrintf("%-24s = %s\n", name.c_str(),
                              static_cast<const IValueUString*>(value)->GetValue().utf8());
    break;
  case IValue::VT_BOOL:
    base_ListWin_OutputPrintf("%-24s = %s\n", name.c_str(),
                              static_cast<const IValueBool*>(value)->GetValue() ? "true" : "false");
    break;
  case IValue::VT_POINT3:
  {
    const Math::Point3 p = static_cast<const IValuePoint3*>(value)->GetValue();
    base_ListWin_OutputPrintf("%-24s = %s\n", name.c_str(), triple(p.X(), p.Y(), p.Z()).c_str());
    break;
  }
  case IValue::VT_VECTOR3:
  {
    const Math::Vector3 v = static_cast<const IValueVector3*>(value)->GetValue();
    base_ListWin_OutputPrintf("%-24s = %s\n", name.c_str(), triple(v.X(), v.Y(), v.Z()).c_str());
    break;
  }
  default:
    // An unsupported type is reported only at a checking level above 0; otherwise its line is
    // silently left out.
    if (MACH__checking_level > 0)
      ERROR_assertion_failed(__FILE__, __LINE__, "%s\n%s", "false", "Not supported value type");
    break;
  }
}

void dumpHeader(const char* key)
{
  char text[128];
  std::snprintf(text, sizeof text, "---------- %s ----------", localized(key));
  base_ListWin_OutputLine(text);
}

// Deletion through the update log unless the object is already on its way out.
void eraseObject(OM::Object* object)
{
  if (object && !UPDATE_is_object_logged_to_delete(object))
    UPDATE_log_object_to_delete(object);
}

OM::Object* objectOf(IFeature* feature)
{
  return feature ? feature->GetBaseOMObject() : nullptr;
}
} // namespace

int FeatureContainerUtils::CountSuppressedFeatures(const IFeatureSet* set)
{
  if (!set)
    return 0;
  int count = 0;
  // Empty slots are passed over, and a null set counts as 0.
  for (const IFeature* feature : set->GetFeatures())
    if (feature && feature->IsSuppressed())
      ++count;
  return count;
}

bool FeatureContainerUtils::DisplayFeatures(const IFeatureSet* set, int mode)
{
  if (!set)
    return false;
  const int colour = CCD_ask_hole_boss_geo_col();
  int       number = 0;
  for (IFeature* feature : set->GetFeatures())
  {
    // Counted before anything is skipped, so the label is the feature's position in the set and
    // agrees with the sequence number in DumpFeatureSet. If the second slot is empty, the next
    // feature is still labelled 3.
    ++number;
    const auto* links =
        feature ? Schema::GetInterface<IFeatureLink>(feature->GetBaseOMObject()) : nullptr;
    // A feature without links gets neither geometry nor a label.
    if (!links)
      continue;
    for (int i = 0; i < links->GetLinkCount(); ++i)
      if (const OM::TaggedObject* link = links->GetLink(i))
        CAMGEOM_display_entity(nullptr, nullptr, link->Tag(), colour, mode);
    // The links are shown in every mode; only modes 1 and 2 add the number at the origin of the
    // coordinate system.
    if (mode != 1 && mode != 2)
      continue;
    const CSYSTEM* csys = feature->GetCoordinateSystem();
    const auto* parms = csys ? dynamic_cast<const CSYSTEM_xform_parms*>(csys->GetParms()) : nullptr;
    if (!parms)
      continue;
    const Math::Point3 origin = csys->GetOrigin();
    const double       at[3]  = {origin.X(), origin.Y(), origin.Z()};
    DSS_TEMP_display_text(nullptr, at, std::to_string(number).c_str(), 0.125, colour);
  }
  // True means that there was a set to go through, even if nothing in it could be shown.
  return true;
}

void FeatureContainerUtils::DumpFeatureSet(const IFeatureSet* set)
{
  require(set != nullptr, "pFeatureSet != nullptr");
  if (!set)
    return;
  // The listing device must be open before the first line is written.
  if (BASE_LISTWIN_is_listdev_closed())
    BASE_LISTWIN_open_device();
  base_ListWin_OutputSep(0);
  dumpHeader("Location Information");
  for (int i = 0; i < set->GetAttributeCount(); ++i)
    if (const IAttribute* attribute = set->GetAttribute(i))
      dumpAttribute(attribute);
  base_ListWin_OutputSep(0);
  const std::vector<IFeature*> features = set->GetFeatures();
  // The count is printed as an int, so a size that does not fit is reported before the cast.
  if (features.size() > static_cast<std::size_t>(INT_MAX))
    ERROR_assertion_failed(__FILE__, __LINE__, "%zd truncated on conversion to int",
                           static_cast<std::ptrdiff_t>(features.size()));
  base_ListWin_OutputPrintf("%s : %d\n", localized("Number of locations"),
                            static_cast<int>(features.size()));
  int number = 0;
  for (const IFeature* feature : features)
  {
    base_ListWin_OutputSep(0);
    // The number advances for an empty slot as well, so the sequence numbers keep matching the
    // positions in the set.
    base_ListWin_OutputPrintf("%s : %d\n", localized("Location sequence number"), ++number);
    require(feature != nullptr, "pFeature != nullptr");
    if (!feature)
      continue;
    dumpHeader("Location Coordinates");
    const CSYSTEM* csys = feature->GetCoordinateSystem();
    require(csys != nullptr, "pCsys != nullptr");
    const auto* parms = csys ? dynamic_cast<const CSYSTEM_xform_parms*>(csys->GetParms()) : nullptr;
    // The directions are read from the transform, so its tag must be valid. Without one the
    // coordinate lines are left out, but the attributes of the feature are still listed.
    if (parms && parms->GetXform() != NULL_TAG)
    {
      const Math::Point3  o = csys->GetOrigin();
      const Math::Vector3 z = XFORM_ask_z_direction(parms->GetXform());
      const Math::Vector3 x = XFORM_ask_x_direction(parms->GetXform());
      base_ListWin_OutputPrintf("%-24s = %s\n", localized("##92Origin"),
                                triple(o.X(), o.Y(), o.Z()).c_str());
      base_ListWin_OutputPrintf("%-24s = %s\n", localized("Z-Axis Vector"),
                                triple(z.X(), z.Y(), z.Z()).c_str());
      base_ListWin_OutputPrintf("%-24s = %s\n", localized("X-Axis Vector"),
                                triple(x.X(), x.Y(), x.Z()).c_str());
    }
    dumpHeader("Location Attributes");
    std::vector<IAttribute*> attributes;
    if (const auto* typed =
            Schema::GetInterface<ITypedObject>(const_cast<OM::Object*>(feature->GetBaseOMObject())))
      typed->GetAttributes(attributes);
    for (const IAttribute* attribute : attributes)
      if (attribute)
        dumpAttribute(attribute);
  }
}

int FeatureContainerUtils::EraseAttributes(IFeatureSetMutator* mutator)
{
  // The mutator can only change the set; reading it takes the IFeatureSet interface of the same
  // object. If there is none, nothing is erased and the result is 0.
  const auto* set =
      mutator ? Schema::GetInterface<IFeatureSet>(mutator->GetBaseOMObject()) : nullptr;
  if (!set)
    return 0;
  int count = 0;
  // Goes from the last index down because removing entry i moves the later ones: going up through
  // three attributes, removing 0 would bring the old 1 to 0 and the loop would miss it.
  for (int i = set->GetAttributeCount() - 1; i >= 0; --i)
  {
    IAttribute* attribute = set->GetAttribute(i);
    if (!attribute)
      continue;
    // The object is fetched while the attribute is still in the set, since afterwards index i no
    // longer leads to it.
    OM::Object* object = const_cast<OM::Object*>(
        static_cast<const OM::IBaseOMInterface*>(attribute)->GetBaseOMObject());
    // Deletion follows only a successful removal; otherwise the set would still refer to an object
    // on its way out.
    if (mutator->RemoveAttribute(i))
    {
      ++count;
      eraseObject(object);
    }
  }
  return count;
}

int FeatureContainerUtils::EraseFeatures(IFeatureSetMutator* mutator)
{
  return eraseFeatures(mutator, false);
}

int FeatureContainerUtils::EraseSuppressedFeatures(IFeatureSetMutator* mutator)
{
  return eraseFeatures(mutator, true);
}

int FeatureContainerUtils::eraseFeatures(IFeatureSetMutator* mutator, bool suppressedOnly)
{
  const auto* set =
      mutator ? Schema::GetInterface<IFeatureSet>(mutator->GetBaseOMObject()) : nullptr;
  if (!set)
    return 0;
  // Works on a copy of the list, so removals from the set do not disturb the loop.
  const std::vector<IFeature*> features = set->GetFeatures();
  int                          count    = 0;
  for (auto it = features.rbegin(); it != features.rend(); ++it)
  {
    IFeature* feature = *it;
    // With suppressedOnly false every feature present is taken, suppressed ones included.
    if (!feature || (suppressedOnly && !feature->IsSuppressed()))
      continue;
    OM::Object* object = objectOf(feature);
    // A refused removal leaves the feature alive and uncounted, so the result is the number really
    // taken out.
    if (mutator->RemoveFeature(feature))
    {
      ++count;
      eraseObject(object);
    }
  }
  return count;
}

IFeature* FeatureContainerUtils::GetFirstFeature(const FeatureOperation* operation)
{
  if (!operation)
    return nullptr;
  for (OM::Object* object : operation->GetInProcessFeatures())
  {
    const auto*        inProcess = Schema::GetInterface<IInProcessFeature>(object);
    IMachiningFeature* feature   = inProcess ? inProcess->GetFeature() : nullptr;
    // Returns in the first pass, so only the first in-process object decides. If it leads to no
    // feature the result is null, and later ones are not tried.
    return feature ? Schema::GetInterface<IFeature>(feature->GetBaseOMObject()) : nullptr;
  }
  return nullptr;
}

IFeature* FeatureContainerUtils::GetFirstFeature(const IFeatureSet* set)
{
  if (!set)
    return nullptr;
  // Follows stored order and passes over empty slots and suppressed features; null also means that
  // every feature is suppressed.
  for (IFeature* feature : set->GetFeatures())
    if (feature && !feature->IsSuppressed())
      return feature;
  return nullptr;
}

bool FeatureContainerUtils::IsEqual(const IFeatureSet* first, const IFeatureSet* second)
{
  // Two null sets are not equal: a missing set on either side gives false.
  if (!first || !second)
    return false;
  if (first->GetAttributeCount() != second->GetAttributeCount())
    return false;
  // Compares position by position, so the same attributes in another order make the sets differ.
  for (int i = 0; i < first->GetAttributeCount(); ++i)
  {
    const IAttribute* a = first->GetAttribute(i);
    const IAttribute* b = second->GetAttribute(i);
    // An empty slot only meets an empty slot.
    if ((a == nullptr) != (b == nullptr) || (a && !a->IsEqual(b)))
      return false;
  }
  const std::vector<IFeature*> a = first->GetFeatures(), b = second->GetFeatures();
  if (a.size() != b.size())
    return false;
  // Features follow the same rule as attributes: order counts, {A, B} differs from {B, A} unless A
  // and B are equal themselves, and two empty slots match.
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] == nullptr) != (b[i] == nullptr) || (a[i] && !a[i]->IsEqual(b[i])))
      return false;
  return true;
}
} // namespace Vorn::Cam

// ---- copies from templates ----

namespace Vorn::Cam
{
namespace
{
constexpr int kFeatureSetIndex   = 7239;
constexpr int kAttributeSetIndex = 7455;

bool isTagOfEntityType(tag_t entity, int type)
{
  return ES_ask_entity_type(entity) == type;
}

// Whether every entity of the features has a counterpart the target's copy context knows.
bool copyCheck(PARAM* target, const std::vector<IFeature*>& features)
{
  CopyContext* context = target ? target->GetCopyContext() : nullptr;
  if (!context)
    return false;
  std::vector<tag_t> tags;
  for (const IFeature* feature : features)
    if (feature)
      tags.push_back(feature->GetTag());
  // Asks about all features in one call before the slower walk through their geometry.
  if (!PARAM_copy_context_accepts(context, target, tags))
    return false;
  for (IFeature* feature : features)
  {
    IGeometry* geometry =
        feature ? Schema::GetInterface<IGeometry>(feature->GetBaseOMObject()) : nullptr;
    // A feature without a geometry interface is reported but does not fail the check, as it has no
    // entities to look up.
    require(geometry != nullptr, "pLink != nullptr");
    if (!geometry)
      continue;
    std::vector<tag_t> entities;
    geometry->GetGeometry(entities);
    for (const tag_t entity : entities)
    {
      // An entity has up to three chances: as type 70, as a smart object, then as type 5. A smart
      // object of type 70 with no entity counterpart can therefore still pass through the second
      // lookup.
      bool accepted = isTagOfEntityType(entity, 70) &&
                      PARAM_copy_context_find_entity(context, entity) != NULL_TAG;
      if (!accepted && SO_is_so(entity))
        accepted = PARAM_copy_context_find_smart_object(context, entity) != NULL_TAG;
      if (!accepted)
        accepted = isTagOfEntityType(entity, 5) &&
                   PARAM_copy_context_find_entity(context, entity) != NULL_TAG;
      // One entity without a counterpart rejects the whole copy, so the caller never starts on a
      // part of the features.
      if (!accepted)
        return false;
    }
  }
  return true;
}

// The attribute set (7455) a template holds goes to the copy as a set of its own, made by the set.
bool copyAttributeSet(const PARAM* source, PARAM* target)
{
  tag_t set = NULL_TAG;
  // Stops unless the source holds a set and the target's status for this index is exactly 1.
  if (!source || !target || !source->ask_eid_value(kAttributeSetIndex, &set) || set == NULL_TAG ||
      target->ask_param_status(kAttributeSetIndex) != 1)
    return false;
  const auto* attributes = dynamic_cast<const IAttributeSet*>(OM_ask_object_of_tag(set));
  // The target gets a new object, so later changes to its set do not reach the source's.
  OM::Object* copy       = attributes ? attributes->CopyAttributeSet(target) : nullptr;
  if (!copy || copy->Tag() == NULL_TAG)
    return false;
  return target->set_eid_value(kAttributeSetIndex, copy->Tag());
}

std::vector<IFeature*> featuresOf(const OPR* operation)
{
  std::vector<IFeature*> out;
  for (const tag_t tag : operation->GetMachiningFeatures())
    if (OM::Object* object = OM_ask_object_of_tag(tag))
      if (IFeature* feature = Schema::GetInterface<IFeature>(object))
        out.push_back(feature);
  return out;
}

std::vector<IInProcessFeature*> inProcessOf(const OPR* operation)
{
  std::vector<IInProcessFeature*> out;
  for (OM::Object* object : operation->GetInProcessFeatures())
    if (IInProcessFeature* feature = Schema::GetInterface<IInProcessFeature>(object))
      out.push_back(feature);
  return out;
}

bool copyFeaturesIntoOperation(const OPR* source, OPR* target,
                               const std::vector<IFeature*>& features)
{
  // Null for an operation that is not a FeatureOperation; adding and removing then go through the
  // methods of OPR instead.
  auto* featureTarget = dynamic_cast<FeatureOperation*>(target);
  // Clears the target first, so that afterwards it holds only copies of the source's features.
  for (const tag_t feature : target->GetMachiningFeatures())
    featureTarget ? featureTarget->RemoveFeature(feature) : target->RemoveMachiningFeature(feature);
  CopyContext* context = target->GetCopyContext();
  for (IFeature* feature : features)
  {
    auto* machining = Schema::GetInterface<IMachiningFeature>(feature->GetBaseOMObject());
    // The instance is made in the target's copy context, the same one copyCheck consulted. A
    // feature that yields no instance is skipped, which can make the in-process counts below
    // differ.
    IMachiningFeature* instance = machining ? machining->CreateInstance(context) : nullptr;
    if (!instance)
      continue;
    const tag_t tag = instance->GetBaseOMObject()->Tag();
    featureTarget ? featureTarget->AddFeature(tag) : target->AddMachiningFeature(tag);
  }
  if (featureTarget)
    (void)featureTarget->AskRoleIsFixed();
  const std::vector<IInProcessFeature*> from = inProcessOf(source), to = inProcessOf(target);
  require(from.size() == to.size(), "sourceFeatures.size() == targetFeatures.size()");
  // Entries are paired by position, which only makes sense with equal counts. A mismatch is
  // reported and the sense is left alone, but the work goes on.
  if (from.size() == to.size())
    for (std::size_t i = 0; i < from.size(); ++i)
      to[i]->SetSenseStatus(from[i]->GetSenseStatus());
  if (featureTarget)
    featureTarget->Refresh();

  // Asks both operations again instead of reusing the lists from above, because Refresh has run on
  // the target in between.
  const std::vector<OM::Object*> fromObjects = source->GetInProcessFeatures();
  const std::vector<OM::Object*> toObjects   = target->GetInProcessFeatures();
  require(fromObjects.size() == toObjects.size(),
          "vecFromInProcessFeatures.size() == vecToInProcessFeatures.size()");
  // Stops before attributes and prototypes are copied; the instances already added to the target
  // stay there.
  if (fromObjects.size() != toObjects.size())
    return false;
  for (std::size_t i = 0; i < fromObjects.size(); ++i)
  {
    auto* typedTarget = Schema::GetInterface<ITypedObject>(toObjects[i]);
    auto* typedSource = Schema::GetInterface<ITypedObject>(fromObjects[i]);
    if (typedTarget && typedSource)
      typedTarget->CopyAttributes(typedSource);
    // Ties each copy to the source's in-process feature at the same position as its prototype.
    if (auto* prototyped = dynamic_cast<Feature*>(toObjects[i]))
      prototyped->SetPrototypeFeature(Schema::GetInterface<IFeature>(fromObjects[i]));
    // Only logs the entity; CloneContainers runs the logged updates after this method returns.
    UPDATE_log_entity_to_update(toObjects[i]->Tag());
  }
  return true;
}
} // namespace

bool FeatureContainerUtils::CloneContainers(PARAM* source, PARAM* target)
{
  auto* fromOperation = dynamic_cast<OPR*>(source);
  auto* toOperation   = dynamic_cast<OPR*>(target);
  // Both sides must be operations to take this path. A mixed pair falls through to the group path,
  // where both must be FeatureGeometry or the result is false.
  if (fromOperation && toOperation)
  {
    const std::vector<IFeature*> features = featuresOf(fromOperation);
    if (!features.empty() && copyCheck(toOperation, features))
    {
      // Read before the copy starts and written to the target as the last step, so the target ends
      // with the source's status whatever the steps between do to its own.
      const PARAM_gen_index_t status = fromOperation->ask_update_status();
      copyFeaturesIntoOperation(fromOperation, toOperation, features);
      // Only an index that the target really has is marked as linked.
      for (const int index : {kFeatureSetIndex, kAttributeSetIndex})
        if (toOperation->HasIndex(index))
          toOperation->SetOriginTypeLinked(index);
      toOperation->set_update_record(status);
    }
    // Runs even when no feature was copied, and before the attribute set is handled.
    UPDATE_do_update_hidden();
    // For operations the result tells only whether the attribute set was copied; it says nothing
    // about the features.
    return copyAttributeSet(source, target);
  }
  auto* fromGroup = dynamic_cast<FeatureGeometry*>(source);
  auto* toGroup   = dynamic_cast<FeatureGeometry*>(target);
  if (!fromGroup || !toGroup)
    return false;
  std::vector<IFeature*> features;
  fromGroup->GetFeatures(features);
  bool copied = false;
  if (!features.empty() && copyCheck(toGroup, features))
  {
    CopyContext* context = toGroup->GetCopyContext();
    // Adds to the group; unlike the operation path, nothing here removes features that the target
    // already holds.
    for (IFeature* feature : features)
    {
      auto* machining = Schema::GetInterface<IMachiningFeature>(feature->GetBaseOMObject());
      IMachiningFeature* instance = machining ? machining->CreateInstance(context) : nullptr;
      if (instance)
        toGroup->InsertFeature(Schema::GetInterface<IFeature>(instance->GetBaseOMObject()));
    }
    // Says that the features passed the check, not that each one gave an instance.
    copied = true;
  }
  // The call stands left of && so that the attribute set is copied even when no features were. A
  // group with copied features but no attribute set to copy still gives false.
  return copyAttributeSet(source, target) && copied;
}
} // namespace Vorn::Cam
