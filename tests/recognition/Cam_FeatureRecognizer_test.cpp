// The part's recogniser as the object model reaches it: made by the work part's CAM module root
// through the factory registered at load, numbering new features after the session's names, and
// answering as an engine that found nothing.

#include "recognition/Cam_FeatureRecognizer.h"

#include "cam/CamModuleRoot.h"
#include "cam/CamSession.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_arc_wedm.h"
#include "ncfeat/NCFEAT_face.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "support/KernelFixtures.h"

#include <gtest/gtest.h>

namespace Vorn
{
namespace
{
class FeatureRecognizerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterNCFEATSchema();
    RegisterNCFEAT_LISTSchema();
    OM::ResetSessionForTesting();
    Cam::RegisterFeatureRecognizerFactory();
    m_part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
  }
  void TearDown() override
  {
    CAM_session_end();
    OM::ResetSessionForTesting();
  }
  Cam::FeatureRecognizer* recognizer()
  {
    return dynamic_cast<Cam::FeatureRecognizer*>(Cam::GetFeatureRecognizer());
  }
  tag_t m_part = NULL_TAG;
};

TEST_F(FeatureRecognizerTest, TheWorkPartsRootMakesItOnDemand)
{
  Cam::FeatureRecognizer* made = recognizer();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(recognizer(), made) << "kept by the root";
  EXPECT_FALSE(made->HasEngine());
}

// Numbers go on after the largest "<name>_<n>" of the session's part; Reset forgets the counter.
TEST_F(FeatureRecognizerTest, NumbersFollowTheSessionsFeatureNames)
{
  const tag_t block = Vorn::Test::MakeBlockWithThroughHole(0.001).body;
  Kernel::SetBodyPart(block, m_part);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(block, faces);
  for (const char* name : {"ZQHOLE_7", "POCKET_12A", "SLOT"})
    NCFEAT_faceFactory::object(m_part, UString("ZQHOLE"), faces[0], false)
        ->SetUserObjectName(UString(name));
  Cam::FeatureRecognizer* made = recognizer();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetMaxUsedFeatureID(), 1) << "no CAM session: counting starts afresh";
  made->Reset();
  CAM_session_start();
  EXPECT_EQ(made->GetMaxUsedFeatureID(), 8);
  EXPECT_EQ(made->GetMaxUsedFeatureID(), 9);
  made->Reset();
  EXPECT_EQ(made->GetMaxUsedFeatureID(), 8);
}

// Without an engine nothing is recognised or identified, so a wire-EDM arc that is updated can no
// longer be identified and becomes not valid; the recogniser's settings are reset after it.
TEST_F(FeatureRecognizerTest, AnEngineThatFindsNothing)
{
  Cam::FeatureRecognizer* made = recognizer();
  ASSERT_NE(made, nullptr);
  const tag_t block = Vorn::Test::MakeBlockWithThroughHole(0.001).body;
  Kernel::SetBodyPart(block, m_part);
  std::vector<tag_t> faces, edges;
  VK_body_ask_faces_sm(block, faces);
  VK_body_ask_edges_sm(block, edges);
  EXPECT_TRUE(made->RecognizeFeatures({UString("STEP1HOLE")}, {faces[0]}).empty());
  std::vector<tag_t> records{faces[0]};
  made->IdentifyZqFeatures(1, &edges[0], {UString("WEDM")}, {}, false, false, false, records);
  EXPECT_TRUE(records.empty());

  NCFEAT_arc_wedm* arc = NCFEAT_arc_wedmFactory::object(m_part, UString("WEDM"), edges[0]);
  arc->update();
  EXPECT_EQ(arc->GetStatus(), NCFEAT::kNotValid);
  EXPECT_FALSE(made->GetIgnoreExistingFeatures()) << "reset after the update";
}
} // namespace
} // namespace Vorn
