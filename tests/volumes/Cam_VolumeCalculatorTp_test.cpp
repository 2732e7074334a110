// Tool-path volumes on real kernel sweeps: the segments a path's motions fall into, the solid a
// flat mill sweeps along an operation's path (closed forms of the swept slot), the tool axis on
// every swept face, the volume factory's operation volume, and what a path without a tool or a
// union the kernel refuses leaves.
#include "volumes/Cam_VolumeCalculatorTp.h"

#include "VolumeTestSupport.h"
#include "cam/PathEntity.h"
#include "cam/ToolPath.h"
#include "sys/Assert.h"
#include "volumes/Cam_GeomAttr.h"
#include "volumes/Cam_VolumeFactory.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
constexpr double kPi = std::numbers::pi;
// A flat mill of diameter 10 and length 30.
constexpr double kRadius = 5.0, kLength = 30.0;
// The kernel's sweep of a revolved tool solid is exact to about 1e-5 of the volume (its section of
// the tool's surfaces of revolution is approximated); a primitive cylinder sweeps exactly.
constexpr double kSweepAccuracy = 2e-5;

using Point = std::array<double, 3>;

PATH_motion_record_s straight(Point to, Point axis = {0, 0, 1})
{
  PATH_motion_record_s m;
  m.end      = to;
  m.toolAxis = axis;
  return m;
}

// The writer of the workpiece side: a kernel vector attribute of the name on the face.
bool writeVector(tag_t face, const UString& name, const double v[3])
{
  QB_ATTDEF_t attdef = QB_ENTITY_null;
  if (QB_ATTDEF_find(name.utf8(), &attdef) != QB_ERROR_no_errors || attdef == QB_ENTITY_null)
  {
    static const int     kOwners[] = {QB_CLASS_face};
    static const int     kFields[] = {QB_FIELD_type_vector_c};
    const QB_ATTDEF_sf_t sf{name.utf8(), QB_ATTDEF_class_01, 1, kOwners, 1, kFields};
    if (QB_ATTDEF_create(&sf, &attdef) != QB_ERROR_no_errors)
      return false;
  }
  QB_ATTRIB_t       attribute = QB_ENTITY_null;
  const QB_VECTOR_t value{{v[0], v[1], v[2]}};
  return QB_ATTRIB_create_empty(face, attdef, &attribute) == QB_ERROR_no_errors &&
         QB_ATTRIB_set_vectors(attribute, 0, 1, &value) == QB_ERROR_no_errors;
}

bool readVector(tag_t face, const char* name, QB_VECTOR_t& value)
{
  QB_ATTDEF_t attdef    = QB_ENTITY_null;
  QB_ATTRIB_t attribute = QB_ENTITY_null;
  return QB_ATTDEF_find(name, &attdef) == QB_ERROR_no_errors && attdef != QB_ENTITY_null &&
         QB_ENTITY_ask_first_attrib(face, attdef, &attribute) == QB_ERROR_no_errors &&
         attribute != QB_ENTITY_null &&
         QB_ATTRIB_ask_nth_vector(attribute, 0, 0, &value) == QB_ERROR_no_errors;
}

class ToolPathVolumeTest : public VolumeTest::CalculatorSession
{
public:
  void SetUp() override
  {
    SetUpSession(PART_millimetres);
    ::Vorn::Test::CamToolSpec mill{"MILL_10", 1, 0, "", {}};
    mill.values.doubles = {{1000, 2 * kRadius}, {1001, kLength}};
    BuildOperations({mill}, {{"SLOT_MILL", "PMOP", "", "", "", "MILL_10", {}},
                             {"NO_TOOL", "PMOP", "", "", "", "", {}}});
    slot = m_cam.Operation("SLOT_MILL");
    ASSERT_NE(slot, nullptr);
  }
  void TearDown() override
  {
    GeomAttr::Reset();
    MACH__checking_level = 0;
    CalculatorSession::TearDown();
  }

  // The path given to the operation through the path service: the tool starts at the first point
  // and feeds through the others.
  PATH_entity* GivePath(OPR* operation, const std::vector<PATH_motion_record_s>& moves)
  {
    PATH_entity* path = PATH_ud_entityFactory::object(m_part, 2, false);
    for (std::size_t i = 0; i < moves.size(); ++i)
      path->add_event(PATH_create_motion(m_part, i == 0 ? 1 : 2, moves[i]));
    EXPECT_TRUE(OPR_set_tool_path(operation, path));
    return path;
  }

