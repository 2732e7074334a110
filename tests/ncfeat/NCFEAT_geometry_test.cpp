// The record's geometry in its base form on real kernel bodies: through or not by the ray pick,
// floor and wall faces, accessible directions with a second body in the way, the coordinate
// system built from the access vectors, the depth, the component of the entities in an assembly,
// the dynamic roles and the drawing of the direction vectors.
#include "ncfeat/NCFEAT.h"

#include "NcfeatTestSupport.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "kernel/GeometryFactory.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "part/AttributeFactory.h"
#include "part/Csystem.h"
#include "part/Display.h"
#include "part/FeatureRole.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/Xform.h"
#include "support/KernelFixtures.h"
#include "sys/Environment.h"
#include "sys/Log.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
constexpr double kTol   = 1e-6;
constexpr int    kPlane = 4001, kCylinder = 4002, kCone = 4003;

// The base record with its protected geometry steps opened to the test.
class TestRecord : public Cam::Schema::Generated<TestRecord, NcfeatTest::TestRecord>
{
  MF_SCHEMA_CLASS(TestRecord);

public:
  static constexpr const char* kClassName  = "Vorn::NcfeatGeometryTest::TestRecord";
  inline static int            ThisClassId = 0;

  static TestRecord* Create(tag_t owner, const std::vector<tag_t>& entities, tag_t body)
  {
    auto* record = Cam::Schema::NewObject<TestRecord>();
    record->init_object(owner, UString("POCKET"), entities, body);
    return record;
  }
  using NCFEAT::InitDynamicRoles;

protected:
  TestRecord() = default;
};

const Cam::Schema::SchemaRegistration& RegisterGeometrySchema()
{
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::NcfeatGeometryTest", 1,
      {Cam::Schema::Describe<TestRecord>(100, 0x0, NcfeatTest::TestRecord::kClassName)});
  return registration;
}

class NcfeatGeometryTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    RegisterGeometrySchema();
    m_factor = PART_ask_part_to_kernel_scale(m_part);
    Display::Recorder::Get().Clear();
    System::Log::ClearAll();
  }
  void TearDown() override
  {
    unsetenv("TELV_CAM_FBM_ALTERNATIVE_DIR_VECTORS");
    System::EnvironmentVariable::ResetForTests();
    Session::TearDown();
  }

  tag_t own(const Vorn::Test::Fixture& fixture) const
  {
    Vorn::Test::Check(Kernel::SetBodyPart(fixture.body, m_part), "body ownership");
    return fixture.body;
  }
  // The faces of the body of one surface class; for planes only those whose normal is n.
  static std::vector<tag_t> faces(tag_t body, int type, const double* n = nullptr)
  {
    std::vector<tag_t> all, out;
    VK_body_ask_faces_sm(body, all);
    for (tag_t face : all)
    {
      if (VK_face_ask_type(face) != type)
        continue;
      double normal[3];
      if (n && !(VK_get_planar_face_normal(face, normal) && std::fabs(normal[0] - n[0]) +
                                                                    std::fabs(normal[1] - n[1]) +
                                                                    std::fabs(normal[2] - n[2]) <
                                                                kTol))
        continue;
      out.push_back(face);
    }
    return out;
  }
  static std::vector<tag_t> join(std::vector<tag_t> a, const std::vector<tag_t>& b)
  {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  // A coordinate system at origin with Z = (0, 0, zSign).
  void place(NCFEAT* record, const Math::Point3& origin, double zSign = 1.0) const
  {
    const tag_t xform = XFORM_create_doubles(m_part, 1, origin, Math::Vector3(1.0, 0.0, 0.0),
                                             Math::Vector3(0.0, zSign, 0.0), 1.0);
    record->SetCsystem(CSYSTEM_xform_create(m_part, 1, xform));
  }
  static Cam::Attribute* addDepth(NCFEAT* record)
  {
    Cam::Attribute* depth = Cam::AttributeOverrideFactory::CreateAttribute(record, UString("DEPTH"),
                                                                           Cam::IValue::VT_DOUBLE);
    record->AddAttribute(depth);
    return depth;
  }

  // A recogniser that offers POCKET features a second access direction, and a record on the
  // through hole's wall placed at the top, Z up, 40 deep.
  TestRecord* throughHoleWithAlternative(CamTest::FakeFeatureRecognizer& recognizer, tag_t& block)
  {
    recognizer.DefineType("POCKET", "");
    recognizer.types["POCKET"].alternativeDirection = "BOTTOM";
    recognizer.Install();
    block              = own(Vorn::Test::MakeBlockWithThroughHole(m_factor));
    TestRecord* record = TestRecord::Create(m_part, faces(block, kCylinder), block);
    place(record, Math::Point3(0.0, 0.0, 40.0));
    Cam::UpdateAttributeValue(addDepth(record), 40.0);
    return record;
  }

  double m_factor = 0.001;
};

