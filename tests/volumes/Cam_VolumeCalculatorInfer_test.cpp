// The inferring calculators' frame: the hit lists of a ray against a faceted workpiece, the
// distance of a cast of several rays, and the routines every inferring calculator shares, on
// real operations, tools and standard features.
#include "volumes/Cam_VolumeCalculatorInfer.h"

#include "VolumeTestSupport.h"
#include "fbm/QivClass.h"
#include "fbm/QivFbm.h"
#include "fbm/QivValues.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_BackBoreHole.h"
#include "foundation/Cam_BackChamferHole.h"
#include "foundation/Cam_Boss.h"
#include "foundation/Cam_BossThread.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_CenterHole.h"
#include "foundation/Cam_ChamferHole.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_Groove.h"
#include "foundation/Cam_GrooveRadial.h"
#include "foundation/Cam_HoleThrough.h"
#include "foundation/Cam_HoleThroughThread.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_InProcessFeature.h"
#include "foundation/Cam_SubFeature.h"
#include "kernel/Facet.h"
#include "kernel/KernelBodies.h"
#include "kernel/QBPlus.h"
#include "kernel/vk.h"
#include "ncfeat/Cam_StandardFeatureFactory.h"
#include "om/Update.h"
#include "part/AttributeFactory.h"
#include "part/Part.h"
#include "part/Toler.h"
#include "process/Cam_AttributeValue.h"
#include "support/KernelFixtures.h"
#include "sys/Assert.h"
#include "sys/Environment.h"
#include "volumes/Cam_BodyVolume.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"
#include "volumes/Cam_VolumeCalculatorMachiningFeatureInfer.h"
#include "volumes/Cam_VolumeFactory.h"

#include <cmath>
#include <map>
#include <numbers>
#include <optional>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
// The abstract calculator made concrete for the tests. The using declarations lift inherited
// members to public, so that a test can call one step of the frame alone, such as isThrough or
// setFacetedIpw, without a whole run. What the inference would find is scripted through the fields
// inferred and modelDepth, which a test sets before the call that reads them.
class TestInfer : public VolumeCalculatorInfer
{
public:
  using VolumeCalculatorBase::CreateFeatureBodies;
  const char* GetName() const override { return "TestInfer"; }
  // The depth is always 0 and only the answer follows the flag. A caller that took this 0 for the
  // total would fail SegmentsEndAtTheTotalDepth, where a model depth of true makes the hole's own
  // 20 the total.
  bool        GetModelDepth(double& depth) const override
  {
    depth = 0.0;
    return modelDepth;
  }
  // The inference writes these values into the feature.
  std::vector<std::pair<const char*, double>> inferred;
  // Stands in for the measuring step of a run: it writes the scripted pairs in their order and
  // hands back no bodies of its own. The run then has to build the shape from the feature's
  // attributes, which is what RunBuildsTheInferredShapeUnlessUpToDate measures.
  std::vector<int>                            InferParameters() override
  {
    for (const auto& [name, value] : inferred)
      setInferredDouble(getFeature(), name, value);
    return {};
  }
  // Off by default, so a hole without a user's depth has no total to be clipped to unless a test
  // turns this on.
  bool modelDepth = false;
  using VolumeCalculatorBase::isThrough;
  using VolumeCalculatorBase::setThrough;
  using VolumeCalculatorInfer::setFacetedIpw;
};

// Searches the text of the reports gathered so far for a part of it, so a row can name just the
// failed condition. Reports pile up across calls: without a ClearReports before the step under
// test, a report of an earlier row would answer true here.
bool reported(const std::string& text)
{
  for (const System::Assert::Report& report : System::Assert::Reports())
    if (report.text.find(text) != std::string::npos)
      return true;
  return false;
}

// A ray's crossings as the facet library gives them: distance and whether the facet faces along
// the ray (an exit) or against it (an entry). Facet i is the i-th crossing.
struct Crossing
{
  double distance;
  bool   exit;
};

// A hit list together with the direction of its facets. The two are kept apart because the
// functions under test take the hits as a list and ask for the facing through a callback by facet
// number.
struct Hits
{
  std::vector<FacetHit>         hits;
  std::map<int, double>         facing;
  // The function returned holds a pointer to this object, so the Hits must outlive it; the tests
  // keep theirs in named variables. A facet number that is not in the map throws from at() instead
  // of passing for a facing of 0.
  VolumeCalculatorInfer::Facing Facing() const
  {
    return [this](int facet) { return facing.at(facet); };
  }
};

// Turns a row's crossings into what a ray straight down from the origin would meet. A crossing at
// distance 4 becomes a hit at z = -4. The order given is kept, unsorted, so a row can also
// describe a broken list.
Hits MakeHits(const std::vector<Crossing>& crossings)
{
  Hits h;
  int  facet = 0;
  for (const Crossing& c : crossings)
  {
    // The facet number is used here and stepped on in the next statement, so the hit and its
    // facing share the same key. Numbering starts at 0.
    h.hits.push_back({c.distance, facet, Math::Point3(0.0, 0.0, -c.distance)});
    // Positive means the facet faces along the ray, negative against it. A facing of 0, a facet
    // lying along the ray, is not made here; the consistency test writes it in by hand.
    h.facing[facet++] = c.exit ? 1.0 : -1.0;
  }
  return h;
}

// Runs the three list steps as one chain and gives the distance of the crossing chosen, or
// nothing. For entry 0, exit 4, entry 7, exit 9 and a tool of 5, the gap from 4 to 7 is 3 wide, so
// the tool cannot enter it and its two crossings drop out; entry 0 and exit 9 remain, 0 is passed
// over as lying at the origin, and the answer is 9.
std::optional<double> FirstHit(const std::vector<Crossing>& crossings, double toolFit)
{
  const Hits            h      = MakeHits(crossings);
  const auto            facing = h.Facing();
  // Repeats have to go before the gaps are looked at: a ray through an edge shared by two facets
  // gives entry 2, entry 2, exit 6, exit 6, which does not alternate until it is reduced to entry
  // 2, exit 6.
  const auto            kept   = VolumeCalculatorInfer::RemoveRepeatedHits(h.hits, facing);
  const auto            fit    = VolumeCalculatorInfer::FilterHitsForToolFit(kept, toolFit, facing);
  // Crossings within 1e-8 of the ray's start are passed over, so a ray that starts on a facet does
  // not end there at once. The same tolerance is tried directly in
  // ConsistencyAndTheHitAtTheOrigin.
  const auto            hit    = VolumeCalculatorInfer::ChooseFacetHit(fit, 1e-8);
  std::optional<double> distance;
  // No crossing stays an empty optional, which a row can tell from a crossing at distance 0.
  if (hit)
    distance = hit->distance;
  return distance;
}
} // namespace

// Drives the chain of FirstHit with good and broken lists. A broken list has two marks, an empty
// answer and a report naming the condition that failed; a good list, the empty one included, must
// leave no report at all.
TEST(FacetHitLists, ToolFitRepeatsAndBrokenLists)
{
  struct Row
  {
    const char*           name;
    std::vector<Crossing> crossings;
    // The width a gap must have to stay open. With 0 the filter closes nothing, so the gap of 3 in
    // the first three rows counts and the ray ends at 4; with 2 it is wide enough and gives 4 as
    // well; only 5 closes it.
    double                toolFit;
    std::optional<double> hit;
    const char*           assertion; // the report a broken list leaves, or null
  };
  const std::vector<Row> rows = {
      {"gap narrower than the tool closed",
       {{0, false}, {4, true}, {7, false}, {9, true}},
       5.0,
       9.0,
       nullptr},
      {"gap the tool fits kept", {{0, false}, {4, true}, {7, false}, {9, true}}, 2.0, 4.0, nullptr},
      {"every gap counts without tool fit",
       {{0, false}, {4, true}, {7, false}, {9, true}},
       0.0,
       4.0,
       nullptr},
      {"a lone exit is no crossing", {{3, true}}, 0.0, std::nullopt, "intersections.size() == 1"},
      {"lists that do not alternate",
       {{1, true}, {3, false}},
       0.0,
       std::nullopt,
       "!IsConsistent(intersections)"},
      {"facets met at one crossing count once",
       {{2, false}, {2, false}, {6, true}, {6, true}},
       0.0,
       2.0,
       nullptr},
      {"no crossings", {}, 5.0, std::nullopt, nullptr},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    // Each row starts with no reports; otherwise the report of the lone exit would make the good
    // rows after it fail.
    System::Assert::ClearReports();
    EXPECT_EQ(FirstHit(r.crossings, r.toolFit), r.hit);
    if (r.assertion)
      EXPECT_TRUE(reported(r.assertion));
    else
      EXPECT_TRUE(System::Assert::Reports().empty());
  }
}

// Calls the consistency check and the choice of the hit directly, without the steps before them.
// Consistent means pairs of an entry followed by an exit, with nothing left over; an empty list is
// consistent too.
TEST(FacetHitLists, ConsistencyAndTheHitAtTheOrigin)
{
  const Hits alternating = MakeHits({{1, false}, {2, true}, {5, false}, {8, true}});
  EXPECT_TRUE(VolumeCalculatorInfer::IsConsistent(alternating.hits, alternating.Facing()));
  EXPECT_TRUE(VolumeCalculatorInfer::IsConsistent({}, alternating.Facing()));
  // Three crossings leave the last entry without an exit, as if the material never ended, so the
  // list is refused although it alternates.
  const Hits odd = MakeHits({{1, false}, {2, true}, {5, false}});
  EXPECT_FALSE(VolumeCalculatorInfer::IsConsistent(odd.hits, odd.Facing()));
  // A facet lying along the ray faces neither way.
  Hits grazing      = MakeHits({{1, false}, {2, true}});
  // Overwrites the facing of the second crossing, which was an exit. With 0 it is neither entry
  // nor exit, so it cannot close the pair that the first crossing opened.
  grazing.facing[1] = 0.0;
  EXPECT_FALSE(VolumeCalculatorInfer::IsConsistent(grazing.hits, grazing.Facing()));

  // The first two crossings, at 0 and 1e-9, both lie within the tolerance of 1e-8 and are passed
  // over, so the choice falls on the third, facet 2 at distance 3. Skipping just one crossing
  // would wrongly give 1e-9.
  const Hits onFacet = MakeHits({{0.0, false}, {1e-9, true}, {3.0, false}, {4.0, true}});
  const auto hit     = VolumeCalculatorInfer::ChooseFacetHit(onFacet.hits, 1e-8);
  ASSERT_TRUE(hit);
  EXPECT_DOUBLE_EQ(hit->distance, 3.0);
  EXPECT_EQ(hit->facet, 2);
}

// Feeds rays one by one into a cast and reads the combined distance. Exit mode keeps the largest
// distance and entry mode the smallest, while the part cuts the result short whichever ray met it.
TEST(RayCasts, ExitAndEntryModesAndThePart)
{
  // What one ray found: whether and where it crossed the workpiece, and whether and where it met
  // the part. The two are independent, so a ray can meet the part without crossing the workpiece.
  // A distance beside a false flag is filler.
  struct Ray
  {
    bool   hit;
    double distance;
    bool   partHit;
    double partDistance;
  };
  struct Row
  {
    const char*      name;
    std::vector<Ray> rays;
    bool             exitMode;
    double           distance;
    // True where the part bounds the cast as a whole. In "a ray stops at the part" the second ray
    // crosses at 5 but counts as 4, since the part lies there; 4 is then the farthest of 2, 4 and
    // 3, and the cast does not count as limited.
    bool             limited;
  };
  const std::vector<Row> rows = {
      {"exit mode, the farthest",
       {{true, 2, false, 0}, {true, 5, false, 0}, {true, 3, false, 0}},
       true,
       5.0,
       false},
      {"entry mode, the nearest",
       {{true, 2, false, 0}, {true, 5, false, 0}, {true, 3, false, 0}},
       false,
       2.0,
       false},
      {"a ray stops at the part",
       {{true, 2, false, 0}, {true, 5, true, 4}, {true, 3, false, 0}},
       true,
       4.0,
       false},
      {"rays that miss count for nothing",
       {{false, 0, false, 0}, {true, 3, false, 0}},
       true,
       3.0,
       false},
      // The part met by an earlier ray bounds the cast as it does when the last ray meets it.
      {"part met by the first ray", {{false, 0, true, 2}, {true, 6, false, 0}}, true, 2.0, true},
      {"part met by the last ray", {{true, 6, false, 0}, {false, 0, true, 2}}, true, 2.0, true},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    RayCast cast(r.exitMode);
    for (const Ray& ray : r.rays)
      cast.Add(ray.hit, ray.distance, ray.partHit, ray.partDistance);
    // Starts as the opposite of what is expected, so the check below passes only if Distance
    // really writes the flag.
    bool limited = !r.limited;
    EXPECT_TRUE(cast.AnyHit());
    // This call also fills limited, so it has to come before the comparison of the flag.
    EXPECT_DOUBLE_EQ(cast.Distance(1e-10, limited), r.distance);
    EXPECT_EQ(limited, r.limited);
  }
  // A cast whose rays all missed answers 0 and not limited. The distance alone cannot be told from
  // a real 0, so AnyHit has to be asked as well.
  RayCast none(true);
  none.Add(false, 0.0, false, 0.0);
  // Set to true first to show that a cast without hits clears the flag and does not leave it
  // untouched.
  bool limited = true;
  EXPECT_FALSE(none.AnyHit());
  EXPECT_DOUBLE_EQ(none.Distance(1e-10, limited), 0.0);
  EXPECT_FALSE(limited);
}