  // The segments of a path: how many curves each holds.
  static std::vector<std::size_t> Segments(PATH_entity* path)
  {
    VolumeCalculatorTpEventVisitor visitor(path);
    PATH_visit_events(path, visitor);
    std::vector<std::size_t> counts;
    for (const PathSegment& segment : visitor.GetSegments())
    {
      counts.push_back(segment.m_curves.size());
      QBPlus::DeleteBrevikEntityList(const_cast<std::vector<tag_t>&>(segment.m_curves));
    }
    return counts;
  }

  OPR* slot = nullptr;
};

// Plunge, cut and retract: axial, across, axial; a full circle and a change of tool axis start a
// segment of their own; a cycle motion is swept only as its cycle expands it.
TEST_F(ToolPathVolumeTest, MotionsFallIntoSegmentsTheToolSweepsAsOneWire)
{
  using Counts = std::vector<std::size_t>;
  EXPECT_EQ(Segments(GivePath(slot, {straight({0, 0, 10}), straight({0, 0, 0}),
                                     straight({50, 0, 0}), straight({50, 0, 10})})),
            (Counts{1, 1, 1}));
  // Two cuts across the axis make one run.
  EXPECT_EQ(
      Segments(GivePath(slot, {straight({0, 0, 0}), straight({50, 0, 0}), straight({50, 20, 0})})),
      (Counts{2}));

  PATH_motion_record_s circle = straight({50, 0, 0});
  circle.kind                 = 2;
  circle.arcAxis              = {0, 0, 1};
  circle.arcCentre            = {40, 0, 0};
  circle.radius               = 10;
  EXPECT_EQ(Segments(GivePath(
                slot, {straight({0, 0, 0}), straight({50, 0, 0}), circle, straight({50, 20, 0})})),
            (Counts{1, 2}));
  EXPECT_EQ(Segments(GivePath(slot, {straight({0, 0, 0}), straight({50, 0, 0}),
                                     straight({50, 20, 0}, {0, 1e-5, 1})})),
            (Counts{1, 1}));

  // A cycle motion at a hole top (20) with its cycle (depth 15, clearance 5): down and back up,
  // apart because the retract comes back to where the run began.
  const auto cyclePath = [&](bool withStart)
  {
    PATH_entity* path = PATH_ud_entityFactory::object(m_part, 2, false);
    if (withStart)
      path->add_event(PATH_create_cycle_start(m_part, UString("Drill"), 15, 5, 0));
    path->add_event(PATH_create_motion(m_part, 1, straight({10, 10, 25})));
    path->add_event(PATH_create_motion(m_part, 14, straight({10, 10, 20})));
    path->add_event(PATH_create_cycle_end(m_part));
    return path;
  };
  EXPECT_EQ(Segments(cyclePath(true)), (Counts{1, 1}));
  EXPECT_EQ(Segments(cyclePath(false)), (Counts{0}));
}

// One move of 50 across the axis: one body, the slot of the mill's section and its two half
// discs at the ends, each face labelled with the tool axis; the volume factory answers the same.
TEST_F(ToolPathVolumeTest, OneStraightMoveSweepsTheToolsSlotWithTheToolAxisOnEveryFace)
{
  GeomAttr::Register(&writeVector);
  GivePath(slot, {straight({0, 0, 10}), straight({50, 0, 10})});
  const double expected = 2 * kRadius * kLength * 50 + kPi * kRadius * kRadius * kLength;
  EXPECT_NEAR(expected, 17356.194, 1e-3);

  const std::vector<int> bodies =
      Run(VolumeCalculatorFactory::CreateToolPathCalculator(slot, nullptr));
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NEAR(GetBodyVolume(static_cast<tag_t>(bodies[0])), expected, kSweepAccuracy * expected);
  const std::vector<tag_t> faces =
      VolumeCalculatorBase::getBodyFaces(static_cast<tag_t>(bodies[0]));
  ASSERT_FALSE(faces.empty());
  for (const tag_t face : faces)
  {
    QB_VECTOR_t axis{};
    ASSERT_TRUE(readVector(face, "Tool axis of motion", axis)) << "face " << face;
    EXPECT_NEAR(axis.coord[2], 1.0, 1e-12);
  }
  // The tool sits on the path at its tip: the slot spans z 10 to 40.
  QB_BOX_t box{};
  ASSERT_EQ(QB_TOPOL_find_box(static_cast<QB_TOPOL_t>(bodies[0]), &box), 0);
  EXPECT_NEAR(box.coord[2] * 1000, 10.0, 1e-3);
  EXPECT_NEAR(box.coord[5] * 1000, 40.0, 1e-3);
  EXPECT_NEAR(box.coord[0] * 1000, -5.0, 1e-3);
  EXPECT_NEAR(box.coord[3] * 1000, 55.0, 1e-3);

  const std::vector<int> again = VolumeFactory::GetInstance()->CreateVolumes(slot);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NEAR(GetBodyVolume(static_cast<tag_t>(again[0])), expected, kSweepAccuracy * expected);
}

