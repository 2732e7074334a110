// Records of user-defined features: the group stands for its members, and a duplicate stands on
// the same group.
#include "NcfeatTestSupport.h"

#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/BossParms.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/SketchParms.h"
#include "ncfeat/NCFEAT_user_defined.h"
#include "part/Part.h"
#include "support/HistoryFixtures2.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Vorn::NcfeatTest
{
namespace
{
namespace Fx = Vorn::Test;

// Axis x and radius (mm) of the cylindrical faces, by x.
std::vector<std::pair<double, double>> wallsOf(const std::vector<tag_t>& faces)
{
  std::vector<std::pair<double, double>> walls;
  for (const tag_t face : faces)
  {
    int    type = 0;
    double at[3], axis[3], radius = 0;
    VK_face_ask_data(face, &type, at, axis, nullptr, &radius, nullptr, nullptr);
    if (type == 4002)
      walls.emplace_back(at[0] * 1000.0, radius * 1000.0);
  }
  std::sort(walls.begin(), walls.end());
  return walls;
}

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

TEST_F(NCFEAT_user_definedTest, AMirroredMemberCollectsTheMirroredMembersOfItsGroup)
{
  // Hole (-30, 0) and boss (20, 0) of the set mirrored in x = 0: the record on the mirrored hole
  // stands for the mirrored group, the hole at (30, 0) and the boss at (-20, 0).
  const double       point[3] = {0, 0, 0}, normal[3] = {1, 0, 0};
  std::vector<tag_t> mirrored;
  DM_create_mirror_pattern(m_model.part, {m_model.features[0], m_model.features[1]}, point, normal,
                           &mirrored);
  Fx::UpdateOrThrow(m_model.part);
  ASSERT_EQ(mirrored.size(), 2u);
  std::vector<tag_t> faces;
  record(mirrored[0])->GetFaces(faces);
  const std::vector<std::pair<double, double>> walls = wallsOf(faces);
  ASSERT_EQ(walls.size(), 2u);
  EXPECT_NEAR(walls[0].first, -20.0, 1e-6);
  EXPECT_NEAR(walls[0].second, 10.0, 1e-6);
  EXPECT_NEAR(walls[1].first, 30.0, 1e-6);
  EXPECT_NEAR(walls[1].second, 5.0, 1e-6);
}

TEST_F(NCFEAT_user_definedTest, AMirroredMemberCollectsAsManyMembersAsItsTemplateMakes)
{
  // A template of a sketch, a hole (-30, 0) and a boss (20, 0); the mirror pattern in x = 0 also
  // mirrors a hole (-30, 25) of no template. The sketch makes no faces: the mirrored group
  // collects two members from the mirrored hole on, not the third hole.
  const tag_t part = PART_create_part("template", PART_millimetres);
  const tag_t plate =
      MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 100, 80, 10});
  // A square of four lines away from the plate: frame, then one line {0, x1, y1, x2, y2, 0} each.
  std::vector<double> square        = {200, 200, 30, 1, 0, 0, 0, 0, 1};
  const double        corners[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  for (int i = 0; i < 4; ++i)
    square.insert(square.end(),
                  {0, corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1], 0});
  const tag_t sketch = MODL_create_feature(part, SKETCH_PARMS::ThisClassId, square);
  const auto  hole   = [&](double x, double y)
  {
    return MODL_create_feature(part, SIMPLE_HOLE_PARMS::ThisClassId,
                               {x, y, 10, 0, 0, -1, 10, 0, 0, 1.0}, plate);
  };
  const tag_t first = hole(-30, 0);
  const tag_t boss =
      MODL_create_feature(part, BOSS_PARMS::ThisClassId, {20, 0, 10, 0, 0, 1, 20, 15}, plate);
  const tag_t extra = hole(-30, 25);
  FSET_create_fset(part, {sketch, first, boss}, UDFS_parms::ThisClassId);
  const double       point[3] = {0, 0, 0}, normal[3] = {1, 0, 0};
  std::vector<tag_t> mirrored;
  DM_create_mirror_pattern(part, {first, boss, extra}, point, normal, &mirrored);
  Fx::UpdateOrThrow(part);
  ASSERT_EQ(mirrored.size(), 3u);

  Part::Context::SetWorkPart(part);
  NCFEAT_user_defined* group = NCFEAT_user_definedFactory::object(
      part, UString("UDF_SET"), mirrored[0], FREC_ask_body_of_frec(plate), {});
  std::vector<tag_t> faces;
  group->GetFaces(faces);
  const std::vector<std::pair<double, double>> walls = wallsOf(faces);
  ASSERT_EQ(walls.size(), 2u);
  EXPECT_NEAR(walls[0].first, -20.0, 1e-6);
  EXPECT_NEAR(walls[0].second, 10.0, 1e-6);
  EXPECT_NEAR(walls[1].first, 30.0, 1e-6);
  EXPECT_NEAR(walls[1].second, 5.0, 1e-6);
}
} // namespace Vorn::NcfeatTest
