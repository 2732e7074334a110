// The object filters as process generation drives them: operations of a real setup with
// in-process features of records on kernel bodies, part geometry seen through component
// occurrences of an assembly, drilling paths generated from their holes; the part context around
// every collection of directions, the contract reports and the debug marker.
#include "engine/Cam_FilterFactory.h"

#include "FilterTestSupport.h"
#include "cam/ToolPath.h"
#include "fbm/IFilterReference.h"
#include "foundation/Cam_InProcessFeature.h"
#include "kernel/KernelBodies.h"
#include "om/ClassRegistrant.h"
#include "part/Display.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "support/CamFixture.h"
#include "support/KernelFixtures.h"
#include "sys/Debug.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

using namespace Vorn;
using Vorn::Cam::Fbm::FilterFactory;
using Vorn::FilterTest::MakeHoleRecord;

namespace
{
// Stands in for the in-process feature of a drilled hole: it gives its hole to the host's path
// generation of drilling operations.
class HoleStandIn : public CSO, public CamHost::IHoleGeometrySource
{
public:
  static int ThisClassId;
  double     x = 0, y = 0, top = 40;
  bool       GenerateHoleGeometry(double at[3], double axis[3], double* depth) override
  {
    at[0] = x, at[1] = y, at[2] = top;
    axis[0] = 0, axis[1] = 0, axis[2] = 1;
    *depth = 40;
    return true;
  }
  void* GetInterfaceByTypeInfo(const std::type_info& type) override
  {
    if (type == typeid(CamHost::IHoleGeometrySource))
      return static_cast<CamHost::IHoleGeometrySource*>(this);
    return CSO::GetInterfaceByTypeInfo(type);
  }
};
int HoleStandIn::ThisClassId = 0;

// An object that claims to be an in-process feature and implements none of its operations: the
// first one asked raises the host's error for an operation a class does not implement.
class HollowInProcessFeature : public CSO, public Cam::IInProcessFeature
{
public:
  static int        ThisClassId;
  const OM::Object* GetBaseOMObject() const override { return this; }
  OM::Object*       GetBaseOMObject() override { return this; }
  void*             GetInterfaceByTypeInfo(const std::type_info& type) override
  {
    if (type == typeid(Cam::IInProcessFeature))
      return static_cast<Cam::IInProcessFeature*>(this);
    return CSO::GetInterfaceByTypeInfo(type);
  }
};
int HollowInProcessFeature::ThisClassId = 0;

template <class T> void registerStandIn(const char* name, int number)
{
  static const auto reg = std::make_unique<OM::ClassRegistrant>(
      name, 0, nullptr, &T::ThisClassId, number, 0x0, nullptr, 0, nullptr, "Vorn::CSO",
      "Vorn::FilterTest::StandIns", 0, nullptr, 1, &OM::CreateCallbackFor<T>,
      &OM::SizeCallbackFor<T>, nullptr, OM::kEmptyLayoutChecksum);
}

// The work part is the assembly; it holds a setup with drilling operations and, besides bodies of
// its own, occurrences of a component whose body is a block with a through hole.
class ObjectFilterSession : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    FilterTest::RegisterFilterRecordSchema();
    Cam::RegisterInProcessFeatureSchema();
    registerStandIn<HoleStandIn>("Vorn::FilterTest::HoleStandIn", 1);
    registerStandIn<HollowInProcessFeature>("Vorn::FilterTest::HollowInProcessFeature", 2);
    SETUP_set_current_setup(nullptr);
    System::Debug::ResetForTests();
    Display::Recorder::Get().Clear();

    Vorn::Test::CamSetupSpec spec = Vorn::Test::ThreeOperationSetup();
    for (const char* name : {"DRILL_A", "DRILL_B", "DRILL_C", "DRILL_D", "DRILL_REF"})
    {
      spec.operations.push_back(spec.operations[1]);
      spec.operations.back().name = name;
    }
    m_cam = Vorn::Test::BuildCamContext(spec, m_part);