// Without the workpiece side's writer the faces stay unlabelled and the check reports it.
TEST_F(ToolPathVolumeTest, UnlabelledFacesAreReportedWhileNoWriterIsRegistered)
{
  MACH__checking_level = 1;
  System::Assert::ClearReports();
  GivePath(slot, {straight({0, 0, 10}), straight({50, 0, 10})});
  EXPECT_EQ(Run(VolumeCalculatorFactory::CreateToolPathCalculator(slot, nullptr)).size(), 1u);
  bool reported = false;
  for (const System::Assert::Report& r : System::Assert::Reports())
    reported = reported || r.text.find("bAttributed") != std::string::npos;
  EXPECT_TRUE(reported);
}

// Plunge, cut and retract: three sweeps united into one body, the slot with the shank's column
// above each end (the tool stands 10 higher there).
TEST_F(ToolPathVolumeTest, PlungeCutAndRetractUniteIntoTheSlotWithItsEndColumns)
{
  GivePath(slot, {straight({0, 0, 10}), straight({0, 0, 0}), straight({50, 0, 0}),
                  straight({50, 0, 10})});
  const double slotVolume = 2 * kRadius * kLength * 50 + kPi * kRadius * kRadius * kLength;
  const double column     = kPi * kRadius * kRadius * 10;
  const double expected   = slotVolume + 2 * column;
  const std::vector<int> bodies =
      Run(VolumeCalculatorFactory::CreateToolPathCalculator(slot, nullptr));
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NEAR(GetBodyVolume(static_cast<tag_t>(bodies[0])), expected, kSweepAccuracy * expected);

  // A union the kernel refuses: the sweeps come back each on its own, all alive, and their
  // volumes add up to what each tool position swept.
  QB_TEST_force_boolean_outcome(1, QB_boolean_result_failed, 0, nullptr);
  const std::vector<int> apart =
      Run(VolumeCalculatorFactory::CreateToolPathCalculator(slot, nullptr));
  QB_TEST_force_boolean_outcome(0, 0, 0, nullptr);
  ASSERT_EQ(apart.size(), 3u);
  double total = 0.0;
  for (const int body : apart)
  {
    ASSERT_TRUE(QBPlus::EntityIsAlive(static_cast<tag_t>(body)));
    total += GetBodyVolume(static_cast<tag_t>(body));
  }
  const double plunge = kPi * kRadius * kRadius * (kLength + 10);
  EXPECT_NEAR(total, slotVolume + 2 * plunge, kSweepAccuracy * total);
}

// A given motion path is swept in place of the operation's; without a tool nothing is swept and
// the run reports the missing tool; an operation without a path has no volume.
TEST_F(ToolPathVolumeTest, AGivenMotionPathIsSweptAndAMissingToolGivesNothing)
{
  std::unique_ptr<IMotionPath> moves = MotionPathFactory::MakeBufferedPath();
  moves->AddMotion(straight({0, 0, 10}));
  moves->AddMotion(straight({50, 0, 10}));
  const double           expected = 2 * kRadius * kLength * 50 + kPi * kRadius * kRadius * kLength;
  const std::vector<int> bodies =
      Run(VolumeCalculatorFactory::CreateToolPathCalculator(slot, moves.get()));
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NEAR(GetBodyVolume(static_cast<tag_t>(bodies[0])), expected, kSweepAccuracy * expected);

  OPR* bare = m_cam.Operation("NO_TOOL");
  EXPECT_TRUE(Run(VolumeCalculatorFactory::CreateToolPathCalculator(bare, nullptr)).empty());
  GivePath(bare, {straight({0, 0, 10}), straight({50, 0, 10})});
  System::ListingWindow::Clear();
  VolumeCalculatorFactory::Calculator calculator =
      VolumeCalculatorFactory::CreateToolPathCalculator(bare, nullptr);
  calculator->SetLogProgress(true);
  EXPECT_TRUE(calculator->CreateFeatureBodies().empty());
  EXPECT_TRUE(LogHas("No tool defined")) << "the run names the missing tool";
  EXPECT_FALSE(VolumeCalculatorFactory::CreateToolPathCalculator(nullptr, nullptr)->CheckInput());
}