// The session the calculator tests run in, a part in millimetres with helpers for bodies and
// holes. Feature values are therefore in millimetres, while the kernel calls take metres.
class VolumeCalculatorInferTest : public VolumeTest::CalculatorSession
{
public:
  void SetUp() override { SetUpSession(PART_millimetres); }

  // A cube of 10 mm edge, 0.01 in the kernel's metres, for tests that need some body and not a
  // particular shape. The result is checked with EXPECT because ASSERT can only be used in a
  // function returning void; on failure the null tag goes back to the caller.
  static tag_t Block()
  {
    QB_AXIS2_sf_t basis{};
    basis.axis.coord[2]          = 1.0;
    basis.ref_direction.coord[0] = 1.0;
    QB_BODY_t body               = NULL_TAG;
    EXPECT_EQ(QB_BODY_create_solid_block(0.01, 0.01, 0.01, &basis, &body), 0);
    return body;
  }

  // A hole of diameter 10 and depth 20 cut by the named operation, the usual subject of these
  // tests. Every call makes a new record and a new feature, so attributes and status changed in
  // one table row do not reach the next; the operation itself is shared.
  HoleThrough* Hole(const char* operation)
  {
    return WithGeometry(
        Place(HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), m_cam.Operation(operation)),
              {{"Diameter_1", 10.0}, {"Depth", 20.0}}));
  }

  // A hole segment of the feature starting at the height below its top.
  HoleThrough* Segment(double below)
  {
    // The segment gets a place but neither an operation nor attributes. That is enough for
    // ClipSegmentDepth, to which the depth is passed as an argument and for which the segments'
    // starting heights matter.
    HoleThrough*  segment = HoleThroughFactory::CreateFeature(part());
    // X cross Y gives an axis of +Z, pointing out of the hole, so going deeper means a smaller z:
    // a segment 10 below the top starts at z = -10.
    Math::Point3  origin(0.0, 0.0, -below);
    Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
    segment->SetCoordinateSystem(origin, x, y);
    return segment;
  }
};

// A check that fails has three effects that must agree: CheckInput answers false, the codes land
// on the feature and its geometry status becomes failed. A check that passes leaves no code and
// does not set that status.
TEST_F(VolumeCalculatorInferTest, InputChecksSetTheStatusWhenTheyFail)
{
  // MODEL differs from PLAIN in two ways, setting 264 and the missing tool. A missing tool alone
  // does not fail the check, as the toolless operation in FeatureTheMachineCannotReachIsReported
  // shows.
  BuildOperations({{"DRILL", 2, 0, "", {{}, {{1000, 10.0}}, {}}}},
                  {{"PLAIN", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {}},
                   {"MODEL", "Vorn::Cam::HoleDrilling", "", "", "", "", {{{264, 1}}, {}, {}}},
                   {"REJECTED", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {}}});
  struct Row
  {
    const char*      operation;
    bool             ok;
    // The codes in the order they are expected on the feature; the comparison is of whole lists,
    // so an extra code fails the row too.
    std::vector<int> codes;
  };
  for (const Row& r : {Row{"PLAIN", true, {}}, Row{"MODEL", false, {3935055, 3935094}},
                       Row{"REJECTED", false, {3935064}}})
  {
    SCOPED_TRACE(r.operation);
    HoleThrough* hole = Hole(r.operation);
    // The status belongs to the feature and not to the operation, so it is set on the hole just
    // made, before the calculator takes it. The names are compared as strings since the field is a
    // bare character pointer.
    if (std::string(r.operation) == "REJECTED")
      dynamic_cast<NCFEAT*>(hole->GetFeature())->SetStatus(static_cast<NCFEAT::Status>(2));
    TestInfer infer;
    infer.SetFeature(hole);
    // The calculator is never told its operation; it has to find it from the feature it was given.
    EXPECT_EQ(infer.getOperation(), m_cam.Operation(r.operation));
    EXPECT_EQ(infer.CheckInput(), r.ok);
    EXPECT_EQ(Codes(hole), r.codes);
    EXPECT_EQ(hole->GetGeometryStatus() == FTR_GEOMETRY_FAILED, !r.ok);
  }
  // A feature made from the part alone belongs to no operation, and the check fails on that
  // instead of going on with a null one.
  TestInfer withoutOperation;
  withoutOperation.SetFeature(HoleThroughFactory::CreateFeature(part()));
  EXPECT_FALSE(withoutOperation.CheckInput());

  // Nothing to measure: only the linear groove is inferred without an axial face.
  struct Kind
  {
    const char*       type;
    InProcessFeature* feature;
    bool              ok;
  };
  // PLAIN passed the check above with a hole that has geometry. Using it again here means that
  // what differs is the feature: its type, and that nothing gives it an axial face.
  OPR* plain = m_cam.Operation("PLAIN");
  for (const Kind& k :
       {Kind{"ZQHOLE", HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), plain), false},
        Kind{"ZQGROOVE", GrooveFactory::CreateFeature(NewRecord("ZQGROOVE"), plain), true},
        Kind{"ZQGROOVERADIAL",
             GrooveRadialFactory::CreateFeature(NewRecord("ZQGROOVERADIAL"), plain), false}})
  {
    SCOPED_TRACE(k.type);
    TestInfer infer;
    infer.SetFeature(Place(k.feature, {}));
    EXPECT_EQ(infer.CheckInput(), k.ok);
    EXPECT_EQ(k.feature->GetGeometryStatus() == FTR_GEOMETRY_FAILED, !k.ok);
  }
}

