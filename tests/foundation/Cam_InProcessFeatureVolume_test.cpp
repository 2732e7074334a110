// The cut volume of in-process features, driven the way the host drives it: operations of a real
// setup in program order, calculators (doubles of the cut-volume subsystem) that build real kernel
// pockets and mark their faces with the kernel attributes the calculators write, and a workpiece
// double whose "Cutting Volume" record lists those faces. Heights are checked against the pocket's
// dimensions.
#include "foundation/Cam_InProcessFeature.h"

#include "FeatureTestSupport.h"
#include "cam/Opr.h"
#include "fbm/Diagnostics.h"
#include "fbm/DiagnosticsObject.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_IPWServices.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "om/Update.h"
#include "part/Zor.h"
#include "support/CamFixture.h"
#include "support/KernelFixtures.h"

#include <cmath>
#include <cstdlib>
#include <map>

using namespace Vorn;
using namespace Vorn::Cam;

namespace Vorn::InProcessVolumeTest
{
class Machining : public Schema::Generated<Machining, Feature, IMachiningFeature>
{
  MF_SCHEMA_CLASS(Machining);

public:
  static constexpr const char* kClassName = "Vorn::InProcessVolumeTest::Machining";
  static int                   ThisClassId;
  int                          ask_entity_subtype() const override { return 14; }

  static Machining* Create(OM::TaggedObject* owner, const char* name, tag_t face)
  {
    Machining* m = Schema::NewObject<Machining>();
    m->InitCreateFeature(owner);
    m->SetObjectTypeImpl("ZQPOCKET");
    m->SetName(name);
    m->InsertEntity(face);
    m->AddRole("FACES_CYLINDER_1", {face});
    return m;
  }

protected:
  Machining() = default;
};
int Machining::ThisClassId = 0;

void Register()
{
  static const Schema::SchemaRegistration registration(
      "Vorn::InProcessVolumeTest", 1, {Schema::Describe<Machining>(100, 0x0, Feature::kClassName)});
}
} // namespace Vorn::InProcessVolumeTest

