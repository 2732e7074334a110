#include "cam/GeometryUtils.h"

#include "cam/CamTestSession.h"
#include "kernel/vk.h"
#include "om/ClassRegistrant.h"
#include "support/KernelFixtures.h"

#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
class GeometryUtilsTest : public Vorn::Test::CamSession
{
};
} // namespace

// The replacement assistant's question: does any CAM object use this face or this object?
TEST_F(GeometryUtilsTest, FindsTheCamObjectThatUsesAnEntity)
{
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(0.001);
  std::vector<tag_t>        faces;
  ASSERT_EQ(VK_body_ask_faces_sm(block.body, faces), 0);
  ASSERT_GE(faces.size(), 2u);

  const OM::ClassInfo* geom = OM::FindClassByName("MILL_geom");
  ASSERT_NE(geom, nullptr);
  PARAM* workpiece = PARAM_create(geom->classId, UString("WORKPIECE"));
  ASSERT_TRUE(workpiece->set_tag_vla(3000, {faces[0]}));

  tag_t user = NULL_TAG;
  EXPECT_TRUE(GeometryUtils::IsReferencedByManufacturingObject(faces[0], &user));
  EXPECT_EQ(user, workpiece->Tag());
  user = NULL_TAG;
  EXPECT_FALSE(GeometryUtils::IsReferencedByManufacturingObject(faces[1], &user));
  EXPECT_EQ(user, NULL_TAG);
  EXPECT_FALSE(GeometryUtils::IsReferencedByManufacturingObject(NULL_TAG, nullptr));

  // Once the face is dropped nobody uses it; a CAM object is not its own user.
  PARAM* other = PARAM_create(geom->classId, UString("FIXTURE"));
  ASSERT_TRUE(workpiece->set_tag_vla(3000, {}));
  EXPECT_FALSE(GeometryUtils::IsReferencedByManufacturingObject(faces[0], nullptr));
  EXPECT_FALSE(GeometryUtils::IsReferencedByManufacturingObject(other->Tag(), nullptr));
}
