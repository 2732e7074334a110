// The matching schemes and the face-label attributes, on the pocket block and its sweeps: the
// factory's versions, how rays are cast (midpoint first, samples when it misses, origins off
// edges), the labels' two stores and how the version in force is shown.
#include "inprocess/Cam_SIPW.h"

#include "inprocess/GeomAttr.h"
#include "kernel/KernelBodies.h"
#include "kernel/SolidEntity.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/CamRecords.h"
#include "modl/ToolBodies.h"
#include "part/Assembly.h"
#include "part/Display.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "part/Zor.h"
#include "support/CamFixture.h"
#include "support/KernelFixtures.h"
#include "support/SweepFixtures.h"
#include "sys/Debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace Vorn
{
namespace
{
using namespace Cam::SIPW;
using Math::Point3;
using Math::Vector3;

// The version's number becomes the suffix of the key, so one face can hold a label of each version
// side by side. Host attributes take the result as it is; the kernel side takes the same text
// through str().
UString nameAttribute(VERSION v)
{
  return MakeVersionedAttributeName(UString(kNameOfProductFace), v);
}

// A version-0 scheme that counts the rays it casts.
class CountingScheme : public MatchingSchemeV0
{
public:
  // Passes 0.001, the ratio the factory gives version 0, so ray origins move as far off an edge as
  // they do in the scheme under test.
  CountingScheme() : MatchingSchemeV0(VERSION::V0, 0.001) {}
  // Counts, then forwards unchanged, so the face found is the base class's own. The count depends
  // on FindProductFace reaching this override through the virtual call.
  FaceHit PickFace(const Point3& origin, const Vector3& direction,
                   const std::vector<tag_t>& counter) override
  {
    ++casts;
    return MatchingSchemeV0::PickFace(origin, direction, counter);
  }
  // Runs on across searches; a test that counts a second search sets it back to 0 first.
  int casts = 0;
};

// The first three numbers are the face's normal, which points out of the sweep, and the last three
// a point on the face. The floor of the pocket sweep therefore has normal (0, 0, -1) although the
// block's floor beneath it looks up. Callers compare the result with NULL_TAG before relying on
// it.
tag_t faceOf(tag_t body, double nx, double ny, double nz, double x, double y, double z)
{
  const double n[3] = {nx, ny, nz}, at[3] = {x, y, z};
  return Vorn::Test::FaceWithNormal(body, n, at);
}

// Walks the factory's three versions, then the end marker, for which it hands back null instead of
// a scheme.
TEST(MatchingSchemes, TheFactoryKnowsVersionsZeroToTwoWithTheirEdgeOffsets)
{
  const struct
  {
    VERSION version;
    double  ratio;
  } cases[] = {{VERSION::V0, 0.001}, {VERSION::V1, 0.01}, {VERSION::V2, 0.01}};
  for (const auto& c : cases)
  {
    std::unique_ptr<IMatchingScheme> scheme(CreateMatchingScheme(c.version));
    // The cast succeeds for each of the three versions, because the later schemes can also be used
    // as a MatchingSchemeV0; that is where the ratio is read.
    auto*                            v0 = dynamic_cast<MatchingSchemeV0*>(scheme.get());
    // Fatal on purpose: the next two lines dereference the pointer.
    ASSERT_NE(v0, nullptr);
    EXPECT_EQ(v0->GetVersion(), c.version);
    EXPECT_DOUBLE_EQ(v0->GetEdgeOffsetRatio(), c.ratio);
  }
  EXPECT_EQ(std::unique_ptr<IMatchingScheme>(CreateMatchingScheme(VERSION::EoE)), nullptr);
  // Vector equality checks the order as well as the content, so the versions have to come in
  // ascending order.
  EXPECT_EQ(GetSupportedVersions(), (std::vector<VERSION>{VERSION::V0, VERSION::V1, VERSION::V2}));
  // The UString and the std::string overload must build the same form, base name, underscore,
  // number; otherwise host and kernel labels of one version would go under different keys.
  EXPECT_EQ(MakeVersionedAttributeName(UString("Name of product face"), VERSION::V1),
            UString("Name of product face_1"));
  EXPECT_EQ(MakeVersionedAttributeName(std::string("Tag of product face"), VERSION::V2),
            "Tag of product face_2");
}

// The two faces are the extremes of the search: the sweep's floor at z = 10 lies on the block's
// pocket floor, while its top at z = 25 has no block face to meet.
TEST(MatchingSchemes, AFaceOnAPartFaceTakesTheMidpointRayAloneOneInTheAirAllTwentySix)
{
  const Vorn::Test::PocketSweeps s = Vorn::Test::MakePocketSweeps("rays_counted");
  Part::Context::SetWorkPart(s.part);
  const tag_t floor = faceOf(s.pocket, 0, 0, -1, 0, 0, 10);
  const tag_t top   = faceOf(s.pocket, 0, 0, 1, 0, 0, 25);
  ASSERT_NE(floor, NULL_TAG);
  ASSERT_NE(top, NULL_TAG);
  CountingScheme scheme;
  EXPECT_EQ(scheme.FindProductFace(floor, {s.block}), s.pocketFloor);
  // The midpoint ray hits, so no sample is cast after it.
  EXPECT_EQ(scheme.casts, 1);
  // Without the reset the second search would end at 27.
  scheme.casts = 0;
  EXPECT_EQ(scheme.FindProductFace(top, {s.block}), NULL_TAG);
  // One midpoint ray and 25 samples, every one a miss. A change to the sampling density changes
  // this number.
  EXPECT_EQ(scheme.casts, 26);
}

// The origin moves by ratio times the way to the midpoint. From (20, 5) toward (0, 0), a ratio of
// 0.001 gives 20 - 0.02 = 19.98 and 5 - 0.005 = 4.995; 0.01 gives 19.8 and 4.95. Both points have
// z = 10, so the origin stays in the plane of the floor.
TEST(MatchingSchemes, RayOriginsOnAnEdgeMoveTowardTheMidpointByTheVersionsRatio)
{
  const Vorn::Test::PocketSweeps s = Vorn::Test::MakePocketSweeps("ray_origins");
  Part::Context::SetWorkPart(s.part);
  const tag_t  floor = faceOf(s.pocket, 0, 0, -1, 0, 0, 10);
  // x = 20 is where the sweep's wall meets its floor, so onEdge lies on their common edge; x = 10
  // is well within the floor.
  const Point3 onEdge(20.0, 5.0, 10.0), inside(10.0, 5.0, 10.0), midpoint(0.0, 0.0, 10.0);
  const struct
  {
    VERSION version;
    double  x, y;
  } cases[] = {{VERSION::V0, 19.98, 4.995}, {VERSION::V1, 19.8, 4.95}, {VERSION::V2, 19.8, 4.95}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.version));
    std::unique_ptr<IMatchingScheme> scheme(CreateMatchingScheme(c.version));
    auto*                            v0     = dynamic_cast<MatchingSchemeV0*>(scheme.get());
    const Point3                     origin = v0->GetRayOrigin(floor, onEdge, midpoint);
    EXPECT_NEAR(origin[0], c.x, 1e-6);
    EXPECT_NEAR(origin[1], c.y, 1e-6);
    EXPECT_NEAR(origin[2], 10.0, 1e-6);
    // A point inside the face is its own origin.
    EXPECT_NEAR(v0->GetRayOrigin(floor, inside, midpoint).Distance(inside), 0.0, 1e-9);
  }
}

