// The face analysis on real kernel bodies: which faces of a feature body lie against the part, how
// planar faces lie against a direction, middle points, normals and vertex centroids.
#include "volumes/Cam_FaceAnalysis.h"

#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/ListingWindow.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
// A box of the sizes (metres) standing on its base centre.
tag_t box(double x, double y, double z, double cx = 0, double cy = 0, double cz = 0)
{
  // Zero-initialised, so only the z axis and the x reference direction need setting; the location
  // is the centre of the base, not of the box.
  QB_AXIS2_sf_t basis{};
  basis.location               = QB_VECTOR_t{{cx, cy, cz}};
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t body               = NULL_TAG;
  EXPECT_EQ(QB_BODY_create_solid_block(x, y, z, &basis, &body), 0);
  return body;
}

// Copies the kernel's array into a vector and frees the array, so callers have no kernel memory to
// release.
std::vector<tag_t> facesOf(tag_t body)
{
  int        n     = 0;
  QB_FACE_t* faces = nullptr;
  EXPECT_EQ(QB_BODY_ask_faces(body, &n, &faces), 0);
  std::vector<tag_t> out(faces, faces + n);
  QB_MEMORY_free(faces);
  return out;
}

// The face of the body whose middle normal is the direction.
tag_t faceFacing(Cam::IFaceAnalysis& analysis, tag_t body, Math::Vector3 direction)
{
  // Returns the first match. A face without a middle normal is skipped, and NULL_TAG means that no
  // face points that way.
  for (const tag_t face : facesOf(body))
  {
    Math::Point3  p;
    Math::Vector3 n;
    if (analysis.AskFaceMidPointAndNormal(face, p, n) &&
        std::sqrt(Math::Dot(n - direction, n - direction)) < 1e-9)
      return face;
  }
  return NULL_TAG;
}

// Gives the tests a block with an open pocket in m_part and a fresh analysis object. Lengths
// passed to the kernel are in metres, although the work part is in millimetres.
class FaceAnalysisTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Part::RegisterPartClasses();
    OM::ResetSessionForTesting();
    Part::Context::SetWorkPart(PART_create_part("faces", PART_millimetres));
    // One test searches the listing text, so lines from earlier tests must be gone.
    System::ListingWindow::Clear();
    // Block 100 x 100 x 50 mm with a pocket 20 x 20 x 10 mm from its top.
    m_part                  = box(0.1, 0.1, 0.05);
    // The cutter stands at z = 0.04 and is 0.01 high, so it ends level with the block's top at
    // 0.05 and leaves the pocket open there.
    const QB_BODY_t     cut = box(0.02, 0.02, 0.01, 0, 0, 0.04);
    QB_BODY_boolean_o_t options;
    options.function = QB_boolean_subtract;
    QB_TRACK_r_t   tracking{};
    QB_boolean_r_t result{};
    ASSERT_EQ(QB_BODY_boolean_2(m_part, 1, &cut, &options, &tracking, &result), 0);
    QB_TOPOL_track_r_f(&tracking);
    QB_boolean_r_f(&result);
  }
  // Deletes the bodies found in the kernel session, not just m_part, so boxes made inside a test
  // go too. The tags are copied before the kernel's array is freed.
  void TearDown() override
  {
    int          n      = 0;
    QB_ENTITY_t* bodies = nullptr;
    QB_SESSION_ask_entities(QB_CLASS_body, &n, &bodies);
    std::vector<tag_t> made(bodies, bodies + n);
    QB_MEMORY_free(bodies);
    QBPlus::DeleteBrevikEntityList(made);
    OM::ResetSessionForTesting();
  }

  std::unique_ptr<Cam::IFaceAnalysis> analysis = Cam::FaceAnalysis::Create();
  tag_t                               m_part   = NULL_TAG;
};
} // namespace

TEST_F(FaceAnalysisTest, PocketBoxIsClosedAtItsFloorAndWallsAndOpenAtItsTop)
{
  // Same size and place as the cutter in SetUp, so this box fills the pocket exactly.
  const tag_t feature = box(0.02, 0.02, 0.01, 0, 0, 0.04);
  analysis->SetLogProgress(true);
  std::vector<tag_t> closed;
  ASSERT_TRUE(
      analysis->AskClosedAdjacent(facesOf(feature), nullptr, facesOf(m_part), nullptr, closed));
  const tag_t top = faceFacing(*analysis, feature, {0, 0, 1});
  // Of the box's six faces, the floor and four walls lie against the part; the top lies in the
  // opening.
  EXPECT_EQ(closed.size(), 5u);
  EXPECT_EQ(std::count(closed.begin(), closed.end(), top), 0);
  const std::string log = System::ListingWindow::Text();
  EXPECT_NE(log.find("Clash 0: feature face "), std::string::npos) << log;
  // Areas are in square metres: the floor gives 0.02 * 0.02 = 0.0004 and a wall 0.02 * 0.01 =
  // 0.0002. The words are matched letter for letter as the analysis writes them.
  EXPECT_NE(log.find("interscetion found: area 0.000400"), std::string::npos) << log;
  EXPECT_NE(log.find("interscetion found: area 0.000200"), std::string::npos) << log;

  // Faces of the body that are not asked about are left alone.
  const tag_t        floor = faceFacing(*analysis, feature, {0, 0, -1});
  std::vector<tag_t> only;
  // The walls also touch the part but are not in the list, so only the floor comes back.
  EXPECT_TRUE(analysis->AskClosedAdjacent({floor, top}, nullptr, facesOf(m_part), nullptr, only));
  EXPECT_EQ(only, std::vector<tag_t>{floor});
}

