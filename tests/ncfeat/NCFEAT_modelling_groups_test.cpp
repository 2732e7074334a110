// Records of modelling features that stand for groups: a user-defined feature patterned round an
// axis, the user-defined feature that names a record, and the correspondence of curves and edges
// between a record and its copy.
#include "NcfeatTestSupport.h"

#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/BossParms.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/InstanceSet.h"
#include "modl/SketchParms.h"
#include "ncfeat/NCFEAT_user_defined.h"
#include "ncfeat/ncfeat_entity_matching.h"
#include "part/Part.h"
#include "support/HistoryFixtures2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Vorn::NcfeatTest
{
namespace
{
namespace Fx = Vorn::Test;

using Wall = std::array<double, 3>; // axis x, y and radius of a cylindrical face, mm

std::vector<Wall> wallsOf(const std::vector<tag_t>& faces)
{
  std::vector<Wall> walls;
  for (const tag_t face : faces)
  {
    int    type = 0;
    double at[3], axis[3], radius = 0;
    VK_face_ask_data(face, &type, at, axis, nullptr, &radius, nullptr, nullptr);
    if (type == 4002)
      walls.push_back({at[0] * 1000.0, at[1] * 1000.0, radius * 1000.0});
  }
  std::sort(walls.begin(), walls.end());
  return walls;
}

Wall rotated(double x, double y, double radius, double degrees)
{
  const double a = degrees * M_PI / 180.0;
  return {x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a), radius};
}

class ModellingRecordGroups : public Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    m_recognizer.Install();
    // A hole (-30, 0) of diameter 10 and a boss (20, 0) of diameter 20 on a plate, grouped in a
    // user-defined feature set.
    m_model = PART_create_part("udf_pattern", PART_millimetres);
    m_plate =
        MODL_create_feature(m_model, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 200, 200, 10});
    m_hole = MODL_create_feature(m_model, SIMPLE_HOLE_PARMS::ThisClassId,
                                 {-30, 0, 10, 0, 0, -1, 10, 0, 0, 1.0}, m_plate);
    m_boss = MODL_create_feature(m_model, BOSS_PARMS::ThisClassId, {20, 0, 10, 0, 0, 1, 20, 15},
                                 m_plate);
    m_set  = FSET_create_fset(m_model, {m_hole, m_boss}, UDFS_parms::ThisClassId);
    Part::Context::SetWorkPart(m_model);
  }
  NCFEAT_user_defined* record(tag_t frec) const
  {
    return NCFEAT_user_definedFactory::object(m_model, UString("UDF_SET"), frec,
                                              FREC_ask_body_of_frec(m_plate), {});
  }

  CamTest::FakeFeatureRecognizer m_recognizer;
  tag_t m_model = NULL_TAG, m_plate = NULL_TAG, m_hole = NULL_TAG, m_boss = NULL_TAG,
        m_set = NULL_TAG;
};
} // namespace

// Three copies of the set round the plate's axis, 120 degrees apart: the record on the first
// record of each copy collects that copy's hole and boss, from its own record on, as many members
// as the set has, and answers the set as its master group.
TEST_F(ModellingRecordGroups, PatternedUserDefinedFeatureCollectsItsOwnCopy)
{
  std::vector<tag_t> instances;
  ISET_create_iset(m_model, ISET_circular_parms::ThisClassId, {3, 0, 0, 0, 0, 0, 1, 120}, m_set,
                   &instances);
  Fx::UpdateOrThrow(m_model);
  ASSERT_EQ(instances.size(), 4u) << "two copies of two members";
  for (int copy = 1; copy <= 2; ++copy)
  {
    SCOPED_TRACE(copy);
    NCFEAT_user_defined* udf = record(instances[2 * (copy - 1)]);
    std::vector<tag_t>   faces;
    udf->GetFaces(faces);
    std::vector<Wall> expected = {rotated(-30, 0, 5, 120.0 * copy),
                                  rotated(20, 0, 10, 120.0 * copy)};
    std::sort(expected.begin(), expected.end());
    const std::vector<Wall> walls = wallsOf(faces);
    ASSERT_EQ(walls.size(), expected.size());
    for (std::size_t i = 0; i < walls.size(); ++i)
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(walls[i][static_cast<std::size_t>(k)], expected[i][static_cast<std::size_t>(k)],
                    1e-6);
    EXPECT_EQ(udf->ask_master_feature_tag(), m_set);
  }
}

// The naming record is the user-defined feature the recogniser finds for the record; without a
// recogniser it is the record itself.
TEST_F(ModellingRecordGroups, NamingRecordIsTheUserDefinedFeature)
{
  FEATURE_RECORD* asked = nullptr;
  m_recognizer.udfOf    = [&](FEATURE_RECORD* frec, bool& first)
  {
    asked = frec;
    first = true;
    return FREC_ask_frec(m_set);
  };
  NCFEAT_user_defined* member = record(m_hole);
  EXPECT_EQ(member->GetNamingFrec(), FREC_ask_frec(m_set));
  EXPECT_EQ(asked, FREC_ask_frec(m_hole));

  CAM_module_root::SetRecognizerFactory(nullptr);
  if (CAM_module_root* root = PART_ask_cam_module_root())
    root->ResetFeatureRecognizer();
  EXPECT_EQ(member->GetNamingFrec(), FREC_ask_frec(m_hole));
}

// A sketch and its copy elsewhere: each curve of the sketch corresponds to the copy's curve at the
// same place in the curve list, which lies where the copy moved it.
TEST_F(ModellingRecordGroups, SketchAndItsCopyPairTheirCurvesByPosition)
{
  const auto sketchAt = [&](double x)
  {
    // A square of four lines: frame, then one line {0, x1, y1, x2, y2, 0} each.
    std::vector<double> square        = {x, 250, 30, 1, 0, 0, 0, 0, 1};
    const double        corners[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    for (int i = 0; i < 4; ++i)
      square.insert(square.end(),
                    {0, corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1], 0});
    return MODL_create_feature(m_model, SKETCH_PARMS::ThisClassId, square);
  };
  const tag_t sketch = sketchAt(250), copy = sketchAt(300);
  Fx::UpdateOrThrow(m_model);
  const std::vector<tag_t> from = FREC_collect_all_dcurve(sketch);
  const std::vector<tag_t> to   = FREC_collect_all_dcurve(copy);
  ASSERT_EQ(from.size(), 4u);
  ASSERT_EQ(to.size(), 4u);
  EXPECT_TRUE(FREC_collect_all_dcurve(m_hole).empty()) << "a hole has no curves";

  NCFEAT_object_map_t map;
  NCFEAT_map_frec_entities(sketch, copy, map);
  for (std::size_t i = 0; i < from.size(); ++i)
  {
    SCOPED_TRACE(i);
    ASSERT_EQ(map.count(from[i]), 1u);
    EXPECT_EQ(map[from[i]], to[i]);
    // The furthest point of each along x (ties by y, then z).
    const double along[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double       a[3], b[3];
    ASSERT_EQ(VK_ask_extreme_point(from[i], along, a), 0);
    ASSERT_EQ(VK_ask_extreme_point(to[i], along, b), 0);
    EXPECT_NEAR((b[0] - a[0]) * 1000.0, 50.0, 1e-6) << "the copy lies 50 mm along x";
    EXPECT_NEAR((b[1] - a[1]) * 1000.0, 0.0, 1e-6);
  }
}
} // namespace Vorn::NcfeatTest