namespace
{
using InProcessVolumeTest::Machining;
using List = std::vector<IInProcessFeature*>;

constexpr int kCutCode   = 3935068; // a code of the cut-volume set
constexpr int kOtherCode = 3935001; // outside that set

// What the pocket calculator marks.
struct PocketMarks
{
  bool floor = true; // the bottom face is a floor (else unmarked)
  bool roles = true; // any role at all
  bool open  = true; // open/closed marks on the walls
};

// Shared by the doubles of one test: what ran, in order, and the records' faces.
struct World
{
  std::vector<std::string>                    runs;  // the features computed, by name
  std::vector<std::string>                    calls; // the factory entries asked
  std::map<const OM::Object*, const Feature*> recordOwners;
  tag_t                                       part            = NULL_TAG;
  int                                         toolPathVolumes = 0;
  bool        setsStatus = true; // the calculator reports its status, as calculators must
  PocketMarks marks;
  // Pocket of 40 x 20 mm, floor at z = -8 mm, top at z = -3 mm (below the origin plane).
  double length = 40.0, width = 20.0, floorZ = -8.0, topZ = -3.0;
};

void mark(tag_t face, const char* name, int value)
{
  QB_ATTDEF_t definition = QB_ENTITY_null;
  ASSERT_EQ(QB_ATTDEF_find(name, &definition), 0);
  if (definition == QB_ENTITY_null)
  {
    static const int kOwners[] = {QB_CLASS_face};
    static const int kFields[] = {QB_FIELD_type_int_c};
    QB_ATTDEF_sf_t   sf{name, QB_ATTDEF_class_01, 1, kOwners, 1, kFields};
    ASSERT_EQ(QB_ATTDEF_create(&sf, &definition), 0);
  }
  QB_ATTRIB_t attrib = QB_ENTITY_null;
  ASSERT_EQ(QB_ATTRIB_create_empty(face, definition, &attrib), 0);
  ASSERT_EQ(QB_ATTRIB_set_ints(attrib, 0, 1, &value), 0);
}

// The cut-volume calculator of an in-process feature: builds the pocket, marks its faces, reports
// a cut-volume diagnostic and the computed status as the calculators do; its workpiece side
// makes the "Cutting Volume" record that lists the pocket's faces.
class PocketCalculator : public FeatureTest::CylinderCalculator
{
public:
  PocketCalculator(World& world, InProcessFeature* owner)
      : CylinderCalculator(1.0, 1.0), m_world(world), m_feature(owner)
  {
  }
  std::vector<int> CreateFeatureBodies() override
  {
    m_world.runs.push_back(m_feature->GetName().str());
    QB_AXIS2_sf_t basis{};
    basis.location.coord[2]      = m_world.floorZ * 0.001;
    basis.axis.coord[2]          = 1.0;
    basis.ref_direction.coord[0] = 1.0;
    QB_BODY_t body               = 0;
    EXPECT_EQ(QB_BODY_create_solid_block(m_world.length * 0.001, m_world.width * 0.001,
                                         (m_world.topZ - m_world.floorZ) * 0.001, &basis, &body),
              0);
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(body, faces);
    for (tag_t face : faces)
    {
      double n[3] = {0, 0, 0};
      VK_get_planar_face_normal(face, n);
      if (!m_world.marks.roles)
        continue;
      if (n[2] > 0.5)
        mark(face, "Vorn/CutVolume_FaceRole", 3);
      else if (n[2] < -0.5)
      {
        if (m_world.marks.floor)
          mark(face, "Vorn/CutVolume_FaceRole", 1);
      }
      else
      {
        mark(face, "Vorn/CutVolume_FaceRole", 2);
        // +x open, -x and +y closed, -y without a mark.
        if (m_world.marks.open && n[1] > -0.5)
          mark(face, "Vorn/CutVolume_FaceOpen", n[0] > 0.5 ? 1 : 0);
      }
    }
    Mfg::Core::Diagnostics::GetLogger()->LogDiagnostic(m_feature, 1, kCutCode, true);
    if (m_world.setsStatus)
      m_feature->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
    // The workpiece side: the record of this run lists the pocket's faces.
    const tag_t record =
        MODL_create_feature(m_world.part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 1, 1, 1});
    m_world.recordOwners[FREC_ask_frec(record)->Parms()] = m_feature;
    m_feature->SetVolume(record);
    return {static_cast<int>(body)};
  }

private:
  World&            m_world;
  InProcessFeature* m_feature;
};

// The face analysis of the cut-volume subsystem, for the sorting by normals: planar faces by their
// kernel normal against the direction.
class NormalAnalysis : public IFaceAnalysis
{
public:
  void SetLogProgress(bool) override {}
  bool AskClosedAdjacent(const std::vector<tag_t>&, const tag_t*, const std::vector<tag_t>&,
                         const tag_t*, std::vector<tag_t>&) override
  {
    return false;
  }
  void AskAdjacentFaces(const std::vector<tag_t>&, const std::vector<tag_t>&,
                        std::vector<tag_t>&) override
  {
  }
  bool ClassifyFacesByNormal(const std::vector<tag_t>& faces, const Math::Vector3& d,
                             std::vector<tag_t>& same, std::vector<tag_t>& other,
                             std::vector<tag_t>& opposite) override
  {
    for (tag_t face : faces)
    {
      double n[3] = {0, 0, 0};
      if (!VK_get_planar_face_normal(face, n))
        other.push_back(face);
      else if (n[0] * d[0] + n[1] * d[1] + n[2] * d[2] > 1.0 - 1e-9)
        same.push_back(face);
      else if (n[0] * d[0] + n[1] * d[1] + n[2] * d[2] < -1.0 + 1e-9)
        opposite.push_back(face);
      else
        other.push_back(face);
    }
    return true;
  }
  bool IsPlanarFace(tag_t) override { return true; }
  bool AskFaceMidPointAndNormal(tag_t, Math::Point3&, Math::Vector3&) override { return false; }
  bool IsNormalParallel(tag_t, const Math::Vector3&) override { return false; }
  bool IsNormalPerpendicular(tag_t, const Math::Vector3&) override { return false; }
  bool AskVertexCentroid(tag_t, Math::Point3&) override { return false; }
  bool GetLogProgress() const override { return false; }
};