const double kUp[3]   = {0.0, 0.0, 1.0};
const double kDown[3] = {0.0, 0.0, -1.0};

// The ray from the feature's origin against its direction: a through hole lets it pass without
// meeting one of its own faces; a blind hole's drill point stops it.
TEST_F(NcfeatGeometryTest, IsThroughByTheRayFromTheOriginAgainstTheDirection)
{
  const tag_t through = own(Vorn::Test::MakeBlockWithThroughHole(m_factor));
  const tag_t blind   = own(Vorn::Test::MakeBlindDrilledHole(m_factor));
  struct Case
  {
    const char*        what;
    std::vector<tag_t> faces;
    tag_t              body;
    bool               placed;
    bool               expected;
  } cases[] = {
      {"through hole", faces(through, kCylinder), through, true, true},
      {"blind hole", join(faces(blind, kCylinder), faces(blind, kCone)), blind, true, false},
      {"no body", faces(through, kCylinder), NULL_TAG, true, false},
      {"no origin", faces(blind, kCone), blind, false, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.faces.empty());
    TestRecord* record = TestRecord::Create(m_part, c.faces, c.body);
    if (c.placed)
      place(record, Math::Point3(0.0, 0.0, 40.0));
    EXPECT_EQ(record->IsThrough(), c.expected);
  }
}