// A feature whose axis the machine cannot take from its coordinate system (Z up, tool along
// it) is reported when the calculator takes it, and calculated all the same.
TEST_F(VolumeCalculatorInferTest, FeatureTheMachineCannotReachIsReported)
{
  BuildOperations({}, {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  // A machine coordinate system at the part's origin with X and Y along the part's axes, hence Z
  // up. It has to be on the operation before SetFeature, because that is where the directions are
  // compared.
  const tag_t mcs =
      CSYSTEM_xform_create(m_part, 2,
                           XFORM_create_doubles(m_part, 0, Math::Point3{}, Math::Vector3(1, 0, 0),
                                                Math::Vector3(0, 1, 0), 1.0));
  ASSERT_TRUE(m_cam.Operation("OP")->set_tag_vla(59, {mcs}));
  struct Row
  {
    const char*   name;
    Math::Vector3 x, y;
    bool          reported;
  };
  // The second row's X (0, 1, 0) and Y (0, 0, 1) give the axis (1, 0, 0), at a right angle to the
  // tool; the first row's axis is (0, 0, 1), along it.
  for (const Row& r : {Row{"along the tool axis", {1, 0, 0}, {0, 1, 0}, false},
                       Row{"from the side", {0, 1, 0}, {0, 0, 1}, true}})
  {
    SCOPED_TRACE(r.name);
    // The listing window keeps its lines between rows, so it is emptied before the calculator can
    // write to it.
    System::ListingWindow::Clear();
    HoleThrough*  hole = Hole("OP");
    Math::Point3  origin(0.0, 0.0, 0.0);
    Math::Vector3 x = r.x, y = r.y;
    ASSERT_TRUE(hole->SetCoordinateSystem(origin, x, y));
    TestInfer infer;
    // Logging has to be on before the feature is handed over, since the message looked for is
    // written during SetFeature and not by the check below.
    infer.SetLogProgress(true);
    infer.SetFeature(hole);
    EXPECT_EQ(LogHas("Feature direction does not match Machine Coordinate System"), r.reported);
    // The mismatch is a message only: the check still passes for the feature that lies sideways.
    EXPECT_TRUE(infer.CheckInput());
  }
}

// FinalizeBodies decides the status from three things: whether there are bodies, what the status
// was before, and whether an operation that works on the grid had a faceted workpiece. Failed and
// already machined are kept, the others are worked out anew.
TEST_F(VolumeCalculatorInferTest, FinalizedBodiesRecordTheGeometryStatus)
{
  BuildOperations({}, {{"LOCAL", "Vorn::Cam::HoleDrilling", "", "", "", "", {}},
                       {"GRID", "Vorn::Cam::HoleDrilling", "", "", "", "", {{{351, 1}}, {}, {}}}});
  struct Row
  {
    const char*       name;
    const char*       operation;
    bool              bodies;
    FtrGeometryStatus before, after;
    // Whether the calculator holds a faceted workpiece. It matters for GRID, where setting 351
    // asks for one: bodies made without it are recorded as depending on the grid, bodies made with
    // it as generated.
    bool              faceted;
  };
  const std::vector<Row> rows = {
      {"nothing made", "LOCAL", false, FTR_GEOMETRY_NOT_GENERATED, FTR_GEOMETRY_FAILED, false},
      {"already machined stays", "LOCAL", false, FTR_GEOMETRY_ALREADY_MACHINED,
       FTR_GEOMETRY_ALREADY_MACHINED, false},
      {"made", "LOCAL", true, FTR_GEOMETRY_NOT_GENERATED, FTR_GEOMETRY_GENERATED, false},
      {"made without the grid", "GRID", true, FTR_GEOMETRY_NOT_GENERATED,
       FTR_GEOMETRY_GRID_DEPENDENT, false},
      {"made on the grid", "GRID", true, FTR_GEOMETRY_NOT_GENERATED, FTR_GEOMETRY_GENERATED, true},
      {"a failed check stays", "LOCAL", true, FTR_GEOMETRY_FAILED, FTR_GEOMETRY_FAILED, false},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    HoleThrough* hole = Hole(r.operation);
    // Set before the calculator runs, so that the two rows that keep their status have one to
    // keep.
    hole->SetGeometryStatus(r.before);
    TestInfer infer;
    infer.SetFeature(hole);
    // A plain solid block serves as the faceted workpiece, since the row needs one to be present
    // and no ray is cast at it here.
    if (r.faceted)
      infer.setFacetedIpw(Block());
    // The calculators pass bodies as int while the kernel's are tags, hence the casts here and in
    // the tests that read the bodies back.
    std::vector<int> bodies;
    if (r.bodies)
      bodies.push_back(static_cast<int>(Block()));
    infer.FinalizeBodies(hole, bodies);
    EXPECT_EQ(bodies.size(), r.bodies ? 1u : 0u);
    EXPECT_EQ(hole->GetGeometryStatus(), r.after);
  }
}

// Stock is left on the wall, so it counts twice on a diameter and its sign depends on the side of
// the material. With a stock of 1 a boss of 20 grows to 22 and a hole of 20 shrinks to 18. A stock
// of 10.25 on each side gives 20 - 20.5 = -0.5, which is reported but returned as it is, not held
// at 0.
TEST_F(VolumeCalculatorInferTest, WallStockNarrowsHolesAndWidensBosses)
{
  BuildOperations({},
                  {{"STOCK", "Vorn::Cam::HoleDrilling", "", "", "", "", {{}, {{265, 1.0}}, {}}},
                   {"DEEP", "Vorn::Cam::HoleDrilling", "", "", "", "", {{}, {{265, 10.25}}, {}}}});
  struct Row
  {
    const char* name;
    const char* operation;
    bool        boss;
    double      diameter;
    bool        reported;
  };
  for (const Row& r :
       {Row{"boss", "STOCK", true, 22.0, false}, Row{"hole", "STOCK", false, 18.0, false},
        Row{"stock past the axis", "DEEP", false, -0.5, true}})
  {
    SCOPED_TRACE(r.name);
    OPR*      operation = m_cam.Operation(r.operation);
    // The two branches make different classes, so both are cast to the common interface; without
    // that the conditional expression would have no single type.
    IFeature* feature   = r.boss ? static_cast<IFeature*>(Place(
                                       BossFactory::CreateFeature(NewRecord("ZQBOSS"), operation),
                                       {{"Diameter_1", 20.0}, {"Height", 5.0}}))
                                 : static_cast<IFeature*>(Hole(r.operation));
    TestInfer infer;
    infer.SetFeature(feature);
    // The diameter worked on is the one passed in, not the attribute: the hole itself is 10 wide,
    // yet the results start from 20.
    double diameter = 20.0;
    infer.ApplyWallStockToDiameter(feature, operation, diameter);
    EXPECT_DOUBLE_EQ(diameter, r.diameter);
    // The code must be there when a report is expected and must not be the only content otherwise;
    // the list is compared whole, so it has to be left exactly once.
    EXPECT_EQ(Codes(dynamic_cast<OM::Object*>(feature)) == std::vector<int>{3935041}, r.reported);
  }
}

// The total depth is measured from the top of the hole and a segment keeps what lies between its
// own start and that depth. The segments are known by where they start; the depth and the last
// flag travel by reference and come back corrected.
TEST_F(VolumeCalculatorInferTest, SegmentsEndAtTheTotalDepth)
{
  BuildOperations({}, {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  HoleThrough* hole = Hole("OP");
  // The user's override of 30 is the total here, above the hole's own depth of 20. With 20 as the
  // total, the first row would give 10 and not 20.
  ASSERT_TRUE(SetDoubleOverrideValue(hole->GetAttributeByName("Depth"), 30.0));
  struct Row
  {
    const char*         name;
    std::vector<double> starts; // below the top
    size_t              index;
    double              depth;
    // In the row starting at 0 and 31 the flag goes from false to true: the next segment would
    // begin below the bottom at 30, so this one has to reach it, and its 12 is even lengthened to
    // 30.
    bool                isLast;
    bool                clipped;
    double              after;
    bool                lastAfter;
  };
  // Traced with a total of 30: a last segment from 10 gets 30 - 10 = 20; one from 20 with 15 would
  // reach 35 and is cut to 10; one from 35 lies past the bottom and keeps 0; one from 0 with 25
  // ends in time and stays, although the next one starts at 10 already.
  const std::vector<Row> rows = {
      {"the last reaches the bottom", {10}, 0, 5, true, true, 20, true},
      {"an earlier one cut back", {0, 20, 28}, 1, 15, false, true, 10, false},
      {"one past the bottom keeps nothing", {0, 35, 40}, 1, 2, false, true, 0, false},
      {"a next segment beyond the bottom makes it the last", {0, 31}, 0, 12, false, true, 30, true},
      {"one within the depth stays", {0, 10}, 0, 25, false, false, 25, false},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    std::vector<IFeature*> segments;
    for (double start : r.starts)
      segments.push_back(Segment(start));
    TestInfer infer;
    infer.SetFeature(hole);
    double depth  = r.depth;
    bool   isLast = r.isLast;
    EXPECT_EQ(infer.ClipSegmentDepth(segments, r.index, depth, isLast), r.clipped);
    EXPECT_DOUBLE_EQ(depth, r.after);
    EXPECT_EQ(isLast, r.lastAfter);
  }

  // Without a user's depth the hole's own depth is the total only when the model gives depths.
  HoleThrough*           own      = Hole("OP");
  // The segment starts 10 below the top and the hole's own depth is 20, so where that counts as
  // the total the last segment is drawn to 10; otherwise its 5 stays and the call answers false.
  std::vector<IFeature*> segments = {Segment(10)};
  for (bool model : {false, true})
  {
    TestInfer infer;
    infer.modelDepth = model;
    infer.SetFeature(own);
    double depth  = 5.0;
    bool   isLast = true;
    EXPECT_EQ(infer.ClipSegmentDepth(segments, 0, depth, isLast), model);
    EXPECT_DOUBLE_EQ(depth, model ? 10.0 : 5.0);
  }
}

// A box of the blank in millimetres: its centre in x and y, its bottom and top in z.
static tag_t Box(double size, double bottom, double top)
{
  QB_AXIS2_sf_t basis{};
  // From millimetres to the kernel's metres, as for the three edge lengths below.
  basis.location.coord[2]      = bottom * 0.001;
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t body               = NULL_TAG;
  EXPECT_EQ(
      QB_BODY_create_solid_block(size * 0.001, size * 0.001, (top - bottom) * 0.001, &basis, &body),
      0);
  return body;
}

// A hole of Depth 10 whose top lies 2 below the top of the faceted blank and whose bottom lies 3
// above its bottom: the rays find 2 above and 3 below. A pin of the part under the hole's axis
// stops the centre ray 1 below the hole: the depth then ends there less the tool's tip length,
// and the hole no longer goes through.
TEST_F(VolumeCalculatorInferTest, DepthExtendsToTheFacetedWorkpiece)
{
  // The tool's angle is in radians, 2.059488517 being 118 degrees, and its point is 0.5 long; this
  // 0.5 is what the row stopped by the part loses.
  BuildOperations({{"DRILL", 2, 0, "", {{}, {{1000, 10.0}, {1016, 2.059488517}, {1053, 0.5}}, {}}}},
                  {{"GRID", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {{{351, 1}}, {}, {}}},
                   {"NONE", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {}}});
  // One blank for both operations. Since NONE carries it as well, the row without measurement
  // shows that the workpiece is used because of setting 351 and not because it is attached.
  const tag_t blank = FeatureUtils::CreateZqBody(Box(40.0, -13.0, 2.0), 1, 0, true);
  ASSERT_TRUE(m_cam.Operation("GRID")->set_tag_vla(3001, {blank}));
  ASSERT_TRUE(m_cam.Operation("NONE")->set_tag_vla(3001, {blank}));
  struct Row
  {
    const char* name;
    const char* operation;
    bool        pin;
    bool        measured;
    double      depth, top;
    bool        through;
  };
  // The hole runs from 0 to -10 and the blank from 2 to -13, so the depth becomes 2 + 10 + 3 = 15
  // with the top at 2. With the pin, whose top is at -11, there are 13 from the new top to the
  // pin, less the point of 0.5, which gives 12.5.
  const std::vector<Row> rows = {
      {"through the blank", "GRID", false, true, 15.0, 2.0, true},
      {"stopped by the part", "GRID", true, true, 12.5, 2.0, false},
      {"no in-process workpiece", "NONE", false, false, 10.0, 0.0, true},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    System::ListingWindow::Clear();
    HoleThrough* hole = Hole(r.operation);
    // Replaces the helper's 20 as the hole's own depth, so that the bottom lies at -10, inside the
    // blank.
    ASSERT_TRUE(SetDoubleAttributeValue(hole->GetAttributeByName("Depth"), 10.0));
    TestInfer infer;
    infer.SetLogProgress(true);
    infer.SetFeature(hole);
    // The hole starts out as a through hole in every row, so the false expected for the row with
    // the pin must come from the inference clearing the flag.
    ASSERT_TRUE(hole->AddAttributeBoolValue("IS_THROUGH", false, true));
    // The pin reaches 1 to each side of the axis and stands on the blank's lower face, so it lies
    // in the way of the centre ray while rays out at the hole's wall, 5 from the axis, pass it.
    if (r.pin)
      infer.SetPartBody(Box(2.0, -13.0, -11.0));
    // The call succeeds even where there is no workpiece to measure; the depth and the origin then
    // simply stay. Whether something was measured shows in getFacetedIpw and in the log.
    EXPECT_TRUE(infer.InferDepthFromIPW(hole, 5.0, true, true));
    EXPECT_EQ(infer.getFacetedIpw() != NULL_TAG, r.measured);
    double depth = 0.0;
    EXPECT_TRUE(GetAttributeValue(hole->GetAttributeByName("Depth"), depth));
    EXPECT_NEAR(depth, r.depth, 1e-6);
    // The extension upwards moves the feature's origin as well; a longer depth from the old top
    // would push the extra 2 out at the bottom.
    EXPECT_NEAR(CSYSUtils::GetFeatureCsys(hole).origin[2], r.top, 1e-6);
    EXPECT_EQ(infer.isThrough(hole), r.through);
    EXPECT_EQ(LogHas("Set Depth = "), r.measured);
  }
}

// Rays from points on the workpiece, in front of it and behind it.
TEST_F(VolumeCalculatorInferTest, DistanceToTheFacetedWorkpiece)
{
  BuildOperations({}, {{"GRID", "Vorn::Cam::HoleDrilling", "", "", "", "", {{{351, 1}}, {}, {}}}});
  // The blank fills z from -10 to 0 and 20 to each side of the axis, so the rays at x = 3, y = 1
  // pass well inside its walls.
  const tag_t blank = FeatureUtils::CreateZqBody(Box(40.0, -10.0, 0.0), 1, 0, true);
  ASSERT_TRUE(m_cam.Operation("GRID")->set_tag_vla(3001, {blank}));
  HoleThrough* hole = Hole("GRID");
  TestInfer    infer;
  infer.SetFeature(hole);
  struct Row
  {
    const char* name;
    double      z;
    double      dz;
    bool        hit;
    double      distance;
  };
  // The distance carries a sign. From z = -4 it is 4 up and 6 down. From z = 5 looking up there is
  // nothing ahead and the material lies 5 behind, so the ray counts as a hit at -5, which tells
  // the caller to move back.
  const std::vector<Row> rows = {
      {"on the top, looking out", 0.0, 1.0, true, 0.0},
      {"inside, looking up to the top", -4.0, 1.0, true, 4.0},
      {"inside, looking down to the bottom", -4.0, -1.0, true, 6.0},
      {"above, looking up: the material behind", 5.0, 1.0, true, -5.0},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    // Both results start with values no row expects, so a call that left them alone would be
    // noticed.
    double distance = 99.0;
    bool   limited  = true;
    EXPECT_EQ(infer.DistanceToIPW(hole, {Math::Point3(3.0, 1.0, r.z)},
                                  Math::Vector3(0.0, 0.0, r.dz), false, distance, limited),
              r.hit);
    EXPECT_NEAR(distance, r.distance, 1e-6);
    // No part body was given to the calculator, so nothing but the workpiece can end a ray.
    EXPECT_FALSE(limited);
  }
  // Asked through the kernel's facet functions, to show that the workpiece the calculator holds is
  // a body of facets and not the solid it was made from.
  EXPECT_GT(FACET_ask_n_facets(infer.getFacetedIpw()), 0);
}

namespace
{
// The hole calculator with its own inference switched off, so that CompensateDepthWithTipAngle can
// be called alone and finds the attributes just as the test placed them.
class TestInferHole : public VolumeCalculatorInferHole
{
public:
  std::vector<int> InferParameters() override { return {}; }
};
} // namespace

// The depth a drill is driven to for a measured depth of 20 (1 for the last row): the tool's
// point where the hole has none, the cone between a drill of 10 and a narrower hole of 8, nothing
// where the tool tracks elsewhere than at its tip.
TEST_F(VolumeCalculatorInferTest, DepthCompensatedForThePoints)
{
  // The tools' angles are given in radians and the features' TIP_ANGLE in degrees, so the same
  // point appears as 118 * deg on a tool and as 118.0 on a hole.
  const double                   deg = std::numbers::pi / 180.0;
  ::Vorn::Test::CamOperationSpec tip{"TIP", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {}};
  // The operations below are copies that each change a little, so this value reaches all of them.
  // The order matters: a copy takes what its source holds at that moment, which is why BORE,
  // copied from SHOULDER, tracks at the shoulder too.
  tip.values.strings                      = {{7496, {"FACES_CYLINDER_1"}}};
  ::Vorn::Test::CamOperationSpec shoulder = tip;
  shoulder.name                           = "SHOULDER";
  shoulder.values.strings[7479]           = {"SYS_CL_SHOULDER"};
  ::Vorn::Test::CamOperationSpec bare     = tip;
  bare.name                               = "BARE";
  bare.tool                               = "NOANGLE";
  ::Vorn::Test::CamOperationSpec none     = tip;
  none.name                               = "NONE";
  none.tool                               = "";
  ::Vorn::Test::CamOperationSpec bore     = shoulder;
  bore.name                               = "BORE";
  bore.tool                               = "BAR";
  BuildOperations(
      {{"DRILL", 2, 0, "", {{}, {{1000, 10.0}, {1016, 118 * deg}, {1053, 3.0}}, {}}},
       {"NOANGLE", 2, 0, "", {{}, {{1000, 10.0}}, {}}},
       {"BAR", 2, 15, "", {{}, {{1000, 12}, {1005, 0.5}, {1027, 0.0}, {8701, 3}, {8702, 10}}, {}}}},
      {tip, shoulder, bare, none, bore});
  // The bar tracks 2 beyond its shoulder, which lies 7 above its tip past the pilot of 3.
  m_cam.Tool("BAR")->set_tracking_point({"SYS_CL_SHOULDER", 12.0});
  // About 0.601: the drill's radius is larger by 1, and on a 118 degree point one unit of radius
  // takes 1 / tan(59) of height. A drill of 10 in a hole of 8 must stop that much earlier, at
  // about 19.399, so that its cone does not cut the hole wider.
  const double cone = 1.0 / std::tan(59.0 * deg); // (10 - 8) / 2 along a 118 degree point
  struct Row
  {
    const char*      name;
    const char*      operation;
    double           holeDiameter;
    bool             holeTip;
    // The measured diameter and the depth to be compensated. A diameter of -1 stands for nothing
    // measured; the depth is the argument of the call and independent of the Depth attribute,
    // which is 20 in every row.
    double           measured, depth;
    double           expected;
    std::vector<int> codes;
  };
  // The drill's point is 3 long. For a hole without a point the tip itself may reach just the
  // depth, so 20 becomes 17. A depth of 1 gives 1 - 3 = -2, which is returned with a code and not
  // held at 0. Without a tool the depth comes back unchanged, with a code.
  const std::vector<Row> rows = {
      {"no tool, no point", "NONE", 10, false, -1, 20, 20, {3935055}},
      {"no tool, a pointed hole", "NONE", 10, true, -1, 20, 20, {3935055}},
      {"hole without point: the drill's point", "TIP", 10, false, -1, 20, 17, {}},
      {"drill into a hole of its point and size", "TIP", 10, true, 10, 20, 20, {}},
      {"drill wider than the hole", "TIP", 8, true, 8, 20, 20 - cone, {}},
      {"shoulder tracking, pointed hole", "SHOULDER", 10, true, 10, 20, 20, {}},
      {"shoulder tracking, no point", "SHOULDER", 10, false, 10, 20, 20, {}},
      {"tool without point, measured within it", "BARE", 8, true, 9, 20, 20, {}},
      // The hole's own point stands in for the angle the tool lacks.
      {"tool without point, measured wider", "BARE", 8, true, 12, 20, 20 - cone, {}},
      {"tool point longer than the depth", "TIP", 10, false, -1, 1, -2, {3935096}},
      {"boring bar tracking beyond its shoulder", "BORE", 12, false, 12, 20, 22, {}},
      {"boring bar into a pointed hole", "BORE", 12, true, 12, 20, 22, {}},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    std::vector<VolumeTest::Value> values = {{"Diameter_1", r.holeDiameter}, {"Depth", 20.0}};
    // A hole without a point has no TIP_ANGLE attribute at all, instead of one of 0.
    if (r.holeTip)
      values.push_back({"TIP_ANGLE", 118.0});
    OPR*          op        = m_cam.Operation(r.operation);
    // The sizes are placed on the machining feature and the in-process hole made from it gets none
    // of its own, so the compensation has to look them up through the feature it came from.
    auto*         machining = Place(VolumeTest::Machining::Create(part(), "ZQHOLE"), values);
    auto*         hole      = Place(HoleThroughFactory::CreateFeature(machining, op), {});
    TestInferHole infer;
    infer.SetFeature(hole);
    EXPECT_NEAR(infer.CompensateDepthWithTipAngle(hole, op, r.measured, 10.0, r.depth), r.expected,
                1e-9);
    EXPECT_EQ(Codes(hole), r.codes);
  }
}

// Back bores and back chamfers keep their knowledge under the hole and the chamfer.
TEST_F(VolumeCalculatorInferTest, KnowledgeClassNames)
{
  BuildOperations({}, {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  OPR*                                 op     = m_cam.Operation("OP");
  const std::vector<VolumeTest::Value> values = {{"Diameter_1", 10.0}, {"Depth", 20.0}};
  struct Row
  {
    IInProcessFeature* feature;
    const char*        name;
  };
  // The name is the type with "feature." before it; only the two back types are mapped to another
  // one, as the first two rows show against the plain boss and hole.
  const std::vector<Row> rows = {
      {Place(BackBoreHoleFactory::CreateFeature(
                 Place(VolumeTest::Machining::Create(part(), "ZQBACKBOREHOLE"), values), op),
             {}),
       "feature.ZQHOLE"},
      {Place(BackChamferHoleFactory::CreateFeature(
                 Place(VolumeTest::Machining::Create(part(), "ZQBACKCHAMFERHOLE"), values), op),
             {}),
       "feature.ZQHOLECHAMFER"},
      {Place(BossFactory::CreateFeature(NewRecord("ZQBOSS"), op), {}), "feature.ZQBOSS"},
      {Hole("OP"), "feature.ZQHOLE"},
  };
  // No feature is set on this calculator, so the name must follow from the argument alone, and a
  // null argument gives an empty list.
  TestInfer infer;
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    const std::vector<UString> names = infer.GetKnowledgeClassNames(r.feature);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.front().utf8(), std::string(r.name));
  }
  EXPECT_TRUE(infer.GetKnowledgeClassNames(nullptr).empty());
}

// A run builds the nominal shape of what the inference wrote and records it made; a feature with
// attributes the engine's attribute filter passes is then built again from its effective values,
// so that the user's override of the depth is what the last shape reaches, the inferred depth
// staying the own value. A second run of a feature whose cut volume is up to date gives back the
// bodies it was handed.
TEST_F(VolumeCalculatorInferTest, RunBuildsTheInferredShapeUnlessUpToDate)
{
  BuildOperations({{"DRILL", 2, 0, "", {{}, {{1000, 10.0}}, {}}}},
                  {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {}}});
  HoleThrough* hole =
      Place(HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), m_cam.Operation("OP")),
            {{"Diameter_1", 10.0}, {"Depth", 20.0}, {"TIP_ANGLE", 118.0}});
  WithGeometry(hole);
  // The override is set before the run and the inference writes 25 into the own level beneath it,
  // so afterwards the two levels differ: 30 in effect, 25 inferred.
  ASSERT_TRUE(SetDoubleOverrideValue(hole->GetAttributeByName("Depth"), 30.0));
  // A precondition for what follows: the status must not be generated yet, or the check of it
  // after the run would prove nothing.
  ASSERT_EQ(hole->GetGeometryStatus(), FTR_GEOMETRY_NOT_GENERATED);
  TestInfer infer;
  infer.SetLogProgress(true);
  infer.SetFeature(hole);
  // Neither 20, the depth placed, nor 30, the override, so the value found at the end shows which
  // write it came from.
  infer.inferred                = {{"Depth", 25.0}};
  const std::vector<int> bodies = infer.CreateFeatureBodies();
  ASSERT_EQ(bodies.size(), 1u);
  // Height of the cone under a hole of radius 5 with a 118 degree point, about 3.004. The point
  // lies beyond the depth, so the volume is a cylinder of 30 plus a third of such a cylinder of
  // this height.
  const double point = 5.0 / std::tan(59.0 * std::numbers::pi / 180.0);
  EXPECT_NEAR(Cam::GetBodyVolume(static_cast<tag_t>(bodies[0])),
              std::numbers::pi * 25.0 * 30.0 + std::numbers::pi * 25.0 * point / 3.0, 1e-3);
  EXPECT_EQ(hole->GetGeometryStatus(), FTR_GEOMETRY_GENERATED);
  EXPECT_TRUE(LogHas("Calculate body for in-process feature"));

  TestInfer again;
  again.SetFeature(hole);
  // The trap of the second run: if its inference ran after all, the own depth would become 40 and
  // the last check would fail.
  again.inferred = {{"Depth", 40.0}};
  // The bodies have to be handed over before the run, which then returns this same list instead of
  // building new ones.
  again.SetBodies({static_cast<tag_t>(bodies[0])});
  EXPECT_EQ(again.CreateFeatureBodies(), bodies);
  double depth = 0.0;
  // Reads the feature's own level. The ordinary reading would give the user's 30 and hide whether
  // the inferred 25 is still there.
  EXPECT_TRUE(AttributeValue::ReadLevel<IValueDouble>(
      AttributeValue::OwnLevel(hole->GetAttributeByName("Depth")), depth));
  EXPECT_DOUBLE_EQ(depth, 25.0);
}

// The diameter a drill cuts is its own; a drill wider than the hole it machines gouges the part.
TEST_F(VolumeCalculatorInferTest, DiameterFromTheTool)
{
  // Tools of 8 and 12 on either side of a hole of 10, and an operation without a tool. The drill's
  // diameter is written in both cases, since the drill cuts what it cuts; too wide a drill adds a
  // code and still succeeds.
  BuildOperations(
      {{"T8", 2, 0, "", {{}, {{1000, 8.0}}, {}}}, {"T12", 2, 0, "", {{}, {{1000, 12.0}}, {}}}},
      {{"OP8", "Vorn::Cam::HoleDrilling", "", "", "", "T8", {}},
       {"OP12", "Vorn::Cam::HoleDrilling", "", "", "", "T12", {}},
       {"NONE", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  struct Row
  {
    const char*      name;
    const char*      operation;
    bool             check;         // with the check against the incoming diameter
    bool             modelDiameter; // the machining feature gives "DIAMETER" 10
    bool             ok;
    double           diameter;
    std::vector<int> codes;
  };
  // Only the missing tool makes the call fail, and then the 10 that was there stays. The two
  // checked rows give the same answers without a model diameter, because the incoming 10 takes its
  // place.
  const std::vector<Row> rows = {
      {"a drill narrower than the hole", "OP8", false, true, true, 8.0, {}},
      {"a drill wider than the hole", "OP12", false, true, true, 12.0, {3935042}},
      {"no tool", "NONE", false, true, false, 10.0, {3935055}},
      {"checked: narrower than the incoming diameter", "OP8", true, false, true, 8.0, {}},
      {"checked: wider than the incoming diameter", "OP12", true, false, true, 12.0, {3935042}},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    OPR*                           op = m_cam.Operation(r.operation);
    // Left empty for the checked rows, so that the machining feature offers nothing to compare
    // with and only the incoming diameter is left.
    std::vector<VolumeTest::Value> model;
    if (r.modelDiameter)
      model.push_back({"DIAMETER", 10.0});
    auto* machining = Place(VolumeTest::Machining::Create(part(), "ZQHOLE"), model);
    auto* hole = Place(HoleThroughFactory::CreateFeature(machining, op), {{"Diameter_1", 10.0}});
    TestInfer infer;
    infer.SetFeature(hole);
    // Goes in as the diameter known so far. The result is then read from the attribute and not
    // from this variable, to show that the call writes the feature.
    double diameter = 10.0;
    EXPECT_EQ(r.check ? infer.InferDiameterAndCheckTool(op, hole, "Diameter_1", diameter)
                      : infer.InferDiameterFromTool(op, hole, "Diameter_1", diameter),
              r.ok);
    double written = 0.0;
    EXPECT_TRUE(GetAttributeValue(hole->GetAttributeByName("Diameter_1"), written));
    EXPECT_DOUBLE_EQ(written, r.diameter);
    EXPECT_EQ(Codes(hole), r.codes);
  }
}

// A hole that an earlier, wider drilling of the same hole removed whole stays marked as machined
// already: the run's reduction leaves nothing and the status says so.
TEST_F(VolumeCalculatorInferTest, AHoleMachinedWholeBeforeStaysMarked)
{
  const double deg  = std::numbers::pi / 180.0;
  // Drills that differ in name and diameter only. The same point angle matters: a cone of 8 with
  // the same angle, about 2.40 high, fits inside one of 9, about 2.70 high, so nothing of the
  // second hole can stick out.
  auto         tool = [deg](const char* name, double d)
  {
    ::Vorn::Test::CamToolSpec t{name, 2, 0, "", {}};
    t.values.doubles = {{1000, d}, {1001, 80.0}, {1016, 118.0 * deg}};
    return t;
  };
  BuildOperations({tool("WIDE", 9.0), tool("NARROW", 8.0)},
                  {{"FIRST", "Vorn::Cam::HoleDrilling", "", "", "", "WIDE", {}},
                   {"SECOND", "Vorn::Cam::HoleDrilling", "", "", "", "NARROW", {}}});
  // Both holes are made from this one record, which is what makes them two drillings of the same
  // hole; with a record each, the first would not count as earlier machining of the second.
  VolumeTest::Record* record = NewRecord("ZQHOLE");
  auto* wide = Place(HoleThroughFactory::CreateFeature(record, m_cam.Operation("FIRST")),
                     {{"Diameter_1", 9.0}, {"Depth", 20.0}, {"TIP_ANGLE", 118.0}});
  WithGeometry(wide);
  // Marked by hand because the first hole does not go through a calculator here; its volume comes
  // from the update below.
  wide->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
  UPDATE_log_object_to_update(wide);
  UPDATE_do_update();
  // The first hole needs a solid body before the second is calculated. Without one there would be
  // nothing to take away, and the second would come out as a hole of its own.
  ASSERT_GT(wide->GetNumberSolidBodies(), 0);

  // The same depth and point as the first but 1 narrower, so it lies wholly within what is gone
  // already.
  auto* narrow = Place(HoleThroughFactory::CreateFeature(record, m_cam.Operation("SECOND")),
                       {{"Diameter_1", 8.0}, {"Depth", 20.0}, {"TIP_ANGLE", 118.0}});
  WithGeometry(narrow);
  TestInfer infer;
  infer.SetFeature(narrow);
  // No bodies would usually mean failure, as the status table above shows. The reduction has set
  // already machined before that, and that status is kept.
  EXPECT_TRUE(infer.CreateFeatureBodies().empty());
  EXPECT_EQ(narrow->GetGeometryStatus(), FTR_GEOMETRY_ALREADY_MACHINED);
}

// A box of the blank in millimetres centred at x = centre.
static tag_t BoxAt(double centre, double size, double bottom, double top)
{
  QB_AXIS2_sf_t basis{};
  basis.location.coord[0]      = centre * 0.001;
  basis.location.coord[2]      = bottom * 0.001;
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t body               = NULL_TAG;
  EXPECT_EQ(
      QB_BODY_create_solid_block(size * 0.001, size * 0.001, (top - bottom) * 0.001, &basis, &body),
      0);
  return body;
}

// The calculator the host gets for an in-process feature's cut volume, by type and operation: each
// rule of the choice in its order, the first that applies winning.
TEST_F(VolumeCalculatorInferTest, AdjustChoiceByTypeAndOperation)
{
  ::Vorn::Test::CamOperationSpec interrupted{
      "INTERRUPTED", "Vorn::Cam::HoleDrilling", "", "", "", "", {{{7478, 1}}, {}, {}}};
  ::Vorn::Test::CamOperationSpec segments{"SEGMENTS", "Vorn::Cam::HoleDrilling", "", "", "",
                                          "",         {{{7478, 2}}, {}, {}}};
  ::Vorn::Test::CamOperationSpec model{"MODEL", "Vorn::Cam::HoleDrilling", "", "", "",
                                       "",      {{{264, 1}}, {}, {}}};
  ::Vorn::Test::CamOperationSpec modelInterrupted{"MODEL_INTERRUPTED",
                                                  "Vorn::Cam::HoleDrilling",
                                                  "",
                                                  "",
                                                  "",
                                                  "",
                                                  {{{264, 1}, {7478, 1}}, {}, {}}};
  ::Vorn::Test::CamOperationSpec solid{"SOLID", "Vorn::Cam::HoleDrilling", "", "", "",
                                       "",      {{{351, 1}}, {}, {}}};
  ::Vorn::Test::CamOperationSpec interruptedSegments{
      "INTERRUPTED_SEGMENTS", "Vorn::Cam::HoleDrilling", "", "", "", "", {{{7478, 3}}, {}, {}}};
  // The value 7478 is 1 and 3 for the two interrupted operations and 2 for segments alone: the
  // rows with 1 and 3 get the interrupted calculator, the one with 2 the ordinary one.
  // MODEL_INTERRUPTED sets both 264 and 7478 to show which rule comes first.
  BuildOperations({}, {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "", {}},
                       interrupted,
                       interruptedSegments,
                       segments,
                       model,
                       modelInterrupted,
                       solid});
  struct Row
  {
    const char* name;
    const char* type;
    const char* operation;  // null for a feature of no operation
    const char* calculator; // null for none
  };
  // The order of the rules shows where two could apply: a centre hole goes to the spot drill
  // calculator unless the operation works to the model depth, and a hole on a solid workpiece gets
  // the ordinary calculator unless cut volumes are previewed.
  const std::vector<Row> rows = {
      {"a hole to the model depth", "ZQHOLE", "MODEL", "InferHoleModelDepth"},
      {"the model depth wins over interrupted holes", "ZQHOLE", "MODEL_INTERRUPTED",
       "InferHoleModelDepth"},
      {"a centre hole to the model depth", "ZQHOLECENTER", "MODEL", "InferHoleModelDepth"},
      {"a linear groove", "ZQGROOVE", "OP", "InferGroove"},
      {"a radial groove", "ZQGROOVERADIAL", "OP", "InferGrooveRadial"},
      {"an interrupted hole", "ZQHOLE", "INTERRUPTED", "InferInterruptedHole"},
      {"an interrupted hole in segments", "ZQHOLE", "INTERRUPTED_SEGMENTS", "InferInterruptedHole"},
      {"a drilled hole", "ZQHOLE", "OP", "InferHole"},
      {"a hole in segments, not interrupted", "ZQHOLE", "SEGMENTS", "InferHole"},
      {"a back bore", "ZQBACKBOREHOLE", "OP", "InferBackBoreHole"},
      {"a threaded hole", "ZQHOLETHREAD", "OP", "InferHoleThread"},
      {"a boss", "ZQBOSS", "OP", "InferBoss"},
      {"a threaded boss", "ZQBOSSTHREAD", "OP", "InferBossThread"},
      {"a chamfered hole", "ZQHOLECHAMFER", "OP", "InferChamfer"},
      {"a back chamfer", "ZQBACKCHAMFERHOLE", "OP", "InferBackChamferHole"},
      {"a spot-drilled centre hole", "ZQHOLECENTER", "OP", "InferSpotdrill"},
      {"any other type", "ZQPOCKET", "OP", nullptr},
      {"no operation", "ZQHOLE", nullptr, nullptr},
      {"a solid workpiece, not previewed", "ZQHOLE", "SOLID", "InferHole"},
      {"a solid workpiece, previewed", "ZQHOLE", "SOLID", "AdjustToSolidIPW"},
  };
  for (const Row& r : rows)
  {
    // Cut volumes are previewed for the last row only.
    const bool previewed = std::string(r.calculator ? r.calculator : "") == "AdjustToSolidIPW";
    // Set before the environment cache is reset, so that the factory sees the new value in this
    // row. The reset runs for the other rows too, which keeps them from inheriting a value read
    // earlier.
    if (previewed)
      ::setenv("TELV_CAM_CUT_VOLUME_PREVIEW", "1", 1);
    ::Vorn::System::EnvironmentVariable::ResetForTests();
    SCOPED_TRACE(r.name);
    OPR*              op   = r.operation ? m_cam.Operation(r.operation) : nullptr;
    const std::string type = r.type;
    auto*             made = NewRecord(r.type);
    // The in-process feature of each kind, as the operation's machining makes it.
    IInProcessFeature* feature = nullptr;
    // The factory chooses by type as well as by operation, so a generic feature with another type
    // name would not do: each kind comes from its own factory. The last branch, the plain through
    // hole, also serves ZQHOLE.
    if (!op)
      feature = HoleThroughFactory::CreateFeature(part());
    else if (type == "ZQHOLECENTER")
      feature = CenterHoleFactory::CreateFeature(made, op);
    else if (type == "ZQGROOVE")
      feature = GrooveFactory::CreateFeature(made, op);
    else if (type == "ZQGROOVERADIAL")
      feature = GrooveRadialFactory::CreateFeature(made, op);
    else if (type == "ZQBACKBOREHOLE")
      feature = BackBoreHoleFactory::CreateFeature(made, op);
    else if (type == "ZQHOLETHREAD")
      feature = HoleThroughThreadFactory::CreateFeature(made, op);
    else if (type == "ZQBOSS")
      feature = BossFactory::CreateFeature(made, op);
    else if (type == "ZQBOSSTHREAD")
      feature = BossThreadFactory::CreateFeature(made, op);
    else if (type == "ZQHOLECHAMFER")
      feature = ChamferHoleFactory::CreateFeature(made, op, "ZQHOLECHAMFER");
    else if (type == "ZQBACKCHAMFERHOLE")
      feature = BackChamferHoleFactory::CreateFeature(made, op);
    else if (type == "ZQPOCKET")
      feature = InProcessFeatureSetFactory::CreateFeature(made, op);
    else
      feature = HoleThroughFactory::CreateFeature(made, op);
    VolumeCalculatorFactory::Calculator calculator =
        VolumeCalculatorFactory::CreateAdjustToIPWCalculator(feature);
    // Compared as two truth values, so that a missing calculator and an unexpected one both stop
    // the row before the name is read through a null pointer.
    ASSERT_EQ(calculator != nullptr, r.calculator != nullptr);
    if (calculator)
    {
      EXPECT_EQ(std::string(calculator->GetName()), r.calculator);
    }
    // Taken back as soon as the row is done, and the cache is reset once more after the loop, so
    // that later tests do not run with the preview on.
    if (previewed)
      ::unsetenv("TELV_CAM_CUT_VOLUME_PREVIEW");
  }
  ::Vorn::System::EnvironmentVariable::ResetForTests();
  // Both ways of asking accept a null feature and answer with no calculator.
  EXPECT_FALSE(VolumeCalculatorFactory::CreateAdjustToIPWCalculator(nullptr));
  EXPECT_FALSE(VolumeCalculatorFactory::CreateAdjustTo3DGridIPWCalculator(nullptr));
}

// A block drilled by a 10 mm drill of 118 degrees, its 3D-grid workpiece faceted from the blank,
// whose top lies 3 above the hole's and whose bottom 4 below a through hole: the host's request
// for the cut volume gives the drill's diameter and point, a blind hole's depth extended to the
// top of the workpiece with the point beyond it, a through hole's to both faces of it.
TEST_F(VolumeCalculatorInferTest, DrilledHoleCutVolumeFromTheFacetedBlank)
{
  const double                   deg = std::numbers::pi / 180.0;
  ::Vorn::Test::CamOperationSpec grid{"GRID",  "Vorn::Cam::HoleDrilling", "", "", "",
                                      "DRILL", {{{351, 1}}, {}, {}}};
  grid.values.strings = {{7496, {"FACES_CYLINDER_1"}}};
  BuildOperations({{"DRILL", 2, 0, "", {{}, {{1000, 10.0}, {1001, 50.0}, {1016, 118 * deg}}, {}}}},
                  {grid});
  // The request below comes from the feature, through CreateCutVolume, and not from a calculator
  // made by the test; the entries must be registered first for it to find one.
  VolumeCalculatorFactory::RegisterAdjustToIPWEntries();
  Part::Context::SetRootPart(m_part);
  OPR*        op    = m_cam.Operation("GRID");
  const tag_t blank = FeatureUtils::CreateZqBody(Box(40.0, -24.0, 3.0), 1, 0, true);
  ASSERT_TRUE(op->set_tag_vla(3001, {blank}));
  // Height of the drill's cone, about 3.004 for a radius of 5. Only the blind row adds a third of
  // it to its volume.
  const double point = 5.0 / std::tan(59.0 * deg);
  struct Row
  {
    const char* name;
    bool        through;
    double      depth, volume;
  };
  // The hole spans 0 to -20 and the blank 3 to -24. A blind hole gains only the 3 above it, 20 + 3
  // = 23, and keeps its point below; a through hole gains both, 20 + 3 + 4 = 27, and its cone lies
  // outside the workpiece, so it adds no volume.
  const std::vector<Row> rows = {
      {"blind", false, 23.0, std::numbers::pi * 25.0 * (23.0 + point / 3.0)},
      {"through", true, 27.0, std::numbers::pi * 25.0 * 27.0},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    System::ListingWindow::Clear();
    VolumeTest::Record* record = NewRecord("ZQHOLE");
    // Gives the machining feature a frame at the origin with Z up, from which the hole's place and
    // direction are taken.
    record->SetCsystem(
        CSYSTEM_xform_create(m_part, 2,
                             XFORM_create_doubles(m_part, 0, Math::Point3{}, Math::Vector3(1, 0, 0),
                                                  Math::Vector3(0, 1, 0), 1.0)));
    auto* machining = Place(record, {{"Diameter_1", 10.0}, {"Depth", 20.0}, {"TIP_ANGLE", 118.0}});
    ASSERT_TRUE(machining->AddAttributeBoolValue("IS_THROUGH", false, r.through));
    // The in-process hole starts with zeros, and with a start diameter of 1 that has to be
    // cleared, so that the right values at the end can only come from the inference.
    auto* hole =
        Place(HoleThroughFactory::CreateFeature(machining, op),
              {{"Diameter_1", 0.0}, {"Depth", 0.0}, {"TIP_ANGLE", 0.0}, {"START_DIAMETER", 1.0}});
    WithGeometry(hole);
    // Deliberately the opposite of the machining feature's flag; the check at the end of the row
    // passes only if the inference carried the flag over.
    ASSERT_TRUE(hole->AddAttributeBoolValue("IS_THROUGH", false, !r.through));
    ASSERT_TRUE(hole->CreateCutVolume());
    std::vector<tag_t> bodies;
    hole->GetCutVolumes(bodies);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_NEAR(Cam::GetBodyVolume(bodies[0]), r.volume, 1e-3);
    const std::map<std::string, double> expected = {
        {"Diameter_1", 10.0}, {"TIP_ANGLE", 118.0}, {"Depth", r.depth}, {"START_DIAMETER", 0.0}};
    for (const auto& [name, value] : expected)
    {
      // Starts at -1, which no attribute is expected to hold. A value of 0, as expected for
      // START_DIAMETER, could otherwise be mistaken for one that was read.
      double written = -1.0;
      EXPECT_TRUE(GetAttributeValue(hole->GetAttributeByName(name.c_str()), written)) << name;
      EXPECT_NEAR(written, value, 1e-6) << name;
    }
    // A calculator without a feature will do, since isThrough looks at the feature passed to it.
    EXPECT_EQ(TestInfer().isThrough(hole), r.through);
    // The top has moved from 0 to the blank's upper face, so the depth of 23 or 27 is counted from
    // 3.
    EXPECT_NEAR(CSYSUtils::GetFeatureCsys(hole).origin[2], 3.0, 1e-6);
    EXPECT_EQ(hole->GetGeometryStatus(), FTR_GEOMETRY_GENERATED);
    EXPECT_TRUE(Codes(hole).empty());
  }
}

// Spot drilling: the default depth of a spot without depth, tool or measurement, by the units of
// the part; a spot point wider than the cylinder it centres cut back to a quarter of it; on a face
// that is neither cone nor cylinder nothing limits the spot but the tool, so that it goes; a spot
// drill that states its own depth drills to it.
TEST_F(VolumeCalculatorInferTest, SpotDepthDefaultsAndLimits)
{
  BuildOperations({}, {{"NOTOOL", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  for (const auto& [units, depth] :
       std::vector<std::pair<PART_units_t, double>>{{PART_millimetres, 1.0}, {PART_inches, 0.05}})
  {
    SCOPED_TRACE(units);
    // The work part decides the units and is set before the feature is made. The default is 1 in
    // millimetres and 0.05 in inches: two separate constants, not one converted into the other, as
    // 0.05 inch is 1.27 mm.
    Part::Context::SetWorkPart(units == PART_inches ? PART_create_part("inch", PART_inches)
                                                    : m_part);
    auto* spot = Place(
        CenterHoleFactory::CreateFeature(NewRecord("ZQHOLECENTER"), m_cam.Operation("NOTOOL")),
        {{"Depth", 0.0}, {"TIP_ANGLE", 0.0}});
    VolumeCalculatorInferSpotdrill infer;
    infer.SetFeature(spot);
    EXPECT_TRUE(infer.InferParameters().empty());
    double written = 0.0, angle = 0.0;
    EXPECT_TRUE(GetAttributeValue(spot->GetAttributeByName("Depth"), written));
    EXPECT_TRUE(GetAttributeValue(spot->GetAttributeByName("TIP_ANGLE"), angle));
    EXPECT_DOUBLE_EQ(written, depth);
    // The point angle has a default as well, 90 degrees in either unit, in place of the 0 the spot
    // was given.
    EXPECT_DOUBLE_EQ(angle, 90.0);
    EXPECT_EQ(Codes(spot), std::vector<int>{3935055});
  }
  // Back to the millimetre part, because the rest of the test makes further features that are to
  // be in millimetres.
  Part::Context::SetWorkPart(m_part);

  struct Row
  {
    const char* name;
    double      diameter, angle, depth, expected;
    bool        remains;
  };
  // A 90 degree point is as deep as its radius. In a cylinder of 10 it fills the width at depth 5,
  // and a quarter of that is 1.25. A depth of 8 would be 16 wide and is cut back; 3 is 6 wide and
  // stays; 0, no depth yet, also becomes 1.25. Without a cylinder the depth is set to 0 and the
  // answer is false.
  const std::vector<Row> cylinder = {
      {"a point wider than the cylinder", 10.0, 90.0, 8.0, 1.25, true},
      {"a point within it", 10.0, 90.0, 3.0, 3.0, true},
      {"no depth yet", 10.0, 90.0, 0.0, 1.25, true},
      {"no cylinder", 0.0, 90.0, 2.0, 0.0, false},
  };
  for (const Row& r : cylinder)
  {
    SCOPED_TRACE(r.name);
    double depth = r.depth;
    EXPECT_EQ(VolumeCalculatorInferSpotdrill::limitSpotDepthToCylinder(r.diameter, r.angle, depth),
              r.remains);
    EXPECT_DOUBLE_EQ(depth, r.expected);
  }
  auto* spot = Place(
      CenterHoleFactory::CreateFeature(NewRecord("ZQHOLECENTER"), m_cam.Operation("NOTOOL")), {});
  VolumeCalculatorInferSpotdrill infer;
  infer.SetFeature(spot);
  double other = 2.0;
  // The false says that the face is neither cone nor cylinder. There is no measure to cut the
  // depth back to, so it ends at 0 instead of a smaller value.
  infer.checkSpotDepth(false, 0.0, 90.0, other);
  EXPECT_DOUBLE_EQ(other, 0.0);
  double cone = 2.0;
  // With the flag true the depth stays, although a 90 degree point 2 deep is 4 wide. The two calls
  // together leave exactly one code on the spot.
  infer.checkSpotDepth(true, 1.0, 90.0, cone);
  EXPECT_DOUBLE_EQ(cone, 2.0);
  EXPECT_EQ(Codes(spot), std::vector<int>{3935053});

  // A spot drill that states its depth drills to it.
  auto* stated = Place(VolumeTest::Machining::Create(part(), "SPOT_DRILL"), {{"Depth", 2.5}});
  // Attached to the operation shared by the whole test, so this step has to come last: the
  // defaults checked above hold only while the operation has no spot drill that states a depth.
  ASSERT_TRUE(m_cam.Operation("NOTOOL")->set_tag_vla(7455, {stated->Tag()}));
  auto* toSpot =
      Place(CenterHoleFactory::CreateFeature(NewRecord("ZQHOLECENTER"), m_cam.Operation("NOTOOL")),
            {{"Depth", 0.0}, {"TIP_ANGLE", 0.0}});
  VolumeCalculatorInferSpotdrill statedInfer;
  statedInfer.SetFeature(toSpot);
  statedInfer.InferParameters();
  // The 2.5 is taken as it stands, where the same spot without the stated depth would get the
  // default of 1.
  double statedDepth = 0.0;
  EXPECT_TRUE(GetAttributeValue(toSpot->GetAttributeByName("Depth"), statedDepth));
  EXPECT_DOUBLE_EQ(statedDepth, 2.5);
}

// A spot whose hole gives no frame is measured from where the spot stands, not from the world's
// origin: the workpiece above it moves it up to the workpiece's top.
TEST_F(VolumeCalculatorInferTest, SpotWithoutFrameMeasuredFromItsOwnPlace)
{
  BuildOperations({}, {{"GRID", "Vorn::Cam::HoleDrilling", "", "", "", "", {{{351, 1}}, {}, {}}}});
  // The blank covers x from 25 to 35 and z from -5 to 2. A ray from the world's origin at x = 0
  // would pass beside it, so the top can be found only from the spot's own place.
  const tag_t blank = FeatureUtils::CreateZqBody(BoxAt(30.0, 10.0, -5.0, 2.0), 1, 0, true);
  ASSERT_TRUE(m_cam.Operation("GRID")->set_tag_vla(3001, {blank}));
  auto* spot =
      Place(CenterHoleFactory::CreateFeature(NewRecord("ZQHOLECENTER"), m_cam.Operation("GRID")),
            {{"Depth", 0.0}, {"TIP_ANGLE", 0.0}});
  Math::Point3  origin(30.0, 0.0, 0.0);
  Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
  // The frame is set on the spot itself and the record is given none, so the machining feature has
  // nothing to offer.
  spot->SetCoordinateSystem(origin, x, y);
  VolumeCalculatorInferSpotdrill infer;
  infer.SetFeature(spot);
  infer.InferParameters();
  const CSYS_s placed = CSYSUtils::GetFeatureCsys(spot);
  // The spot moves along its axis only: x stays at 30 while z goes from 0 to the blank's top at 2.
  EXPECT_NEAR(placed.origin[0], 30.0, 1e-9);
  EXPECT_NEAR(placed.origin[2], 2.0, 1e-6);
  double depth = 0.0;
  EXPECT_TRUE(GetAttributeValue(spot->GetAttributeByName("Depth"), depth));
  // The default for millimetres; the move to the top of the workpiece does not lengthen the spot
  // by the 2 it rose.
  EXPECT_DOUBLE_EQ(depth, 1.0);
}

// A local in-process workpiece is the volume of the machining feature itself: rays from inside
// the 10 x 20 hole's cylinder leave it at its top and bottom; a machining feature that gets no
// volume leaves the rays nothing and says so.
TEST_F(VolumeCalculatorInferTest, LocalBlankIsTheMachiningFeaturesVolume)
{
  // The volume of a machining feature is built by a schema for its type, so the schemas have to be
  // known before the first ray asks for the local blank.
  RegisterFeatureVolumeSchemas();
  BuildOperations({}, {{"LOCAL", "Vorn::Cam::HoleDrilling", "", "", "", "", {{{351, 6}}, {}, {}}}});
  OPR*       op       = m_cam.Operation("LOCAL");
  // Makes a machining feature at the origin with the same sizes for whatever type is named. The
  // two uses differ in the type only, so a missing volume is due to the type and not to a missing
  // frame or size.
  const auto recordOf = [this](const char* type)
  {
    VolumeTest::Record* record = NewRecord(type);
    record->SetCsystem(
        CSYSTEM_xform_create(m_part, 2,
                             XFORM_create_doubles(m_part, 0, Math::Point3{}, Math::Vector3(1, 0, 0),
                                                  Math::Vector3(0, 1, 0), 1.0)));
    return Place(record, {{"DIAMETER", 10.0}, {"DEPTH", 20.0}});
  };
  auto*     hole = Place(HoleThroughFactory::CreateFeature(recordOf("HOLE_ROUND_STRAIGHT"), op),
                         {{"Depth", 20.0}});
  TestInfer infer;
  infer.SetFeature(hole);
  struct Row
  {
    const char* name;
    double      z, dz, distance;
  };
  // The cylinder spans 0 to -20. From z = -4 that leaves 16 below and 4 above.
  for (const Row& r :
       {Row{"down to the bottom", -4.0, -1.0, 16.0}, Row{"up to the top", -4.0, 1.0, 4.0}})
  {
    SCOPED_TRACE(r.name);
    // The point (1, 1) lies about 1.41 from the axis, well within the radius of 5, so the rays
    // leave through the flat ends and not through the wall.
    std::vector<Math::Point3> points{Math::Point3(1.0, 1.0, r.z)};
    double                    distance = 0.0;
    bool                      limited  = true;
    EXPECT_TRUE(infer.CastRaysToIPW(hole, points, Math::Vector3(0.0, 0.0, r.dz), false, true,
                                    distance, limited));
    EXPECT_NEAR(distance, r.distance, 1e-6);
    EXPECT_FALSE(limited);
  }
  // The blank is a temporary body held by the calculator. Its tag is noted before
  // DeleteTemporaryEntities so that the body can be looked for afterwards.
  ASSERT_EQ(infer.GetLocalBlankBodies(hole).size(), 1u);
  const tag_t blank = infer.GetLocalBlankBodies(hole).front();
  infer.DeleteTemporaryEntities();
  // Starts as true, so the test passes only if the kernel answers that the tag no longer names a
  // living entity.
  logical alive = true;
  QB_ENTITY_is(blank, &alive);
  EXPECT_FALSE(alive);

  // The type has no volume to build. The cast then answers false and leaves a code on the feature,
  // instead of passing off the lack of a workpiece as rays that missed.
  auto*     shapeless = Place(HoleThroughFactory::CreateFeature(recordOf("ZQNONE"), op), {});
  TestInfer none;
  none.SetFeature(shapeless);
  std::vector<Math::Point3> points{Math::Point3(1.0, 1.0, -4.0)};
  double                    distance = 0.0;
  bool                      limited  = false;
  EXPECT_FALSE(none.CastRaysToIPW(shapeless, points, Math::Vector3(0.0, 0.0, -1.0), false, true,
                                  distance, limited));
  const std::vector<int> codes = Codes(shapeless);
  // The code is looked for among the others, since this test does not fix what else the feature
  // may have collected.
  EXPECT_NE(std::find(codes.begin(), codes.end(), 3935051), codes.end());
}

// A hole of a user's depth 30 cut into segments: the segment that reaches past the bottom is cut
// back and takes the hole's through flag and point, those after it go, and every segment left
// has its own cut volume.
TEST_F(VolumeCalculatorInferTest, SegmentsCutBackToTheHolesDepth)
{
  BuildOperations({}, {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  // Copies of the segments carry the members of their type.
  fake.DefineType("ZQHOLE", "",
                  {{"Diameter_1", IValue::VT_DOUBLE, true},
                   {"Depth", IValue::VT_DOUBLE, true},
                   {"TIP_ANGLE", IValue::VT_DOUBLE},
                   {"IS_THROUGH", IValue::VT_BOOL}});
  fake.makeAttribute = [](OM::TaggedObject* root, const CamTest::FakeFeatureRecognizer::Member& m)
  {
    return AttributeOverrideFactory::CreateAttribute(root, UString(m.name.c_str()),
                                                     IValue::ValueType(m.valueType));
  };
  struct Row
  {
    const char*         name;
    std::vector<double> starts, depths;
    std::vector<double> kept; // depths of the segments left
  };
  // With a total of 30, the segment from 24 with 12 would reach 36 and keeps 6. In the second row
  // the one from 20 with 20 would reach 40 and keeps 10, and the one starting at 40 lies past the
  // bottom and goes, so two are left.
  const std::vector<Row> rows = {
      {"the last reaches the bottom", {0, 12, 24}, {12, 12, 12}, {12, 12, 6}},
      {"the middle one passes it", {0, 20, 40}, {20, 20, 5}, {20, 10}},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    HoleThrough* hole = Hole("OP");
    // The total is the override of 30; the hole's own depth is still 20 and would cut the segments
    // elsewhere.
    ASSERT_TRUE(SetDoubleOverrideValue(hole->GetAttributeByName("Depth"), 30.0));
    ASSERT_TRUE(hole->AddAttributeBoolValue("IS_THROUGH", false, true));
    ASSERT_TRUE(hole->AddAttributeDoubleValue("TIP_ANGLE", false, 118.0));
    std::vector<IFeature*> segments;
    for (size_t i = 0; i < r.starts.size(); ++i)
    {
      // The segments start out alike, not through and with a point of 0, so a flag or point found
      // on the last one afterwards must have been handed down from the hole.
      SubFeature* segment = SubFeatureFactory::CreateFeature(part(), UString("ZQHOLE"));
      for (const auto& [name, value] : std::vector<std::pair<const char*, double>>{
               {"Diameter_1", 8.0}, {"Depth", r.depths[i]}, {"TIP_ANGLE", 0.0}})
        ASSERT_TRUE(segment->AddAttributeDoubleValue(name, false, value));
      ASSERT_TRUE(segment->AddAttributeBoolValue("IS_THROUGH", false, false));
      Math::Point3  origin(0.0, 0.0, -r.starts[i]);
      Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
      segment->SetCoordinateSystem(origin, x, y);
      segments.push_back(segment);
    }
    // The segments have to belong to the hole before the adjustment, which takes them from the
    // feature and not from an argument.
    hole->SetSubFeatures(segments);
    TestInfer infer;
    infer.SetFeature(hole);
    ASSERT_TRUE(infer.AdjustSegmentDepths(hole));
    // Asked again from the hole after the adjustment. The list made above may name segments that
    // are gone, so it is not used any more.
    std::vector<IFeature*> left;
    hole->GetSubFeatures(left);
    ASSERT_EQ(left.size(), r.kept.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
      SCOPED_TRACE(i);
      double depth = 0.0, angle = -1.0;
      bool   through = false;
      EXPECT_TRUE(GetAttributeValue(left[i]->GetAttributeByName("Depth"), depth));
      EXPECT_DOUBLE_EQ(depth, r.kept[i]);
      // Written as i + 1 so that nothing is subtracted from the unsigned size.
      const bool last = i + 1 == left.size();
      EXPECT_TRUE(GetBoolAttributeValue(left[i]->GetAttributeByName("IS_THROUGH"), through));
      EXPECT_TRUE(GetAttributeValue(left[i]->GetAttributeByName("TIP_ANGLE"), angle));
      EXPECT_EQ(through, last);
      EXPECT_DOUBLE_EQ(angle, last ? 118.0 : 0.0);
      std::vector<tag_t> bodies;
      dynamic_cast<IGeometry*>(left[i])->GetCutVolumes(bodies);
      ASSERT_EQ(bodies.size(), 1u);
      // A plain cylinder of radius 4 over the depth kept. The last segment carries the 118 degree
      // point, but it goes through, so no cone is added for it.
      EXPECT_NEAR(Cam::GetBodyVolume(bodies[0]), std::numbers::pi * 16.0 * r.kept[i], 1e-3);
    }
  }
  // Without a user's depth and without a model depth there is nothing to cut back to.
  TestInfer    infer;
  HoleThrough* plain = Hole("OP");
  infer.SetFeature(plain);
  EXPECT_FALSE(infer.AdjustSegmentDepths(plain));
}

// A depth measured from the tool's control point: the hole starts that far above its top, and
// the offset is used up.
TEST_F(VolumeCalculatorInferTest, ControlPointOffsetRaisesTheStart)
{
  BuildOperations({{"DRILL", 2, 0, "", {{}, {{1000, 10.0}}, {}}}},
                  {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {}}});
  // The offset is an attribute of the feature like its sizes; no setting of the operation is
  // needed for it to take effect.
  HoleThrough* hole = Place(
      HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), m_cam.Operation("OP")),
      {{"Diameter_1", 10.0}, {"Depth", 20.0}, {"TIP_ANGLE", 118.0}, {"ControlPointOffset", 2.0}});
  WithGeometry(hole);
  TestInfer infer;
  infer.SetFeature(hole);
  EXPECT_EQ(infer.CreateFeatureBodies().size(), 1u);
  // The offset is applied along the axis during the run: an offset of 2 leaves the origin at z =
  // -2.
  EXPECT_NEAR(CSYSUtils::GetFeatureCsys(hole).origin[2], -2.0, 1e-9);
  double offset = 0.0;
  // The own level no longer holds a value, which is more than a value of 0. A second run would
  // find no offset and leave the origin where it is.
  EXPECT_FALSE(AttributeValue::ReadLevel<IValueDouble>(
      AttributeValue::OwnLevel(hole->GetAttributeByName("ControlPointOffset")), offset));
}

// A drilling that measures its depth from the tool's control point puts the hole's origin where
// its machining feature starts, 2 above where it stood: the offset is recorded and the hole built
// again, its shape still starting the offset below the control point and 20 deep.
TEST_F(VolumeCalculatorInferTest, ControlPointDrillingStartsAtTheMachiningFeature)
{
  BuildOperations({{"DRILL", 2, 0, "", {{}, {{1000, 10.0}}, {}}}},
                  {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {{{7477, 1}}, {}, {}}}});
  VolumeTest::Record* record = NewRecord("ZQHOLE");
  // The machining feature's frame lies at z = 2, while the hole's own place is 2 below that. The
  // distance between the two is what the run has to find and record.
  record->SetCsystem(CSYSTEM_xform_create(
      m_part, 2,
      XFORM_create_doubles(m_part, 0, Math::Point3(0.0, 0.0, 2.0), Math::Vector3(1, 0, 0),
                           Math::Vector3(0, 1, 0), 1.0)));
  HoleThrough* hole =
      WithGeometry(Place(HoleThroughFactory::CreateFeature(record, m_cam.Operation("OP")),
                         {{"Diameter_1", 10.0}, {"Depth", 20.0}, {"TIP_ANGLE", 118.0}}));
  TestInfer infer;
  infer.SetFeature(hole);
  const std::vector<int> bodies = infer.CreateFeatureBodies();
  ASSERT_EQ(bodies.size(), 1u);
  // The origin is now that of the machining feature, and the attribute holds the 2 by which it
  // moved.
  EXPECT_NEAR(CSYSUtils::GetFeatureCsys(hole).origin[2], 2.0, 1e-9);
  double offset = 0.0;
  EXPECT_TRUE(GetAttributeValue(hole->GetAttributeByName("ControlPointOffset"), offset));
  EXPECT_NEAR(offset, 2.0, 1e-9);
  QB_BOX_t box{};
  ASSERT_EQ(QB_TOPOL_find_box(static_cast<tag_t>(bodies[0]), &box), 0);
  // Element 5 is the upper z of the box, in metres. The body begins at 0, which is the origin at 2
  // less the offset of 2, so moving the origin has not moved the shape.
  EXPECT_NEAR(box.coord[5] / 0.001, 0.0, 1e-6);
  const double point = 5.0 / std::tan(59.0 * std::numbers::pi / 180.0);
  // A depth of 20 plus the cone of the 118 degree point. A depth measured from the raised origin
  // would have made the cylinder 18 or 22 long.
  EXPECT_NEAR(Cam::GetBodyVolume(static_cast<tag_t>(bodies[0])),
              std::numbers::pi * 25.0 * (20.0 + point / 3.0), 1e-3);
}

namespace
{
// An inferring calculator whose engine finds the scripted features on every body.
class ScriptedInfer : public TestInfer
{
public:
  // What the search is to find, set by the test before the run. The calculator does not own these
  // features; the test made them and gets rid of them.
  std::vector<QivFbmFeature*> script;
  std::vector<QivFbmFeature*> findFeaturesWithDirections(const std::vector<tag_t>&,
                                                         const std::vector<UString>&,
                                                         const Math::Vector3&,
                                                         const Math::Vector3&) override
  {
    // Adds a link for whoever receives the result. The calculator has to give it up again, and the
    // test checks this by the link count.
    for (QivFbmFeature* feature : script)
      feature->link();
    return script;
  }
};

// The engine's hole class with the members the run looks at.
struct HoleClass
{
  // The class object the found features are made from. They are created with a pointer to it, so a
  // HoleClass has to live as long as the features it made.
  QivClass type{"feature", "ZQHOLE", nullptr};
  // The members have to be declared before values can be set on an object. The factory makes
  // objects of this class QivFbmFeature, which the static_cast in Found relies on.
  HoleClass()
  {
    type.appendMember("Diameter_1", QivDoubleClass::getInstance());
    type.appendMember("Depth", QivDoubleClass::getInstance());
    type.appendMember(QivFbmFeature::M_Position, QivCSysClass::getInstance());
    type.setFactory([](const QivClass* cls) { return new QivFbmFeature(cls); });
  }
  // A found hole of those values placed at the origin with the engine's Z axis; the engine
  // answers its frame, like its sizes, in the part's millimetres.
  QivFbmFeature* Found(double diameter, double depth, QivXYZ origin, QivXYZ z)
  {
    auto* found = static_cast<QivFbmFeature*>(type.createObject());
    found->setMemberValue("Diameter_1", new QivDouble(diameter));
    found->setMemberValue("Depth", new QivDouble(depth));
    found->setPosition(QivCSys(origin, {1, 0, 0}, z));
    // The test's own link. It keeps the feature alive when the calculator gives up the one it was
    // handed, so the link count can still be read after the run.
    found->link();
    return found;
  }
};
} // namespace

// What the engine finds on the inferred body corrects the feature: a value within 1e-10 of the
// feature's stays as it is, another is taken, and a hole found from the other side moves the
// feature's origin but keeps its axes; several features or none change nothing.
TEST_F(VolumeCalculatorInferTest, RecognitionOnTheBodyCorrectsTheFeature)
{
  BuildOperations({{"DRILL", 2, 0, "", {{}, {{1000, 10.0}}, {}}}},
                  {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {}}});
  HoleClass engine;
  struct Row
  {
    const char* name;
    int         found;
    double      depth;
    double      originZ;
    const char* logged;
  };
  // A single find is applied: the depth goes from 20 to 21.5 and the origin to z = 3. With two
  // finds or none, the feature keeps 20 and 0 and the log says why.
  const std::vector<Row> rows = {
      {"one hole", 1, 21.5, 3.0, "Recognized feature.ZQHOLE : Depth = 21.500000   (changed)"},
      {"two holes", 2, 20.0, 0.0, "Implementation for multiple bodies for feature recognition"},
      {"nothing", 0, 20.0, 0.0, "Feature was not recognized"},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    System::ListingWindow::Clear();
    HoleThrough* hole =
        Place(HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), m_cam.Operation("OP")),
              {{"Diameter_1", 10.0}, {"Depth", 20.0}, {"TIP_ANGLE", 118.0}});
    WithGeometry(hole);
    ScriptedInfer infer;
    infer.SetLogProgress(true);
    infer.SetFeature(hole);
    // The diameter differs from 10 by 1e-11, inside the 1e-10 within which a value counts as
    // equal, while the depth differs by 1.5. The axis points down, opposite to the feature's,
    // which is the case that keeps the feature's axes.
    for (int i = 0; i < r.found; ++i)
      infer.script.push_back(engine.Found(10.0 + 1e-11, 21.5, {1.0, 2.0, 3.0}, {0, 0, -1}));
    // One body comes out in each row: recognition can correct the shape, but a search that finds
    // nothing usable does not spoil the run.
    EXPECT_EQ(infer.CreateFeatureBodies().size(), 1u);
    for (QivFbmFeature* found : infer.script)
    {
      // Only the link from Found is left, so the calculator has released its own, also in the row
      // with two holes, where it used neither.
      EXPECT_EQ(found->getLinkCount(), 1);
      found->purge();
    }
    double depth = 0.0, diameter = 0.0;
    EXPECT_TRUE(GetAttributeValue(hole->GetAttributeByName("Depth"), depth));
    EXPECT_TRUE(GetAttributeValue(hole->GetAttributeByName("Diameter_1"), diameter));
    EXPECT_DOUBLE_EQ(depth, r.depth);
    EXPECT_DOUBLE_EQ(diameter, 10.0);
    const CSYS_s csys = CSYSUtils::GetFeatureCsys(hole);
    EXPECT_NEAR(csys.origin[2], r.originZ, 1e-9);
    // Element 8 is the z component of the feature's Z axis. It is still 1 although the find
    // pointed to -1.
    EXPECT_NEAR(csys.matrix[8], 1.0, 1e-9);
    EXPECT_TRUE(LogHas(r.logged));
    // The unchanged diameter is logged too, but only when a single hole was found and without the
    // "(changed)" mark that the depth gets.
    EXPECT_EQ(LogHas("Recognized feature.ZQHOLE : Diameter_1 = 10.000000"), r.found == 1);
    EXPECT_FALSE(LogHas("Diameter_1 = 10.000000   (changed)"));
  }

  // Found the same way round as the feature, the hole takes the engine's frame turned over.
  HoleThrough* hole =
      Place(HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), m_cam.Operation("OP")),
            {{"Diameter_1", 10.0}, {"Depth", 20.0}});
  WithGeometry(hole);
  TestInfer      infer;
  // The axis now points up, the same way as the feature's. The position is applied directly,
  // without a run, so no search hands out a link and only the one from Found exists.
  QivFbmFeature* found = engine.Found(10.0, 20.0, {0.0, 0.0, 5.0}, {0, 0, 1});
  EXPECT_TRUE(infer.ApplyRecognizedPosition(hole, found));
  found->purge();
  const CSYS_s csys = CSYSUtils::GetFeatureCsys(hole);
  EXPECT_NEAR(csys.origin[2], 5.0, 1e-9);
  // The origin is taken as found, at z = 5, but the axis is reversed: the feature's Z is set
  // against the engine's, so a find pointing up leaves it pointing down.
  EXPECT_NEAR(csys.matrix[8], -1.0, 1e-9);
}