class InProcessFeatureVolumeTest : public FeatureTest::FeatureTestBase
{
protected:
  void SetUp() override
  {
    InProcessVolumeTest::Register();
    RegisterInProcessFeatureSchema();
    FeatureTestBase::SetUp();
    m_world.part = m_part;
    IPWServices::Entries ipw;
    ipw.operations = [](SETUP* setup, std::vector<OM::Object*>& out)
    {
      std::vector<OPR*> ops;
      setup->GetProgramOrder(ops);
      out.assign(ops.begin(), ops.end());
    };
    ipw.faces = [this](const OM::Object* parms, std::vector<tag_t>& out)
    {
      // The faces of the feature's cut-volume bodies as they are kept.
      auto it = m_world.recordOwners.find(parms);
      if (it == m_world.recordOwners.end())
        return;
      for (tag_t body : it->second->GetSolidBodiesRange())
      {
        std::vector<tag_t> faces;
        VK_body_ask_faces_sm(body, faces);
        out.insert(out.end(), faces.begin(), faces.end());
      }
    };
    ipw.createCutRecord = [this](const IFeature*, ::PARAM*)
    {
      const tag_t record =
          MODL_create_feature(m_part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 1, 1, 1});
      return FREC_ask_frec(record);
    };
    ipw.toolPathVolume = [this](OPR*, IFeature*) { ++m_world.toolPathVolumes; };
    IPWServices::Register(ipw);
    VolumeCalculatorEntries::Entries calculators;
    calculators.adjustToIPW = [this](IInProcessFeature* f) -> VolumeCalculatorEntries::Calculator
    {
      m_world.calls.push_back("adjust");
      return std::make_unique<PocketCalculator>(m_world, dynamic_cast<InProcessFeature*>(f));
    };
    calculators.cutterAtDepth = [this](IFeature*, bool, bool)
    {
      m_world.calls.push_back("cutter");
      return VolumeCalculatorEntries::Calculator();
    };
    calculators.parametricFeature = [this](IFeature*, bool, bool)
    {
      m_world.calls.push_back("parametric");
      return VolumeCalculatorEntries::Calculator();
    };
    calculators.faceAnalysis = [] { return std::make_unique<NormalAnalysis>(); };
    VolumeCalculatorEntries::Register(calculators);
    UPDATE_do_update();
  }
  void TearDown() override
  {
    VolumeCalculatorEntries::Reset();
    IPWServices::Reset();
    FeatureTestBase::TearDown();
  }

  // Operations P, Q, R in PROGRAM in this order, of the class and with the tool given.
  Vorn::Test::CamContext cam(const char* className = "OPR", int toolType = 2, int toolSubtype = 0)
  {
    Vorn::Test::CamSetupSpec spec;
    spec.groups = {{"PROGRAM", "NCTASK", "", {}}};
    spec.tools  = {{"TOOL", toolType, toolSubtype, "", {}}};
    Vorn::Test::CamParamValues values;
    values.ints[7478]    = 1;
    values.strings[8100] = {"FACES_CYLINDER_1"};
    for (const char* name : {"P", "Q", "R"})
      spec.operations.push_back({name, className, "PROGRAM", "", "", "TOOL", values});
    return Vorn::Test::BuildCamContext(spec, m_part);
  }

  tag_t holeFace()
  {
    const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(0.001);
    std::vector<tag_t>        all;
    VK_body_ask_faces_sm(block.body, all);
    for (tag_t face : all)
      if (VK_face_ask_type(face) == 4002)
        return face;
    ADD_FAILURE() << "no hole face";
    return NULL_TAG;
  }

  InProcessFeature* bind(Machining* m, OPR* op, const char* name)
  {
    InProcessFeature* f = InProcessFeatureFactory::Create(m, op);
    f->SetName(name);
    op->AddInProcessFeature(f);
    return f;
  }

  static std::vector<int> codes(const InProcessFeature* f)
  {
    std::vector<int> out;
    if (auto set = Mfg::Core::DiagnosticsObject::GetDiagnostics(f, false))
      for (const Mfg::Core::DiagnosticsObject* d : *set)
        out.push_back(d->GetCode());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Faces' heights along z, in millimetres.
  static std::vector<double> heights(const std::vector<tag_t>& faces)
  {
    std::vector<double> out;
    for (tag_t face : faces)
    {
      auto   interrogator = IEntityInterrogatorFactory::Create(face, NULL_TAG, 7);
      double p[3]         = {0, 0, 0};
      EXPECT_TRUE(interrogator && interrogator->GetPosition(p));
      out.push_back(p[2]);
    }
    return out;
  }

  World m_world;
};

