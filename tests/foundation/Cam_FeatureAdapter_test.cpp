// The base feature adapter and the step functions of machining-area roles and stepped-hole types,
// read through the recogniser's engine type tree.
#include "AdapterTestSupport.h"
#include "foundation/Cam_FeatureAdapter.h"
#include "kernel/KernelBodies.h"
#include "support/KernelFixtures.h"

using namespace Vorn;
using namespace Vorn::FeatureTest;
namespace FA = Vorn::Cam::FeatureAdapters;

namespace
{
// Exposes the protected readers of the base adapter.
struct ExposedAdapter : Cam::FeatureAdapter
{
  using Cam::FeatureAdapter::FeatureAdapter;
  using Cam::FeatureAdapter::GetEntityInterrogator;
  using Cam::FeatureAdapter::GetFaces;
  using Cam::FeatureAdapter::GetRoleName;
};

// Returns the faces of the body that count as hole geometry, in the order in which the kernel
// lists them.
std::vector<tag_t> cylinderFaces(tag_t body)
{
  int        n     = 0;
  // The kernel call allocates this array and the caller has to free it. The tags are copied out
  // first, so the returned vector does not depend on it.
  QB_FACE_t* faces = nullptr;
  EXPECT_EQ(QB_BODY_ask_faces(body, &n, &faces), 0);
  std::vector<tag_t> out;
  for (int i = 0; i < n; ++i)
    if (Cam::IEntityInterrogator::IsHoleGeometry(faces[i]))
      out.push_back(faces[i]);
  QB_MEMORY_free(faces);
  return out;
}
} // namespace

class FeatureAdapterTest : public AdapterTestBase
{
};

// A trailing digit names the step. Without one, the top areas mean step 1 and the bottom areas the
// last step, which is 3 for "STEP3HOLE1".
TEST_F(FeatureAdapterTest, StepOfRoleReadsTheLastCharacterOnly)
{
  TestMachiningFeature* hole = Make("STEP3HOLE1", {});
  struct Row
  {
    const char* role;
    bool        ok;
    // Compared for failing rows too. A role that gives no usable step leaves 0, while an empty
    // role leaves -1.
    int         step;
    const char* cylinder;
  };
  const Row rows[] = {
      {"FACES_CYLINDER_1", true, 1, "FACES_CYLINDER_1"},
      {"FACES_TOP_CHAMFER", true, 1, "FACES_CYLINDER_1"},
      {"FACES_BOTTOM_2", true, 2, "FACES_CYLINDER_2"},
      {"FACES_BOTTOM", true, 3, "FACES_CYLINDER_3"},         // the last step
      {"FACES_BOTTOM_CHAMFER", true, 3, "FACES_CYLINDER_3"}, // the last step
      {"FACES_TOP_CHAMFER_10", false, 0, ""},                // step 10 is read as its last digit, 0
      {"FACES_CYLINDER", false, 0, ""},
      {"", false, -1, ""},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.role);
    // No row expects 99, so the check also proves that the function writes the step when it fails.
    int     step = 99;
    UString cylinder;
    EXPECT_EQ(FA::GetStepRole(hole, row.role, step, cylinder), row.ok);
    EXPECT_EQ(step, row.step);
    // The cylinder name is checked on success only; a failing row says nothing about it.
    if (row.ok)
    {
      EXPECT_EQ(cylinder.str(), row.cylinder);
    }
  }
  int     step = 0;
  UString cylinder;
  EXPECT_FALSE(FA::GetStepRole(nullptr, "FACES_CYLINDER_1", step, cylinder));
  EXPECT_EQ(step, -1);
}

// In "STEP3HOLE1" the 3 after "STEP" is the number of steps and the trailing 1 the number of back
// steps.
TEST_F(FeatureAdapterTest, StepAndBackStepCountsFromTheTypeChain)
{
  struct Row
  {
    const char* type;
    bool        hasSteps;
    // A type without steps expects -1 for the steps but 0 for the back steps, so the two counts do
    // not share one failure value.
    int         steps, backSteps;
    bool        oneBackStep;
  };
  const Row rows[] = {
      {"STEP3HOLE1", true, 3, 1, true},
      {"STEP3HOLE", true, 3, 0, false}, // no trailing digit, and no parent spelled with one
      {"STEP2HOLE", true, 2, 0, false}, // not a STEP1HOLE type
      {"STEP1HOLE", true, 1, 0, false},
      {"STEP", false, -1, 0, false},
      {"ZQHOLE", false, -1, 0, false},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.type);
    TestMachiningFeature* feature = Make(row.type, {});
    // Both start values differ from the results that a row expects, so each function has to write
    // its output in every case.
    int                   steps = 0, backSteps = -7;
    EXPECT_EQ(FA::GetNumberOfSteps(feature, steps), row.hasSteps);
    EXPECT_EQ(steps, row.steps);
    // The return value is left unchecked here; the test fixes only the count.
    FA::GetNumberOfBackSteps(feature, backSteps);
    EXPECT_EQ(backSteps, row.backSteps);
    EXPECT_EQ(FA::IsOneBackStepHole(feature), row.oneBackStep);
  }
  EXPECT_FALSE(FA::IsOneBackStepHole(nullptr));
}

