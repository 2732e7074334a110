/*
 * Holds the features and common attributes as two reference arrays and reaches them through the
 * schema's attribute ids. Inserting appends at the end, removing closes the gap, and the readers
 * return entries in stored order. When a listed feature changes or is deleted, the hooks log the
 * container for update; update() then passes the change on to the geometry group that refers to
 * it. Loading ends with a pass that drops features of other parts.
 */
#include "feature_sets/Cam_FeatureContainer.h"

#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/ncfeat_optimisation_services.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "part/Part.h"
#include "sys/Assert.h"

#include <algorithm>

namespace Vorn::Cam
{
int             FeatureContainer::ThisClassId = 0;
OM::AttributeId FeatureContainer::m_featuresAttId, FeatureContainer::m_commonAttributesAttId;

namespace
{
// Changes of a feature that its set must follow: geometry, topology and attributes.
constexpr std::uint32_t kFeatureChangeBits = 0x40007;
// The feature-set parameter of a geometry group, and the generation level it is regenerated at.
constexpr int kFeatureSetParameter = 7239;

OM::Object* objectOf(const IFeature* feature)
{
  return feature ? const_cast<IFeature*>(feature)->GetBaseOMObject() : nullptr;
}

OM::Object* objectOf(const IAttribute* attribute)
{
  return attribute ? const_cast<IAttribute*>(attribute)->GetBaseOMObject() : nullptr;
}
} // namespace

void* FeatureContainer::GetInterfaceByName(const char* name)
{
  // The result travels as void*, so it must be the exact address of the IAttributeSetMutator base;
  // the casts adjust the pointer before the type is lost. The null test comes first because a
  // string_view cannot be made from a null name.
  if (name && std::string_view(name) == IAttributeSetMutator::kInterfaceName)
    return static_cast<IAttributeSetMutator*>(static_cast<IFeatureSetMutator*>(this));
  return Generated::GetInterfaceByName(name);
}

void* FeatureContainer::GetInterfaceByTypeInfo(const std::type_info& type)
{
  if (type == typeid(IAttributeSetMutator))
    return static_cast<IAttributeSetMutator*>(static_cast<IFeatureSetMutator*>(this));
  return Generated::GetInterfaceByTypeInfo(type);
}

int FeatureContainer::GetFeatureCountImpl() const
{
  return Schema::GetArrayCount(this, m_featuresAttId);
}

int FeatureContainer::GetAttributeCountImpl() const
{
  return Schema::GetArrayCount(this, m_commonAttributesAttId);
}

OM::Object* FeatureContainer::GetFeatureImpl(int index) const
{
  return Schema::GetReferenceElement(this, m_featuresAttId, index);
}

int FeatureContainer::FeaturePosition(const OM::Object* feature) const
{
  const int n = GetFeatureCountImpl();
  // Compares addresses, not contents. A null argument matches nothing, not even an empty slot, and
  // gives -1.
  for (int i = 0; i < n; ++i)
    if (feature && GetFeatureImpl(i) == feature)
      return i;
  return -1;
}

bool FeatureContainer::IsOfOwnPart(const OM::Object* pFeature) const
{
  // Never is given the breach, not the rule, hence the != in a method that answers whether the
  // parts are the same.
  return System::Assert::Never(
      Part::GetPartTagOfObject(pFeature) != Part::GetPartTagOfObject(this), __FILE__, __LINE__,
      "Part::GetPartTagOfObject( pFeature ) != Part::GetPartTagOfObject( this )");
}

void FeatureContainer::StoreFeatures(const std::vector<tag_t>& features, int first)
{
  // Touches only positions from first to the end of the vector: with first 2 and five tags it
  // writes 2, 3 and 4. It does not shorten the stored array.
  for (int i = first; i < static_cast<int>(features.size()); ++i)
    OM::TagVla::SetTwoWayTagValue(this, m_featuresAttId, i, features[i]);
}

// ---- IFeatureSet ----

IAttribute* FeatureContainer::GetAttributeByName(const UString& name) const
{
  const int n = GetAttributeCountImpl();
  // Names may repeat, since InsertAttribute compares only identity; the first match in stored
  // order wins.
  for (int i = 0; i < n; ++i)
    if (IAttribute* attribute = GetAttribute(i); attribute && attribute->GetName() == name)
      return attribute;
  return nullptr;
}

IAttribute* FeatureContainer::GetAttribute(int index) const
{
  return Schema::GetInterface<IAttribute>(
      Schema::GetReferenceElement(this, m_commonAttributesAttId, index));
}

int FeatureContainer::GetAttributeCount() const
{
  return GetAttributeCountImpl();
}

// A feature of another part is tolerated while the part is still converting or the container is
// on its way out; it is returned all the same.
std::vector<IFeature*> FeatureContainer::GetFeatures() const
{
  const int              n = GetFeatureCountImpl();
  std::vector<IFeature*> features;
  // The result has one entry per stored position, null for an empty slot, so callers must test
  // each pointer.
  features.reserve(n);
  const tag_t ownPart = Part::GetPartTagOfObject(this);
  for (int i = 0; i < n; ++i)
  {
    OM::Object* object = GetFeatureImpl(i);
    // The asserted text is the negation of this condition. The check runs only at a checking level
    // above 0 and has no effect on what is returned.
    if (object && MACH__checking_level > 0 && Part::GetPartTagOfObject(object) != ownPart &&
        PART_is_all_conversion_done(ownPart) &&
        !UPDATE_is_object_logged_to_delete(const_cast<FeatureContainer*>(this)))
      System::Assert::Failed(
          __FILE__, __LINE__,
          "Part::GetPartTagOfObject( this->GetFeatureImpl( i ) ) == Part::GetPartTagOfObject( "
          "this ) || !PART_is_all_conversion_done( Part::GetPartTagOfObject( this ) ) || "
          "UPDATE_is_object_logged_to_delete( const_cast<Vorn::Cam::FeatureContainer*>(this) )");
    features.push_back(object ? Schema::GetInterface<IFeature>(object) : nullptr);
  }
  return features;
}

bool FeatureContainer::Copy(const IFeatureSet* source)
{
  // A null source counts as nothing to copy, not as a failure.
  if (!source)
    return true;
  // Features are shared by reference, not cloned. InsertFeature's refusals are ignored, so one
  // refused feature does not stop the rest.
  for (IFeature* feature : source->GetFeatures())
    if (feature)
      InsertFeature(feature);
  OM::Object* owner = this;
  for (int i = 0; i < source->GetAttributeCount(); ++i)
  {
    const IAttribute* attribute = source->GetAttribute(i);
    if (!attribute)
      continue;
    // The lookup is repeated for each source attribute, so it also finds clones inserted earlier
    // in this loop: of two source attributes with one name, the first is cloned and the second
    // then gives that clone its value.
    if (IAttribute* mine = GetAttributeByName(attribute->GetName()))
      mine->TakeOverValue(attribute);
    else if (Attribute* clone = attribute->CreateCopy(owner))
      InsertAttribute(clone);
  }
  return true;
}

// ---- IFeatureSetMutator ----

bool FeatureContainer::InsertAttribute(IAttribute* attribute)
{
  OM::Object* object = objectOf(attribute);
  if (!object)
    return false;
  const int n = GetAttributeCountImpl();
  // Only the same object is refused; a different attribute with an equal name is accepted.
  for (int i = 0; i < n; ++i)
    if (Schema::GetReferenceElement(this, m_commonAttributesAttId, i) == object)
      return false;
  Schema::SetReferenceElement(this, m_commonAttributesAttId, n, object);
  return true;
}

bool FeatureContainer::RemoveAttribute(int nIndex)
{
  const bool inRange = ERROR_ASSERT(nIndex >= 0) && ERROR_ASSERT(nIndex < GetAttributeCountImpl());
  // Tests the range again so that a bad index cannot reach the removal even where ERROR_ASSERT
  // lets it through.
  if (!inRange || nIndex < 0 || nIndex >= GetAttributeCountImpl())
    return false;
  OM__log(this);
  // Later attributes move down one place, so indices held by a caller from before the call no
  // longer fit.
  OM_remove_elems(this, m_commonAttributesAttId, nIndex, 1);
  return true;
}

bool FeatureContainer::InsertFeature(IFeature* feature)
{
  OM::Object* pFeature = objectOf(feature);
  // The null test must come first, as the part check needs an object. A feature of another part is
  // reported, while one already in the set is refused silently.
  if (!pFeature || !IsOfOwnPart(pFeature) || FeaturePosition(pFeature) >= 0)
    return false;
  OM::TagVla::SetTwoWayTagValue(this, m_featuresAttId, GetFeatureCountImpl(), pFeature->Tag());
  return true;
}

bool FeatureContainer::RemoveFeature(IFeature* feature)
{
  // Only objects of class Feature can be found here; for others the position stays -1 and the call
  // returns false.
  auto*     pFeature = dynamic_cast<Feature*>(objectOf(feature));
  const int position = pFeature ? FeaturePosition(pFeature) : -1;
  if (position < 0)
    return false;
  OM__log(this);
  OM_remove_elems(this, m_featuresAttId, position, 1);
  return true;
}

// ---- updates ----

OM::UpdateResult FeatureContainer::update()
{
  // The base class's result is returned on every path; what follows only adds work for the group
  // and never changes that result.
  const OM::UpdateResult         result = Generated::update();
  const std::vector<OM::Object*> referrers =
      OM_ask_referencing_top_objects(this, ::PARAM::ThisClassId);
  if (referrers.empty())
    return result;
  // Only the first referring parameter object is considered. If it is not a group, nothing further
  // is marked.
  auto* group = dynamic_cast<::NCGRP*>(referrers.front());
  if (!group)
    return result;
  // An output-ordering group of new-kind operations orders its operations itself.
  if (OptimisationServices::IsProgramOrderGroup(group) &&
      OptimisationServices::IsNewOperationType(group->ask_next_opr(nullptr)))
    return result;
  group->insert_to_update_list(PARAM_gen_parameters, kFeatureSetParameter);
  return result;
}

void FeatureContainer::implement_notify_on_update(OM::MethodicObject*,
                                                  const OM::AttributeId& attribute,
                                                  OM::MethodicObject*,
                                                  const OM::ChangedFlags& flags, bool* pass)
{
  // The mask keeps bits 0, 1, 2 and 18: flags of 0x8 give 0 and are ignored, while 0x40000 passes.
  // Changes that arrive through the common attributes are ignored too.
  if (!(attribute == m_featuresAttId) || (flags.Bits() & kFeatureChangeBits) == 0)
    return;
  if (pass)
    *pass = true;
  // Logging the container is what leads to update(), which then reaches the group.
  UPDATE_log_object_to_update(this);
}

void FeatureContainer::implement_on_reference_deleted(OM::MethodicObject*,
                                                      const OM::AttributeId& attribute,
                                                      OM::MethodicObject*,
                                                      OM_deleted_ref_action_t* action)
{
  // Deleting a common attribute leaves the action as the caller set it; only a deleted feature
  // asks for the container to be updated.
  if (!(attribute == m_featuresAttId))
    return;
  UPDATE_log_object_to_update(this);
  if (action)
    *action = OM_deleted_ref_update_referrer;
}

// A part file may hold a container whose features were moved into another part since; they are
// not this part's features any more.
void FeatureContainer::implement_post_load()
{
  const tag_t ownPart = Part::GetPartTagOfObject(this);
  // Runs from the end because each removal moves later entries down. With foreign features at 1
  // and 2 of four, 2 goes first, then 1, and no entry is skipped. Empty slots stay.
  for (int i = GetFeatureCountImpl() - 1; i >= 0; --i)
  {
    OM::Object* feature = GetFeatureImpl(i);
    if (feature && Part::GetPartTagOfObject(feature) != ownPart)
      OM_remove_elems(this, m_featuresAttId, i, 1);
  }
}
} // namespace Vorn::Cam