TEST_F(InProcessFeatureVolumeTest, CreateCutVolumeComputesTheInterferingPredecessorsFirst)
{
  Vorn::Test::CamContext c    = cam();
  Machining*             hole = Machining::Create(part(), "POCKET", holeFace());
  InProcessFeature*      p    = bind(hole, c.Operation("P"), "P1");
  InProcessFeature*      q    = bind(hole, c.Operation("Q"), "Q1");
  InProcessFeature*      r    = bind(hole, c.Operation("R"), "R1");
  UPDATE_do_update();
  m_world.runs.clear();
  List predecessors;
  r->GetInterferingPredecessors(predecessors);
  ASSERT_EQ(predecessors, (List{p, q}));

  EXPECT_TRUE(r->CreateCutVolume());
  EXPECT_EQ(m_world.runs, (std::vector<std::string>{"P1", "Q1", "R1"}));
  for (InProcessFeature* f : {p, q, r})
  {
    EXPECT_TRUE(f->IsCutVolumeUpToDate());
    EXPECT_EQ(f->GetNumberSolidBodies(), 1);
    EXPECT_NE(f->GetCutVolume(), nullptr);
    // The calculator's body became the feature's solid: 40 x 20 x 5 mm.
    EXPECT_NEAR(f->GetVolumetricSize(), 40.0 * 20.0 * 5.0, 1e-6);
  }
  // Up to date: nothing runs.
  EXPECT_FALSE(r->CreateCutVolume());
  EXPECT_EQ(m_world.runs.size(), 3u);

  // Q goes stale (and so does its interfering successor R); P is computed already.
  m_world.runs.clear();
  q->SetGeometryStatus(FTR_GEOMETRY_NOT_GENERATED);
  EXPECT_FALSE(r->IsCutVolumeUpToDate());
  EXPECT_TRUE(r->CreateCutVolume());
  EXPECT_EQ(m_world.runs, (std::vector<std::string>{"Q1", "R1"}));

  // A feature marked computed answers false at once, whatever its predecessors' state.
  m_world.runs.clear();
  p->SetGeometryStatus(FTR_GEOMETRY_NOT_GENERATED);
  r->Lock(true);
  EXPECT_FALSE(r->CreateCutVolume());
  EXPECT_TRUE(m_world.runs.empty());
  r->Lock(false);

  // Only the root and work part computes.
  Part::Context::SetWorkPart(NULL_TAG);
  EXPECT_FALSE(p->CreateCutVolume());
  EXPECT_TRUE(m_world.runs.empty());
}

