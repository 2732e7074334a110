// Correspondence of faces and edges between two modelling feature records through their labels:
// a pattern instance and its master, the members of two feature groups, and the small helpers.
#include "NcfeatTestSupport.h"

#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/HistoryTestUtils.h"
#include "modl/HoleParms.h"
#include "modl/SymbolicThread.h"
#include "ncfeat/NCFEAT_standard.h"
#include "ncfeat/ncfeat_entity_matching.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "part/Part.h"
#include "support/HistoryFixtures2.h"
#include "support/ModelFixtures.h"
#include "sys/Memory.h"

#include <array>
#include <vector>

namespace Vorn::NcfeatTest
{
namespace
{
namespace Fx = Vorn::Test;

constexpr double kTol = 1e-6;

// The point of an entity highest along z, then furthest along x (mm).
std::array<double, 3> topPoint(tag_t entity)
{
  const double directions[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
  double       point[3]      = {0, 0, 0};
  VK_ask_extreme_point(entity, directions, point);
  return {point[0] * 1000.0, point[1] * 1000.0, point[2] * 1000.0};
}

// The hole wall of a record: its first cylindrical face.
tag_t wallOf(tag_t frec)
{
  for (const FREF_face_label_s_t& label : FREC_ask_top_faces(frec))
    if (const tag_t face = vklook(label); VK_face_ask_type(face) == 4002)
      return face;
  return NULL_TAG;
}

class EntityMatchingTest : public Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    m_recognizer.Install();
  }
  static NCFEAT_standard* record(tag_t part, tag_t frec, tag_t body)
  {
    Part::Context::SetWorkPart(part);
    return NCFEAT_standardFactory::object(part, UString("SIMPLE_HOLE"), frec, body, {});
  }
  CamTest::FakeFeatureRecognizer m_recognizer;
};
} // namespace

TEST_F(EntityMatchingTest, PatternInstanceAndMasterMatchFacesAndEdgesByLabel)
{
  // Four holes about z by 90 degrees: the master at (-30, 0), the first instance at (0, -30).
  const Fx::ModelFixture m        = Fx::MakeCircularHolePattern();
  const tag_t            body     = FREC_ask_body_of_frec(m.base);
  NCFEAT_standard*       master   = record(m.part, m.features[0], body);
  NCFEAT_standard*       instance = record(m.part, m.features[2], body);
  const tag_t            wall     = wallOf(m.features[0]);
  ASSERT_NE(wall, NULL_TAG);

  tag_t match = NULL_TAG;
  ASSERT_TRUE(master->ask_matching_entity(instance->Tag(), wall, &match));
  EXPECT_EQ(match, wallOf(m.features[2]));
  tag_t back = NULL_TAG;
  ASSERT_TRUE(instance->ask_matching_entity(master->Tag(), match, &back));
  EXPECT_EQ(back, wall);

  // Each circle of the wall (top z = 20, bottom z = 0) has the instance's circle at the same
  // height, turned with the hole.
  std::vector<tag_t> edges;
  VK_face_ask_edges_sm(wall, edges);
  ASSERT_EQ(edges.size(), 2u);
  for (const tag_t edge : edges)
  {
    const std::array<double, 3> from = topPoint(edge);
    SCOPED_TRACE(from[2]);
    tag_t edgeMatch = NULL_TAG;
    ASSERT_TRUE(master->ask_matching_entity(instance->Tag(), edge, &edgeMatch));
    const std::array<double, 3> to = topPoint(edgeMatch);
    EXPECT_NEAR(to[0], 5.0, kTol);
    EXPECT_NEAR(to[1], -30.0, kTol);
    EXPECT_NEAR(to[2], from[2], kTol);
  }

  // Nothing matches without another modelling-feature record or for an entity of no record.
  EXPECT_FALSE(master->ask_matching_entity(NULL_TAG, wall, &match));
  EXPECT_EQ(match, NULL_TAG);
  EXPECT_FALSE(master->ask_matching_entity(smartObject(), wall, &match));
}