namespace
{
// An inferring calculator whose engine finds the scripted segments, body after body, and whose
// exchanger makes a hole sub-feature of each.
class ScriptedSegments : public TestInfer
{
public:
  // One list of finds for each search, in the order the bodies are searched.
  std::vector<std::vector<QivFbmFeature*>> perBody;
  // Counts the searches and picks the list for the next one, so the test can also check that every
  // body was searched once.
  size_t                                   searched = 0;
  // The part object that the sub-features are created in; it has to be set before the run, as
  // exportSubFeatures uses it unchecked.
  OM::TaggedObject*                        owner    = nullptr;
  std::vector<QivFbmFeature*> findFeaturesInDirection(const std::vector<tag_t>&, const UString&,
                                                      const Math::Vector3&,
                                                      const Math::Vector3&) override
  {
    // A search beyond the script finds nothing instead of reading past its end.
    std::vector<QivFbmFeature*> found =
        searched < perBody.size() ? perBody[searched] : std::vector<QivFbmFeature*>{};
    ++searched;
    for (QivFbmFeature* feature : found)
      feature->link();
    return found;
  }
  std::vector<tag_t> exportSubFeatures(IFeature*                          feature,
                                       const std::vector<QivFbmFeature*>& found) override
  {
    std::vector<IFeature*> segments;
    std::vector<tag_t>     tags;
    for (const QivFbmFeature* engineFeature : found)
    {
      SubFeature* segment = SubFeatureFactory::CreateFeature(owner, UString("ZQHOLE"));
      // A find whose Depth is missing or not a double gives a null pointer here and a depth of 0
      // below.
      const auto* depth   = dynamic_cast<const QivDouble*>(engineFeature->getMemberValue("Depth"));
      SetDoubleAttributeValue(segment->GetAttributeByName("Diameter_1"), 8.0);
      SetDoubleAttributeValue(segment->GetAttributeByName("Depth"), depth ? depth->getValue() : 0);
      segments.push_back(segment);
      tags.push_back(segment->Tag());
    }
    // The interface for sub-features is a different one from the interface passed in, hence the
    // cast across. It replaces the whole list in one go.
    dynamic_cast<IGeometry*>(feature)->SetSubFeatures(segments);
    return tags;
  }
};
} // namespace

