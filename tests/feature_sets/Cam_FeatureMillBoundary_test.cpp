// Part boundaries of milling-boundary groups from the features of a modelled plate: a closed
// boundary on the floor of each pocket and blind hole, open and off-axis features listed with
// their reason, the boundary type and the axis from the group and its operations, a floor-only
// feature's face boundary; what stays when a run fails; saved, reloaded and undone.
#include "DistributionTestSupport.h"

#include "feature_sets/Cam_FeatureBoundaryEngine.h"
#include "feature_sets/Cam_FeatureBoundaryUtils.h"
#include "foundation/obrix_error_codes.h"
#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "ncfeat/NCFEAT.h"
#include "om/ClassRegistrant.h"
#include "om/Undo.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <filesystem>
#include <stdexcept>

using namespace Vorn;

namespace
{
// A record whose access vectors cannot be asked: the host raises the code given (0: a foreign
// exception).
class FailingRecord : public Cam::Schema::Generated<FailingRecord, NCFEAT>
{
  MF_SCHEMA_CLASS(FailingRecord);

public:
  static constexpr const char* kClassName  = "Vorn::DistributionTest::FailingRecord";
  inline static int            ThisClassId = 0;
  // Static, so a test chooses the failure before it creates the record, and the setting holds for
  // later records until it is changed.
  inline static int            code        = 0;

  // The record gets the name POCKET and real faces, so it looks like an ordinary feature until its
  // access vectors are asked for.
  static FailingRecord* Create(tag_t owner, const std::vector<tag_t>& faces)
  {
    auto* record = Cam::Schema::NewObject<FailingRecord>();
    record->init_object(owner, UString("POCKET"), faces, NULL_TAG);
    return record;
  }
  int ask_vectors(std::vector<Math::Vector3>&, std::vector<Math::Point3>&) override
  {
    if (code)
      ERROR_RAISE(code);
    throw std::runtime_error("lost");
  }

protected:
  FailingRecord() = default;
};

// A kind of milling-boundary group of its own (not served by the milling-boundary handler).
class MillBndKind : public MILL_bnd
{
public:
  // An id of its own is what tells this kind from MILL_bnd in a comparison of class ids, although
  // it inherits all its behaviour. The registration in SetUp is given the address of this
  // variable.
  static int ThisClassId;
};
int MillBndKind::ThisClassId = 0;

// Models a plate, puts features of it into a group, distributes them to a milling-boundary group
// and compares the resulting boundaries and listing lines. A test calls plate, then the slot and
// hole helpers, then build, before it asks for features. The boundary group gets a planar-milling
// operation below it, because the axis and the boundary type can depend on that operation.
class MillBoundaryEngine : public DistributionTest::Session
{
protected:
  void SetUp() override
  {
    DistributionTest::Session::SetUp();
    // SetUp runs before each test, but the static local makes the registration happen once in the
    // process. The same holds for the class registered below.
    static const Cam::Schema::SchemaRegistration failing(
        "Vorn::DistributionTest", 1,
        {Cam::Schema::Describe<FailingRecord>(100, 0x0, NCFEAT::kClassName)});
    static const bool kind = []
    {
      CamHost::RegisterCamClass("TEST_MILL_bnd_kind", &MillBndKind::ThisClassId, 900, 0, {},
                                "MILL_bnd", &OM::CreateCallbackFor<MillBndKind>,
                                &OM::SizeCallbackFor<MillBndKind>);
      return true;
    }();
    (void)kind;
    // The exception test expects an OBRIX error code to be listed as its message text, which the
    // error table supplies.
    OBRIX_init_error_table();
  }