// Floors are the planar faces that face along the direction; walls are the round faces and the
// planar faces across it. A planar face facing against the direction is neither. A zero direction
// is filled in from the feature's Z axis.
TEST_F(NcfeatGeometryTest, FloorAndWallFacesAlongTheDirection)
{
  const tag_t blind  = own(Vorn::Test::MakeBlindDrilledHole(m_factor));
  const tag_t pocket = own(Vorn::Test::MakeRoundedPocket(m_factor)); // 60 x 40, 15 deep, r 5
  const std::vector<tag_t> hole = join(faces(blind, kCylinder), faces(blind, kCone));
  // The pocket's faces start at its floor, z = 25; the floor may come in several pieces.
  const auto inPocket = [this](const std::vector<tag_t>& candidates)
  {
    std::vector<tag_t> out;
    for (tag_t face : candidates)
    {
      double box[6];
      VK_face_ask_data(face, nullptr, nullptr, nullptr, box, nullptr, nullptr, nullptr);
      if (std::fabs(box[2] / m_factor - 25.0) < 1e-6)
        out.push_back(face);
    }
    return out;
  };
  const double       sideNormals[4][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  std::vector<tag_t> pocketSides;
  for (const double* n : sideNormals)
    pocketSides = join(pocketSides, inPocket(faces(pocket, kPlane, n)));
  const std::vector<tag_t> pocketCorners = faces(pocket, kCylinder);
  const std::vector<tag_t> pocketFloor   = inPocket(faces(pocket, kPlane, kUp));
  const std::vector<tag_t> blockBottom   = faces(pocket, kPlane, kDown); // z = 0, facing down
  ASSERT_EQ(pocketSides.size(), 4u);
  ASSERT_EQ(pocketCorners.size(), 4u);
  ASSERT_FALSE(pocketFloor.empty());
  ASSERT_EQ(blockBottom.size(), 1u);

  struct Case
  {
    const char*        what;
    std::vector<tag_t> faces;
    tag_t              body;
    std::size_t        floors, walls;
  } cases[] = {
      {"blind drilled hole: no floor, cylinder and drill point are walls", hole, blind, 0, 2},
      {"rounded pocket", join(join(join(pocketSides, pocketCorners), pocketFloor), blockBottom),
       pocket, pocketFloor.size(), 8},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TestRecord* record = TestRecord::Create(m_part, c.faces, c.body);
    place(record, Math::Point3(0.0, 0.0, 40.0));
    std::vector<tag_t> floors, walls;
    Math::Vector3      forFloors, forWalls;
    record->AskFloorFaces(floors, forFloors);
    record->AskWallFaces(walls, forWalls);
    EXPECT_NEAR((forFloors - Math::Vector3(0.0, 0.0, 1.0)).Length(), 0.0, kTol)
        << "filled in from the Z axis";
    EXPECT_NEAR((forWalls - Math::Vector3(0.0, 0.0, 1.0)).Length(), 0.0, kTol);
    EXPECT_EQ(floors.size(), c.floors);
    EXPECT_EQ(walls.size(), c.walls);
    if (c.body == pocket)
    {
      EXPECT_EQ(floors, pocketFloor);
    }
    for (tag_t bottom : blockBottom)
      EXPECT_EQ(std::count(walls.begin(), walls.end(), bottom), 0) << "facing against is no wall";
  }
  // Without a Z axis and with a zero direction nothing is classified.
  TestRecord*        unplaced = TestRecord::Create(m_part, hole, blind);
  std::vector<tag_t> walls;
  Math::Vector3      none;
  // The record builds its own system from the round faces: its axis then counts.
  unplaced->AskWallFaces(walls, none);
  EXPECT_NEAR(std::fabs(none.Z()), 1.0, kTol);
}

// A through hole can be machined from the top and, against its axis, from the bottom; a second
// body under the block blocks the bottom. With both blocked the main direction is still given.
TEST_F(NcfeatGeometryTest, AccessibleDirectionsLeaveOutTheOnesABodyBlocks)
{
  CamTest::FakeFeatureRecognizer recognizer;
  tag_t                          block  = NULL_TAG;
  TestRecord*                    record = throughHoleWithAlternative(recognizer, block);
  auto                           boxAt  = [this](double z)
  {
    tag_t               body = NULL_TAG;
    const QB_AXIS2_sf_t basis{{{0.0, 0.0, z * m_factor}}, {{0.0, 0.0, 1.0}}, {{1.0, 0.0, 0.0}}};
    Vorn::Test::Check(
        QB_BODY_create_solid_block(50 * m_factor, 50 * m_factor, 10 * m_factor, &basis, &body),
        "blocker");
    Vorn::Test::Check(Kernel::SetBodyPart(body, m_part), "blocker ownership");
    return body;
  };
  const tag_t below = boxAt(-30.0), above = boxAt(60.0);

  ASSERT_TRUE(record->HasAlternativeDirection());

  struct Case
  {
    const char*         what;
    std::vector<tag_t>  bodies;
    std::vector<double> expectedZ;
  } cases[] = {
      {"nothing in the way", {block}, {1.0, -1.0}},
      {"a body below blocks the bottom", {block, below}, {1.0}},
      {"a body above blocks the top", {block, above}, {-1.0}},
      {"both blocked: the main direction", {block, below, above}, {1.0}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    recognizer.bodies = c.bodies;
    std::vector<Math::Vector3> directions;
    record->AskAccessibleDirections(directions);
    ASSERT_EQ(directions.size(), c.expectedZ.size());
    for (std::size_t i = 0; i < directions.size(); ++i)
      EXPECT_NEAR((directions[i] - Math::Vector3(0.0, 0.0, c.expectedZ[i])).Length(), 0.0, kTol);
  }
}

// A record without coordinate system gets one from its access vectors: Z along the hole's axis,
// the origin at the faces' furthest point along it, X perpendicular and Y = Z x X.
TEST_F(NcfeatGeometryTest, CoordinateSystemIsBuiltFromTheAccessVectors)
{
  const tag_t block  = own(Vorn::Test::MakeBlockWithThroughHole(m_factor)); // d 10 through z 0..40
  TestRecord* record = TestRecord::Create(m_part, faces(block, kCylinder), block);
  EXPECT_EQ(record->GetCsystem(), 0u);
  ASSERT_NE(record->GetCoordinateSystem(), nullptr);
  Math::Point3  origin;
  Math::Vector3 x, y, z;
  ASSERT_TRUE(record->GetPosition(origin));
  ASSERT_TRUE(record->GetAxisX(x) && record->GetAxisY(y) && record->GetAxisZ(z));
  EXPECT_NEAR(std::fabs(z.Z()), 1.0, kTol) << "along the cylinder's axis";
  EXPECT_NEAR(Math::Dot(x, z), 0.0, kTol);
  EXPECT_NEAR((Math::Cross(z, x) - y).Length(), 0.0, kTol);
  EXPECT_NEAR(origin.Z(), z.Z() > 0 ? 40.0 : 0.0, 1e-6) << "the end the axis points to";
  EXPECT_NEAR(std::hypot(origin.X(), origin.Y()), 5.0, 1e-6) << "on the hole's rim";
  // The system is the record's own and is kept: asking again builds no second one.
  const unsigned csys = record->GetCsystem();
  record->GetCoordinateSystem();
  EXPECT_EQ(record->GetCsystem(), csys);

  // A system that exists is moved in place when the record rebuilds it.
  TestRecord* placed = TestRecord::Create(m_part, faces(block, kCylinder), block);
  place(placed, Math::Point3(7.0, 7.0, 7.0));
  const unsigned before = placed->GetCsystem();
  placed->UpdateCoordinateSystem();
  EXPECT_EQ(placed->GetCsystem(), before);
  ASSERT_TRUE(placed->GetPosition(origin));
  EXPECT_NEAR(std::hypot(origin.X(), origin.Y()), 5.0, 1e-6);
}

// The depth comes from "DEPTH" when it holds a value, from the feature's height otherwise. A
// feature whose height cannot be computed answers -1 and leaves "DEPTH" without a value.
TEST_F(NcfeatGeometryTest, DepthFromTheAttributeOrTheHeight)
{
  const tag_t block = own(Vorn::Test::MakeBlockWithThroughHole(m_factor));
  // From the top of the axis to the far rim of the hole: the extreme point of its wall.
  const double kHeight = std::hypot(40.0, 5.0);
  {
    SCOPED_TRACE("no value: the height, stored");
    TestRecord* record = TestRecord::Create(m_part, faces(block, kCylinder), block);
    place(record, Math::Point3(0.0, 0.0, 40.0));
    Cam::Attribute* depth = addDepth(record);
    EXPECT_NEAR(record->GetFeatureDepth(), kHeight, 1e-6);
    double stored = 0.0;
    EXPECT_TRUE(Cam::GetAttributeValue(depth, stored));
    EXPECT_NEAR(stored, kHeight, 1e-6);
  }
  {
    SCOPED_TRACE("0.0: the height, attribute left at 0.0");
    TestRecord* record = TestRecord::Create(m_part, faces(block, kCylinder), block);
    place(record, Math::Point3(0.0, 0.0, 40.0));
    Cam::Attribute* depth = addDepth(record);
    Cam::UpdateAttributeValue(depth, 0.0);
    EXPECT_NEAR(record->GetFeatureDepth(), kHeight, 1e-6);
    double stored = 1.0;
    EXPECT_TRUE(Cam::GetAttributeValue(depth, stored));
    EXPECT_EQ(stored, 0.0);
  }
  {
    SCOPED_TRACE("no height: -1, nothing stored, the failure noted");
    TestRecord*     record = TestRecord::Create(m_part, {}, NULL_TAG);
    Cam::Attribute* depth  = addDepth(record);
    EXPECT_EQ(record->GetFeatureDepth(), -1.0);
    double stored = 0.0;
    EXPECT_FALSE(Cam::GetAttributeValue(depth, stored)) << "-1 is no depth to keep";
    ASSERT_EQ(System::Log::Notes().size(), 1u);
    EXPECT_NE(System::Log::Notes().front().find("cannot be computed"), std::string::npos);
  }
}

// In an assembly that uses the component twice, the record's component is the first occurrence
// under the work part that holds the entity; it is found once and kept.
TEST_F(NcfeatGeometryTest, ParentComponentIsTheFirstOccurrenceUnderTheWorkPartAndIsKept)
{
  const Vorn::Test::TwoOccurrences assembly = Vorn::Test::MakeTwoOccurrences(false);
  Part::Context::SetWorkPart(assembly.component);
  const tag_t entity = smartObject(); // an entity of the component part
  Part::Context::SetWorkPart(assembly.assembly);
  TestRecord* record = TestRecord::Create(assembly.component, {entity}, NULL_TAG);
  EXPECT_EQ(record->GetParentPartComponent(), assembly.occurrences[0]);
  // Another work part would find none now; the kept answer stands.
  Part::Context::SetWorkPart(m_part);
  EXPECT_EQ(record->GetParentPartComponent(), assembly.occurrences[0]);

  // A record on an occurrence belongs to that occurrence's part occurrence.
  const tag_t onSecond = OCC_find_occurrence(assembly.occurrences[1], entity);
  TestRecord* second   = TestRecord::Create(assembly.assembly, {onSecond}, NULL_TAG);
  EXPECT_EQ(second->GetParentPartComponent(), assembly.occurrences[1]);

  // A part used nowhere else is its own component, also for kernel faces of its bodies.
  const tag_t block  = own(Vorn::Test::MakeBlockWithThroughHole(m_factor));
  TestRecord* single = TestRecord::Create(m_part, faces(block, kCylinder), block);
  EXPECT_EQ(single->GetParentPartComponent(), m_part);
}

// A suppressed placement takes no part in the assembly's work: the record's component is the
// placement that is left, whichever of the two is suppressed.
TEST_F(NcfeatGeometryTest, ParentComponentSkipsASuppressedOccurrence)
{
  for (const int suppressed : {0, 1})
  {
    SCOPED_TRACE(suppressed);
    const Vorn::Test::TwoOccurrences assembly = Vorn::Test::MakeTwoOccurrences(false);
    OCC_set_part_occ_suppressed(assembly.occurrences[suppressed], true);
    Part::Context::SetWorkPart(assembly.component);
    const tag_t entity = smartObject();
    Part::Context::SetWorkPart(assembly.assembly);
    TestRecord* record = TestRecord::Create(assembly.component, {entity}, NULL_TAG);
    EXPECT_EQ(record->GetParentPartComponent(), assembly.occurrences[1 - suppressed]);
  }
}

// Without roles the record asks the recogniser to export its engine sub-geometry; when that gives
// none, round features get their faces as "FACES_CYLINDER_1" and all others as "GEOMETRY".
TEST_F(NcfeatGeometryTest, DynamicRolesWhenTheRecordHasNone)
{
  CamTest::FakeFeatureRecognizer recognizer;
  recognizer.Install();
  const tag_t              block = own(Vorn::Test::MakeBlockWithThroughHole(m_factor));
  const std::vector<tag_t> hole  = faces(block, kCylinder);
  struct Case
  {
    const char* type;
    const char* role;
  } cases[] = {
      {"POCKET", "GEOMETRY"}, {"ZQHOLE", "FACES_CYLINDER_1"}, {"ZQBOSS", "FACES_CYLINDER_1"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.type);
    recognizer.calls.clear();
    TestRecord* record = TestRecord::Create(m_part, hole, block);
    record->SetType(UString(c.type));
    record->InitDynamicRoles();
    EXPECT_EQ(recognizer.calls,
              (std::vector<std::string>{"export STEP", "export HOLE_ROUND_INTERRUPTED_STRAIGHT",
                                        "export BOSS_ROUND_STRAIGHT",
                                        "export BOSS_ROUND_STRAIGHT_THREAD"}));
    std::vector<Cam::FeatureRole*> roles;
    record->GetRoles(roles);
    ASSERT_EQ(roles.size(), 1u);
    std::vector<tag_t> entities;
    record->GetGeometryByRole(UString(c.role), entities);
    EXPECT_EQ(entities, hole);
    // A record that has roles keeps them.
    recognizer.calls.clear();
    record->InitDynamicRoles();
    EXPECT_TRUE(recognizer.calls.empty());
  }
}

// Under TELV_CAM_FBM_ALTERNATIVE_DIR_VECTORS the direction is drawn as a labelled cone head at the
// origin; the alternative direction of a through feature gets a second, unlabelled one.
TEST_F(NcfeatGeometryTest, DirectionVectorsAsConeHeadsUnderTheSwitch)
{
  CamTest::FakeFeatureRecognizer recognizer;
  tag_t                          block  = NULL_TAG;
  TestRecord*                    record = throughHoleWithAlternative(recognizer, block);

  const auto drawn = []
  {
    std::vector<Display::TempItem> items;
    for (const Display::TempLabel& label : Display::Recorder::Get().labels)
      items.insert(items.end(), label.items.begin(), label.items.end());
    return items;
  };
  record->DrawDirVectors();
  std::vector<Display::TempItem> items = drawn();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, Display::TempKind::CoordinateSystem) << "the feature's own drawing";
  EXPECT_EQ(items[1].kind, Display::TempKind::ConeHead);

  Display::Recorder::Get().Clear();
  setenv("TELV_CAM_FBM_ALTERNATIVE_DIR_VECTORS", "1", 1);
  System::EnvironmentVariable::ResetForTests();
  record->DrawDirVectors();
  items = drawn();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, Display::TempKind::ConeHead);
  EXPECT_EQ(items[0].text, "Z");
  EXPECT_EQ(items[0].colour, 0);
  EXPECT_NEAR(items[0].origin[2], 40.0, kTol);
  EXPECT_NEAR(items[0].direction[2], 1.0, kTol);
  EXPECT_EQ(items[1].kind, Display::TempKind::ConeHead);
  EXPECT_EQ(items[1].text, "");
  EXPECT_EQ(items[1].colour, Cam::Feature::GetAltDirColor());
  EXPECT_NEAR(items[1].origin[2], 0.0, kTol) << "the far end, one depth down";
  EXPECT_NEAR(items[1].direction[2], -1.0, kTol);
}
} // namespace

