// Import of STEP and BREP files: units converted to metres, one body per solid.
#include "KernelTestUtil.h"

#include "kernel/KernelBodies.h"
#include "kernel/KernelImport.h"
#include "kernel/qb.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// Valid files of other systems in forms the plain plate does not use: each reads as the plate,
// in its own unit. Semantic PMI (a dimension whose value is a compound item holding a typed set)
// is never part of the shape, so the reader's trouble with it must not refuse the file; an inch
// whose dimensions are derived from its conversion factor ("NAMED_UNIT(*)") is the newer
// editions' way of writing it; lower case and line breaks inside the unit are the file's own.
TEST(KernelImport, ValidFormsOfOtherSystemsReadAsThePlainFile)
{
  struct Case
  {
    const char* file;
    bool        inch;
  };
  const double mm3 = 20.0 * 10.0 * 5.0 - M_PI * 4.0 * 5.0;
  for (const Case& c :
       {Case{"plate_with_hole.step", false}, Case{"plate_with_hole_pmi.step", false},
        Case{"plate_with_hole_inch_derived.step", true},
        Case{"plate_with_hole_inch_lines.step", true}})
  {
    SCOPED_TRACE(c.file);
    std::vector<tag_t>     bodies;
    Kernel::ImportFileUnit unit = Kernel::ImportFileUnit::Millimetre;
    ASSERT_EQ(
        Kernel::ImportBodies(std::string(MF_TEST_DATA_DIR) + "/kernel/" + c.file, bodies, &unit), 0)
        << []
    {
      QB_ERROR_sf_t error{};
      QB_ERROR_ask_last(&error);
      return std::string(error.message);
    }();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(unit, c.inch ? Kernel::ImportFileUnit::Inch : Kernel::ImportFileUnit::Millimetre);
    const double scale = c.inch ? 25.4 * 25.4 * 25.4 : 1.0;
    EXPECT_NEAR(Amount(bodies[0]), mm3 * scale * 1e-9, 1e-9 * mm3 * scale * 1e-9);
    EXPECT_EQ(FacesOfClass(bodies[0], QB_CLASS_cyl).size(), 1u);
  }
}

// Refused files say why in the host's words; the reader's own messages go to the host's system
// log, never to the terminal (they used to reach it in colour).
TEST(KernelImport, BrepFileAndRefusedFiles)
{
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "kernel-import";
  std::filesystem::create_directories(dir);
  const std::string text  = Kernel::SaveBody(Block(0.02, 0.01, 0.005));
  const std::string shape = text.substr(text.find("BREP\n") + 5);
  {
    std::ofstream(dir / "block.brep") << shape;
    std::ofstream(dir / "cut.brep") << shape.substr(0, shape.size() / 2);
    std::ofstream(dir / "junk.step") << "not a step file";
    std::ofstream(dir / "syntax.step") << "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=FOO(;\n"
                                          "ENDSEC;\nEND-ISO-10303-21;\n";
    std::ofstream(dir / "block.iges") << "x";
    // A shell naming a face that the file does not hold: the transfer used to follow the empty
    // reference and crash.
    std::ifstream     plate(std::string(MF_TEST_DATA_DIR) + "/kernel/plate_with_hole.step");
    std::stringstream step;
    step << plate.rdbuf();
    std::string unresolved = step.str();
    unresolved.replace(unresolved.find("CLOSED_SHELL('',(#17,") + 17, 3, "#99999");
    std::ofstream(dir / "unresolved.step") << unresolved;
    // An oriented edge of itself: the reader recursed on it until the stack ran out.
    std::string loop = step.str();
    loop.replace(loop.find("#296 = ORIENTED_EDGE('',*,*,#297"), 32,
                 "#296 = ORIENTED_EDGE('',*,*,#296");
    std::ofstream(dir / "loop.step") << loop;
    // A string left open: the reader's model then holds an entity that names itself, on which its
    // own checks recursed until the stack ran out.
    std::string quote = step.str();
    quote.erase(quote.find("design processes'") + 16, 1);
    std::ofstream(dir / "quote.step") << quote;
    // Instances where the reader loads them as empty entities and crashes: in the header, and text
    // in the data section that is no instance.
    std::string header = step.str();
    header.insert(header.find("ENDSEC;"), "#1 = CARTESIAN_POINT('',(0.,0.,0.));\n");
    std::ofstream(dir / "header.step") << header;
    std::string stray = step.str();
    stray.insert(stray.find("#2 = "), "FILE_SCHEMA(('X'));\n");
    std::ofstream(dir / "stray.step") << stray;
    // A radius past the range of a double: the reader's healing of the circle then ran for ever.
    std::string huge = step.str();
    huge.replace(huge.find("#376 = CIRCLE('',#377,2.)"), 25, "#376 = CIRCLE('',#377,1.E400)");
    std::ofstream(dir / "huge.step") << huge;
  }
  std::vector<tag_t> bodies;
  ASSERT_EQ(Kernel::ImportBodies((dir / "block.brep").string(), bodies), 0);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NEAR(Amount(bodies[0]), 1e-6, 1e-18);

  struct Case
  {
    const char* file;
    int         code;
    const char* says;
  };
  for (const Case& c :
       {Case{"missing.step", QB_ERROR_bad_argument, "no such file"},
        Case{"block.iges", QB_ERROR_bad_argument, "import reads .step"},
        Case{"junk.step", QB_ERROR_bad_text, "not a readable STEP file"},
        Case{"syntax.step", QB_ERROR_bad_text, "Line 6"},
        Case{"unresolved.step", QB_ERROR_bad_text, "#99999, which the file does not hold"},
        Case{"loop.step", QB_ERROR_bad_text, "#296 refers back to itself"},
        Case{"huge.step", QB_ERROR_bad_text, "#376 holds a number out of range (1.E400)"},
        Case{"cut.brep", QB_ERROR_bad_text, "not a readable BREP file"}})
  {
    SCOPED_TRACE(c.file);
    System::Log::ClearSystemLog();
    std::vector<tag_t> none;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Kernel::ImportBodies((dir / c.file).string(), none), c.code);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(none.empty());
    QB_ERROR_sf_t error{};
    QB_ERROR_ask_last(&error);
    EXPECT_NE(std::string(error.message).find(c.says), std::string::npos) << error.message;
    if (std::string(c.file) == "syntax.step")
    {
      EXPECT_NE(System::Log::SystemLogText().find("Open CASCADE: "), std::string::npos);
    }
  }
}
