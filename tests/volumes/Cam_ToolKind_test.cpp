// The tool kinds that pick the cut-volume calculator of a drilling operation, on tools of a real
// setup.
#include "volumes/Cam_ToolKind.h"

#include "cam/CamSchema.h"
#include "cam/Cutter.h"
#include "cam/Param.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "support/CamFixture.h"

#include <gtest/gtest.h>

using namespace Vorn;

// Each row of the table becomes one tool of the setup, named T0, T1 and so on by its index, and is
// looked up again by that name. Type and subtype decide together: type 2 with subtype 12 is a step
// drill and with 15 a boring bar, while type 1 with the same subtypes is neither.
TEST(ToolKindTest, StepDrillsAndBoringBarsByTypeAndSubtype)
{
  CamHost::RegisterCamClasses();
  OM::ResetSessionForTesting();
  PARAM_reset_session_for_testing();
  struct Case
  {
    int  type, subtype;
    bool stepDrill, boringBar;
  };
  const Case cases[] = {{2, 12, true, false},  {2, 15, false, true},  {2, 0, false, false},
                        {2, 16, false, false}, {1, 12, false, false}, {1, 15, false, false}};
  Vorn::Test::CamSetupSpec spec;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    spec.tools.push_back({"T" + std::to_string(i), cases[i].type, cases[i].subtype, "", {}});
  const Vorn::Test::CamContext context =
      Vorn::Test::BuildCamContext(spec, PART_create_part("tools", PART_millimetres));
  for (std::size_t i = 0; i < std::size(cases); ++i)
  {
    SCOPED_TRACE(i);
    const CUTTER* tool = context.Tool("T" + std::to_string(i));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(Cam::IsStepDrill(tool), cases[i].stepDrill);
    EXPECT_EQ(Cam::IsBoringBar(tool), cases[i].boringBar);
  }
  // Both questions take a null tool and answer false, so a caller can ask them about an operation
  // without a tool.
  EXPECT_FALSE(Cam::IsStepDrill(nullptr));
  EXPECT_FALSE(Cam::IsBoringBar(nullptr));
  OM::ResetSessionForTesting();
}