// Version 1 takes the part of the normal that lies across the tool axis, here z, and falls back to
// the normal where nothing is left of it. A wall's normal is already across the axis and a floor's
// has no such part, so both keep their normal.
TEST(MatchingSchemes, VersionOneCastsSlantedFacesAcrossTheAxisWallsAndFloorsAlongTheNormal)
{
  const Vorn::Test::PocketSweeps s = Vorn::Test::MakePocketSweeps("ray_directions");
  Part::Context::SetWorkPart(s.part);
  // The component of a unit normal at 45 degrees: r * r + r * r = 1.
  const double r       = std::sqrt(0.5);
  const tag_t  slanted = faceOf(s.chamfer, -r, 0, -r, 45, 0, 15);
  const tag_t  wall    = faceOf(s.pocket, 1, 0, 0, 20, 0, 17.5);
  const tag_t  floor   = faceOf(s.pocket, 0, 0, -1, 0, 0, 10);
  ASSERT_NE(slanted, NULL_TAG);
  MatchingSchemeV1 v1(VERSION::V1);
  MatchingSchemeV0 v0(VERSION::V0, 0.001);
  const Vector3    across = v1.GetRayDirection(slanted, Point3(45, 0, 15));
  // Dropping z from (-r, 0, -r) leaves a vector of length 0.707, so the result has to be scaled
  // back to a unit vector.
  EXPECT_NEAR(across.Length(), 1.0, 1e-9);
  EXPECT_NEAR(across[0], -1.0, 1e-9); // into the block, level
  EXPECT_NEAR(across[2], 0.0, 1e-9);
  // Version 0 follows the face normal whatever the axis, so the downward part is still there.
  EXPECT_NEAR(v0.GetRayDirection(slanted, Point3(45, 0, 15))[2], -r, 1e-9);
  EXPECT_NEAR(v1.GetRayDirection(wall, Point3(20, 0, 17.5))[0], 1.0, 1e-9);
  EXPECT_NEAR(v1.GetRayDirection(floor, Point3(0, 0, 10))[2], -1.0, 1e-9);
}

