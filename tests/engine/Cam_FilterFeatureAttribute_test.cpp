// Selecting feature attributes on the host's attribute objects: overridden only, exact names,
// both, nothing configured, and the input order of a list evaluation.
#include "engine/Cam_FilterFeatureAttribute.h"

#include "engine/Cam_FilterFactory.h"
#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "part/AttributeFactory.h"

#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
class FilterFeatureAttributeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterAttributeClasses();
    OmTest::RegisterTestFamily();
    OM::ResetSessionForTesting();
    OM::Object* owner = OM::ObjectFactory::CreateObject(OmTest::Item::ThisClassId, 1, nullptr);
    depth    = AttributeOverrideFactory::CreateAttribute(owner, "DEPTH", IValue::VT_DOUBLE);
    diameter = AttributeOverrideFactory::CreateAttribute(owner, "Diameter_1", IValue::VT_DOUBLE);
    plain    = AttributeFactory::CreateAttribute(owner, "COLOR", IValue::VT_INTEGER);
    dynamic_cast<IValueDouble*>(diameter->GetOverrideValue())->SetValue(8.0);
    filter = Fbm::FilterFactory::MakeFilter(Fbm::FilterFactory::FILTER_FEATURE_ATTRIBUTE, "", true);
    config = Memory::DynamicCast<IFilterAttribute>(filter);
    all    = {depth, nullptr, diameter, plain};
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  std::vector<OM::Object*> passing() { return filter->Evaluate(all); }

  AttributeOverride*                    depth    = nullptr;
  AttributeOverride*                    diameter = nullptr;
  Attribute*                            plain    = nullptr;
  Memory::SharedPtr<Mfg::Core::IFilter> filter;
  Memory::SharedPtr<IFilterAttribute>   config;
  std::vector<OM::Object*>              all;
};
} // namespace

TEST_F(FilterFeatureAttributeTest, NothingConfiguredPassesEverythingInInputOrder)
{
  ASSERT_TRUE(config);
  EXPECT_EQ(passing(), all); // the null one included
  EXPECT_TRUE(filter->Evaluate(nullptr));
}

TEST_F(FilterFeatureAttributeTest, OverriddenOnlyNeedsASetOverrideValue)
{
  config->SetOverriddenOnly();
  EXPECT_EQ(passing(), (std::vector<OM::Object*>{diameter}));
  // An override that is set and then cleared no longer counts.
  diameter->GetOverrideValue()->Clear();
  EXPECT_TRUE(passing().empty());
  dynamic_cast<IValueDouble*>(depth->GetOverrideValue())->SetValue(1.0);
  EXPECT_EQ(passing(), (std::vector<OM::Object*>{depth}));
  config->ClearOverriddenOnly();
  EXPECT_EQ(passing(), all);
}

TEST_F(FilterFeatureAttributeTest, NamesMatchExactlyAndBothTestsMustPass)
{
  config->SetAttributeNames({"COLOR", "DEPTH"});
  EXPECT_EQ(passing(), (std::vector<OM::Object*>{depth, plain})); // input order, not list order
  config->SetAttributeNames({"depth", "Diameter"});
  EXPECT_TRUE(passing().empty()); // case and whole name count

  // Overridden only and two names: the second name's attribute passes with its override set.
  config->SetAttributeNames({"DEPTH", "Diameter_1"});
  config->SetOverriddenOnly();
  EXPECT_EQ(passing(), (std::vector<OM::Object*>{diameter}));
  diameter->GetOverrideValue()->Clear();
  EXPECT_FALSE(filter->Evaluate(diameter));

  config->ClearOverriddenOnly();
  config->ClearAttributeNames();
  EXPECT_EQ(passing(), all);
}