// The volume a flat mill sweeps along plunge (0,0,20)-(0,0,10), ramp to (50,0,0) and cut to
// (100,0,0), integrated from its definition: above each point (x, y) of the floor, the tool covers
// the heights from the lowest tip position within its radius to the highest plus its length. The
// tip positions within reach of x lie between s = x - w and x + w along the path, w the chord
// half-width at y.
double rampedSlotVolume()
{
  const double L      = kLength;
  const auto   lowest = [](double s) { return s <= 0 ? 10.0 : s < 50 ? 10.0 - s / 5.0 : 0.0; };
  const auto   height = [&](double x, double w)
  {
    const double s0 = std::max(x - w, 0.0), s1 = std::min(x + w, 100.0);
    const double top = x - w <= 0 ? 20.0 : lowest(s0);
    return top + L - lowest(s1);
  };
  // In x the height is linear between its breaks: trapezoids over the pieces are exact.
  const auto across = [&](double w)
  {
    std::vector<double> breaks = {-w, w, 50 - w, 50 + w, 100 - w, 100 + w};
    std::sort(breaks.begin(), breaks.end());
    double area = 0.0;
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i)
    {
      const double a = breaks[i], b = breaks[i + 1];
      if (b - a < 1e-12)
        continue;
      area += (b - a) * (height(a + 1e-12, w) + height(b - 1e-12, w)) / 2.0;
    }
    return area;
  };
  // y = r sin(phi): Simpson's rule over a smooth integrand.
  const int n    = 2000;
  double    sum  = 0.0;
  const double h = kPi / n;
  for (int i = 0; i <= n; ++i)
  {
    const double phi    = -kPi / 2 + i * h;
    const double weight = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
    sum += weight * across(kRadius * std::cos(phi)) * kRadius * std::cos(phi);
  }
  return sum * h / 3.0;
}

// A ramp, a motion oblique to the tool axis, sweeps its solid like the plunge and the cut, and the
// three give one body.
TEST_F(ToolPathVolumeTest, ARampSweepsItsSolidWithThePlungeAndTheCut)
{
  GivePath(slot, {straight({0, 0, 20}), straight({0, 0, 10}), straight({50, 0, 0}),
                  straight({100, 0, 0})});
  const std::vector<int> bodies =
      Run(VolumeCalculatorFactory::CreateToolPathCalculator(slot, nullptr));
  ASSERT_EQ(bodies.size(), 1u);
  const double expected = rampedSlotVolume();
  EXPECT_NEAR(GetBodyVolume(static_cast<tag_t>(bodies[0])), expected, 1e-4 * expected);
}

// A helix the kernel cannot sweep is named on the listing window, not dropped without a word;
// the motions before it keep their volume.
TEST_F(ToolPathVolumeTest, AMotionThatCannotBeSweptIsNamedOnTheListingWindow)
{
  PATH_motion_record_s helix = straight({10, 0, 0});
  helix.kind                 = 5;
  helix.arcAxis              = {0, 0, 1};
  helix.arcCentre            = {0, 0, 0};
  helix.radius               = 10;
  helix.turns                = 1;
  GivePath(slot, {straight({10, 0, 10}), straight({10, 0, 5}), helix});
  System::ListingWindow::Clear();
  const std::vector<int> bodies =
      Run(VolumeCalculatorFactory::CreateToolPathCalculator(slot, nullptr));
  ASSERT_EQ(bodies.size(), 1u);
  const double plunge = kPi * kRadius * kRadius * (kLength + 5);
  EXPECT_NEAR(GetBodyVolume(static_cast<tag_t>(bodies[0])), plunge, kSweepAccuracy * plunge);
  EXPECT_NE(System::ListingWindow::Text().find(
                "Tool Path Volume of SLOT_MILL: the tool cannot be swept along the curve (a "
                "helix) of motion 2 of the segment"),
            std::string::npos)
      << System::ListingWindow::Text();
}
} // namespace