TEST_F(EntityMatchingTest, ThreadCurvesOfTwoThreadedHolesMatchByTheirPlace)
{
  // M10 threads on holes at (0, 0) and (30, 0): the start and end circles of one match those of
  // the other, at the other hole.
  const Fx::ModelFixture m     = Fx::MakeThreadedHole();
  const tag_t            other = MODL_create_feature(m.part, SIMPLE_HOLE_PARMS::ThisClassId,
                                                     {30, 0, 20, 0, 0, -1, 8.5, 0, 0, 1.0}, m.base);
  Fx::UpdateOrThrow(m.part);
  THD_create_symb_thd(wallOf(other), {10, 8.376, 1.5, 60, 15, 1, 1}, "Metric", "Cut", "M10x1.5");
  Fx::UpdateOrThrow(m.part);
  const tag_t      body = FREC_ask_body_of_frec(m.base);
  NCFEAT_standard* a    = record(m.part, m.features[0], body);
  NCFEAT_standard* b    = record(m.part, other, body);

  const auto curvesOf = [](tag_t frec)
  {
    int    n      = 0;
    tag_t* curves = nullptr;
    NCFEAT_ask_thread_curves_of_frec(frec, &n, &curves);
    std::vector<tag_t> out(curves, curves + n);
    SM_free(curves);
    return out;
  };
  const std::vector<tag_t> mine = curvesOf(m.features[0]), theirs = curvesOf(other);
  ASSERT_EQ(mine.size(), 2u);
  ASSERT_EQ(theirs.size(), 2u);
  for (std::size_t i = 0; i < mine.size(); ++i)
  {
    SCOPED_TRACE(i);
    tag_t match = NULL_TAG;
    ASSERT_TRUE(a->ask_matching_entity(b->Tag(), mine[i], &match));
    EXPECT_EQ(match, theirs[i]);
    const std::array<double, 3> from = topPoint(mine[i]), to = topPoint(match);
    EXPECT_NEAR(to[0] - from[0], 30.0, kTol);
    EXPECT_NEAR(to[2], from[2], kTol);
  }
}

TEST_F(EntityMatchingTest, FeatureGroupsPairTheirMembersInHistoryOrder)
{
  // Holes at (-30, 0) and (30, 0) in one set; two more at (-30, 25) and (30, 25) grouped with the
  // later one listed first.
  const Fx::ModelFixture m    = Fx::MakeFeatureSetPart();
  const auto             hole = [&m](double x, double y)
  {
    return MODL_create_feature(m.part, SIMPLE_HOLE_PARMS::ThisClassId,
                               {x, y, 20, 0, 0, -1, 6, 0, 0, 1.0}, m.base);
  };
  const tag_t left = hole(-30, 25), right = hole(30, 25);
  const tag_t other = FSET_create_fset(m.part, {right, left});
  Fx::UpdateOrThrow(m.part);

  NCFEAT_object_map_t map;
  NCFEAT_map_frec_entities(m.features[2], other, map);
  EXPECT_EQ(map[wallOf(m.features[0])], wallOf(left));
  EXPECT_EQ(map[wallOf(m.features[1])], wallOf(right));
  // The records themselves stand in the map only while their labels are taken over.
  EXPECT_EQ(map.count(m.features[0]), 0u);
}

TEST_F(EntityMatchingTest, EdgeBetweenFacesOfOneRecordWithoutCounterpartGetsNoPair)
{
  // The counterbored hole's step edge lies between two faces of the hole itself.
  const Fx::ModelFixture m     = Fx::MakePlateWithHoles();
  const tag_t            cbore = m.features[1];
  tag_t                  edge  = NULL_TAG;
  for (const FREF_face_label_s_t& label : FREC_ask_top_faces(cbore))
  {
    std::vector<tag_t> edges;
    VK_face_ask_edges_sm(vklook(label), edges);
    for (const tag_t e : edges)
    {
      std::vector<tag_t> faces;
      VK_edge_ask_faces_sm(e, faces);
      if (faces.size() == 2 && MODL_ask_feature_of_rm_entity(faces[0]) == cbore &&
          MODL_ask_feature_of_rm_entity(faces[1]) == cbore)
        edge = e;
    }
  }
  ASSERT_NE(edge, NULL_TAG);
  NCFEAT_object_map_t map;
  NCFEAT_map_eref_by_faces(EREF_ask_eref_of_edge(edge), map);
  EXPECT_TRUE(map.empty());
}