    m_factor        = PART_ask_part_to_kernel_scale(m_part);
    m_ownBody       = Vorn::Test::MakeBlockWithThroughHole(m_factor).body;
    m_component     = PART_create_part("component", PART_millimetres);
    m_componentBody = Vorn::Test::MakeBlockWithThroughHole(m_factor).body;
    Vorn::Test::Check(Kernel::SetBodyPart(m_ownBody, m_part), "assembly body");
    Vorn::Test::Check(Kernel::SetBodyPart(m_componentBody, m_component), "component body");
    ASSERT_EQ(Part::Context::GetCoreWorkPartTag(), m_part);
  }
  void TearDown() override
  {
    System::Debug::ResetForTests();
    SETUP_set_current_setup(nullptr);
    Session::TearDown();
  }

  // The component's body as seen through a new occurrence placed by the transform.
  tag_t placed(const OCC_transform_t& transform) const
  {
    return OCC_find_occurrence(OCC_create_part_occurrence(m_part, m_component, transform),
                               m_componentBody);
  }
  OPR* operation(const char* name, const std::vector<tag_t>& partGeometry) const
  {
    OPR* op = m_cam.Operation(name);
    EXPECT_NE(op, nullptr) << name;
    EXPECT_TRUE(op->set_tag_vla(3000, partGeometry)) << name;
    return op;
  }
  static Memory::SharedPtr<Mfg::Core::IFilter> make(FilterFactory::FBM_FILTERS kind)
  {
    auto filter = FilterFactory::MakeFilter(kind, "", true);
    EXPECT_TRUE(filter);
    return filter;
  }
  static void setReferences(const Memory::SharedPtr<Mfg::Core::IFilter>& filter,
                            const std::vector<OM::Object*>&              references)
  {
    auto config = Memory::DynamicCast<Mfg::Core::IFilterReference>(filter);
    ASSERT_TRUE(config);
    config->SetReferences(references);
  }
  static bool reported(const std::string& text)
  {
    for (const auto& r : System::Assert::Reports())
      if (r.text == text)
        return true;
    return false;
  }

  Vorn::Test::CamContext m_cam;
  double                 m_factor        = 0.001;
  tag_t                  m_ownBody       = NULL_TAG;
  tag_t                  m_component     = NULL_TAG;
  tag_t                  m_componentBody = NULL_TAG;
};

class FilterObjectDirection : public ObjectFilterSession
{
protected:
  static Cam::InProcessFeature* bind(Cam::IMachiningFeature* feature, OPR* op,
                                     Cam::FtrGeometryStatus              status,
                                     Cam::IInProcessFeature::SenseStatus sense)
  {
    Cam::InProcessFeature* f = Cam::InProcessFeatureFactory::Create(feature, op);
    op->AddInProcessFeature(f);
    f->SetGeometryStatus(status);
    f->SetSenseStatus(sense);
    return f;
  }
  Cam::IMachiningFeature* hole(Math::Point3 origin, Math::Vector3 z) const
  {
    return MakeHoleRecord(m_part, "ZQHOLE", m_ownBody, origin, z);
  }
  static bool setAxis(OPR* op, const double axis[3]) { return op->set_tool_axis(axis); }

  Memory::SharedPtr<Mfg::Core::IFilter> m_filter = make(FilterFactory::FILTER_OBJECT_DIRECTION);
};

class FilterObjectShortestDistance : public ObjectFilterSession
{
protected:
  void SetUp() override
  {
    ObjectFilterSession::SetUp();
    OCC_transform_t moved;
    moved.translation[0] = 200.0;
    m_still              = placed(OCC_transform_t{});
    m_moved              = placed(moved);
    // Path ends and starts 5 above the hole's top (the clearance): the reference ends at
    // (210, 0, 45), which is (10, 0, 45) in the component.
    m_ref = drilling("DRILL_REF", {m_moved}, 210.0);
    m_a   = drilling("DRILL_A", {m_still}, 10.0);
    m_b   = drilling("DRILL_B", {m_moved}, 210.0);
    m_c   = drilling("DRILL_C", {m_still}, 10.0);
    m_d   = operation("DRILL_D", {m_still}); // no hole, so no path
    setReferences(m_filter, {m_ref});
  }
  OPR* drilling(const char* name, const std::vector<tag_t>& partGeometry, double x) const
  {
    OPR*  op   = operation(name, partGeometry);
    auto* hole = static_cast<HoleStandIn*>(
        OM::ObjectFactory::CreateObject(HoleStandIn::ThisClassId, 0, nullptr));
    hole->x = x;
    op->AddInProcessFeature(hole);
    EXPECT_TRUE(OPR_generate_tool_path(op)) << name;
    return op;
  }
  std::vector<OM::Object*> nearest(const std::vector<OM::Object*>& objects)
  {
    return m_filter->Evaluate(objects);
  }

