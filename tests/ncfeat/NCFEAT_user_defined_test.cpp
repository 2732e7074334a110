// Records of user-defined features: the group stands for its members, and a duplicate stands on
// the same group.
#include "NcfeatTestSupport.h"

#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "ncfeat/NCFEAT_user_defined.h"
#include "part/Part.h"
#include "support/HistoryFixtures2.h"

#include <vector>

namespace Vorn::NcfeatTest
{
namespace
{
namespace Fx = Vorn::Test;

class NCFEAT_user_definedTest : public Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    m_recognizer.Install();
    // Hole, boss and coordinate system grouped in a user-defined feature set.
    m_model = Fx::MakeUserDefinedFeatureSet();
    Part::Context::SetWorkPart(m_model.part);
  }
  NCFEAT_user_defined* record(tag_t frec) const
  {
    return NCFEAT_user_definedFactory::object(m_model.part, UString("UDF_SET"), frec,
                                              FREC_ask_body_of_frec(m_model.base), {});
  }
  CamTest::FakeFeatureRecognizer m_recognizer;
  Fx::ModelFixture               m_model;
};
} // namespace

TEST_F(NCFEAT_user_definedTest, AMemberStandsForItsGroup)
{
  const tag_t          hole = m_model.features[0], set = m_model.features[3];
  NCFEAT_user_defined* member = record(hole);
  EXPECT_EQ(member->ask_master_feature_tag(), set);
  EXPECT_TRUE(member->IsModelingFeature(FREC_ask_frec(set)));
  EXPECT_TRUE(member->IsModelingFeature(FREC_ask_frec(hole)));
  EXPECT_FALSE(member->IsModelingFeature(FREC_ask_frec(m_model.features[1])));
  EXPECT_EQ(member->GetNamingFrec(), FREC_ask_frec(hole));
  EXPECT_EQ(member->GetSourceType().str(), "UDF");
}

TEST_F(NCFEAT_user_definedTest, DuplicateStandsOnTheSameGroup)
{
  NCFEAT_user_defined* group = record(m_model.features[3]);
  auto*                dup   = dynamic_cast<NCFEAT_user_defined*>(group->create_dup(""));
  ASSERT_NE(dup, nullptr);
  EXPECT_NE(dup, group);
  EXPECT_EQ(dup->ask_feature_tag(), m_model.features[3]);
  EXPECT_EQ(dup->ask_feature_body_tag(), group->ask_feature_body_tag());
  EXPECT_EQ(dup->GetType().str(), "UDF_SET");
  EXPECT_EQ(dup->GetStatusImpl(), NCFEAT::kUpToDate);
  std::vector<tag_t> mine, theirs;
  group->GetFaces(mine);
  dup->GetFaces(theirs);
  EXPECT_EQ(mine, theirs);
  EXPECT_EQ(mine.size(), 3u); // the hole's wall, the boss's side and top
}
} // namespace Vorn::NcfeatTest