// Where a curved face's normal runs along the tool axis nothing of it lies across the axis: the ray
// goes along the normal, not along what rounding leaves of the projection.
TEST(MatchingSchemes, ACurvedFaceWhoseNormalIsTheAxisCastsAlongTheNormal)
{
  const Vorn::Test::PocketSweeps s = Vorn::Test::MakePocketSweeps("ray_along_axis");
  Part::Context::SetWorkPart(s.part);
  tag_t       bar = NULL_TAG;
  std::string message;
  // A bar along x with its axis at z = 50 and radius 5, so (20, 0, 55) is on its topmost line,
  // where the normal is (0, 0, 1).
  ASSERT_EQ(
      Modl::MakeCylinder(0.001, {{0.0, 0.0, 50.0}, {1.0, 0.0, 0.0}}, 5.0, 40.0, &bar, message), 0)
      << message;
  Kernel::SetBodyPart(bar, s.part);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(bar, faces);
  for (tag_t face : faces)
  {
    // The bar's flat ends are passed over; only the curved face is of interest.
    if (VK_face_ask_type(face) != QB_CLASS_cyl)
      continue;
    // The bar does not come from the sweep fixture, so the tool axis has to be written on the face
    // by hand before a direction is asked for.
    ASSERT_TRUE(GeomAttr::SetVectorAttributeValue(face, kToolAxisOfMotion, Vector3(0, 0, 1)));
    MatchingSchemeV1 v1(VERSION::V1);
    const Vector3    ray = v1.GetRayDirection(face, Point3(20.0, 0.0, 55.0));
    EXPECT_NEAR(ray[0], 0.0, 1e-9);
    EXPECT_NEAR(ray[1], 0.0, 1e-9);
    EXPECT_NEAR(ray[2], 1.0, 1e-9);
  }
}