// Hole segments the engine finds on the hole's bodies become its sub-features, each with its own
// cut volume, the last with the hole's through flag and point; one segment does not split it.
TEST_F(VolumeCalculatorInferTest, SegmentsFoundOnTheBodiesBecomeSubFeatures)
{
  BuildOperations({}, {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  // Supplies the attributes that exportSubFeatures fills in: a sub-feature made for this type
  // starts with these members.
  fake.DefineType("ZQHOLE", "",
                  {{"Diameter_1", IValue::VT_DOUBLE, true},
                   {"Depth", IValue::VT_DOUBLE, true},
                   {"TIP_ANGLE", IValue::VT_DOUBLE},
                   {"IS_THROUGH", IValue::VT_BOOL}});
  fake.makeAttribute = [](OM::TaggedObject* root, const CamTest::FakeFeatureRecognizer::Member& m)
  {
    return AttributeOverrideFactory::CreateAttribute(root, UString(m.name.c_str()),
                                                     IValue::ValueType(m.valueType));
  };
  HoleClass  engine;
  // A segment of diameter 8 at the origin. Only the depth varies, since the depth is what
  // identifies a segment in the checks below.
  const auto segment = [&](double depth) { return engine.Found(8.0, depth, {}, {0, 0, 1}); };
  struct Row
  {
    const char*                              name;
    std::vector<std::vector<QivFbmFeature*>> perBody;
    size_t                                   bodies;
  };
  // The second row spreads its segments 10, 5 and 15 over two bodies, so it also shows that the
  // finds of all bodies are gathered before the hole is split, and in which order.
  const std::vector<Row> rows = {
      {"one segment", {{segment(20)}}, 1},
      {"three over two bodies", {{segment(10), segment(5)}, {segment(15)}}, 2},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    HoleThrough* hole = Hole("OP");
    ASSERT_TRUE(hole->AddAttributeBoolValue("IS_THROUGH", false, true));
    ASSERT_TRUE(hole->AddAttributeDoubleValue("TIP_ANGLE", false, 118.0));
    ScriptedSegments infer;
    infer.owner   = part();
    infer.perBody = r.perBody;
    infer.SetFeature(hole);
    std::vector<tag_t> bodies;
    // The search is scripted, so only the number of these bodies matters and not their shape.
    for (size_t i = 0; i < r.bodies; ++i)
      bodies.push_back(Block());
    std::vector<IFeature*> features{hole};
    infer.SplitIntoHoleSegments(features, bodies);
    EXPECT_EQ(infer.searched, r.bodies);
    std::vector<double> depths;
    for (const auto& list : r.perBody)
      for (QivFbmFeature* found : list)
      {
        // Read before the feature is purged two lines below. The order, body after body, is the
        // order in which the sub-features are expected.
        depths.push_back(
            dynamic_cast<const QivDouble*>(found->getMemberValue("Depth"))->getValue());
        EXPECT_EQ(found->getLinkCount(), 1);
        found->purge();
      }
    std::vector<IFeature*> segments;
    hole->GetSubFeatures(segments);
    // A single segment would only repeat the hole itself, so none is expected then; the three
    // finds of the other row give three.
    ASSERT_EQ(segments.size(), depths.size() > 1 ? depths.size() : 0u);
    for (size_t i = 0; i < segments.size(); ++i)
    {
      SCOPED_TRACE(i);
      bool   through = false;
      double angle   = -1.0;
      GetBoolAttributeValue(segments[i]->GetAttributeByName("IS_THROUGH"), through);
      // Here reading the angle has to fail for all but the last segment: they have no value, which
      // differs from the segments in the test above that were given 0.
      const bool pointed = GetAttributeValue(segments[i]->GetAttributeByName("TIP_ANGLE"), angle);
      const bool last    = i + 1 == segments.size();
      EXPECT_EQ(through, last);
      EXPECT_EQ(pointed, last);
      if (last)
      {
        EXPECT_DOUBLE_EQ(angle, 118.0);
      }
      std::vector<tag_t> volume;
      dynamic_cast<IGeometry*>(segments[i])->GetCutVolumes(volume);
      ASSERT_EQ(volume.size(), 1u);
      // Radius 4 over the segment's own depth. The last segment adds no cone for its 118 degree
      // point, because it also has the hole's through flag.
      EXPECT_NEAR(Cam::GetBodyVolume(volume[0]), std::numbers::pi * 16.0 * depths[i], 1e-3);
    }
    // The blocks are the test's own and are removed at the end of the row; the cut volumes checked
    // above are bodies of the sub-features and not these.
    QBPlus::DeleteBrevikEntityList(bodies);
  }
}

// A hole made from the 10 mm wall of a block drilled 20 deep: diameter, depth and height from the
// wall, the drill point from the cone under it, no start diameter; the tool's diameter fills only
// what the geometry did not give, as for a feature made from the block's planar top.
TEST_F(VolumeCalculatorInferTest, FeatureMadeFromAFaceTakesItsSizes)
{
  fake.DefineType("ZQHOLE", "",
                  {{"Diameter_1", IValue::VT_DOUBLE, true},
                   {"Depth", IValue::VT_DOUBLE, true},
                   {"Height", IValue::VT_DOUBLE, true},
                   {"TIP_ANGLE", IValue::VT_DOUBLE},
                   {"START_DIAMETER", IValue::VT_DOUBLE, true},
                   {"IS_THROUGH", IValue::VT_BOOL}});
  fake.makeAttribute = [](OM::TaggedObject* root, const CamTest::FakeFeatureRecognizer::Member& m)
  {
    return AttributeOverrideFactory::CreateAttribute(root, UString(m.name.c_str()),
                                                     IValue::ValueType(m.valueType));
  };
  // MakeFeature infers the sizes through the registered calculator, so without this entry the new
  // feature would not be measured.
  RegisterMachiningFeatureInferEntry();
  BuildOperations({}, {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  // The tool's diameter of 8 differs from the hole's 10, so the result shows which of the two was
  // the source.
  auto* tool = Place(VolumeTest::Machining::Create(part(), "TOOL"), {{"Diameter", 8.0}});
  ASSERT_TRUE(m_cam.Operation("OP")->set_tag_vla(7455, {tool->Tag()}));
  const tag_t body = Vorn::Test::MakeBlindDrilledHole(0.001, {}, 10.0, 20.0).body;
  // The body comes from a kernel fixture and is assigned to the part here, so that its faces can
  // be used for a feature of that part.
  Kernel::SetBodyPart(body, m_part);
  tag_t wall = NULL_TAG, top = NULL_TAG;
  // Picks the cylindrical wall, face type 4002, and the planar face, type 4001, at the block's
  // top. Several faces are planar, so the top is known by its box: lowest and highest z are both
  // 0.04 m, a flat face at 40 mm. The checks after the loop make sure that both were found.
  for (const tag_t face : VolumeCalculatorBase::getBodyFaces(body))
  {
    double box[6] = {};
    VK_face_ask_data(face, nullptr, nullptr, nullptr, box, nullptr, nullptr, nullptr);
    if (VK_face_ask_type(face) == 4002)
      wall = face;
    else if (VK_face_ask_type(face) == 4001 && std::fabs(box[2] - 0.04) < 1e-9 &&
             std::fabs(box[5] - 0.04) < 1e-9)
      top = face;
  }
  ASSERT_NE(wall, NULL_TAG);
  ASSERT_NE(top, NULL_TAG);
  const tag_t block = Vorn::Test::MakeBlockWithThroughHole(0.001, {}, 10.0).body;
  Kernel::SetBodyPart(block, m_part);
  tag_t through = NULL_TAG;
  for (const tag_t face : VolumeCalculatorBase::getBodyFaces(block))
    if (VK_face_ask_type(face) == 4002)
      through = face;
  struct Row
  {
    const char*                   name;
    tag_t                         face;
    std::map<std::string, double> expected;
    bool                          through;
  };
  // The through wall runs the block's full 40, and the blind one its drilled 20 with the cone
  // below giving 118 degrees. The planar top offers no diameter, so only there does the tool's 8
  // come in.
  const std::vector<Row> rows = {
      {"the drilled wall",
       wall,
       {{"Diameter_1", 10.0},
        {"Depth", 20.0},
        {"Height", 20.0},
        {"TIP_ANGLE", 118.0},
        {"START_DIAMETER", 0.0}},
       false},
      {"a through wall", through, {{"Diameter_1", 10.0}, {"Depth", 40.0}}, true},
      {"the planar top", top, {{"Diameter_1", 8.0}, {"START_DIAMETER", 0.0}}, false},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    // The whole path is used, from a face and a type name to a measured feature; no calculator is
    // called by the test itself.
    IMachiningFeature* made =
        StandardFeatureFactory::MakeFeature(r.face, UString("ZQHOLE"), {}, m_cam.Operation("OP"));
    auto* feature = dynamic_cast<IFeature*>(made);
    ASSERT_NE(feature, nullptr);
    for (const auto& [name, value] : r.expected)
    {
      double written = -1.0;
      EXPECT_TRUE(GetAttributeValue(feature->GetAttributeByName(name.c_str()), written)) << name;
      EXPECT_NEAR(written, value, 1e-6) << name;
    }
    // Starts as the opposite of what is expected, so a flag that was not written cannot pass.
    bool open = !r.through;
    EXPECT_TRUE(GetBoolAttributeValue(feature->GetAttributeByName("IS_THROUGH"), open));
    EXPECT_EQ(open, r.through);
  }
}

// A hole whose machined hole gives nothing to measure, drilled without a tool: the diameter and
// depth it has stay; nothing writes a diameter of -1 or drives an unknown depth to 0.
TEST_F(VolumeCalculatorInferTest, NothingMeasuredLeavesTheHolesSizes)
{
  BuildOperations({}, {{"BARE", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  HoleThrough* hole =
      Place(HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), m_cam.Operation("BARE")),
            {{"Diameter_1", 10.0}, {"Depth", 20.0}, {"TIP_ANGLE", 118.0}});
  // The real hole calculator, not a test class with its inference replaced, because what the
  // inference does without any measurement is the point here.
  VolumeCalculatorInferHole infer;
  infer.SetFeature(hole);
  EXPECT_TRUE(infer.InferParameters().empty());
  // Zeros are what a wrong run might leave behind, so the values are read back from the attributes
  // and compared with what was placed.
  double diameter = 0.0, depth = 0.0;
  EXPECT_TRUE(GetAttributeValue(hole->GetAttributeByName("Diameter_1"), diameter));
  EXPECT_TRUE(GetAttributeValue(hole->GetAttributeByName("Depth"), depth));
  EXPECT_DOUBLE_EQ(diameter, 10.0);
  EXPECT_DOUBLE_EQ(depth, 20.0);
  // The missing tool is still recorded, so keeping the sizes does not hide that something was
  // lacking.
  const std::vector<int> codes = Codes(hole);
  EXPECT_NE(std::find(codes.begin(), codes.end(), 3935055), codes.end());
}

// A hole whose machined hole gives no frame is measured from its axial face: the wall of a 10
// through hole in a 40 block gives its diameter and length; the 90 degree countersink cone from 20
// down to 10 gives its height and, as the diameter the hole keeps, its narrow end.
TEST_F(VolumeCalculatorInferTest, AxialFaceGivesTheFrameAndTheConeItsNarrowEnd)
{
  BuildOperations({}, {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  struct Row
  {
    const char* name;
    tag_t       body;
    int         faceType;
    double      diameter, depth;
  };
  // A 90 degree cone narrows by as much radius as it is high: from radius 10 to radius 5 makes a
  // height of 5. The diameter expected is 10, the narrow end, since that is the hole below the
  // countersink.
  const std::vector<Row> rows = {
      {"the through wall", Vorn::Test::MakeBlockWithThroughHole(0.001, {}, 10.0).body, 4002, 10.0,
       40.0},
      {"the countersink cone", Vorn::Test::MakeCountersink(0.001, {}, 10.0, 20.0).body, 4003, 10.0,
       5.0},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    Kernel::SetBodyPart(r.body, m_part);
    // Found by the kernel's face type, 4002 for the cylinder and 4003 for the cone. The face is
    // the only geometry given to the hole, which has no sizes of its own.
    tag_t face = NULL_TAG;
    for (const tag_t f : VolumeCalculatorBase::getBodyFaces(r.body))
      if (VK_face_ask_type(f) == r.faceType)
        face = f;
    ASSERT_NE(face, NULL_TAG);
    HoleThrough* hole =
        Place(HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), m_cam.Operation("OP")), {});
    // The face has to be on the hole before the calculator takes it, as the measurement starts
    // from the feature's axial face.
    ASSERT_TRUE(hole->InsertEntity(face));
    TestInfer infer;
    infer.SetFeature(hole);
    // The frame goes in as the feature's own and comes back as the one found on the face; depth
    // and diameter start at -1, the sign for not known.
    CSYS_s frame    = CSYSUtils::GetFeatureCsys(hole);
    double depth    = -1.0;
    double diameter = -1.0;
    EXPECT_TRUE(infer.InferAxialParameters(hole, frame, depth, diameter));
    EXPECT_NEAR(diameter, r.diameter, 1e-6);
    EXPECT_NEAR(depth, r.depth, 1e-6);
    // Only that the axis is vertical is checked. The sign is left open, as a cylinder or cone can
    // be followed either way.
    EXPECT_NEAR(std::fabs(frame.matrix[8]), 1.0, 1e-9);
  }
  // Nothing to measure: no frame, no answer, nothing changed.
  HoleThrough* bare = WithGeometry(
      Place(HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), m_cam.Operation("OP")), {}));
  TestInfer infer;
  infer.SetFeature(bare);
  CSYS_s frame    = CSYSUtils::GetFeatureCsys(bare);
  double depth    = -1.0;
  double diameter = -1.0;
  // This hole got no axial face to start from. The answer is false and the -1 stays, so a caller
  // can still see that nothing was measured.
  EXPECT_FALSE(infer.InferAxialParameters(bare, frame, depth, diameter));
  EXPECT_DOUBLE_EQ(diameter, -1.0);
}
