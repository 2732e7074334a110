// Matching the rims of a cone face record with those of another cone face on real kernel bodies:
// the rims pair by their rank in radius, whatever their sizes, places, order or which end is wide.

#include "NcfeatTestSupport.h"

#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_face.h"
#include "support/KernelFixtures.h"

#include <cmath>

namespace Vorn
{
namespace
{
constexpr double kMm       = 0.001; // kernel metres per millimetre
constexpr int    kConeFace = 4003;

class NcfeatFaceTest : public NcfeatTest::Session
{
protected:
  // The cone face of a body of the work part, moved by sf (mm) first when given.
  tag_t coneOf(tag_t body, const QB_TRANSF_sf_t* sf = nullptr)
  {
    Kernel::SetBodyPart(body, m_part);
    if (sf)
    {
      QB_TRANSF_t move = NULL_TAG;
      EXPECT_EQ(QB_TRANSF_create(sf, &move), 0);
      EXPECT_EQ(QB_BODY_transform_2(body, move, 1e-8, nullptr), 0);
    }
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(body, faces);
    for (const tag_t face : faces)
      if (VK_face_ask_type(face) == kConeFace)
        return face;
    return NULL_TAG;
  }
  static double radiusMm(tag_t edge)
  {
    double radius = 0.0;
    VK_curve_ask_radius(edge, &radius);
    return radius / kMm;
  }
  NCFEAT_face* record(tag_t face)
  {
    return NCFEAT_faceFactory::object(m_part, UString("ZQBOSS"), face, false);
  }
};

// A frustum of radii 5 and 10 against cone faces of other sizes: its smaller rim answers the
// other's smaller rim and its larger the larger, also where position would pair them the other way
// (a frustum turned over so that its wide end lies where this one's narrow end is) or list order
// would (a countersink that lists its smaller rim first).
TEST_F(NcfeatFaceTest, ConeRimsMatchByRankInRadius)
{
  const double       angle = 30.0, height = 5.0 / std::tan(angle * M_PI / 180.0); // radii 5 and 10
  NCFEAT_face*       first = record(coneOf(Vorn::Test::MakeFrustum(kMm, 5.0, height, angle).body));
  std::vector<tag_t> rims;
  VK_face_ask_edges_sm(first->ask_feature_tag(), rims);
  ASSERT_EQ(rims.size(), 2u);
  EXPECT_GT(radiusMm(rims[0]), radiusMm(rims[1])) << "its larger rim first";

  // Turned over about z = 0 and lifted by its height (4 mm): wide rim of radius 7 at z = 0.
  const QB_TRANSF_sf_t turnedOver{
      {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 4.0 * kMm}, {0, 0, 0, 1}}};
  const QB_TRANSF_sf_t aside{{{1, 0, 0, 60.0 * kMm}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  struct Case
  {
    const char* name;
    tag_t       cone;
    double      smaller, larger; // mm
    double      wideTowardsZ;    // sign of the cone axis, which points to the wide end
    bool        largerFirst;     // the face lists its larger rim first
  } cases[] = {
      {"smaller frustum aside", coneOf(Vorn::Test::MakeFrustum(kMm, 3.0, 4.0, 45.0).body, &aside),
       3.0, 7.0, 1.0, true},
      {"turned-over frustum",
       coneOf(Vorn::Test::MakeFrustum(kMm, 3.0, 4.0, 45.0).body, &turnedOver), 3.0, 7.0, -1.0,
       true},
      {"countersink of a block", coneOf(Vorn::Test::MakeCountersink(kMm, {}, 10.0, 20.0).body), 5.0,
       10.0, 1.0, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.cone, NULL_TAG);
    double axis[3]{};
    ASSERT_EQ(VK_face_ask_data(c.cone, nullptr, nullptr, axis, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_NEAR(axis[2], c.wideTowardsZ, 1e-9);
    NCFEAT_face*       second = record(c.cone);
    std::vector<tag_t> otherRims;
    VK_face_ask_edges_sm(c.cone, otherRims);
    ASSERT_EQ(otherRims.size(), 2u);
    EXPECT_EQ(radiusMm(otherRims[0]) > radiusMm(otherRims[1]), c.largerFirst);
    for (const tag_t rim : rims)
    {
      tag_t match = 7;
      ASSERT_TRUE(first->ask_matching_entity(second->Tag(), rim, &match));
      ASSERT_NE(match, NULL_TAG);
      EXPECT_NEAR(radiusMm(match), radiusMm(rim) < 7.5 ? c.smaller : c.larger, 1e-6)
          << "rim of radius " << radiusMm(rim);
      EXPECT_EQ(ES_solid_ask_body(match), ES_solid_ask_body(c.cone));
    }
  }

  // The cone of a drill point has one rim only: nothing to pair with.
  NCFEAT_face* point = record(coneOf(Vorn::Test::MakeBlindDrilledHole(kMm).body));
  tag_t        match = 7;
  EXPECT_FALSE(first->ask_matching_entity(point->Tag(), rims[0], &match));
  EXPECT_EQ(match, NULL_TAG);
}
} // namespace
} // namespace Vorn
