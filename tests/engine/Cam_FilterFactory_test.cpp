// Filters by kind: what answers now, names and active flags, and kinds registered later.
#include "engine/Cam_FilterFactory.h"

#include "engine/Cam_IFilterAttribute.h"
#include "fbm/Filter.h"
#include "fbm/IFilterList.h"

#include <gtest/gtest.h>

using namespace Vorn;
using Vorn::Cam::Fbm::FilterFactory;

namespace
{
// Rejects whatever it is asked about, so a pass from it can only come from the inactive state. The
// name given to the base is the one an empty requested name should leave in place.
class PassNothing : public Mfg::Core::Filter
{
public:
  PassNothing() : Filter("FeatureTypeFilter") {}

protected:
  using Filter::DoEvaluation;
  bool DoEvaluation(OM::Object*) override { return false; }
};
} // namespace

TEST(FilterFactoryTest, AttributeFilterAndListAnswerOtherKindsAreEmptyUntilRegistered)
{
  auto attribute = FilterFactory::MakeFilter(FilterFactory::FILTER_FEATURE_ATTRIBUTE, "", true);
  ASSERT_TRUE(attribute);
  EXPECT_EQ(attribute->GetName(), "FilterFeatureAttribute"); // an empty name keeps the class's
  EXPECT_TRUE(attribute->IsActive());
  EXPECT_TRUE(Memory::DynamicCast<Cam::IFilterAttribute>(attribute));

  auto named =
      FilterFactory::MakeFilter(FilterFactory::FILTER_FEATURE_ATTRIBUTE, "Overrides", false);
  EXPECT_EQ(named->GetName(), "Overrides");
  EXPECT_FALSE(named->IsActive());

  auto list = FilterFactory::MakeFilter(FilterFactory::FILTER_LIST, "All", true);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetName(), "All");
  EXPECT_TRUE(Memory::DynamicCast<Mfg::Core::IFilterList>(list));

  // None of these numbers may have a maker when this runs, so a registration left behind in the
  // same process would break the loop.
  for (int kind : {1, 2, 3, 4, 6, 7, 8, -1})
  {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(FilterFactory::MakeFilter(FilterFactory::FBM_FILTERS(kind), "x", true));
  }
}

TEST(FilterFactoryTest, RegisteredKindsAreMadeNamedAndActivatedAsAsked)
{
  // The attribute kind already answers by itself and cannot be replaced. The lambda is a real
  // callable, so the refusal is due to the kind and not to a missing maker.
  EXPECT_FALSE(FilterFactory::RegisterMaker(FilterFactory::FILTER_FEATURE_ATTRIBUTE, []
                                            { return static_cast<Mfg::Core::IFilter*>(nullptr); }));
  EXPECT_FALSE(FilterFactory::RegisterMaker(FilterFactory::FBM_FILTERS(8), []
                                            { return static_cast<Mfg::Core::IFilter*>(nullptr); }));
  ASSERT_TRUE(FilterFactory::RegisterMaker(
      FilterFactory::FILTER_FEATURE_TYPE,
      [] { return static_cast<Mfg::Core::IFilter*>(new PassNothing()); }));
  auto filter = FilterFactory::MakeFilter(FilterFactory::FILTER_FEATURE_TYPE, "", false);
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->GetName(), "FeatureTypeFilter");
  EXPECT_FALSE(filter->IsActive());
  EXPECT_TRUE(filter->Evaluate(nullptr)); // inactive: passes
  // Registering a null maker removes the earlier one. Makers are held by the factory beyond a
  // single test, so without this step the empty-kinds test would fail if it ran afterwards.
  FilterFactory::RegisterMaker(FilterFactory::FILTER_FEATURE_TYPE, nullptr);
  EXPECT_FALSE(FilterFactory::MakeFilter(FilterFactory::FILTER_FEATURE_TYPE, "", true));
}