  Memory::SharedPtr<Mfg::Core::IFilter> m_filter =
      make(FilterFactory::FILTER_OBJECT_SHORTEST_DISTANCE);
  tag_t m_still = NULL_TAG, m_moved = NULL_TAG;
  OPR * m_ref = nullptr, *m_a = nullptr, *m_b = nullptr, *m_c = nullptr, *m_d = nullptr;
};

const double kX[3] = {1, 0, 0};
const double kY[3] = {0, 1, 0};
const double kZ[3] = {0, 0, 1};
} // namespace

TEST_F(FilterObjectDirection, ReferencesWithoutDirectionsLetEverythingPass)
{
  OPR*        bare      = m_cam.Operation("SPOT_DRILLING"); // no part geometry: no direction
  OPR*        drill     = operation("DRILLING", {m_ownBody});
  OM::Object* workpiece = m_cam.Find("WORKPIECE");
  const std::vector<OM::Object*> all{bare, workpiece, nullptr, drill};
  setReferences(m_filter, {workpiece, nullptr, bare});
  EXPECT_EQ(m_filter->Evaluate(all), all);

  // Once a reference gives a direction, objects without one fail.
  ASSERT_TRUE(setAxis(drill, kZ));
  setReferences(m_filter, {drill});
  EXPECT_EQ(m_filter->Evaluate(all), (std::vector<OM::Object*>{drill}));
  // The references' directions were taken when they were set.
  ASSERT_TRUE(setAxis(drill, kX));
  EXPECT_FALSE(m_filter->Evaluate(drill));
}

TEST_F(FilterObjectDirection, InProcessFeaturesGiveTheirAxisOrTheMachiningFeaturesWhileNotGenerated)
{
  using Cam::IInProcessFeature;
  OPR* drill = operation("DRILLING", {m_ownBody});
  OPR* face  = operation("FACE_MILLING", {m_ownBody});
  // Two in-process features of one axis: the operation gives it, and its tool axis (X) not at all.
  Cam::InProcessFeature* up = bind(hole({0, 0, 40}, {0, 0, 1}), drill, Cam::FTR_GEOMETRY_GENERATED,
                                   IInProcessFeature::SENSE_ALIGNED);
  bind(hole({0, 0, 40}, {0, 0, 1}), drill, Cam::FTR_GEOMETRY_GENERATED,
       IInProcessFeature::SENSE_ALIGNED);
  ASSERT_TRUE(setAxis(drill, kX));
  setReferences(m_filter, {drill});
  EXPECT_TRUE(m_filter->Evaluate(up));
  EXPECT_TRUE(m_filter->Evaluate(drill));

  // An in-process feature turned to X: its own axis counts once its cut volume is generated;
  // before, the machining feature's axis (Z, turned over for the reversed sense) counts.
  Cam::InProcessFeature* turned =
      bind(hole({0, 0, 40}, {0, 0, 1}), face, Cam::FTR_GEOMETRY_GENERATED,
           IInProcessFeature::SENSE_ALIGNED);
  Math::Point3  origin(0, 0, 20);
  Math::Vector3 x(0, 0, -1), y(0, 1, 0);
  ASSERT_TRUE(turned->SetCoordinateSystem(origin, x, y));
  Math::Vector3 own;
  ASSERT_TRUE(turned->GetAxisZ(own));
  ASSERT_NEAR(own.X(), 1.0, 1e-9);
  EXPECT_FALSE(m_filter->Evaluate(turned));
  EXPECT_FALSE(m_filter->Evaluate(face)) << "every direction of the operation must match";
  turned->SetGeometryStatus(Cam::FTR_GEOMETRY_NOT_GENERATED);
  turned->SetSenseStatus(IInProcessFeature::SENSE_REVERSED);
  EXPECT_TRUE(m_filter->Evaluate(turned));
  EXPECT_TRUE(m_filter->Evaluate(face));

  // Without a sense the host hears of it, whatever the checking level, and the machining
  // feature's axis counts.
  MACH__checking_level = 0;
  System::Assert::ClearReports();
  turned->SetSenseStatus(IInProcessFeature::SENSE_UNDEFINED);
  EXPECT_TRUE(m_filter->Evaluate(turned));
  EXPECT_TRUE(reported("Never condition true: pInProcessFeature->GetSenseStatus() == "
                       "Cam::IInProcessFeature::SENSE_UNDEFINED"));
}

