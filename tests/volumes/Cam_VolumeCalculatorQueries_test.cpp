// The face, edge and ray queries of the calculator base on a drilled block in a millimetre part:
// the hole's axial and coaxial faces, rays to the block and extents along a direction.
#include "volumes/Cam_VolumeCalculatorBase.h"

#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "foundation/FeatureTestSupport.h"
#include "kernel/KernelBodies.h"
#include "kernel/QBPlus.h"
#include "modl/BlockParms.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "volumes/Cam_FaceAnalysis.h"

#include <cmath>
#include <numbers>

using namespace Vorn;
using Cam::VolumeCalculatorBase;

namespace
{
// Supplies just enough overrides to make an object. An instance is needed here only for
// getFaceCentre and getFacesRange; the other queries are called as static members of the base.
class QueryCalculator : public VolumeCalculatorBase
{
public:
  bool        CheckInput() override { return true; }
  const char* GetName() const override { return "Queries"; }

protected:
  std::vector<int> doCreateFeatureBodies() override { return {}; }
};

// SetUp leaves each test a built block with its hole and the tags of three faces: the hole's wall,
// its conical point and the block's top. A face that is not found stays NULL_TAG.
class QueriesTest : public FeatureTest::FeatureTestBase
{
protected:
  void SetUp() override
  {
    FeatureTestBase::SetUp();
    Cam::RegisterFaceAnalysisEntry();
    m_calculator = std::make_unique<QueryCalculator>();
    // Block 100 x 100 x 50 mm with a hole of 10 mm drilled 20 deep from its top, ending in a
    // 118 degree point, as the modelling history builds it.
    const tag_t base =
        MODL_create_feature(m_part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 100, 100, 50});
    // Passing base as the last argument drills the hole into that block, so the block's own record
    // still leads to the finished body.
    MODL_create_feature(m_part, SIMPLE_HOLE_PARMS::ThisClassId,
                        {0, 0, 50, 0, 0, -1, 10, 20, 118, 0}, base);
    // The body is asked for only after this update, which builds the features created above; a
    // failed update stops the set-up here.
    ASSERT_EQ(MODL_update_part(m_part), 0);
    m_block = FREC_ask_body_of_frec(base);
    for (const tag_t face : VolumeCalculatorBase::getBodyFaces(m_block))
    {
      const int type = VolumeCalculatorBase::getFaceType(face);
      if (type == 4002)
        m_wall = face;
      if (type == 4003)
        m_cone = face;
      if (type == 4001)
      {
        Math::Point3  p;
        Math::Vector3 n;
        // Face centres come back in metres although the block was given in millimetres: the top at
        // 50 mm is 0.05, so 0.0499 leaves 0.1 mm of margin. The normal test drops the sides (0)
        // and the bottom (-1).
        if (queries().getFaceCentre(face, NULL_TAG, p, n) && n[2] > 0.5 && p[2] > 0.0499)
          m_top = face;
      }
    }
  }
  void TearDown() override
  {
    Cam::VolumeCalculatorEntries::Reset();
    FeatureTestBase::TearDown();
  }

  std::unique_ptr<QueryCalculator> m_calculator;
  QueryCalculator&                 queries() { return *m_calculator; }
  QB_BODY_t                        m_block = NULL_TAG;
  tag_t                            m_wall = NULL_TAG, m_cone = NULL_TAG, m_top = NULL_TAG;
};
} // namespace

TEST_F(QueriesTest, TheHolesWallIsItsAxialFaceAndItsPointTheCoaxialCone)
{
  ASSERT_NE(m_wall, NULL_TAG);
  ASSERT_NE(m_cone, NULL_TAG);
  // The top is nearer the feature's origin than the wall's middle; the wall is taken.
  Cam::Feature* hole = Cam::FeatureFactory::CreateFeature(part());
  Math::Point3  origin(0, 0, 50);
  Math::Vector3 x(1, 0, 0), y(0, 1, 0);
  ASSERT_TRUE(hole->SetCoordinateSystem(origin, x, y));
  // The top goes in first, and the wall's middle lies 10 mm down at z 40, so neither insertion
  // order nor nearness to the origin could make the wall the answer.
  ASSERT_TRUE(hole->InsertEntity(m_top));
  ASSERT_TRUE(hole->InsertEntity(m_wall));
  EXPECT_EQ(VolumeCalculatorBase::findAxialFace(hole), m_wall);

  EXPECT_EQ(VolumeCalculatorBase::findCoaxialFace(m_wall), m_cone);
  Math::Vector3 axis;
  ASSERT_TRUE(VolumeCalculatorBase::getFaceAxis(m_wall, axis));
  // The axis may point up or down the hole, so only its size along Z is checked.
  EXPECT_NEAR(std::fabs(axis[2]), 1.0, 1e-12);
  EXPECT_FALSE(VolumeCalculatorBase::getFaceAxis(m_top, axis));

  double diameter = 0.0;
  bool   circular = false, straight = false;
  // The query stands before the || so that it runs for every edge. The check of the diameter below
  // also relies on a straight edge leaving the value alone, since the outline's edges may come
  // after the rim.
  for (const tag_t edge : VolumeCalculatorBase::getFaceEdges(m_top))
    circular = VolumeCalculatorBase::getCircularEdgeDiameter(edge, diameter) || circular;
  EXPECT_TRUE(circular);
  EXPECT_NEAR(diameter, 10.0, 1e-9);
  // One refused edge is enough here: the block's straight outline supplies it.
  for (const tag_t edge : VolumeCalculatorBase::getFaceEdges(m_top))
    straight = !VolumeCalculatorBase::getCircularEdgeDiameter(edge, diameter) || straight;
  EXPECT_TRUE(straight);
}

