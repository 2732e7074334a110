// Tool paths: a drilling path generated from the operation's in-process features, its first and
// last positions, its cycles expanded into the drilling moves, unavailable after a parameter
// change until generated again, kept through save and reload; paths given to other classes.
#include "CamTestSession.h"
#include "cam/Opr.h"
#include "cam/ToolPath.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "part/PartFile.h"

#include <filesystem>

using namespace Vorn;
using CamHost::IHoleGeometrySource;

namespace
{
// Stands in for the library's in-process feature of a drilled hole: it gives its hole when asked.
class HoleStandIn : public CSO, public IHoleGeometrySource
{
public:
  static int ThisClassId;
  double     x = 0, y = 0, top = 20, depth = 15;
  bool       GenerateHoleGeometry(double at[3], double axis[3], double* d) override
  {
    at[0] = x, at[1] = y, at[2] = top;
    axis[0] = 0, axis[1] = 0, axis[2] = 1;
    *d = depth;
    return true;
  }
  void* GetInterfaceByTypeInfo(const std::type_info& type) override
  {
    if (type == typeid(IHoleGeometrySource))
      return static_cast<IHoleGeometrySource*>(this);
    return CSO::GetInterfaceByTypeInfo(type);
  }
};
int HoleStandIn::ThisClassId = 0;

class ToolPathTest : public Test::ThreeOperationSession
{
protected:
  void SetUp() override
  {
    static const auto reg = std::make_unique<OM::ClassRegistrant>(
        "Vorn::Test::HoleStandIn", 0, nullptr, &HoleStandIn::ThisClassId, 1, 0x0, nullptr, 0,
        nullptr, "Vorn::CSO", "Vorn::Test::ToolPath", 0, nullptr, 1,
        &OM::CreateCallbackFor<HoleStandIn>, &OM::SizeCallbackFor<HoleStandIn>, nullptr,
        OM::kEmptyLayoutChecksum);
    ThreeOperationSession::SetUp();
    drill = cam.Operation("DRILLING");
    ASSERT_NE(drill, nullptr);
    for (const double x : {10.0, 50.0})
    {
      auto* hole = static_cast<HoleStandIn*>(
          OM::ObjectFactory::CreateObject(HoleStandIn::ThisClassId, 0, nullptr));
      hole->x = x;
      hole->y = 10;
      drill->AddInProcessFeature(hole);
    }
  }
  static void expectPoint(const double got[3], std::array<double, 3> want)
  {
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(got[i], want[i], 1e-12) << "coordinate " << i;
  }
  OPR* drill = nullptr;
};
} // namespace

TEST_F(ToolPathTest, ADrillingPathStartsAboveTheFirstHoleAndEndsAboveTheLast)
{
  // Without a Cut Depth of its own the operation drills each hole to the hole's depth.
  drill->set_param_status(CamHost::kParamCutDepth, 2);
  EXPECT_FALSE(OPR_ask_tool_path_available(drill));
  ASSERT_TRUE(OPR_generate_tool_path(drill));
  ASSERT_TRUE(OPR_ask_tool_path_available(drill));
  double at[3], axis[3];
  ASSERT_TRUE(PATH_ask_first_position(OPR_ask_tool_path(drill), at, axis));
  expectPoint(at, {10, 10, 25});
  expectPoint(axis, {0, 0, 1});
  ASSERT_TRUE(PATH_ask_last_position(OPR_ask_tool_path(drill), at, axis));
  expectPoint(at, {50, 10, 25});

  // The events in order, as a visitor sees them: per hole a cycle start, the rapid, the cycle
  // motion and the cycle end; then the rapid away.
  struct Kinds : IEventVisitor
  {
    std::vector<int> seen;
    int              Visit(PATH_event* event) override
    {
      seen.push_back(event->ask_event_type());
      return 0;
    }
  } kinds;
  PATH_visit_events(OPR_ask_tool_path(drill), kinds);
  EXPECT_EQ(kinds.seen, (std::vector<int>{627, 100, 100, 628, 627, 100, 100, 628, 100}));

  // Expanded: each hole's rapid to its clearance point, then the cycle's moves down to the depth
  // and back.
  const std::unique_ptr<IMotionPath> moves = OPR_expand_path(drill);
  ASSERT_NE(moves, nullptr);
  const std::vector<std::array<double, 3>> want = {{10, 10, 25}, {10, 10, 25}, {10, 10, 5},
                                                   {10, 10, 25}, {50, 10, 25}, {50, 10, 25},
                                                   {50, 10, 5},  {50, 10, 25}, {50, 10, 25}};
  ASSERT_EQ(moves->AskCount(), static_cast<int>(want.size()));
  for (int i = 0; i < moves->AskCount(); ++i)
  {
    SCOPED_TRACE(i);
    expectPoint(moves->AskMotion(i).end.data(), want[i]);
  }
}

