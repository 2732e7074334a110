// Any feature read as a boss, including recognised round straight bosses that name their
// dimensions "DIAMETER" and "DEPTH".
#include "foundation/Cam_BossAdapter.h"

#include "FeatureTestSupport.h"

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
class BossAdapterTest : public FeatureTest::FeatureTestBase
{
};

// The expected results are the feature's own attribute objects, compared by pointer, so an equal
// copy would not pass.
TEST_F(BossAdapterTest, RoundStraightBossAnswersThroughItsDelegate)
{
  Feature* boss = FeatureFactory::CreateFeature(part(), "BOSS_ROUND_STRAIGHT");
  ASSERT_TRUE(boss->AddAttributeDoubleValue("DIAMETER", false, 30.0));
  ASSERT_TRUE(boss->AddAttributeDoubleValue("THICKNESS", false, 2.0));
  BossAdapter adapter(boss);
  EXPECT_EQ(adapter.GetDiameter(), boss->GetAttributeByName("DIAMETER"));
  EXPECT_EQ(adapter.GetThickness(), boss->GetAttributeByName("THICKNESS"));
  EXPECT_EQ(adapter.GetBoss(), nullptr); // no "DEPTH" yet
  // The adapter was built before this attribute existed and must still find it, so the earlier
  // null from GetBoss may not be remembered as final.
  ASSERT_TRUE(boss->AddAttributeDoubleValue("DEPTH", false, 12.0));
  EXPECT_EQ(adapter.GetHeight(), boss->GetAttributeByName("DEPTH"));
  IFeatureBoss* view = adapter.GetBoss();
  ASSERT_NE(view, nullptr);
  EXPECT_NE(view, static_cast<IFeatureBoss*>(&adapter)); // the delegate's view
  EXPECT_EQ(view->GetHeight(), boss->GetAttributeByName("DEPTH"));
  EXPECT_TRUE(adapter.IsBoss()); // no faces at all
}

// Also covers an adapter built on a null feature, which reports the fault once built but still
// answers its getters.
TEST_F(BossAdapterTest, StandardNamesAndNoFeature)
{
  Feature* boss = FeatureFactory::CreateFeature(part(), "ZQBOSS");
  ASSERT_TRUE(boss->AddAttributeDoubleValue("Height", false, 20.0));
  ASSERT_TRUE(boss->AddAttributeDoubleValue("Diameter_1", false, 30.0));
  // Both spellings are present with different values, so the next check settles which name goes
  // first: "Diameter_1" wins over "DIAMETER".
  ASSERT_TRUE(boss->AddAttributeDoubleValue("DIAMETER", false, 31.0));
  BossAdapter adapter(boss);
  EXPECT_EQ(adapter.GetDiameter(), boss->GetAttributeByName("Diameter_1"));
  // With the standard names no delegate is needed and the adapter is its own view. The cast makes
  // both sides pointers to the same interface.
  EXPECT_EQ(adapter.GetBoss(), static_cast<IFeatureBoss*>(&adapter));

  BossAdapter none(nullptr);
  EXPECT_TRUE(reported("Feature must be defined"));
  EXPECT_EQ(none.GetHeight(), nullptr);
  EXPECT_EQ(none.GetBoss(), nullptr);
  EXPECT_FALSE(none.IsBoss());
}
} // namespace