TEST_F(QueriesTest, RaysAndExtentsAreMeasuredInTheirUnits)
{
  double distance = -1.0;
  // This query takes its point and gives its distance in part units: from z 100 down to the top at
  // z 50 is 50 mm.
  EXPECT_TRUE(VolumeCalculatorBase::getDistanceToBody(m_block, Math::Point3(30, 30, 100),
                                                      Math::Vector3(0, 0, -1), 22181, distance));
  EXPECT_NEAR(distance, 50.0, 1e-9);
  distance = 7.0;
  // The ray's start is in metres, so it stands 100 mm up and points away from the block. Read as
  // millimetres, the same numbers would lie inside the block and the ray would hit.
  EXPECT_FALSE(VolumeCalculatorBase::shootRay(Math::Point3(0.3, 0.3, 0.1), Math::Vector3(0, 0, 1),
                                              m_block, 22181, distance));
  EXPECT_EQ(distance, 7.0) << "a miss leaves the distance";

  double       range = 0.0;
  Math::Point3 low, high;
  // The range comes back in metres. A flat face has no extent along its own normal, so the result
  // is the floor of 0.001 rather than zero.
  ASSERT_TRUE(queries().getFacesRange({m_top}, Math::Vector3(0, 0, 1), range, low, high));
  EXPECT_NEAR(range, 0.001, 1e-15) << "one face across the direction: one part unit";
  // The wall runs from z 30 to z 50 and the top lies at its upper end, which gives 20 mm, or 0.02.
  // The cone is not in the list, so its depth does not count.
  ASSERT_TRUE(queries().getFacesRange({m_top, m_wall}, Math::Vector3(0, 0, 1), range, low, high));
  EXPECT_NEAR(range, 0.02, 1e-9);
}

TEST_F(QueriesTest, SimpleFacesAndPlainSheets)
{
  EXPECT_TRUE(VolumeCalculatorBase::isSimpleFace(NULL_TAG));
  tag_t side = NULL_TAG;
  // Looks for the side facing +X, which the hole does not touch, so its outline is only the
  // block's four edges.
  for (const tag_t face : VolumeCalculatorBase::getBodyFaces(m_block))
  {
    Math::Point3  p;
    Math::Vector3 n;
    if (VolumeCalculatorBase::getFaceType(face) == 4001 &&
        queries().getFaceCentre(face, NULL_TAG, p, n) && n[0] > 0.5)
      side = face;
  }
  EXPECT_TRUE(VolumeCalculatorBase::isSimpleFace(side)) << "four straight edges";
  EXPECT_TRUE(VolumeCalculatorBase::isSimpleFace(m_top)) << "the hole's round rim is convex";
  EXPECT_FALSE(VolumeCalculatorBase::isSimpleFace(m_wall)) << "round and concave into the point";
  EXPECT_FALSE(VolumeCalculatorBase::isSimpleFace(m_cone)) << "a point closed by one edge";

  QB_AXIS2_sf_t basis{};
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t sheet              = NULL_TAG;
  ASSERT_EQ(QB_BODY_create_sheet_rectangle(0.01, 0.01, &basis, &sheet), 0);
  EXPECT_TRUE(VolumeCalculatorBase::isSheetWithPlainVertices(sheet));
  EXPECT_FALSE(VolumeCalculatorBase::isSheetWithPlainVertices(m_block));
}

TEST_F(QueriesTest, AKernelFaceIsItsPartEntityAndHasItsOccurrenceInAnAssembly)
{
  const tag_t assembly = PART_create_part("assembly", PART_millimetres);
  const tag_t placed   = OCC_create_part_occurrence(assembly, m_part, OCC_transform_t{});
  ASSERT_NE(placed, NULL_TAG);
  EXPECT_EQ(VolumeCalculatorBase::getOccurrenceEntity(m_top, NULL_TAG), m_top);
  // The block's tag is no part occurrence, so the face comes back unchanged, as it does with
  // NULL_TAG.
  EXPECT_EQ(VolumeCalculatorBase::getOccurrenceEntity(m_top, m_block), m_top) << "no occurrence";
  EXPECT_EQ(VolumeCalculatorBase::getOccurrenceEntity(NULL_TAG, placed), NULL_TAG);
  const tag_t occurrence = VolumeCalculatorBase::getOccurrenceEntity(m_top, placed);
  ASSERT_NE(occurrence, NULL_TAG);
  EXPECT_NE(occurrence, m_top);
  EXPECT_FALSE(OCC_is_lwo(occurrence));
  EXPECT_EQ(OCC_ask_prototype_of_occ(occurrence), m_top);
  EXPECT_EQ(OCC_ask_part_occurrence(occurrence), placed);
  // Asking again must find the same occurrence, not make a second one for the same face.
  EXPECT_EQ(VolumeCalculatorBase::getOccurrenceEntity(m_top, placed), occurrence);
}