TEST_F(InProcessFeatureVolumeTest, FacesByRoleAndHeightsOfAPocket)
{
  Vorn::Test::CamContext c = cam();
  InProcessFeature*      f =
      bind(Machining::Create(part(), "POCKET", holeFace()), c.Operation("P"), "P1");
  UPDATE_do_update();
  ASSERT_TRUE(f->CreateCutVolume());

  std::vector<tag_t> all, floors, walls, open, closed, tops;
  f->GetCutVolumeFaces(all);
  f->GetFloorFaces(floors);
  f->GetWallFaces(walls);
  f->GetOpenWallFaces(open);
  f->GetClosedWallFaces(closed);
  f->GetTopFaces(tops);
  EXPECT_EQ(all.size(), 6u);
  ASSERT_EQ(floors.size(), 1u);
  EXPECT_EQ(walls.size(), 4u);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(closed.size(), 2u); // the wall without a mark is neither open nor closed
  ASSERT_EQ(tops.size(), 1u);
  EXPECT_NEAR(heights(floors)[0], -8.0, 1e-9);
  EXPECT_NEAR(heights(tops)[0], -3.0, 1e-9);
  double n[3] = {0, 0, 0};
  VK_get_planar_face_normal(open[0], n);
  EXPECT_NEAR(n[0], 1.0, 1e-12);

  // The tool axis is z: the floor is 8 mm below the origin plane and 5 mm below the top, also
  // though both lie below the origin plane.
  EXPECT_NEAR(f->GetMinZ(), -8.0, 1e-9);
  EXPECT_NEAR(f->GetFloorThickness(), 5.0, 1e-9);

  // Out-parameters are cleared first.
  std::vector<tag_t> reused = {tops[0], tops[0]};
  f->GetFloorFaces(reused);
  EXPECT_EQ(reused, floors);
}

TEST_F(InProcessFeatureVolumeTest, WallsGiveTheHeightWithoutAFloorAndUnmarkedFacesNone)
{
  Vorn::Test::CamContext c = cam();
  InProcessFeature*      f =
      bind(Machining::Create(part(), "POCKET", holeFace()), c.Operation("P"), "P1");
  UPDATE_do_update();
  m_world.marks.floor = false;
  ASSERT_TRUE(f->CreateCutVolume());
  std::vector<tag_t> floors;
  f->GetFloorFaces(floors);
  EXPECT_TRUE(floors.empty());
  // The walls' centroids lie halfway up the pocket.
  EXPECT_NEAR(f->GetMinZ(), -5.5, 1e-9);
  EXPECT_FALSE(reported("!vecFaces.empty()"));

  // A volume whose faces carry no marks has no floor, wall or top: the contract check reports
  // and no height comes out.
  m_world.marks.roles = false;
  f->SetGeometryStatus(FTR_GEOMETRY_NOT_GENERATED);
  ASSERT_TRUE(f->CreateCutVolume());
  std::vector<tag_t> all, walls, tops;
  f->GetCutVolumeFaces(all);
  f->GetWallFaces(walls);
  f->GetTopFaces(tops);
  EXPECT_EQ(all.size(), 6u);
  EXPECT_TRUE(walls.empty());
  EXPECT_TRUE(tops.empty());
  EXPECT_NEAR(f->GetMinZ(), 1e19, 1e-10 * 1e19);
  EXPECT_TRUE(reported("!vecFaces.empty()"));
  EXPECT_EQ(f->GetFloorThickness(), 0.0);
  EXPECT_TRUE(reported("!vecTopFaces.empty()"));

  // No record: no faces.
  f->SetVolume(NULL_TAG);
  f->GetCutVolumeFaces(all);
  EXPECT_TRUE(all.empty());
  EXPECT_EQ(f->GetCutVolume(), nullptr);
}

