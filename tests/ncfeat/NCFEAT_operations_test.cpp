// A record as the operations of the part's setup see it: the generation, operation, update and
// set statuses from the stored status, the operation's path state, its suspect diagnostics and the
// in-process features; the operations in setup order and their tools.
#include "ncfeat/NCFEAT.h"

#include "NcfeatTestSupport.h"
#include "cam/Opr.h"
#include "foundation/Cam_InProcessFeature.h"
#include "support/CamFixture.h"

#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
using NcfeatTest::TestRecord;

class NcfeatOperationsTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    m_cam    = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
    m_spot   = m_cam.Operation("SPOT_DRILLING");
    m_drill  = m_cam.Operation("DRILLING");
    m_face   = m_cam.Operation("FACE_MILLING");
    m_record = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
    ASSERT_TRUE(m_spot && m_drill && m_face);
  }
  // The operation machines the record through an in-process feature.
  Cam::InProcessFeature* machine(OPR* operation)
  {
    return Cam::InProcessFeatureFactory::Create(m_record, operation);
  }

  Vorn::Test::CamContext m_cam;
  OPR*                   m_spot   = nullptr;
  OPR*                   m_drill  = nullptr;
  OPR*                   m_face   = nullptr;
  TestRecord*            m_record = nullptr;
};
} // namespace

TEST_F(NcfeatOperationsTest, GenerationStatusFromStoredStatusAndPathState)
{
  struct Case
  {
    const char*       what;
    int               stored; // -1: no status stored
    PARAM_gen_index_t path;
    bool              suspect;
    int               generation;
  };
  const Case cases[] = {
      {"nothing stored, path generated", -1, PARAM_gen_generated, false, 2},
      {"nothing stored, path accepted", -1, PARAM_gen_accepted, false, 2},
      {"nothing stored, suspect diagnostics", -1, PARAM_gen_generated, true, 3},
      {"nothing stored, regenerate", -1, PARAM_gen_regenerate, false, 0},
      {"nothing stored, parameters changed", -1, PARAM_gen_parameters, false, 1},
      {"incomplete stays incomplete while generated", 1, PARAM_gen_generated, false, 1},
      {"incomplete on a complete path", 1, PARAM_gen_complete, false, 2},
      {"regenerate on a complete path, suspect", 0, PARAM_gen_complete, true, 3},
      {"complete stored, regenerate path", 2, PARAM_gen_regenerate, false, 2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TestRecord* record = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
    if (c.stored >= 0)
      record->SetOperationStatus(m_drill, c.stored);
    m_drill->set_update_record(c.path);
    m_drill->SetSuspectDiagnosticCodes(c.suspect ? std::vector<int>{1001} : std::vector<int>{});
    EXPECT_EQ(record->GetOperationGenerationStatus(m_drill), c.generation);
  }
}

TEST_F(NcfeatOperationsTest, OperationAndUpdateStatusPreferTheInProcessFeatureAndThePath)
{
  m_drill->set_update_record(PARAM_gen_generated);
  m_record->SetOperationStatus(m_drill, 1);
  EXPECT_EQ(m_record->GetOperationStatus(m_drill), 1);
  Cam::InProcessFeature* inProcess = machine(m_drill);
  inProcess->SetOperationStatus(2);
  EXPECT_EQ(m_record->GetOperationStatus(m_drill), 2) << "the in-process feature's";
  inProcess->SetOperationStatus(0);
  m_drill->set_update_record(PARAM_gen_complete);
  EXPECT_EQ(m_record->GetOperationStatus(m_drill), 2) << "a complete path";

  EXPECT_EQ(m_record->GetOperationUpdateStatus(nullptr), -1);
  m_drill->set_update_record(PARAM_gen_regenerate);
  EXPECT_EQ(m_record->GetOperationUpdateStatus(m_drill), 0);
  m_drill->set_update_record(PARAM_gen_accepted);
  EXPECT_EQ(m_record->GetOperationUpdateStatus(m_drill), 0) << "in-process feature says 0";
}

TEST_F(NcfeatOperationsTest, StatusOverTheRecordsOperations)
{
  EXPECT_EQ(m_record->GetOperationSetStatus(nullptr), -1) << "no operations";
  Cam::InProcessFeature* spot  = machine(m_spot);
  Cam::InProcessFeature* drill = machine(m_drill);
  Cam::InProcessFeature* face  = machine(m_face);
  for (OPR* operation : {m_spot, m_drill, m_face})
    operation->set_update_record(PARAM_gen_generated);
  // Update statuses 2, 3, 2 in setup order: the suspect one marks the set.
  spot->SetOperationStatus(2);
  drill->SetOperationStatus(3);
  face->SetOperationStatus(2);
  EXPECT_EQ(m_record->GetOperationSetStatus(nullptr), 3);
  // 2, 3, then one whose path must be regenerated: 0.
  m_face->set_update_record(PARAM_gen_regenerate);
  EXPECT_EQ(m_record->GetOperationSetStatus(nullptr), 0);
  // An incomplete one decides before the others are looked at.
  spot->SetOperationStatus(1);
  EXPECT_EQ(m_record->GetOperationSetStatus(nullptr), 1);
}

TEST_F(NcfeatOperationsTest, OperationsInSetupOrderEachOnceAndTheirTools)
{
  // In-process features made against the setup's order, one operation twice, and an operation
  // that no setup lists.
  machine(m_face);
  machine(m_drill);
  machine(m_spot);
  machine(m_drill);
  auto* loose = static_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString("LOOSE")));
  machine(loose);

  std::vector<tag_t> operations{NULL_TAG};
  m_record->GetOperations(operations);
  EXPECT_EQ(operations,
            (std::vector<tag_t>{NULL_TAG, m_spot->Tag(), m_drill->Tag(), m_face->Tag()}))
      << "appended, in setup order";

  std::vector<tag_t> tools;
  m_record->GetTools(tools);
  const tag_t drill = m_cam.Tool("DRILL_10")->Tag();
  const tag_t mill  = m_cam.Tool("MILL_12")->Tag();
  ASSERT_EQ(tools.size(), 3u);
  EXPECT_EQ(tools[1], drill) << "a tool used twice is listed per operation";
  EXPECT_EQ(tools[2], mill);
}