// A label is the product face's identifier followed by words for the sweep face, so the same
// pocketFloor is passed throughout and only the words differ.
TEST(MatchingSchemes, LabelsOfVersionOneNameSurfaceAndStandToTheAxis)
{
  const Vorn::Test::PocketSweeps s = Vorn::Test::MakePocketSweeps("label_words");
  Part::Context::SetWorkPart(s.part);
  const double     r = std::sqrt(0.5);
  MatchingSchemeV1 v1(VERSION::V1);
  const UString    id = ZOR_ask_sid_by_handle(Solid::ObjectOf(s.pocketFloor));
  const struct
  {
    tag_t       face;
    // Starts with a space because it is appended directly to the identifier.
    const char* words;
  } cases[] = {
      {faceOf(s.pocket, 0, 0, -1, 0, 0, 10), " Horizontal Plane"},
      {faceOf(s.pocket, 1, 0, 0, 20, 0, 17.5), " Vertical Plane"},
      {faceOf(s.chamfer, -r, 0, -r, 45, 0, 15), " Slanted Plane"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(v1.GetProductFaceName(c.face, s.pocketFloor).str(), id.str() + c.words);

  // Without the tool axis a plane is named by its surface alone.
  const Vorn::Test::PocketSweeps bare = Vorn::Test::MakePocketSweeps("label_words_bare", false);
  EXPECT_EQ(v1.GetProductFaceName(faceOf(bare.pocket, 0, 0, -1, 0, 0, 10), s.pocketFloor).str(),
            id.str() + " Plane");

  // A curved face has no stand; a face whose entity is gone reads as unknown.
  const Vorn::Test::Fixture hole = Vorn::Test::MakeBlockWithThroughHole(0.001);
  Kernel::SetBodyPart(hole.body, s.part);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(hole.body, faces);
  for (tag_t face : faces)
    if (VK_face_ask_type(face) == QB_CLASS_cyl)
    {
      // The words stop at the surface type, with no Horizontal, Vertical or Slanted before it.
      EXPECT_EQ(v1.GetProductFaceName(face, s.pocketFloor).str(), id.str() + " Cylinder");
      break;
    }
  // The object is fetched while the body still exists, since the last check needs a face object
  // that outlives its kernel entity.
  auto* gone = dynamic_cast<Solid::Face*>(Solid::ObjectOf(faces.front()));
  ASSERT_NE(gone, nullptr);
  QB_ENTITY_delete(1, &hole.body);
  EXPECT_STREQ(GetSurfaceTypeName(gone), "<unknown>");
}

// The same body is asked about three ways: as itself, through its occurrence directly in the
// assembly, and through the occurrence inside the sub-assembly. Only the last is too deep.
TEST(MatchingSchemes, OnlyBodiesOfThePartOrOfComponentsDirectlyUnderTheRootCount)
{
  const Vorn::Test::TwoOccurrences two = Vorn::Test::MakeTwoOccurrences(false);
  // A sub-assembly placing the component, itself placed in the assembly: its occurrence of the
  // component lies one level down.
  const tag_t sub = PART_create_part("sub_assembly", PART_millimetres);
  OCC_create_part_occurrence(sub, two.component, OCC_transform_t{});
  const tag_t placedSub = OCC_create_part_occurrence(two.assembly, sub, OCC_transform_t{});
  // Placing the sub-assembly brings its content along, so the component appears as a child of the
  // new occurrence.
  const std::vector<tag_t> nested = OCC_ask_children_of_part_occ(placedSub);
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_TRUE(IsDirectChildOfRoot(two.body.body));
  EXPECT_TRUE(IsDirectChildOfRoot(OCC_find_occurrence(two.occurrences[0], two.body.body)));
  EXPECT_FALSE(IsDirectChildOfRoot(OCC_find_occurrence(nested[0], two.body.body)));
}

// Writing twice under one name must leave the second value, and a refused write must leave the
// earlier one untouched.
TEST(FaceLabels, KernelAttributesAreReplacedNotPiledUpAndBadValuesAreRefused)
{
  const Vorn::Test::PocketSweeps s    = Vorn::Test::MakePocketSweeps("geom_attr");
  const tag_t                    face = faceOf(s.pocket, 0, 0, -1, 0, 0, 10);
  const std::string              name = "Name of product face_0";
  EXPECT_TRUE(GeomAttr::SetUStringAttributeValue(face, name, UString("first")));
  EXPECT_TRUE(GeomAttr::SetUStringAttributeValue(face, name, UString("second")));
  EXPECT_EQ(GeomAttr::GetUStringAttributeValue(face, name), UString("second"));
  // An absent label reads back as empty, as the check after the removal shows, so a stored empty
  // text could not be told from none.
  EXPECT_FALSE(GeomAttr::SetUStringAttributeValue(face, name, UString()));
  EXPECT_EQ(GeomAttr::GetUStringAttributeValue(face, name), UString("second"));
  EXPECT_TRUE(GeomAttr::SetIntAttributeValue(face, "Tag of product face_0", 41));
  EXPECT_TRUE(GeomAttr::SetIntAttributeValue(face, "Tag of product face_0", 42));
  EXPECT_FALSE(GeomAttr::SetIntAttributeValue(face, "Tag of product face_0", 0));
  EXPECT_EQ(GeomAttr::GetIntAttributeValue(face, "Tag of product face_0"), 42);
  // The tool axis the fixture wrote, and none on the block.
  EXPECT_EQ(GeomAttr::GetVectorAttributeValue(face, kToolAxisOfMotion), Vector3(0, 0, 1));
  // A missing vector attribute reads as the zero vector, not as an error.
  EXPECT_EQ(GeomAttr::GetVectorAttributeValue(s.pocketFloor, kToolAxisOfMotion), Vector3());

  RemoveKernelFaceLabels(s.pocket);
  EXPECT_TRUE(GeomAttr::GetUStringAttributeValue(face, name).empty());
  // The tool axis is not a label, so the removal leaves it on the face.
  EXPECT_EQ(GeomAttr::GetVectorAttributeValue(face, kToolAxisOfMotion), Vector3(0, 0, 1));
  // A body that never had labels: nothing to remove, the definitions are there afterwards.
  RemoveKernelFaceLabels(s.block);
  tag_t definition = QB_ENTITY_null;
  // The test itself writes only version-0 names, so finding the version-2 definition shows that it
  // exists without any label of that version having been set here.
  QB_ATTDEF_find("Name of product face_2", &definition);
  EXPECT_NE(definition, QB_ENTITY_null);
}

// The path is host attributes to kernel attributes, kernel body to copy, and the copy's kernel
// attributes back to host ones.
TEST(FaceLabels, LabelsTravelFromHostToKernelToACopyAndBack)
{
  const Vorn::Test::PocketSweeps s = Vorn::Test::MakePocketSweeps("label_transfer");
  Part::Context::SetWorkPart(s.part);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(s.pocket, faces);
  Attr::SetUserAttribute(faces[0], nameAttribute(VERSION::V0), UString("17"));
  Attr::SetUserAttribute(faces[0], nameAttribute(VERSION::V2), UString("17 Horizontal Plane"));
  CopyFaceLabelsToKernel(s.pocket);
  const tag_t copy = CopyKernelBodyWithFaceLabels(s.pocket);
  // Comes after the copy, which must carry labels of its own; the last check confirms that the
  // original's are gone.
  RemoveKernelFaceLabels(s.pocket);
  ASSERT_NE(copy, QB_ENTITY_null);
  Kernel::SetBodyPart(copy, s.part);
  std::vector<tag_t> copied;
  VK_body_ask_faces_sm(copy, copied);
  // Labels are compared by index, copied[0] against faces[0], which relies on the copy listing its
  // faces in the same order.
  ASSERT_EQ(copied.size(), faces.size());
  // A stale label on the copy's host face that the kernel does not carry goes.
  Attr::SetUserAttribute(copied[1], nameAttribute(VERSION::V1), UString("stale"));
  // Makes the host side mirror the kernel: it writes the labels found there and deletes host
  // labels that have no counterpart.
  CopyFaceLabelsFromKernel(copy);
  UString text;
  EXPECT_TRUE(Attr::GetUserAttribute(copied[0], nameAttribute(VERSION::V2), &text));
  EXPECT_EQ(text, UString("17 Horizontal Plane"));
  EXPECT_FALSE(Attr::HasUserAttribute(copied[1], nameAttribute(VERSION::V1), 5));
  EXPECT_TRUE(
      GeomAttr::GetUStringAttributeValue(faces[0], nameAttribute(VERSION::V0).str()).empty());
}

// Activation turns the stored labels of one version into what the user sees: the face's name, its
// colour and the unversioned product tag.
TEST(FaceLabels, TheVersionShownIsTheUpperCaseNameAndLabelledFacesTakeTheLabelColour)
{
  const Vorn::Test::PocketSweeps s = Vorn::Test::MakePocketSweeps("label_activation");
  std::vector<tag_t>             faces;
  VK_body_ask_faces_sm(s.pocket, faces);
  Attr::SetUserAttribute(faces[0], nameAttribute(VERSION::V1), UString("12 vertical plane"));
  Attr::SetUserAttribute(faces[1], nameAttribute(VERSION::V0), UString("12"));
  // Gives the body a colour of its own first, so that an unlabelled face can be seen to take the
  // body's.
  ES_write_color(s.pocket, 7);
  ActivateFaceLabels(s.pocket, VERSION::V1);
  EXPECT_EQ(Attr::UserName::Get(faces[0]), UString("12 VERTICAL PLANE"));
  EXPECT_TRUE(Attr::UserName::Get(faces[1]).empty()); // no label of that version
  EXPECT_EQ(ES_ask_color(faces[0]), COLOR_ask_closest_color_in_displayed_part(20));
  EXPECT_EQ(ES_ask_color(faces[1]), ES_ask_color(s.pocket));
  // No versioned tag was stored for this face, so activation writes no plain one either.
  EXPECT_FALSE(Attr::HasUserAttribute(faces[0], UString(kTagOfProductFace), 3));

  // With product tags two faces of one label share a colour.
  Attr::SetUserAttribute(faces[2], nameAttribute(VERSION::V1), UString("12 vertical plane"));
  Attr::SetUserAttribute(faces[0],
                         MakeVersionedAttributeName(UString(kTagOfProductFace), VERSION::V1), 99);
  Attr::SetUserAttribute(faces[2],
                         MakeVersionedAttributeName(UString(kTagOfProductFace), VERSION::V1), 99);
  // The second activation finds versioned tags: it copies 99 to the plain tag and colours both
  // faces alike.
  ActivateFaceLabels(s.pocket, VERSION::V1);
  int tag = 0;
  EXPECT_TRUE(Attr::GetUserAttribute(faces[0], UString(kTagOfProductFace), &tag));
  EXPECT_EQ(tag, 99);
  EXPECT_EQ(ES_ask_color(faces[0]), ES_ask_color(faces[2]));

  // Faces made before versions: the name becomes the version-0 label, the tag the versioned tag.
  Attr::UserName::Set(faces[3], UString("OLD"));
  Attr::SetUserAttribute(faces[3], UString(kTagOfProductFace), 5);
  // A move, not a copy: the old name and the plain tag are gone afterwards.
  ConvertLegacyFaceLabels(faces[3]);
  UString text;
  EXPECT_TRUE(Attr::GetUserAttribute(faces[3], nameAttribute(VERSION::V0), &text));
  EXPECT_EQ(text, UString("OLD"));
  EXPECT_TRUE(Attr::UserName::Get(faces[3]).empty());
  EXPECT_FALSE(Attr::HasUserAttribute(faces[3], UString(kTagOfProductFace), 3));
  // A face with neither is left as it is.
  ConvertLegacyFaceLabels(faces[4]);
  // No version-0 label is made out of a missing name.
  EXPECT_FALSE(Attr::HasUserAttribute(faces[4], nameAttribute(VERSION::V0), 5));
}

// The list is handed over reversed, so a scheme that sorted, even back into the kernel's order,
// would be noticed.
TEST(MatchingSchemes, VersionsZeroAndOneKeepTheKernelsFaceOrder)
{
  const Vorn::Test::PocketSweeps s = Vorn::Test::MakePocketSweeps("face_order");
  Part::Context::SetWorkPart(s.part);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(s.pocket, faces);
  std::vector<tag_t> reversed(faces.rbegin(), faces.rend());
  FEATURE_RECORD*    record = nullptr; // the order does not depend on the record
  for (VERSION v : {VERSION::V0, VERSION::V1})
  {
    std::unique_ptr<IMatchingScheme> scheme(CreateMatchingScheme(v));
    // A fresh copy for each version, because the sort works in place.
    std::vector<tag_t>               order = reversed;
    scheme->SortFacesForLabeling(record, order);
    EXPECT_EQ(order, reversed);
  }
}
} // namespace
} // namespace Vorn