TEST_F(FaceAnalysisTest, BoxTouchingAlongAnEdgeClosesNothing)
{
  // Standing on the block's top beside it, sharing only the top's edge at x = 0.05.
  const tag_t        beside = box(0.02, 0.02, 0.01, 0.06, 0, 0.05);
  std::vector<tag_t> closed;
  EXPECT_FALSE(
      analysis->AskClosedAdjacent(facesOf(beside), nullptr, facesOf(m_part), nullptr, closed));
  EXPECT_TRUE(closed.empty());
  // An empty list of feature faces gives the same false answer.
  EXPECT_FALSE(analysis->AskClosedAdjacent({}, nullptr, facesOf(m_part), nullptr, closed));
}

TEST_F(FaceAnalysisTest, PlanarFacesSortByTheirNormalAgainstADirection)
{
  const tag_t   block = box(0.01, 0.01, 0.01);
  QB_AXIS2_sf_t basis{};
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t cylinder           = NULL_TAG;
  ASSERT_EQ(QB_BODY_create_solid_cyl(0.005, 0.01, &basis, &cylinder), 0);
  const tag_t up    = faceFacing(*analysis, block, {0, 0, 1});
  const tag_t down  = faceFacing(*analysis, block, {0, 0, -1});
  const tag_t side  = faceFacing(*analysis, block, {1, 0, 0});
  tag_t       round = NULL_TAG;
  // A solid cylinder has two flat ends and one curved side; the side is the face that is not
  // planar.
  for (const tag_t face : facesOf(cylinder))
    if (!analysis->IsPlanarFace(face))
      round = face;
  ASSERT_NE(round, NULL_TAG);
  const double       a = 1.0 * std::numbers::pi / 180.0;
  std::vector<tag_t> same, other, opposite;
  // The curved face cannot be sorted by a single normal and is expected among the others, after
  // the side face as in the input order.
  ASSERT_TRUE(
      analysis->ClassifyFacesByNormal({up, down, side, round}, {0, 0, 1}, same, other, opposite));
  EXPECT_EQ(same, std::vector<tag_t>{up});
  EXPECT_EQ(opposite, std::vector<tag_t>{down});
  EXPECT_EQ(other, (std::vector<tag_t>{side, round}));
  // Emptied so that the next call's answer can be checked by itself.
  same.clear(), other.clear(), opposite.clear();
  analysis->ClassifyFacesByNormal({up}, {0, std::sin(a), std::cos(a)}, same, other, opposite);
  EXPECT_EQ(other, std::vector<tag_t>{up}) << "one degree off";

  // Turned inside out, the top's normal points down.
  ASSERT_EQ(QB_BODY_reverse_orientation(block), 0);
  Math::Point3  p;
  Math::Vector3 n;
  ASSERT_TRUE(analysis->AskFaceMidPointAndNormal(up, p, n));
  EXPECT_NEAR(n[2], -1.0, 1e-12);
  // Parallel covers the opposite sense too: the normal is now (0, 0, -1) and the direction (0, 0,
  // 1).
  EXPECT_TRUE(analysis->IsNormalParallel(up, {0, 0, 1}));
  EXPECT_TRUE(analysis->IsNormalPerpendicular(side, {0, 0, 1}));

  // The cylinder's ends are full circles: no vertex to average.
  Math::Point3 centroid(1, 1, 1);
  for (const tag_t face : facesOf(cylinder))
    if (analysis->IsPlanarFace(face))
    {
      EXPECT_FALSE(analysis->AskVertexCentroid(face, centroid));
      EXPECT_NEAR(centroid[0] + centroid[1] + centroid[2], 0.0, 1e-15);
    }
  ASSERT_TRUE(analysis->AskVertexCentroid(up, centroid));
  // The block stands on z = 0 and is 0.01 high, so the corners of its top average to that height.
  EXPECT_NEAR(centroid[2], 0.01, 1e-12);
}