TEST_F(FeatureAdapterTest, BackStepsAreNotReachedFromTheDefaultSide)
{
  // N = 3, B = 1: steps past L = 2, and the bottom areas of step 2, are reached from the far side.
  TestMachiningFeature*              hole   = Make("STEP3HOLE1", {});
  // Step 1 lies before L and is aligned throughout. Step 2 equals L, so its top chamfer and
  // cylinder are aligned but its bottom areas are not. Step 3 lies past L. The last role has no
  // digit and so counts as step 3.
  const std::pair<const char*, bool> rows[] = {
      {"FACES_TOP_CHAMFER", true},     {"FACES_TOP_CHAMFER_1", true},
      {"FACES_CYLINDER_1", true},      {"FACES_BOTTOM_CHAMFER_1", true},
      {"FACES_BOTTOM_1", true},        {"FACES_TOP_CHAMFER_2", true},
      {"FACES_CYLINDER_2", true},      {"FACES_BOTTOM_CHAMFER_2", false},
      {"FACES_BOTTOM_2", false},       {"FACES_TOP_CHAMFER_3", false},
      {"FACES_CYLINDER_3", false},     {"FACES_BOTTOM_CHAMFER_3", false},
      {"FACES_BOTTOM_CHAMFER", false},
  };
  for (const auto& [role, aligned] : rows)
  {
    SCOPED_TRACE(role);
    EXPECT_EQ(FA::IsDefaultAccessDirectionAligned(hole, role), aligned);
    // N and B come from the type and must be the same for each role. Only s depends on the role,
    // and it is not compared here.
    int N = 0, B = 0, s = 0;
    EXPECT_TRUE(FA::GetStepNumbers(hole, role, N, B, s));
    EXPECT_EQ(N, 3);
    EXPECT_EQ(B, 1);
  }
  // A hole without back steps, and a feature that is no stepped hole, are aligned everywhere.
  TestMachiningFeature* twoSteps = Make("STEP2HOLE", {});
  // With N = 2 and B = 0 this role is the bottom of step 2, which equals L. It is aligned all the
  // same, so the rule for bottom areas applies only where there are back steps.
  EXPECT_TRUE(FA::IsDefaultAccessDirectionAligned(twoSteps, "FACES_BOTTOM"));
  TestMachiningFeature* plain = Make("ZQHOLE", {});
  // Starting at 0 shows that a failed call sets all three numbers to -1.
  int                   N = 0, B = 0, s = 0;
  EXPECT_FALSE(FA::GetStepNumbers(plain, "FACES_CYLINDER_1", N, B, s));
  EXPECT_EQ(N, -1);
  EXPECT_EQ(B, -1);
  EXPECT_EQ(s, -1);
  // For this role the stepped hole above answers false. A feature without step numbers falls back
  // to aligned.
  EXPECT_TRUE(FA::IsDefaultAccessDirectionAligned(plain, "FACES_CYLINDER_3"));
}

TEST_F(FeatureAdapterTest, WithoutEngineNoTypeDerivesFromStep)
{
  TestMachiningFeature* hole = Make("STEP3HOLE1", {});
  // Switched off after the feature was made, so the type tree must be asked at the time of the
  // query. The role below is not aligned when the engine is there; without it the hole no longer
  // counts as stepped and the answer turns to true.
  fake.engine                = false;
  int N = 0, B = 0, s = 0;
  EXPECT_FALSE(FA::GetStepNumbers(hole, "FACES_CYLINDER_3", N, B, s));
  EXPECT_TRUE(FA::IsDefaultAccessDirectionAligned(hole, "FACES_CYLINDER_3"));
  EXPECT_FALSE(FA::IsOneBackStepHole(hole));
}