TEST_F(EntityMatchingTest, HoleFromAnotherFaceMatchesItsRimsThroughItsPlacementAndThroughFaces)
{
  // A 60 x 40 x 20 block on the origin with a through hole down from the top at (-15, -8) and one
  // across from the end face x = 30 at (y, z) = (8, 10); the part saved and loaded back.
  const tag_t made = PART_create_part("parent_selections", PART_millimetres);
  const tag_t base =
      MODL_create_feature(made, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 60, 40, 20});
  const tag_t down  = MODL_create_feature(made, SIMPLE_HOLE_PARMS::ThisClassId,
                                          {-15, -8, 20, 0, 0, -1, 6, 0, 0, 1.0}, base);
  const tag_t along = MODL_create_feature(made, SIMPLE_HOLE_PARMS::ThisClassId,
                                          {30, 8, 10, -1, 0, 0, 6, 0, 0, 1.0}, base);
  Fx::UpdateOrThrow(made);
  const tag_t part   = Fx::SaveAndReload(made, "parent_selections");
  const tag_t source = Fx::SameRecordIn(part, down), target = Fx::SameRecordIn(part, along);

  // Each hole names the face it is placed on and the face it leaves by.
  const auto selections = [](tag_t frec)
  {
    int                   n   = 0;
    CMCP_parent_select_c* arr = nullptr;
    EXPECT_EQ(FREC_ask_parent_selections(frec, &n, &arr), 0);
    std::vector<std::pair<std::string, std::array<double, 3>>> out;
    for (int i = 0; i < n; ++i)
      out.emplace_back(arr[i].name.str(), topPoint(ASSO_ask_kt_eid_of_fref(arr[i].object)));
    CMCP_free_cmcp_parent_select_array(arr);
    return out;
  };
  const auto down_ = selections(source);
  ASSERT_EQ(down_.size(), 2u);
  EXPECT_EQ(down_[0].first, "placement face");
  EXPECT_NEAR(down_[0].second[2], 20.0, kTol);
  EXPECT_EQ(down_[1].first, "through face");
  EXPECT_NEAR(down_[1].second[2], 0.0, kTol);
  EXPECT_EQ(FREC_ask_parent_selections(smartObject(), nullptr, nullptr), Modl::kErrorNotARecord);

  // The top rim of the first hole is the entry rim of the second (on x = 30), its bottom rim the
  // exit rim (on x = -30).
  NCFEAT_object_map_t map;
  NCFEAT_map_frec_entities(source, target, map);
  std::vector<tag_t> rims;
  VK_face_ask_edges_sm(wallOf(source), rims);
  ASSERT_EQ(rims.size(), 2u);
  for (const tag_t rim : rims)
  {
    const double z = topPoint(rim)[2];
    SCOPED_TRACE(z);
    const auto image = map.find(rim);
    ASSERT_NE(image, map.end());
    EXPECT_NEAR(topPoint(image->second)[0], z > 10.0 ? 30.0 : -30.0, kTol);
    EXPECT_NEAR(topPoint(image->second)[2], 13.0, kTol);
  }
}

TEST_F(EntityMatchingTest, HelpersSortInvertAndFindTheInitialInstance)
{
  const Fx::ModelFixture m = Fx::MakeLinearHolePattern();
  // master, set, instance 1, instance 2 given out of order.
  std::vector<tag_t> frecs = {m.features[3], m.features[0], m.features[2]};
  NCFEAT_sort_frecs(frecs.data(), static_cast<int>(frecs.size()));
  EXPECT_EQ(frecs, (std::vector<tag_t>{m.features[0], m.features[2], m.features[3]}));
  NCFEAT_sort_frecs(nullptr, 3); // nothing to sort
  NCFEAT_sort_frecs(frecs.data(), 0);

  const NCFEAT_object_map_t inverted = NCFEAT_invert_object_map({{1, 9}, {2, 9}, {3, 8}});
  EXPECT_EQ(inverted, (NCFEAT_object_map_t{{9, 1}, {8, 3}}));

  EXPECT_EQ(NCFEAT_ask_initial_instance_frec(m.features[3]), m.features[2]);
  EXPECT_EQ(NCFEAT_ask_initial_instance_frec(m.features[0]), m.features[0]);
}
} // namespace Vorn::NcfeatTest