  // Plate 120 x 80 x 30: pocket 40 x 30 x 10, slot 12 x 8 open at one end, flat-bottomed hole
  // 10 x 15 from the top, hole 8 x 20 from the side.
  void fourFeatures()
  {
    plate(120, 80, 30);
    m_pocket = slot(-30, 15, 40, 30, 10);
    // The slot is centred at x = 50 and 40 long, so it would reach x = 70 while the plate ends at
    // 60. It therefore breaks through the side and counts as open.
    m_slot   = slot(50, -25, 40, 12, 8);
    m_hole   = hole({-30, -20, 30, 0, 0, -1}, 10, 15);
    // Drilled along +X from the side face at x = -60, so its axis is at right angles to the
    // plate's Z axis and the distribution filters it out.
    m_side   = hole({-60, 0, 10, 1, 0, 0}, 8, 20);
    build();
  }
  static std::string nameOf(tag_t frec) { return FREC_ask_proper_name(frec).utf8(); }
  MILL_bnd*          groupWithPlanarMilling()
  {
    auto* bnd = make<MILL_bnd>("BND");
    under<PMOP_pm>(bnd, "PLANAR");
    return bnd;
  }
  static void expectKept(const std::vector<tag_t>&                     boundaries,
                         const std::vector<std::pair<double, double>>& lengthAndZ)
  {
    const std::vector<Kept> got = kept(boundaries);
    // The sizes are asserted first, so the loop cannot index past either vector. The comparison
    // goes by position, so the expected pairs must follow the order in which the features give
    // their boundaries.
    ASSERT_EQ(got.size(), lengthAndZ.size());
    for (std::size_t i = 0; i < got.size(); ++i)
    {
      EXPECT_TRUE(got[i].closed);
      EXPECT_NEAR(got[i].length, lengthAndZ[i].first, 1e-6);
      EXPECT_NEAR(got[i].z, lengthAndZ[i].second, 1e-6);
    }
  }

  tag_t m_pocket = NULL_TAG, m_slot = NULL_TAG, m_hole = NULL_TAG, m_side = NULL_TAG;
};

TEST_F(MillBoundaryEngine, PocketsAndBlindHolesGetClosedBoundariesOnTheirFloors)
{
  fourFeatures();
  Cam::CylindricalGeometry* features = group({m_pocket, m_slot, m_hole, m_side});
  MILL_bnd*                 bnd      = groupWithPlanarMilling();
  ASSERT_TRUE(manager()->CanDistribute(features, bnd));
  // Empties the listing so that the exact comparison below sees the lines of this run alone.
  System::ListingWindow::Clear();
  EXPECT_TRUE(manager()->Distribute(features, bnd));

  // The whole listing is fixed, including its order: the leading empty line, the heading with the
  // group's name, the features used, the features left out with their reason, and the result line
  // last.
  const std::vector<std::string> want = {"",
                                         "Distributing geometry: BND",
                                         "Feature(s) distributed :",
                                         nameOf(m_pocket),
                                         nameOf(m_hole),
                                         "Feature(s) not distributed :",
                                         "Feature " + nameOf(m_slot) + " is open",
                                         "Feature " + nameOf(m_side) +
                                             " is filtered out by tool axis.",
                                         "Set part boundaries."};
  EXPECT_EQ(listing(), want);
  // The pocket's rim 2 x (40 + 30) on its floor, the hole's circle of diameter 10 on its bottom.
  expectKept(partBoundaries(bnd), {{140.0, 20.0}, {10.0 * M_PI, 15.0}});
  const std::vector<Kept> got = kept(partBoundaries(bnd));
  // The pocket's rim consists of four sides, the hole's circle of one closed curve.
  EXPECT_EQ(got[0].items, 4);
  EXPECT_EQ(got[1].items, 1);
  EXPECT_EQ(got[0].type, 2) << "neither the group nor its operation gives a boundary type";
  // Asked of the operation and not of the group: the distribution writes to the group, and the
  // operation below must see the boundaries by inheritance.
  EXPECT_TRUE(NCGEOM_is_inherited_geom_type(bnd->ask_next_opr(nullptr), 3003));
}

TEST_F(MillBoundaryEngine, PartBoundariesAreSavedAndUndone)
{
  fourFeatures();
  Cam::CylindricalGeometry* features = group({m_pocket, m_hole});
  MILL_bnd*                 bnd      = groupWithPlanarMilling();
  // The group is looked up again by this tag after the undo, instead of going on with the old
  // pointer.
  const tag_t               bndTag   = bnd->Tag();
  UNDO_mark_t               mark     = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "distribute", &mark), 0);
  ASSERT_TRUE(manager()->Distribute(features, bnd));
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "boundaries.prt";
  // Saved before the undo, so the file holds the boundaries while the session loses them. The
  // reload further down then shows that they came from the file.
  PartFile::Save(m_modelled, path.string());
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_TRUE(partBoundaries(dynamic_cast<PARAM*>(OM_ask_object_of_tag(bndTag))).empty());

  OM::ResetSessionForTesting();
  const tag_t loaded = PartFile::Load(path.string());
  MILL_bnd*   again  = nullptr;
  for (const tag_t tag : PART_cycle_objects(loaded, MILL_bnd::ThisClassId))
    again = dynamic_cast<MILL_bnd*>(OM_ask_object_of_tag(tag));
  ASSERT_NE(again, nullptr);
  expectKept(partBoundaries(again), {{140.0, 20.0}, {10.0 * M_PI, 15.0}});
}

