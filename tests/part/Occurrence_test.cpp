#include "part/Occurrence.h"

#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "part/Part.h"
#include "support/KernelFixtures.h"

#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::OM;

namespace
{
class OccurrenceTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    ResetSessionForTesting();
    m_assembly  = PART_create_part("assembly", PART_millimetres);
    m_component = PART_create_part("bracket", PART_millimetres);
    Part::Context::SetWorkPart(m_component);
    m_prototype = ObjectFactory::CreateObject(OmTest::Item::ThisClassId, 1, nullptr)->Tag();
    Part::Context::SetWorkPart(m_assembly);
    // Quarter turn about Z, then 10 along X.
    OCC_transform_t t;
    t.rotation[0][0] = 0;
    t.rotation[0][1] = -1;
    t.rotation[1][0] = 1;
    t.rotation[1][1] = 0;
    t.translation[0] = 10;
    m_partOcc        = OCC_create_part_occurrence(m_assembly, m_component, t);
  }
  void TearDown() override { ResetSessionForTesting(); }

  tag_t m_assembly = NULL_TAG, m_component = NULL_TAG, m_prototype = NULL_TAG, m_partOcc = NULL_TAG;
};
} // namespace

TEST_F(OccurrenceTest, EntityOccurrencesStandForTheirPrototypes)
{
  const tag_t occ = OCC_find_occurrence(m_partOcc, m_prototype);
  ASSERT_NE(occ, NULL_TAG);
  EXPECT_EQ(OCC_find_occurrence(m_partOcc, m_prototype), occ);
  EXPECT_TRUE(OCC_is_occurrence(occ));
  EXPECT_TRUE(OCC_is_occurrence(m_partOcc));
  EXPECT_FALSE(OCC_is_occurrence(m_prototype));
  EXPECT_EQ(OCC_ask_prototype_of_occ(occ), m_prototype);
  EXPECT_EQ(OCC_ask_prototype_of_occ(m_partOcc), m_component);
  EXPECT_EQ(OCC_ask_part_occurrence(occ), m_partOcc);
  EXPECT_EQ(PART_ask_part_of_object(occ), m_assembly);
  EXPECT_EQ(OCC_ask_part_occs_of_part(m_assembly), (std::vector<tag_t>{m_partOcc}));
  // Only entities of the component have occurrences in this part occurrence.
  EXPECT_EQ(OCC_find_occurrence(m_partOcc, m_assembly), NULL_TAG);
}

TEST_F(OccurrenceTest, PointsAndDirectionsGoThroughTheTransform)
{
  const tag_t  occ  = OCC_find_occurrence(m_partOcc, m_prototype);
  const double p[3] = {1, 0, 5};
  double       q[3], back[3];
  OCC_transform_point(occ, p, q);
  EXPECT_NEAR(q[0], 10, 1e-12);
  EXPECT_NEAR(q[1], 1, 1e-12);
  EXPECT_NEAR(q[2], 5, 1e-12);
  OCC_untransform_point(occ, q, back);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(back[i], p[i], 1e-12);
  const double d[3] = {0, 1, 0};
  OCC_transform_direction(occ, d, q);
  EXPECT_NEAR(q[0], -1, 1e-12); // rotated, not moved
  EXPECT_NEAR(q[1], 0, 1e-12);
  OCC_untransform_direction(occ, q, back);
  EXPECT_NEAR(back[1], 1, 1e-12);
  // Anything that is not an occurrence has the identity.
  OCC_transform_point(m_prototype, p, q);
  EXPECT_EQ(q[0], 1);
}

// Only part occurrences are suppressed; an entity occurrence does not take its part occurrence's
// state, and setting it on anything else changes nothing.
TEST_F(OccurrenceTest, OnlyPartOccurrencesAreSuppressed)
{
  const tag_t occ = OCC_find_occurrence(m_partOcc, m_prototype);
  EXPECT_FALSE(OCC_is_part_occ_suppressed(m_partOcc));
  OCC_set_part_occ_suppressed(m_partOcc, true);
  OCC_set_part_occ_suppressed(occ, true);
  OCC_set_part_occ_suppressed(m_prototype, true);
  EXPECT_TRUE(OCC_is_part_occ_suppressed(m_partOcc));
  EXPECT_FALSE(OCC_is_part_occ_suppressed(occ));
  EXPECT_FALSE(OCC_is_part_occ_suppressed(m_prototype));
  EXPECT_FALSE(OCC_is_part_occ_suppressed(NULL_TAG));
  OCC_set_part_occ_suppressed(m_partOcc, false);
  EXPECT_FALSE(OCC_is_part_occ_suppressed(m_partOcc));
}

// A component's solid topology seen in the assembly: an occurrence of a body, face or edge is of
// the prototype's entity type and subtype, in each part occurrence, though its tag is no kernel
// tag. The kernel entities have no host object yet when their occurrences are asked for.
TEST_F(OccurrenceTest, EntityOccurrencesAreOfTheirPrototypesEntityType)
{
  const Vorn::Test::TwoOccurrences t = Vorn::Test::MakeTwoOccurrences(false);
  std::vector<tag_t>               faces, edges;
  VK_body_ask_faces_sm(t.body.body, faces);
  VK_body_ask_edges_sm(t.body.body, edges);
  ASSERT_FALSE(faces.empty());
  ASSERT_FALSE(edges.empty());
  struct Case
  {
    const char* what;
    tag_t       prototype;
    int         subtype;
  };
  for (const Case c : {Case{"body", t.body.body, VK_solid_body_subtype},
                       Case{"face", faces.front(), VK_solid_face_subtype},
                       Case{"edge", edges.back(), VK_solid_edge_subtype}})
  {
    SCOPED_TRACE(c.what);
    for (tag_t partOcc : t.occurrences)
    {
      const tag_t occ = OCC_find_occurrence(partOcc, c.prototype);
      ASSERT_NE(occ, NULL_TAG);
      const auto* entity = dynamic_cast<RM_entity*>(TAG_ask_pointer_of_tag(occ));
      ASSERT_NE(entity, nullptr);
      EXPECT_EQ(entity->ask_entity_type(), VK_solid_entity_type);
      EXPECT_EQ(entity->ask_entity_subtype(), c.subtype);
      int type = 0, subtype = 0;
      EXPECT_FALSE(ES_solid_ask_type_and_subtype(occ, &type, &subtype));
    }
    EXPECT_NE(OCC_find_occurrence(t.occurrences[0], c.prototype),
              OCC_find_occurrence(t.occurrences[1], c.prototype));
  }
  // An occurrence of an object without an entity type answers the base's.
  const auto* item =
      dynamic_cast<RM_entity*>(TAG_ask_pointer_of_tag(OCC_find_occurrence(m_partOcc, m_prototype)));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ask_entity_type(), 0);
  EXPECT_EQ(item->ask_entity_subtype(), 0);
}
