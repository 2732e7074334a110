// Face ranks of a real plate's faces, the pass flags of a wire-EDM operation, the tool-dependent
// step-overs read through the rule-engine wrapper, and the text-pair comparators.
#include "process/Cam_CaseCmp.h"
#include "process/Cam_ProcessValueFunctions.h"

#include "cam/CamSchema.h"
#include "cam/LatheWedmClasses.h"
#include "kernel/KernelImport.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "om/OmTypes.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using namespace Vorn;
using namespace Vorn::Cam;

// Open CASCADE's STEP reader keeps process-wide tables that it never frees, allocated where the
// leak checker cannot see past its allocator: it is told to look past memory Open CASCADE
// allocated. One definition serves every test of the executable that reads a real part.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:Standard_MMgrRaw\nleak:libTKXSBase\nleak:libTKSTEP\n";
}

namespace
{
const std::filesystem::path kParts =
    std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." / "shared" / "parts";

class ProcessValueFunctions : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CamHost::RegisterCamClasses();
    OM::ResetSessionForTesting();
    m_part = PART_create_part("values", PART_millimetres);
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  tag_t m_part = NULL_TAG;
};

// Records what the generation asks of the rule engine and answers from a table of objects.
struct RecordingWrapper
{
  std::map<std::string, double> values;
  std::vector<std::string>      asked;

  bool GetDoubleParameter(int kind, const char* object, const char* parameter, double& value)
  {
    asked.push_back(std::to_string(kind) + " " + object + " " + parameter);
    const auto found = values.find(object);
    if (found == values.end())
      return false;
    value = found->second;
    return true;
  }
};
} // namespace

TEST_F(ProcessValueFunctions, FacesOfARealPlateRankByTheirSurface)
{
  const auto path = kParts / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(path))
    GTEST_SKIP() << "shared parts folder absent: " << path;
  std::vector<tag_t> bodies;
  ASSERT_EQ(Kernel::ImportBodies(path.string(), bodies), 0);
  ASSERT_EQ(bodies.size(), 1u);
  std::vector<tag_t> faces, edges;
  ASSERT_EQ(VK_body_ask_faces_sm(bodies[0], faces), 0);
  ASSERT_EQ(VK_body_ask_edges_sm(bodies[0], edges), 0);
  // The plate's documented faces: twelve half walls of its six holes, the rest planar.
  std::map<int, int> ranks;
  for (const tag_t face : faces)
    ++ranks[GetFaceTypeRank(face)];
  EXPECT_EQ(ranks, (std::map<int, int>{{1, static_cast<int>(faces.size()) - 12}, {5, 12}}));
  ASSERT_FALSE(edges.empty());
  EXPECT_EQ(GetFaceTypeRank(edges.front()), 0);
  EXPECT_EQ(GetFaceTypeRank(bodies[0]), 0);
  EXPECT_EQ(GetFaceTypeRank(NULL_TAG), 0);
}

TEST_F(ProcessValueFunctions, WireEdmPassFlagsSetTheCutsThatAreOffset)
{
  auto* operation = dynamic_cast<OPR*>(PARAM_create(WEOP::ThisClassId, UString("WEDM")));
  ASSERT_TRUE(operation->set_int_vla(275, {0, 0, 0}));
  const struct
  {
    int              rough;
    int              finish;
    std::vector<int> flags;
  } cases[] = {{1, 0, {1, 0, 0}}, {0, 0, {1, 0, 0}}, {2, 1, {1, 1, 0}}, {1, 3, {1, 1, 1}}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.rough) + " rough, " + std::to_string(c.finish) + " finish");
    ASSERT_TRUE(operation->set_int_value(CamHost::kParamRoughPasses, c.rough));
    ASSERT_TRUE(operation->set_int_value(CamHost::kParamFinishPasses, c.finish));
    std::vector<int> flags = {9};
    GetWireEdmPassFlags(operation, flags);
    EXPECT_EQ(flags, c.flags);
  }
  ASSERT_TRUE(operation->set_int_value(CamHost::kParamRoughPasses, 3));
  ASSERT_TRUE(operation->set_int_value(CamHost::kParamFinishPasses, 2));
  std::vector<int> flags = {9};
  try
  {
    GetWireEdmPassFlags(operation, flags);
    ADD_FAILURE() << "four passes on three entries";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), OM::kErrorIndexOutOfRange);
  }
  EXPECT_TRUE(flags.empty());
}

TEST_F(ProcessValueFunctions, ToolDependentStepoversAreReadPerObjectInOrder)
{
  RecordingWrapper wrapper;
  wrapper.values = {{"STEPOVER_1", 2.5}, {"STEPOVER_3", 0.75}};
  const std::vector<double> values =
      GetStepoverToolDependentValues(wrapper, {"STEPOVER_1", "STEPOVER_2", "STEPOVER_3"});
  EXPECT_EQ(values, (std::vector<double>{2.5, 0.0, 0.75}));
  EXPECT_EQ(wrapper.asked,
            (std::vector<std::string>{"9 STEPOVER_1 Stepover_Variable_Tool_Dependent_Values",
                                      "9 STEPOVER_2 Stepover_Variable_Tool_Dependent_Values",
                                      "9 STEPOVER_3 Stepover_Variable_Tool_Dependent_Values"}));
  EXPECT_TRUE(GetStepoverToolDependentValues(wrapper, {}).empty());
}

TEST_F(ProcessValueFunctions, TextPairsCompareWithTheReferencesGiven)
{
  const struct
  {
    const char* first;
    const char* second;
    const char* a;
    const char* b;
    bool        equal;
    bool        differ;
  } cases[] = {
      {"", "", "X", "Y", true, true},             // no reference: every pair passes
      {"DRILL", "", "DRILL", "ANY", true, false}, // only the first decides
      {"DRILL", "", "drill", "ANY", false, true}, // byte by byte: case counts
      {"", "TAP", "ANY", "TAP", true, false},     // only the second decides
      {"", "TAP", "ANY", "TAPS", false, true},
      {"DRILL", "TAP", "DRILL", "REAM", true, true}, // both: either one
      {"DRILL", "TAP", "REAM", "TAP", true, true},
      {"DRILL", "TAP", "DRILL", "TAP", true, false},
      {"DRILL", "TAP", "REAM", "BORE", false, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.first) + "/" + c.second + " against " + c.a + "/" + c.b);
    EXPECT_EQ(CaseEqual(UString(c.first), UString(c.second))(UString(c.a), UString(c.b)), c.equal);
    EXPECT_EQ(CaseDiffer(UString(c.first), UString(c.second))(UString(c.a), UString(c.b)),
              c.differ);
  }
}