TEST_F(MillBoundaryEngine, TheBoundaryTypeComesFromTheGroupElseItsFirstOperation)
{
  struct Row
  {
    int group, operation; // -1 not set
    int type;
  };
  // The group's value wins when it is above 0. With 0 or nothing there, the operation decides, as
  // in the row 0/1, which gives 1. When both give 0 or nothing the result is 2.
  const Row rows[] = {{-1, -1, 2}, {1, -1, 1}, {-1, 3, 3}, {0, 1, 1}, {0, 0, 2}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(std::to_string(row.group) + "/" + std::to_string(row.operation));
    plate(100, 80, 30);
    const tag_t pocket = slot(0, 0, 40, 30, 10);
    build();
    MILL_bnd* bnd = groupWithPlanarMilling();
    // With -1 the parameter is left unset, which is a different state from a stored 0. The rows
    // cover both, because both must fall through to the operation.
    if (row.group >= 0)
      bnd->set_int_value(285, row.group);
    if (row.operation >= 0)
      bnd->ask_next_opr(nullptr)->set_int_value(285, row.operation);
    ASSERT_TRUE(manager()->Distribute(group({pocket}), bnd));
    const std::vector<Kept> got = kept(partBoundaries(bnd));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, row.type);
  }
}

TEST_F(MillBoundaryEngine, AFloorOnlyFeatureGetsTheFaceBoundaryOfItsFloor)
{
  plate(100, 80, 30);
  const tag_t pocket = slot(0, 0, 40, 30, 10);
  build();
  std::vector<tag_t> faces;
  FEAT_ask_kt_faces_of_frec(m_modelled, pocket, faces);
  tag_t floor = NULL_TAG;
  for (const tag_t face : faces)
  {
    double normal[3];
    // The normal is filled in only when the call succeeds, so the test on its Z component has to
    // come second. Among the pocket's faces the floor is the one facing up, while the walls have
    // horizontal normals.
    if (VK_get_planar_face_normal(face, normal) && normal[2] > 0.99)
      floor = face;
  }
  ASSERT_NE(floor, NULL_TAG);
  Cam::CylindricalGeometry* features = Cam::CylindricalGeometryFactory::Create(m_modelled);
  features->InsertFeature(Cam::Schema::GetInterface<Cam::IFeature>(
      NcfeatTest::TestRecord::Create(m_modelled, {floor}, NULL_TAG)));
  // A record of the floor alone, without access vectors.
  MILL_bnd* bnd = groupWithPlanarMilling();
  ASSERT_TRUE(manager()->Distribute(features, bnd));
  // The rim of the floor face measures 2 x (40 + 30) = 140, and it lies at 30 - 10 = 20, the same
  // boundary as the pocket gives with its walls.
  expectKept(partBoundaries(bnd), {{140.0, 20.0}});
}

