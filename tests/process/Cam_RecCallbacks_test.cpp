// The objects the rule engine calls back during process generation, on the host's real Tcl
// interpreter and memory areas: one command aimed at the procedure asked for last, none for a
// procedure the knowledge library does not declare, a command whose interpreter went answering
// nothing, the environment read once, and all of a run's memory in one area that Terminate gives
// back.

#include "ProcessGenerationFixture.h"

#include "process/Cam_RecCommand.h"
#include "process/Cam_RecMemoryManager.h"
#include "process/Cam_RecOperationSystem.h"

#include "engine/Cam_RecTcl.h"
#include "sys/Cfi.h"
#include "sys/Memory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace Vorn::ProcessTest
{
namespace
{
using Cam::RecCommand;
using Cam::RecOperationSystem;

constexpr const char* kProcedures = R"tcl(
proc TZO_first {} { set ::tzo_integer_result [expr {$::tzo_n + 1}] }
proc TZO_second {} { set ::tzo_integer_result [expr {$::tzo_n * 10}] }
)tcl";

class RecCallbacks : public SessionFixture
{
protected:
  void SetUp() override
  {
    SessionFixture::SetUp();
    UString temp;
    CFI_ask_temporary_directory(temp);
    m_definitions = std::string(temp.utf8()) + "/process_knowledge.tcl";
    std::ofstream(m_definitions) << kProcedures;
    ::chmod(m_definitions.c_str(), 0600);
  }
  void TearDown() override
  {
    std::filesystem::remove(m_definitions);
    SessionFixture::TearDown();
  }
  std::string m_definitions;
};

TEST_F(RecCallbacks, OneCommandServesEveryRequestAimedAtTheLastProcedure)
{
  RecOperationSystem system;
  IRecCommand*       first = system.createCommand("first");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->setInteger("n", 4));
  int result = 0;
  ASSERT_TRUE(first->getIntegerResult(result));
  EXPECT_EQ(result, 5);
  IRecCommand* second = system.createCommand("second");
  EXPECT_EQ(second, first);
  ASSERT_TRUE(second->getIntegerResult(result));
  EXPECT_EQ(result, 40);
  EXPECT_EQ(system.createCommand("undeclared"), nullptr);
  EXPECT_EQ(system.createCommand("first"), first) << "the same command serves later requests";

  // An interpreter someone else deleted: the command answers nothing and deletes nothing.
  system.CurrentCommand()->Interpreter()->delete_obj();
  EXPECT_FALSE(system.CurrentCommand()->IsValid());
  EXPECT_FALSE(first->setInteger("n", 1));
  EXPECT_FALSE(first->getIntegerResult(result));
  std::string text;
  EXPECT_FALSE(first->getStringResult(text));
}

TEST_F(RecCallbacks, AnEnvironmentVariableIsReadOncePerRun)
{
  ::unsetenv("PROCESS_TEST_SETTING");
  RecOperationSystem system;
  EXPECT_EQ(system.getEnvironmentVariable("PROCESS_TEST_SETTING"), "");
  ::setenv("PROCESS_TEST_SETTING", "on", 1);
  EXPECT_EQ(system.getEnvironmentVariable("PROCESS_TEST_SETTING"), "");
  EXPECT_EQ(RecOperationSystem().getEnvironmentVariable("PROCESS_TEST_SETTING"), "on");
  ::unsetenv("PROCESS_TEST_SETTING");
  EXPECT_EQ(system.libGetSymbol("x", "y"), nullptr);
  EXPECT_FALSE(system.isInterrupted());
}

TEST_F(RecCallbacks, TheEnginesMemoryIsOneAreaThatTerminateGivesBack)
{
  const System::Memory::Counters before = System::Memory::GetCounters();
  Start("test_drilling");
  Hole("H1", 8, 20);
  Compute();
  const System::Memory::Counters during = System::Memory::GetCounters();
  EXPECT_EQ(during.areas, before.areas + 1);
  EXPECT_GT(during.areaBlocks, before.areaBlocks);
  m_generation.Terminate();
  const System::Memory::Counters after = System::Memory::GetCounters();
  EXPECT_EQ(after.areas, before.areas);
  EXPECT_EQ(after.areaBlocks, before.areaBlocks);

  Cam::RecMemoryManager memory;
  memory.free(nullptr);
  EXPECT_EQ(memory.Area(), 0) << "free without an area does nothing";
  EXPECT_EQ(memory.allocateOnHeap(SIZE_MAX / 2, 4), nullptr) << "no size fits";
  void* block = memory.allocateOnHeap(3, 8);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(block)[23], 0);
  const int area = memory.Area();
  EXPECT_NE(area, 0);
  EXPECT_TRUE(memory.destroyHeap());
  EXPECT_EQ(memory.Area(), 0);
  ASSERT_NE(memory.allocateOnHeap(1, 1), nullptr);
  EXPECT_NE(memory.Area(), 0) << "a new area after destroyHeap";
  memory.destroyHeap();
}
} // namespace
} // namespace Vorn::ProcessTest
