// Host geometry objects over kernel bodies and faces.
#include "KernelTestUtil.h"

#include "kernel/GeometryFactory.h"

#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::Test;

// Checks that the factory's body and face objects report the right tags and list faces and edges
// in the same order as the direct kernel queries. A tag of the wrong kind yields no object, and
// neither does a face requested with 1 as the last argument.
TEST(GeometryFactory, BodiesAndFacesOfKernelTags)
{
  const tag_t body = Block(0.01, 0.01, 0.01);
  const tag_t face = Faces(body)[0];
  const auto  b    = Geometry::Factory::GetBody(body, NULL_TAG, 2);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetTag(), body);
  std::vector<tag_t> faces;
  b->GetFaces(faces);
  EXPECT_EQ(faces, Faces(body));
  const auto f = Geometry::Factory::GetFace(face, NULL_TAG, 2);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->GetBody(), body);
  std::vector<tag_t> edges;
  f->GetEdges(edges);
  EXPECT_EQ(edges, FaceEdges(face));
  EXPECT_FALSE(Geometry::Factory::GetBody(face, NULL_TAG, 2));
  EXPECT_FALSE(Geometry::Factory::GetFace(body, NULL_TAG, 2));
  EXPECT_FALSE(Geometry::Factory::GetFace(face, NULL_TAG, 1));
}
