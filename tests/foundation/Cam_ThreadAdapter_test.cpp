// Any feature read as a thread: the two naming schemes of thread attributes and the tap-drill
// size taken from the feature seen as a hole or a boss.
#include "foundation/Cam_ThreadAdapter.h"

#include "FeatureTestSupport.h"
#include "foundation/Cam_FeatureStandardFamily.h"

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
// Gives features chosen attribute names and compares the pointers an adapter returns with the
// attributes the feature itself holds, so a match proves which attribute was picked and not just
// that two values agree. The feature type varies along with the names, because the hole and boss
// fallbacks are tried on differently typed features. Adapters are cheap wrappers built on the spot
// around a feature, which must already exist.
class ThreadAdapterTest : public FeatureTest::FeatureTestBase
{
protected:
  Feature* feature(const char* type) { return FeatureFactory::CreateFeature(part(), type); }
};

TEST_F(ThreadAdapterTest, FirstSchemeFirstThenTheRecognisedNames)
{
  Feature* standard = feature("ZQHOLETHREAD");
  ASSERT_TRUE(standard->AddAttributeDoubleValue("ThreadPitch", false, 1.5));
  Feature* recognised = feature("THREADED_HOLE");
  ASSERT_TRUE(recognised->AddAttributeDoubleValue("THREAD_PITCH", false, 1.5));
  ASSERT_TRUE(recognised->AddAttributeStringValue("THREAD_CALLOUT", false, "M10"));
  ASSERT_TRUE(recognised->AddAttributeStringValue("THREAD_TABLE_FORM", false, "Metric"));
  // Holds the pitch under both names, 1.5 and 1.25, with the recognised name added first; getting
  // ThreadPitch back shows that the choice follows the name and not the order of adding.
  Feature* both = feature("THREADED_HOLE");
  ASSERT_TRUE(both->AddAttributeDoubleValue("THREAD_PITCH", false, 1.5));
  ASSERT_TRUE(both->AddAttributeDoubleValue("ThreadPitch", false, 1.25));

  EXPECT_EQ(ThreadAdapter(standard).GetThreadPitch(), standard->GetAttributeByName("ThreadPitch"));
  ThreadAdapter fromRecognised(recognised);
  EXPECT_EQ(fromRecognised.GetThreadPitch(), recognised->GetAttributeByName("THREAD_PITCH"));
  EXPECT_EQ(fromRecognised.GetThreadTableCallOut(),
            recognised->GetAttributeByName("THREAD_CALLOUT"));
  EXPECT_EQ(fromRecognised.GetThreadTableForm(), nullptr); // no second name for the table form
  EXPECT_EQ(ThreadAdapter(both).GetThreadPitch(), both->GetAttributeByName("ThreadPitch"));

  // An adapter without a feature answers null from these getters instead of failing.
  ThreadAdapter none(nullptr);
  EXPECT_EQ(none.GetThreadPitch(), nullptr);
  EXPECT_EQ(none.GetTapDrillSize(), nullptr);
  EXPECT_EQ(none.GetThread(), nullptr);
}

TEST_F(ThreadAdapterTest, ThreadNeedsPitchFormLengthAndBothDiameters)
{
  Feature* f = feature("THREADED_HOLE");
  // Four of the five needed attributes, with names from both schemes mixed; only the minor
  // diameter is left out.
  for (const char* n : {"ThreadPitch", "THREAD_FORM", "ThreadLength", "THREAD_MAJOR_DIAMETER"})
    ASSERT_TRUE(f->AddAttributeDoubleValue(n, false, 1.0));
  ThreadAdapter adapter(f);
  EXPECT_EQ(adapter.GetThread(), nullptr);
  ASSERT_TRUE(f->AddAttributeDoubleValue("THREAD_MINOR_DIAMETER", false, 1.0));
  // The same adapter now succeeds, so the attributes are looked up at the call and not at
  // construction. The result is the adapter itself seen through its thread interface, so it must
  // not outlive the adapter.
  EXPECT_EQ(adapter.GetThread(), static_cast<IFeatureThread*>(&adapter));
}

TEST_F(ThreadAdapterTest, TapDrillSizeFallsBackToTheHoleOrBossDiameter)
{
  Feature* given = feature("ZQHOLETHREAD");
  ASSERT_TRUE(given->AddAttributeDoubleValue("THREAD_TAPPED_DRILL_SIZE", false, 8.5));
  // A diameter of 10 stands beside the given drill size of 8.5, and the given size wins.
  ASSERT_TRUE(given->AddAttributeDoubleValue("Diameter_1", false, 10.0));
  EXPECT_EQ(ThreadAdapter(given).GetTapDrillSize(),
            given->GetAttributeByName("THREAD_TAPPED_DRILL_SIZE"));

  Feature* hole = feature("ZQHOLETHREAD");
  ASSERT_TRUE(hole->AddAttributeDoubleValue("Depth", false, 20.0));
  ASSERT_TRUE(hole->AddAttributeDoubleValue("Diameter_1", false, 10.0));
  EXPECT_EQ(ThreadAdapter(hole).GetTapDrillSize(), hole->GetAttributeByName("Diameter_1"));

  Feature* boss = feature("ZQBOSSTHREAD");
  ASSERT_TRUE(boss->AddAttributeDoubleValue("Height", false, 20.0));
  ASSERT_TRUE(boss->AddAttributeDoubleValue("Diameter_1", false, 30.0));
  EXPECT_EQ(ThreadAdapter(boss).GetTapDrillSize(), boss->GetAttributeByName("Diameter_1"));

  // Same diameter name and value as the boss, but with another type and neither Depth nor Height,
  // so there is nothing to fall back to.
  Feature* neither = feature("ZQGROOVE");
  ASSERT_TRUE(neither->AddAttributeDoubleValue("Diameter_1", false, 30.0));
  EXPECT_EQ(ThreadAdapter(neither).GetTapDrillSize(), nullptr);
}
} // namespace