namespace
{
// The box of the entities along the feature's axes: corner and opposite corner.
TEST_F(NcfeatGeometryTest, BoundingBoxAlongTheFeatureAxes)
{
  const tag_t block  = own(Vorn::Test::MakeBlockWithThroughHole(m_factor)); // d 10, z 0..40
  TestRecord* record = TestRecord::Create(m_part, faces(block, kCylinder), block);
  place(record, Math::Point3(0.0, 0.0, 40.0), -1.0); // Z down from the top
  double box[6];
  ASSERT_TRUE(record->GetBoundingBox(box));
  // X (1, 0, 0) from -5 to 5, Y (0, -1, 0) from -5 to 5, Z (0, 0, -1) from 0 to 40.
  const double expected[6] = {-5.0, 5.0, 40.0, 5.0, -5.0, 0.0};
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(box[i], expected[i], 1e-6) << i;
}
} // namespace

namespace
{
// The record's body counts as contained through its body tag; its modelling record is the one of
// its feature tag; it turns over only when fully loaded, offered a second direction and through.
TEST_F(NcfeatGeometryTest, BodyModellingRecordAndFlipping)
{
  CamTest::FakeFeatureRecognizer recognizer;
  tag_t                          block  = NULL_TAG;
  TestRecord*                    record = throughHoleWithAlternative(recognizer, block);
  const tag_t                    other  = own(Vorn::Test::MakeBlindDrilledHole(m_factor));
  EXPECT_TRUE(record->Contains(block));
  EXPECT_FALSE(record->Contains(other));
  EXPECT_TRUE(record->Contains(faces(block, kCylinder).front()));
  ASSERT_TRUE(record->GetPartBody());
  EXPECT_EQ(record->GetPartBody()->GetTag(), block);

  const tag_t frec =
      MODL_create_feature(m_part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 10, 10, 10});
  const tag_t unrelated =
      MODL_create_feature(m_part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 10, 10, 10});
  record->set_feature_tag(frec);
  EXPECT_TRUE(record->IsModelingFeature(OM::TagToTypedPointer<FEATURE_RECORD>(frec)));
  EXPECT_FALSE(record->IsModelingFeature(OM::TagToTypedPointer<FEATURE_RECORD>(unrelated)));

  EXPECT_TRUE(record->CanFlipDirection());
  record->FlipDirection(false);
  Math::Point3  origin;
  Math::Vector3 z;
  ASSERT_TRUE(record->GetPosition(origin) && record->GetAxisZ(z));
  EXPECT_NEAR(origin.Z(), 0.0, 1e-6) << "now at the bottom";
  EXPECT_NEAR(z.Z(), -1.0, kTol);

  // A blind hole offers no second direction and does not turn over.
  TestRecord* blind = TestRecord::Create(m_part, faces(other, kCone), other);
  place(blind, Math::Point3(0.0, 0.0, 40.0));
  EXPECT_FALSE(blind->HasAlternativeDirection());
  EXPECT_FALSE(blind->CanFlipDirection());
}
} // namespace