TEST_F(FilterObjectDirection, AnOperationInARotatedComponentGivesItsToolAxisInTheComponent)
{
  // A quarter turn about Z: the component's X is the assembly's Y.
  OCC_transform_t quarter;
  quarter.rotation[0][0] = 0, quarter.rotation[0][1] = -1;
  quarter.rotation[1][0] = 1, quarter.rotation[1][1] = 0;
  OPR* inComponent = operation("SPOT_DRILLING", {placed(quarter)});
  OPR* alongX      = operation("DRILLING", {m_ownBody});
  OPR* alongY      = operation("FACE_MILLING", {m_ownBody});
  ASSERT_TRUE(setAxis(inComponent, kY) && setAxis(alongX, kX) && setAxis(alongY, kY));
  setReferences(m_filter, {inComponent});
  EXPECT_EQ(m_filter->Evaluate(std::vector<OM::Object*>{inComponent, alongX, alongY}),
            (std::vector<OM::Object*>{inComponent, alongX}));
}

TEST_F(FilterObjectDirection, TheCallersPartContextIsBackAfterwardsAlsoWhenAHostErrorIsRaisedAgain)
{
  OPR* drill = operation("DRILLING", {m_ownBody});
  ASSERT_TRUE(setAxis(drill, kZ));
  setReferences(m_filter, {drill});
  std::vector<std::pair<int, std::string>> seen;
  m_filter->SetDiagnostics([&](const UString&, int severity, int, const UString& text)
                           { seen.emplace_back(severity, text.utf8()); });

  // Objects of the component part: a group, and an in-process feature that raises.
  Part::Context::SetWorkPart(m_component);
  OM::Object* plain = OM::ObjectFactory::CreateObject(HoleStandIn::ThisClassId, 0, nullptr);
  OM::Object* hollow =
      OM::ObjectFactory::CreateObject(HollowInProcessFeature::ThisClassId, 0, nullptr);
  Part::Context::SetWorkPart(m_part);
  ASSERT_EQ(Part::GetPartTagOfObject(hollow), m_component);

  EXPECT_FALSE(m_filter->Evaluate(plain));
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{0, "did not pass"}}));
  EXPECT_EQ(Part::Context::GetCoreWorkPartTag(), m_part);

  const int reportedBefore = Error::ReportedCount();
  try
  {
    m_filter->Evaluate(hollow);
    ADD_FAILURE() << "the host error must reach the caller";
  }
  catch (const Error::Exception& error)
  {
    EXPECT_EQ(error.code(), 580203);
  }
  EXPECT_EQ(Error::ReportedCount(), reportedBefore + 1) << "handed to the host's error system";
  EXPECT_EQ(Part::Context::GetCoreWorkPartTag(), m_part);
  EXPECT_EQ(Part::Context::GetCoreRootPartTag(), m_part);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen.back().first, 2);

  EXPECT_THROW(setReferences(m_filter, {hollow}), Error::Exception);
  EXPECT_EQ(Part::Context::GetCoreWorkPartTag(), m_part);
  EXPECT_EQ(Part::Context::GetCoreRootPartTag(), m_part);
}

TEST_F(FilterObjectShortestDistance, TheNearestAfterTheOccurrenceMappingTiesInInputOrder)
{
  // In the still component A and C start where the reference ends in its own component; B starts
  // where the reference ends in the assembly, but lies in the moved component.
  EXPECT_EQ(nearest({m_a, m_b, m_c}), (std::vector<OM::Object*>{m_a, m_c}));
  // With B as context the reference is mapped into the moved component, where B is nearest.
  EXPECT_EQ(nearest({m_b, m_a, m_c}), (std::vector<OM::Object*>{m_b}));
  // Objects without a path are infinitely far: the measured ones win, or all are returned.
  EXPECT_EQ(nearest({m_d, m_cam.Find("WORKPIECE"), m_c}), (std::vector<OM::Object*>{m_c}));
  EXPECT_EQ(nearest({m_d, m_cam.Find("WORKPIECE")}),
            (std::vector<OM::Object*>{m_d, m_cam.Find("WORKPIECE")}));
  // The one-object form passes everything.
  EXPECT_TRUE(m_filter->Evaluate(m_d));

  // A clearance change makes the reference's path unavailable: nothing is nearest.
  ASSERT_TRUE(m_ref->set_double_value(CamHost::kParamClearance, 10.0));
  EXPECT_TRUE(nearest({m_a, m_b, m_c}).empty());
  setReferences(m_filter, {});
  EXPECT_TRUE(nearest({m_a, m_b, m_c}).empty());
  EXPECT_TRUE(nearest({}).empty());
}