TEST_F(InProcessFeatureVolumeTest, ARecomputationReplacesOnlyTheCutVolumeDiagnostics)
{
  Vorn::Test::CamContext c = cam();
  InProcessFeature*      f =
      bind(Machining::Create(part(), "POCKET", holeFace()), c.Operation("P"), "P1");
  UPDATE_do_update();
  auto* logger = Mfg::Core::Diagnostics::GetLogger();
  logger->LogDiagnostic(f, 2, 3935070, true); // a cut-volume finding of an earlier run
  logger->LogDiagnostic(f, 1, kOtherCode, true);
  ASSERT_EQ(codes(f), (std::vector<int>{kOtherCode, 3935070}));
  ASSERT_TRUE(f->CreateCutVolume());
  // The earlier run's finding went; this run's and the other one stay.
  EXPECT_EQ(codes(f), (std::vector<int>{kOtherCode, kCutCode}));
  UPDATE_do_update();
  EXPECT_EQ(codes(f), (std::vector<int>{kOtherCode, kCutCode}));
}

TEST_F(InProcessFeatureVolumeTest, ACalculatorThatLeavesTheStatusStaleIsAContractFailure)
{
  Vorn::Test::CamContext c = cam();
  InProcessFeature*      f =
      bind(Machining::Create(part(), "POCKET", holeFace()), c.Operation("P"), "P1");
  UPDATE_do_update();
  m_world.setsStatus = false;
  EXPECT_TRUE(f->CreateCutVolume());
  EXPECT_TRUE(reported("Inprocess feature is not allowed to have the status "
                       "FTR_GEOMETRY_NOT_GENERATED anymore"));
  // The body was kept all the same, and the volume is still asked for again.
  EXPECT_EQ(f->GetNumberSolidBodies(), 1);
  EXPECT_FALSE(f->IsCutVolumeUpToDate());
}

TEST_F(InProcessFeatureVolumeTest, TheUpdateChoosesTheCalculatorByOperationAndTool)
{
  struct Case
  {
    const char* className;
    int         subtype;
    const char* expected;
  };
  const Case cases[] = {{"OPR", 12, "parametric"},
                        {"Vorn::Cam::HoleDrilling", 0, "parametric"},
                        {"Vorn::Cam::HoleDrilling", 12, "cutter"}, // step drill
                        {"Vorn::Cam::HoleDrilling", 15, "cutter"}, // boring bar
                        {"Vorn::Cam::HoleDrilling", 16, "parametric"}};
  for (const Case& k : cases)
  {
    SCOPED_TRACE(std::string(k.className) + " " + std::to_string(k.subtype));
    OM::ResetSessionForTesting();
    m_part                   = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    m_world.part             = m_part;
    Vorn::Test::CamContext c = cam(k.className, 2, k.subtype);
    InProcessFeature*      f =
        bind(Machining::Create(part(), "POCKET", holeFace()), c.Operation("P"), "P1");
    UPDATE_do_update();
    m_world.calls.clear();
    // A computed feature is brought up to date by the object-model update.
    f->Lock(true);
    UPDATE_do_update();
    EXPECT_EQ(m_world.calls, std::vector<std::string>{k.expected});
  }
}

TEST_F(InProcessFeatureVolumeTest, ClassifyFacesAgainstTheFeatureAxis)
{
  Vorn::Test::CamContext c = cam();
  InProcessFeature*      f =
      bind(Machining::Create(part(), "POCKET", holeFace()), c.Operation("P"), "P1");
  UPDATE_do_update();
  ASSERT_TRUE(f->CreateCutVolume());
  std::vector<tag_t> floors, tops, walls;
  f->GetFloorFaces(floors);
  f->GetTopFaces(tops);
  f->GetWallFaces(walls);
  Math::Vector3 z;
  if (!f->GetAxisZ(z))
  {
    // Without an axis every face is "other".
    std::vector<tag_t> first, second, third;
    EXPECT_FALSE(f->ClassifyFaces(false, first, second, third));
    EXPECT_EQ(second.size(), 6u);
    Math::Point3  origin(0, 0, 0);
    Math::Vector3 x(1, 0, 0), y(0, 1, 0);
    ASSERT_TRUE(f->SetCoordinateSystem(origin, x, y));
    ASSERT_TRUE(f->GetAxisZ(z));
  }
  ASSERT_NEAR(z[2], 1.0, 1e-12);
  for (bool flip : {false, true})
  {
    SCOPED_TRACE(flip);
    std::vector<tag_t> first, second, third;
    ASSERT_TRUE(f->ClassifyFaces(flip, first, second, third));
    EXPECT_EQ(first, flip ? floors : tops);
    EXPECT_EQ(third, flip ? tops : floors);
    EXPECT_EQ(second.size(), walls.size());
  }
  // No face analysis available.
  VolumeCalculatorEntries::Entries none = VolumeCalculatorEntries::Get();
  none.faceAnalysis                     = nullptr;
  VolumeCalculatorEntries::Register(none);
  std::vector<tag_t> first, second, third;
  EXPECT_FALSE(f->ClassifyFaces(false, first, second, third));
  EXPECT_TRUE(first.empty() && second.empty() && third.empty());
}

