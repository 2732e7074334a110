// The stock outline on a face: a sheet on the face's plane as large as the body's extent in it,
// lifted and enlarged as asked, measured on real kernel bodies in a millimetre part.
#include "volumes/Cam_VolumeCalculatorBoundingRectangle.h"

#include "kernel/qb.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
class BoundingRectangleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Part::RegisterPartClasses();
    OM::ResetSessionForTesting();
    Part::Context::SetWorkPart(PART_create_part("rectangle", PART_millimetres));
    // A block 40 x 20 x 10 mm standing on z = 0.
    QB_AXIS2_sf_t basis{};
    // The location stays at the origin, so the block spans x -20 to 20, y -10 to 10 and z 0 to 10
    // in millimetres.
    basis.axis.coord[2]          = 1.0;
    basis.ref_direction.coord[0] = 1.0;
    ASSERT_EQ(QB_BODY_create_solid_block(0.04, 0.02, 0.01, &basis, &block), 0);
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(block, faces);
    for (tag_t face : faces)
    {
      double n[3] = {0, 0, 0};
      // The bottom face has a normal z of -1 and the sides have 0, so the test with 0.5 leaves
      // just the top face.
      if (VK_get_planar_face_normal(face, n) && n[2] > 0.5)
        top = face;
    }
    // The tests pass this tag on as the face, so a setup that found no top stops here.
    ASSERT_NE(top, NULL_TAG);
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  // Low and high corners of the sheet, millimetres.
  static std::vector<double> Box(int sheet)
  {
    QB_BOX_t b{};
    EXPECT_EQ(QB_TOPOL_find_box(static_cast<tag_t>(sheet), &b), 0);
    std::vector<double> out;
    for (double c : b.coord)
      out.push_back(c * 1000.0);
    return out;
  }

  // Set anew by SetUp for each test: the body that gives the extent, and its face at z = 10 that
  // gives the plane.
  tag_t block = NULL_TAG, top = NULL_TAG;
};

TEST_F(BoundingRectangleTest, SheetOnTheFaceSizedToTheBody)
{
  struct Row
  {
    double offset, enlargement;
    double halfX, halfY, z;
  };
  // The enlargement acts as a percentage of the size: 10 turns the half lengths 20 and 10 into 22
  // and 11. The offset of 5 lifts the sheet along the face's normal from z = 10 to 15.
  for (const Row& r : {Row{0.0, 0.0, 20.0, 10.0, 10.0}, Row{5.0, 10.0, 22.0, 11.0, 15.0}})
  {
    SCOPED_TRACE(r.enlargement);
    auto calculator = Cam::VolumeCalculatorFactory::CreateBoundingRectangleCalculator(
        static_cast<int>(top), static_cast<int>(block), r.offset, r.enlargement);
    ASSERT_STREQ(calculator->GetName(), "BoundingRectangle");
    const std::vector<int> sheets = calculator->CreateFeatureBodies();
    ASSERT_EQ(sheets.size(), 1u);
    int type = 0;
    ASSERT_EQ(QB_BODY_ask_type(static_cast<tag_t>(sheets[0]), &type), 0);
    EXPECT_EQ(type, QB_BODY_type_sheet);
    const std::vector<double> b    = Box(sheets[0]);
    // Low and high z are the same value, because the sheet is flat and parallel to the top face.
    const std::vector<double> want = {-r.halfX, -r.halfY, r.z, r.halfX, r.halfY, r.z};
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(b[i], want[i], 1e-4) << i;
  }
}

TEST_F(BoundingRectangleTest, NoPlaneOrNoBodyBuildsNothing)
{
  // A good face with a body tag of 0: there is a plane but nothing to measure the extent from.
  EXPECT_TRUE(Cam::VolumeCalculatorFactory::CreateBoundingRectangleCalculator(static_cast<int>(top),
                                                                              0, 0.0, 0.0)
                  ->CreateFeatureBodies()
                  .empty());
  // Here the body's tag stands in the place of the face, so no plane can be had although the body
  // is valid.
  EXPECT_TRUE(Cam::VolumeCalculatorFactory::CreateBoundingRectangleCalculator(
                  static_cast<int>(block), static_cast<int>(block), 0.0, 0.0)
                  ->CreateFeatureBodies()
                  .empty());
}
} // namespace