TEST_F(FeatureAdapterTest, LocationSenseAndRole)
{
  TestMachiningFeature* hole = Make("ZQHOLE", {}, {"FACES_CYLINDER_1"});
  Math::Point3          origin(1.0, 2.0, 3.0);
  // X x Y = (0,1,0) x (0,0,1) = (1,0,0), the Z axis expected below. The frame differs from the one
  // set by Make, so an adapter that returned a default would fail.
  Math::Vector3         x(0.0, 1.0, 0.0), y(0.0, 0.0, 1.0);
  ASSERT_TRUE(hole->SetCoordinateSystem(origin, x, y));

  ExposedAdapter adapter(hole, "FACES_CYLINDER_1");
  Math::Point3   p;
  Math::Vector3  ax, ay, az;
  ASSERT_TRUE(adapter.GetLocation(p, ax, ay, az));
  EXPECT_NEAR(p.Distance(origin), 0.0, 1e-12);
  EXPECT_NEAR((az - Math::Vector3(1.0, 0.0, 0.0)).Length(), 0.0, 1e-12);
  EXPECT_EQ(adapter.GetRoleName().str(), "FACES_CYLINDER_1");
  // The role holds the feature's coordinate system, as set up by Make, so the entities come back
  // as stored, whether or not they are faces.
  EXPECT_EQ(adapter.GetFaces(), std::vector<tag_t>{hole->GetCsystem()});
  // A role that the feature does not have gives an empty name, not the name that was asked for.
  EXPECT_EQ(ExposedAdapter(hole, "NO_SUCH_ROLE").GetRoleName().str(), "");

  // The sense is not worked out: the call returns SENSE_NONE and raises the report checked next.
  EXPECT_EQ(adapter.GetSense(), Cam::IFeatureStandard::SENSE_NONE);
  EXPECT_TRUE(reported("Method not yet used, and therefor not yet implemented."));
  EXPECT_FALSE(ExposedAdapter(nullptr).GetLocation(p, ax, ay, az));
}

TEST_F(FeatureAdapterTest, ReversedWhenTheInProcessAxisOpposesTheMachiningFeature)
{
  // Make gives this feature Z = (0,0,1), the direction that the rows are measured against.
  TestMachiningFeature* machining = Make("ZQHOLE", {});
  Cam::FeatureAdapter   adapter(machining);
  EXPECT_FALSE(adapter.IsReversed(machining)); // not an in-process feature

  struct Row
  {
    const char*   name;
    Math::Vector3 x, y; // Z = X x Y
    bool          reversed;
  };
  // The Z axes are (0,0,-1), (-1,0,0) and (0,0,1). Their dot products with the machining Z are -1,
  // 0 and 1, and only the negative one counts as reversed.
  const Row rows[] = {
      {"anti-parallel", {1, 0, 0}, {0, -1, 0}, true},
      {"perpendicular", {0, 0, 1}, {0, 1, 0}, false},
      {"parallel", {1, 0, 0}, {0, 1, 0}, false},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    auto*         inProcess = TestInProcessFeature::Make(part(), "ZQHOLE", machining);
    Math::Point3  o;
    // Copies, because SetCoordinateSystem takes its arguments by non-const reference and the row
    // is const.
    Math::Vector3 x = row.x, y = row.y;
    ASSERT_TRUE(inProcess->SetCoordinateSystem(o, x, y));
    EXPECT_EQ(adapter.IsReversed(inProcess), row.reversed);
  }
}

TEST_F(FeatureAdapterTest, InterrogatorOnlyForASingleFace)
{
  const Vorn::Test::Fixture drilled =
      Vorn::Test::MakeBlindDrilledHole(PART_ask_part_to_kernel_scale(m_part), {}, 10.0, 25.0);
  ASSERT_EQ(Kernel::SetBodyPart(drilled.body, m_part), 0);
  const std::vector<tag_t> walls = cylinderFaces(drilled.body);
  // Has to stop the test on failure, since walls[0] is used below without another check.
  ASSERT_EQ(walls.size(), 1u);
  TestMachiningFeature* hole = Make("ZQHOLE", {});
  hole->AddRole("ONE", {walls[0]});
  // Two entities, one of them the body itself, so the role does not come down to a single face and
  // must give no interrogator.
  hole->AddRole("TWO", {walls[0], drilled.body});

  ExposedAdapter one(hole, "ONE");
  auto           first = one.GetEntityInterrogator();
  ASSERT_TRUE(first);
  // Compares the addresses, so a second interrogator for the same face would fail even if it gave
  // equal answers.
  EXPECT_EQ(one.GetEntityInterrogator().get(), first.get()); // made once, then kept
  double position[3];
  ASSERT_TRUE(first->GetPosition(position));
  // The expected height is 27.5, the middle of a wall that runs from 40 down to 15.
  EXPECT_NEAR(position[2], 40.0 - 12.5, 1e-9); // halfway down the 25 deep wall of a 40 block

  EXPECT_FALSE(ExposedAdapter(hole, "TWO").GetEntityInterrogator());
}
