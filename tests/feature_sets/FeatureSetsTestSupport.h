#pragma once
// Shared set-up of the feature-set tests: the NC feature record session (records are the features
// the containers hold), the container schema, and helpers to make lists, attributes and features.
#include "feature_sets/Cam_FeatureList.h"
#include "feature_sets/schema/Cam_FeatureContainer_Schema.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NcfeatTestSupport.h"
#include "part/AttributeFactory.h"
#include "part/Part.h"

#include <vector>

namespace Vorn::FeatureSetsTest
{
using NcfeatTest::TestRecord;

class Session : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    NcfeatTest::Session::SetUp();
    Cam::RegisterFeatureContainerSchema();
    Cam::RegisterFeatureListServices();
  }

  Cam::IFeature* feature(tag_t part = NULL_TAG)
  {
    TestRecord* record = TestRecord::Create(part ? part : m_part, {smartObject()}, NULL_TAG);
    return Cam::Schema::GetInterface<Cam::IFeature>(record);
  }
  static Cam::FeatureList* list() { return Cam::FeatureList::Create(nullptr); }
  // A double attribute with its own value, owned by owner.
  static Cam::IAttribute* attribute(OM::Object* owner, const char* name, double value)
  {
    Cam::Attribute* made =
        Cam::AttributeFactory::CreateAttribute(owner, UString(name), Cam::IValue::VT_DOUBLE);
    static_cast<Cam::IValueDouble*>(made->GetValue())->SetValue(value);
    return made;
  }
  static double valueOf(const Cam::IAttribute* attribute)
  {
    return static_cast<const Cam::IValueDouble*>(attribute->GetValue())->GetValue();
  }
  static std::vector<Cam::IFeature*> features(const Cam::IFeatureSet* set)
  {
    return set->GetFeatures();
  }
};
} // namespace Vorn::FeatureSetsTest