TEST_F(FilterObjectShortestDistance, ContractsAreReportedAndNothingMissingIsRead)
{
  const std::string single = "Filter only supports operations with solid bodies from a single "
                             "component as part geometry";
  OPR*              mixed  = operation("DRILL_D", {m_still, m_moved});
  OPR*              empty  = operation("FACE_MILLING", {});
  std::vector<std::pair<int, std::string>> seen;
  m_filter->SetDiagnostics([&](const UString&, int severity, int, const UString& text)
                           { seen.emplace_back(severity, text.utf8()); });

  for (const int level : {1, 0})
  {
    SCOPED_TRACE(level);
    MACH__checking_level = level;
    System::Assert::ClearReports();
    // No context: a null first object, or one that is no parameter object.
    EXPECT_TRUE(nearest({nullptr, m_a}).empty());
    EXPECT_EQ(reported("Assertion failed(pContext != nullptr): "), level == 1);
    EXPECT_TRUE(nearest({Part::GetPartOfObject(m_part), m_a}).empty());
    // A context without part geometry has no occurrence: reported at every level.
    EXPECT_TRUE(nearest({empty, m_a}).empty());
    EXPECT_EQ(reported("Assertion failed(!vecParentGeometry.empty()): "), level == 1);
    EXPECT_TRUE(reported("Always condition false: tagPartOccReference != NULL_TAG && "
                         "tagPartOccContext != NULL_TAG"));
    // Bodies of two components: the first one's occurrence is taken.
    EXPECT_EQ(nearest({mixed, m_a, m_b}), (std::vector<OM::Object*>{m_a}));
    bool described = false;
    for (const auto& r : System::Assert::Reports())
      described = described ||
                  (r.text.rfind("Assertion failed(", 0) == 0 && r.text.size() > single.size() &&
                   r.text.compare(r.text.size() - single.size(), single.size(), single) == 0);
    EXPECT_EQ(described, level == 1);
  }
  // The diagnostics callback hears of every object left out.
  EXPECT_FALSE(seen.empty());
  for (const auto& [severity, text] : seen)
    EXPECT_EQ(severity, 0) << text;
}

TEST_F(FilterObjectShortestDistance, TheDebugMarkerIsDrawnOnlyUnderItsFlag)
{
  auto coneHeads = []
  {
    std::vector<Display::TempItem> out;
    for (const Display::TempLabel& label : Display::Recorder::Get().labels)
      for (const Display::TempItem& item : label.items)
        if (item.kind == Display::TempKind::ConeHead)
          out.push_back(item);
    return out;
  };
  RDEBUG__enabled = true;
  EXPECT_EQ(nearest({m_a, m_b}).size(), 1u);
  EXPECT_TRUE(coneHeads().empty()) << "debugging on, flag not set";
  System::Debug::SetFlag("VQX_FindFavoriteDisplayLocation", 1);
  RDEBUG__enabled = false;
  EXPECT_EQ(nearest({m_a, m_b}).size(), 1u);
  EXPECT_TRUE(coneHeads().empty()) << "flag set, debugging off";

  RDEBUG__enabled = true;
  EXPECT_EQ(nearest({m_a, m_b}).size(), 1u);
  const std::vector<Display::TempItem> shown = coneHeads();
  // The reference (mapped into A's component) after one refresh, then each measured start.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(Display::Recorder::Get().refreshes, 1);
  EXPECT_NEAR(shown[0].origin[0], 10.0, 1e-9);
  EXPECT_NEAR(shown[0].origin[2], 45.0, 1e-9);
  EXPECT_EQ(shown[1].colour, 0);
  EXPECT_NEAR(shown[2].origin[0], 210.0, 1e-9);
}
