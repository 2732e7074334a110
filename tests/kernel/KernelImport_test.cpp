// Import of STEP and BREP files: units converted to metres, one body per solid.
#include "KernelTestUtil.h"

#include "kernel/KernelBodies.h"
#include "kernel/KernelImport.h"
#include "kernel/qb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace Vorn;
using namespace Vorn::Test;

// Open CASCADE's STEP reader keeps process-wide tables (its editors and static parameters) that it
// never frees. Open CASCADE is built without frame pointers, so those allocations show only its
// allocator: the leak checker is told to look past memory that Open CASCADE allocated itself. The
// kernel's own arrays (QB_MEMORY_free) are still checked.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:Standard_MMgrRaw\nleak:libTKXSBase\nleak:libTKSTEP\n";
}

TEST(KernelImport, StepFileInMillimetresArrivesInMetres)
{
  std::vector<tag_t> bodies;
  ASSERT_EQ(
      Kernel::ImportBodies(std::string(MF_TEST_DATA_DIR) + "/kernel/plate_with_hole.step", bodies),
      0);
  ASSERT_EQ(bodies.size(), 1u);
  const double mm3 = 20.0 * 10.0 * 5.0 - M_PI * 4.0 * 5.0;
  EXPECT_NEAR(Amount(bodies[0]), mm3 * 1e-9, 1e-9 * mm3 * 1e-9);
  EXPECT_EQ(FacesOfClass(bodies[0], QB_CLASS_cyl).size(), 1u);
  EXPECT_EQ(Kernel::AskBodyPart(bodies[0]), NULL_TAG);
}

TEST(KernelImport, BrepFileAndRefusedFiles)
{
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "kernel-import";
  std::filesystem::create_directories(dir);
  const std::string text = Kernel::SaveBody(Block(0.02, 0.01, 0.005));
  {
    std::ofstream(dir / "block.brep") << text.substr(text.find("BREP\n") + 5);
    std::ofstream(dir / "junk.step") << "not a step file";
    std::ofstream(dir / "block.iges") << "x";
  }
  std::vector<tag_t> bodies;
  ASSERT_EQ(Kernel::ImportBodies((dir / "block.brep").string(), bodies), 0);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NEAR(Amount(bodies[0]), 1e-6, 1e-18);

  struct Case
  {
    const char* file;
    int         code;
  };
  for (const Case& c :
       {Case{"missing.step", QB_ERROR_bad_argument}, Case{"block.iges", QB_ERROR_bad_argument},
        Case{"junk.step", QB_ERROR_bad_text}})
  {
    SCOPED_TRACE(c.file);
    std::vector<tag_t> none;
    EXPECT_EQ(Kernel::ImportBodies((dir / c.file).string(), none), c.code);
    EXPECT_TRUE(none.empty());
  }
}