TEST_F(MillBoundaryEngine, RunsThatCannotBuildSayWhyAndLeaveTheGroupsBoundaries)
{
  fourFeatures();
  setDebugLevel("2");
  struct Row
  {
    const char*      what;
    int              groupClass;
    // The first entry stands for the operation made with the group and is not written. Further
    // entries each add an operation with that axis kind, so {3, 5} gives two operations that
    // disagree.
    std::vector<int> axisKinds;
    int              toolAxisType; // -1 not set
    bool             onlySlot;
    // A line that the failed run must have listed. For the unknown tool-axis type this is just the
    // heading, so that row checks the refusal itself and not a reason.
    const char*      line;
  };
  const Row rows[] = {
      {"a kind of milling-boundary group",
       MillBndKind::ThisClassId,
       {3},
       -1,
       false,
       "Unsupported geometry group."},
      {"operations of different axis kinds",
       MILL_bnd::ThisClassId,
       {3, 5},
       -1,
       false,
       "Failed to distribute because of operation axis."},
      {"an unknown tool-axis type",
       MILL_bnd::ThisClassId,
       {3},
       4,
       false,
       "Distributing geometry: BND"},
      {"no feature gives a boundary",
       MILL_bnd::ThisClassId,
       {3},
       -1,
       true,
       "Failed to set part boundaries."},
  };
  Cam::CylindricalGeometry*                    pocketOnly = group({m_pocket});
  Cam::CylindricalGeometry*                    slotOnly   = group({m_slot});
  Cam::CylindricalGeometry*                    all = group({m_pocket, m_slot, m_hole, m_side});
  // The factory's raw pointer passes into a unique_ptr, so one engine serves all rows and is
  // deleted at the end.
  std::unique_ptr<Cam::IFeatureBoundaryEngine> engine(
      Cam::FeatureBoundaryUtils::CreateMillBoundaryEngine());
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    auto* bnd   = dynamic_cast<MILL_bnd*>(PARAM_create(row.groupClass, UString("BND")));
    OPR*  first = under<PMOP_pm>(bnd, "PLANAR");
    // What the group had from an earlier run stays when this one fails.
    EXPECT_EQ(engine->Generate(pocketOnly, bnd), row.groupClass == MILL_bnd::ThisClassId);
    // The second operation and the tool-axis type are set after the first run, so they spoil the
    // second run only.
    for (std::size_t i = 1; i < row.axisKinds.size(); ++i)
      OPR_set_axis_kind(under<PMOP_pm>(bnd, "PLANAR"), row.axisKinds[i]);
    if (row.toolAxisType >= 0)
      first->set_int_value(280, row.toolAxisType);
    const std::vector<tag_t> before = partBoundaries(bnd);
    System::ListingWindow::Clear();
    EXPECT_FALSE(engine->Generate(row.onlySlot ? slotOnly : all, bnd));
    EXPECT_TRUE(listed(row.line));
    // The tags are compared, so the same boundary objects have to be there still. Equal ones made
    // again would not pass.
    EXPECT_EQ(partBoundaries(bnd), before);
  }
}

TEST_F(MillBoundaryEngine, AnExceptionInARunIsListedWithItsTextAndNothingIsWritten)
{
  fourFeatures();
  struct Row
  {
    int         code;
    const char* text;
  };
  const Row rows[] = {
      {ERROR_OBRIX_workpiece_for_ncfeat_not_found,
       "Failed to copy machining feature, workpiece for machining feature not found."},
      {0, "+++Failure in unknown reason."}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.text);
    Cam::CylindricalGeometry* features = group({m_pocket, m_hole});
    MILL_bnd*                 bnd      = groupWithPlanarMilling();
    // A good run comes first, so the failing one has something it could damage.
    ASSERT_TRUE(manager()->Distribute(features, bnd));
    const std::vector<tag_t> before = partBoundaries(bnd);
    FailingRecord::code             = row.code;
    std::vector<tag_t> faces;
    FEAT_ask_kt_faces_of_frec(m_modelled, m_pocket, faces);
    // The failing record goes in behind two features that distribute well. The exception thus
    // comes from a set that is otherwise usable, and even so nothing of it may be written.
    features->InsertFeature(
        Cam::Schema::GetInterface<Cam::IFeature>(FailingRecord::Create(m_modelled, faces)));
    System::ListingWindow::Clear();
    EXPECT_FALSE(manager()->Distribute(features, bnd));
    EXPECT_TRUE(listed(row.text));
    // The success line must be missing, since the run ends before the boundaries are set.
    EXPECT_FALSE(listed("Set part boundaries."));
    EXPECT_EQ(partBoundaries(bnd), before);
  }
}

TEST_F(MillBoundaryEngine, TheGeometryAxisTypeTakesTheFeaturesAxisAndSetsTheToolPositions)
{
  fourFeatures();
  CCD_set_bnd_defaults(1, 1, 2);
  MILL_bnd*    bnd     = groupWithPlanarMilling();
  OPR*         op      = bnd->ask_next_opr(nullptr);
  const double down[3] = {0, 0, -1};
  // The operation's own axis points down although the pocket and the hole open upwards. With
  // parameter 280 at 2 both floors must still get their boundaries.
  op->set_tool_axis(down);
  op->set_int_value(280, 2);
  ASSERT_TRUE(manager()->Distribute(group({m_pocket, m_hole}), bnd));
  expectKept(partBoundaries(bnd), {{140.0, 20.0}, {10.0 * M_PI, 15.0}});
  // The five entries match the four sides of the pocket's rim plus the one circle of the hole.
  EXPECT_EQ(OPR_CGAP_ask_inherited_tool_positions(op), (std::vector<int>{2, 2, 2, 2, 2}));
}
} // namespace