// An operation's own Cut Depth is how deep it drills every hole, whatever the hole's depth; a
// Cut Depth switched off or not above zero leaves each hole's own depth.
TEST_F(ToolPathTest, EachHolesCycleGoesToTheOperationsOwnCutDepth)
{
  struct Case
  {
    int    status;
    double cutDepth, bottom;
  };
  for (const Case& c : {Case{1, 1.5, 18.5}, Case{1, 23.0043, -3.0043}, Case{2, 1.5, 5.0},
                        Case{1, 0.0, 5.0}})
  {
    SCOPED_TRACE(c.cutDepth);
    ASSERT_TRUE(drill->set_double_value(CamHost::kParamCutDepth, c.cutDepth));
    drill->set_param_status(CamHost::kParamCutDepth, c.status);
    ASSERT_TRUE(OPR_generate_tool_path(drill));
    const std::unique_ptr<IMotionPath> moves = OPR_expand_path(drill);
    ASSERT_NE(moves, nullptr);
    ASSERT_GE(moves->AskCount(), 3);
    EXPECT_NEAR(moves->AskMotion(2).end[2], c.bottom, 1e-12);
  }
}

TEST_F(ToolPathTest, AClearanceChangeMakesThePathUnavailableUntilGenerated)
{
  ASSERT_TRUE(OPR_generate_tool_path(drill));
  const tag_t first = OPR_ask_tool_path(drill)->Tag();
  ASSERT_TRUE(drill->set_double_value(CamHost::kParamClearance, 10.0));
  EXPECT_FALSE(OPR_ask_tool_path_available(drill));
  EXPECT_EQ(OPR_expand_path(drill), nullptr);
  ASSERT_TRUE(OPR_generate_tool_path(drill));
  EXPECT_TRUE(OPR_ask_tool_path_available(drill));
  EXPECT_EQ(TAG_ask_pointer_of_tag(first), nullptr) << "the old path is gone";
  double at[3], axis[3];
  ASSERT_TRUE(PATH_ask_first_position(OPR_ask_tool_path(drill), at, axis));
  expectPoint(at, {10, 10, 30});
}

TEST_F(ToolPathTest, APathSurvivesReload)
{
  ASSERT_TRUE(OPR_generate_tool_path(drill));
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "path.prt";
  PartFile::Save(m_part, path.string());
  OM::ResetSessionForTesting();
  const tag_t part   = PartFile::Load(path.string());
  OPR*        loaded = nullptr;
  for (const tag_t tag : PART_cycle_objects(part, OPR::ThisClassId))
    if (auto* op = OM::TagToTypedPointer<OPR>(tag); op->GetName() == "DRILLING")
      loaded = op;
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(OPR_ask_tool_path_available(loaded));
  double at[3], axis[3];
  ASSERT_TRUE(PATH_ask_last_position(OPR_ask_tool_path(loaded), at, axis));
  expectPoint(at, {50, 10, 25});
  const std::unique_ptr<IMotionPath> moves = OPR_expand_path(loaded);
  ASSERT_NE(moves, nullptr);
  EXPECT_EQ(moves->AskCount(), 9);
}

TEST_F(ToolPathTest, OtherClassesKeepThePathTheyAreGiven)
{
  OPR* mill = cam.Operation("FACE_MILLING");
  EXPECT_FALSE(OPR_generate_tool_path(mill)) << "the host generates drilling paths only";
  EXPECT_FALSE(OPR_set_tool_path(mill, nullptr));
  PATH_entity* given = PATH_ud_entityFactory::object(NULL_TAG, 2, false);
  ASSERT_TRUE(OPR_set_tool_path(mill, given));
  EXPECT_TRUE(OPR_ask_tool_path_available(mill));
  double at[3], axis[3];
  EXPECT_FALSE(PATH_ask_first_position(given, at, axis)) << "no motion";
  ASSERT_TRUE(mill->set_double_value(1001, 3.0));
  EXPECT_FALSE(OPR_ask_tool_path_available(mill));
}