TEST_F(InProcessFeatureVolumeTest, HighlightShowsTheCutVolumeBodiesAndBlanksThemAgain)
{
  Vorn::Test::CamContext c = cam();
  InProcessFeature*      f =
      bind(Machining::Create(part(), "POCKET", holeFace()), c.Operation("P"), "P1");
  UPDATE_do_update();
  ASSERT_TRUE(f->CreateCutVolume());
  const std::vector<tag_t> bodies = f->GetSolidBodiesRange();
  ASSERT_EQ(bodies.size(), 1u);
  for (bool on : {true, false})
  {
    SCOPED_TRACE(on);
    Display::Recorder::Get().Clear();
    f->highlight(Display::HighlightContext(on));
    const auto& calls = Display::Recorder::Get().previewBlankCalls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().blank, !on);
    EXPECT_EQ(calls.back().bodies, bodies);
  }
}

TEST_F(InProcessFeatureVolumeTest, FeatureDepthFromItsAttribute)
{
  Vorn::Test::CamContext c = cam();
  InProcessFeature*      f =
      bind(Machining::Create(part(), "POCKET", holeFace()), c.Operation("P"), "P1");
  EXPECT_EQ(f->GetFeatureDepth(), 0.0);
  ASSERT_TRUE(f->AddAttributeDoubleValue("Depth", false, 12.5));
  EXPECT_EQ(f->GetFeatureDepth(), 12.5);
}

TEST_F(InProcessFeatureVolumeTest, PreviewMakesARecordInsteadOfRunningACalculator)
{
  // The preview switch is read once per process: run in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("TELV_CAM_CUT_VOLUME_PREVIEW", "1", 1);
        Vorn::Test::CamContext c = cam();
        InProcessFeature*      f =
            bind(Machining::Create(part(), "POCKET", holeFace()), c.Operation("P"), "P1");
        UPDATE_do_update();
        ZOR::ClearRecordedCalls();
        m_world.calls.clear();
        const bool made   = f->CreateCutVolume();
        const bool record = f->GetCutVolume() != nullptr;
        bool       told   = false;
        for (const ZOR::CallRecord& call : ZOR::RecordedCalls())
          told = told || (call.interfaceName == "ZQOpen.Features.Feature" && call.journalled &&
                          call.tags == std::vector<tag_t>{f->GetVolume()});
        const bool  noRun = m_world.runs.empty() && f->GetNumberSolidBodies() == 0;
        const tag_t first = f->GetVolume();
        // The preview counts as computed: asking again makes no second record.
        const bool again = f->CreateCutVolume();
        const int  code  = (made ? 0 : 1) | (record ? 0 : 2) | (told ? 0 : 4) | (noRun ? 0 : 8) |
                         (m_world.toolPathVolumes == 1 ? 0 : 16) | (!again ? 0 : 32) |
                         (f->GetVolume() == first ? 0 : 64);
        std::fflush(nullptr);
        std::_Exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}
} // namespace
