/*
 * Creates and clones feature lists and changes the order of the features they hold. The edits work
 * on the tags stored under m_featuresAttId: an insertion builds the new sequence and stores it
 * through StoreFeatures, while a swap overwrites two slots in place. Clone creates its list
 * through FeatureListFactory, which depends on the entries set by RegisterFeatureListServices, so
 * registration has to come first.
 */
#include "feature_sets/Cam_FeatureList.h"

#include "foundation/Cam_Feature.h"
#include "foundation/Cam_FeatureSetServices.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

namespace Vorn::Cam
{
int FeatureList::ThisClassId = 0;

FeatureList* FeatureList::Create(OM::TaggedObject* owner)
{
  auto* list = dynamic_cast<FeatureList*>(
      OM::ObjectFactory::CreateObject(ThisClassId, Schema::kFactoryMemoryType, nullptr));
  if (!list)
    return nullptr;
  list->init_object(owner ? owner->Tag() : CONTEXT_ask_work_part());
  return list;
}

IFeatureSet* FeatureList::Clone(OM::TaggedObject* owner) const
{
  if (!owner)
    owner = dynamic_cast<OM::TaggedObject*>(TAG_ask_pointer_of_tag(CONTEXT_ask_work_part()));
  FeatureList* list = FeatureListFactory::Create(owner);
  IFeatureSet* set  = list ? Schema::GetInterface<IFeatureSet>(list) : nullptr;
  if (!set)
    return nullptr;
  set->Copy(this);
  return set;
}

bool FeatureList::InsertFeatureAt(int index, IFeature* feature)
{
  // A null feature is turned into a null object before the cast, so the single test below covers
  // both null and an object that is not a Feature.
  auto* pFeature = dynamic_cast<Feature*>(feature ? feature->GetBaseOMObject() : nullptr);
  if (!pFeature || !IsOfOwnPart(pFeature))
    return false;
  const int count = GetFeatureCountImpl();
  // An index equal to the count is valid and appends: with 3 features, 0 to 3 are accepted and 4
  // is refused. A feature already in the list is refused too, so an insertion cannot make a
  // duplicate.
  if (index < 0 || index > count || FeaturePosition(pFeature) >= 0)
    return false;
  std::vector<tag_t> features;
  features.reserve(count + 1);
  for (int i = 0; i < count; ++i)
    features.push_back(OM::TagVla::GetTagValue(this, m_featuresAttId, i));
  // Inserting X at 1 into A, B, C gives A, X, B, C; everything from the index on moves up by one.
  features.insert(features.begin() + index, pFeature->Tag());
  StoreFeatures(features, index);
  return true;
}

bool FeatureList::SwapFeatures(IFeature* first, IFeature* second)
{
  const std::vector<IFeature*> features = GetFeatures();
  const auto                   firstAt  = std::find(features.begin(), features.end(), first);
  const auto                   secondAt = std::find(features.begin(), features.end(), second);
  // Nothing has been written yet, so a null or absent feature leaves the list as it was.
  if (!first || !second || firstAt == features.end() || secondAt == features.end())
    return false;
  if (firstAt == secondAt)
    return true;
  const int   i = static_cast<int>(firstAt - features.begin());
  const int   j = static_cast<int>(secondAt - features.begin());
  // Both tags are read before either slot is written; otherwise the first write would destroy the
  // value the second one needs.
  const tag_t a = OM::TagVla::GetTagValue(this, m_featuresAttId, i);
  const tag_t b = OM::TagVla::GetTagValue(this, m_featuresAttId, j);
  OM::TagVla::SetTwoWayTagValue(this, m_featuresAttId, i, b);
  OM::TagVla::SetTwoWayTagValue(this, m_featuresAttId, j, a);
  return true;
}

void RegisterFeatureListServices()
{
  // Starting from the current entries and changing just three of them hands the others back to
  // Register as they were.
  FeatureSetServices::Entries entries = FeatureSetServices::Get();
  entries.createFeatureList           = [](OM::TaggedObject* owner) -> FeatureList*
  { return FeatureList::Create(owner); };
  entries.featureListObject = [](FeatureList* list) -> OM::Object* { return list; };
  entries.isFeatureList     = [](const OM::Object* object)
  { return dynamic_cast<const FeatureList*>(object) != nullptr; };
  FeatureSetServices::Register(entries);
}
} // namespace Vorn::Cam
