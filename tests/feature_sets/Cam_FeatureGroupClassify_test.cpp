// Classification by equal names: which attribute names of a list of records a feature process
// group is given, through the feature-group registry (a test double stands for the group).
#include "feature_sets/Cam_FeatureGroupClassify.h"

#include "FeatureSetsTestSupport.h"
#include "ncfeat/ncfeat_feature_group_services.h"

#include <gtest/gtest.h>

using namespace Vorn;
using Cam::IFeature;

namespace
{
// Swaps the setClassificationAttributes service for a recorder, so a test can see what the
// classifier hands on without a real group. classify passes the records in, the lambda stores the
// group, index and names it is called with, and the test then reads those members. SetUp installs
// the recorder and TearDown takes it out again, so it is in place while the test body runs.
class ClassifyByEqualNames : public FeatureSetsTest::Session
{
protected:
  void SetUp() override
  {
    FeatureSetsTest::Session::SetUp();
    FeatureGroupServices::Entries entries;
    entries.setClassificationAttributes =
        [this](Cam::FeatureProcessGeometry* group, int index, const std::vector<UString>& names)
    {
      m_group = group;
      m_index = index;
      // The names of the previous call are dropped, so m_names reflects the latest call and a call
      // with an empty list leaves it empty.
      m_names.clear();
      for (const UString& n : names)
        m_names.push_back(n.utf8());
      ++m_calls;
    };
    FeatureGroupServices::Register(entries);
  }
  void TearDown() override
  {
    // Reset has to come while the fixture still exists, because the registered lambda holds its
    // this pointer.
    FeatureGroupServices::Reset();
    FeatureSetsTest::Session::TearDown();
  }

  void classify(std::vector<IFeature*> features)
  {
    Cam::FeatureGroupClassify::ClassifyByEqualNames(group(), std::move(features));
  }
  Cam::FeatureProcessGeometry* group()
  {
    // The pointer is an identity to compare and nothing more. No object of that type lies behind
    // it, so neither the recorder nor a test may dereference it.
    return reinterpret_cast<Cam::FeatureProcessGeometry*>(&m_sentinel);
  }

  int                          m_sentinel = 0;
  Cam::FeatureProcessGeometry* m_group    = nullptr;
  // Starts at -1 so that the expected index 0 can come from a call and not from the initial value.
  int                          m_index    = -1;
  int                          m_calls    = 0;
  std::vector<std::string>     m_names;
};
} // namespace

TEST_F(ClassifyByEqualNames, KeepsTheNamesEveryFeatureHasEqualInCollatingOrder)
{
  struct Case
  {
    const char*                                              name;
    std::vector<std::vector<std::pair<const char*, double>>> holes;
    std::vector<std::string>                                 kept;
  };
  // In the fourth case Z_ORIENTATION_L is dropped although a single hole has nothing to differ
  // from, and the other three names come back sorted. In the fifth, 10 and 10 + 1e-12 count as
  // equal.
  const Case cases[] = {
      {"equal diameter, different depth",
       {{{"DIAMETER", 10}, {"DEPTH", 20}}, {{"DIAMETER", 10}, {"DEPTH", 25}}},
       {"DIAMETER"}},
      {"a position name in lower case is never kept",
       {{{"x_position", 5}, {"DIAMETER", 10}}, {{"x_position", 5}, {"DIAMETER", 10}}},
       {"DIAMETER"}},
      {"a name the second hole lacks",
       {{{"DIAMETER", 10}, {"TIP_ANGLE", 118}}, {{"DIAMETER", 10}}},
       {"DIAMETER"}},
      {"one hole keeps its names, sorted",
       {{{"TIP_ANGLE", 118}, {"DIAMETER", 10}, {"Z_ORIENTATION_L", 1}, {"DEPTH", 20}}},
       {"DEPTH", "DIAMETER", "TIP_ANGLE"}},
      {"within the tolerance", {{{"DIAMETER", 10}}, {{"DIAMETER", 10 + 1e-12}}}, {"DIAMETER"}},
      {"no feature", {}, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::vector<IFeature*> features;
    for (const auto& values : c.holes)
    {
      IFeature* f      = feature();
      auto*     record = dynamic_cast<Cam::FeatureUserDefined*>(f->GetBaseOMObject());
      for (const auto& [name, value] : values)
        record->InsertAttribute(attribute(record, name, value));
      features.push_back(f);
    }
    // One fixture serves all cases, so the count is compared with its value just before the call.
    // The case without features must raise it by one too.
    const int calls = m_calls;
    classify(features);
    EXPECT_EQ(m_calls, calls + 1) << "the group always gets a list";
    EXPECT_EQ(m_group, group());
    EXPECT_EQ(m_index, 0);
    EXPECT_EQ(m_names, c.kept);
  }
}

TEST_F(ClassifyByEqualNames, PositionAndOrientationNamesAreKnownWithoutRegardToCase)
{
  for (const char* name : {"X_POSITION", "y_position", "Z_Orientation_D", "X_ORIENTATION_L"})
    EXPECT_TRUE(Cam::FeatureGroupClassify::IsPositionOrOrientationName(UString(name))) << name;
  // X_POS and POSITION show that part of a known name is not enough for a match.
  for (const char* name : {"DIAMETER", "X_POS", "POSITION"})
    EXPECT_FALSE(Cam::FeatureGroupClassify::IsPositionOrOrientationName(UString(name))) << name;
}
