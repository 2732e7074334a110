// The CAM session with its outdated features, the CAM module root with its recogniser slot, and
// the current application.

#include "cam/App.h"
#include "cam/CamModuleRoot.h"
#include "cam/CamSession.h"
#include "cam/CamTestSession.h"
#include "cam/Ncgrp.h"
#include "om/Update.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
int g_made    = 0;
int g_dropped = 0;

class Recognizer : public CAM_module_recognizer
{
public:
  // Counting here lets a test see a deletion that happens inside the module root code, where it
  // holds no pointer of its own.
  ~Recognizer() override { ++g_dropped; }
};

CAM_module_recognizer* makeRecognizer(CAM_module_root*)
{
  ++g_made;
  return new Recognizer();
}
// Stands for a factory that is registered but cannot deliver, a case with its own error code apart
// from having no factory.
CAM_module_recognizer* failRecognizer(CAM_module_root*)
{
  return nullptr;
}

// An outdated feature stand-in: counts its updates.
int g_updates = 0;
// Derives from NCTASK so that PARAM_create can build it like a program group, while its own class
// id makes the overridden update run.
class Outdated : public NCTASK
{
public:
  static int       ThisClassId;
  OM::UpdateResult update() override
  {
    ++g_updates;
    return OM::UpdateResult::Unchanged;
  }
};
int Outdated::ThisClassId = 0;

// Wraps the common session with the counters, the factory slot and the one-time registration of
// Outdated.
class CamSessionTest : public Vorn::Test::CamSession
{
protected:
  void SetUp() override
  {
    CamSession::SetUp();
    g_made = g_dropped = g_updates = 0;
    CAM_module_root::SetRecognizerFactory(nullptr);
    // Static, so the class is registered once for the process although SetUp runs before each
    // test. The registrant is handed the address of ThisClassId, which the tests then pass to
    // PARAM_create.
    static const auto reg = std::make_unique<OM::ClassRegistrant>(
        "Vorn::Test::OutdatedFeature", 0, nullptr, &Outdated::ThisClassId, 2, 0x0, nullptr, 0,
        nullptr, "NCTASK", "Vorn::Test::Cam", 0, nullptr, 1, &OM::CreateCallbackFor<Outdated>,
        &OM::SizeCallbackFor<Outdated>, nullptr, OM::kEmptyLayoutChecksum);
  }
  void TearDown() override
  {
    // The factory is taken out before the session is reset, so recognisers left by a test go while
    // their roots still exist.
    CAM_module_root::SetRecognizerFactory(nullptr);
    CamSession::TearDown();
  }
};
} // namespace

TEST_F(CamSessionTest, OutdatedFeaturesAreUpdatedTogether)
{
  EXPECT_EQ(CAM_session_ask_current(), nullptr);
  CAM_session* session = CAM_session_start();
  ASSERT_EQ(CAM_session_ask_current(), session);
  PARAM* a = PARAM_create(Outdated::ThisClassId, UString("A"));
  PARAM* b = PARAM_create(Outdated::ThisClassId, UString("B"));
  PARAM* c = PARAM_create(Outdated::ThisClassId, UString("C"));
  // The counter is not cleared after this call, so the total of 2 expected below also means that
  // this general update ran no Outdated::update.
  UPDATE_do_update();
  session->AddOutdatedFeature(a->Tag());
  session->AddOutdatedFeature(b->Tag());
  session->AddOutdatedFeature(a->Tag());
  session->AddOutdatedFeature(c->Tag());
  // The second AddOutdatedFeature for a adds nothing and leaves it in its first place, so four
  // calls give three entries.
  EXPECT_EQ(session->AskOutdatedFeatures(), (std::vector<tag_t>{a->Tag(), b->Tag(), c->Tag()}));
  // c is deleted while its tag is still listed. The update has to skip it, which leaves a and b
  // and a count of 2.
  OM_delete_object(c);
  session->UpdateAllOutdatedFeatures();
  EXPECT_EQ(g_updates, 2);
  EXPECT_TRUE(session->AskOutdatedFeatures().empty());
  // The list was emptied by the first run, so a second run updates nothing and the count stays 2.
  session->UpdateAllOutdatedFeatures();
  EXPECT_EQ(g_updates, 2);

  EXPECT_FALSE(session->IsFeatureUpdateDeferred());
  session->SetFeatureUpdateDeferred(true);
  EXPECT_TRUE(session->IsFeatureUpdateDeferred());
  CAM_session_end();
  EXPECT_EQ(CAM_session_ask_current(), nullptr);
}

TEST_F(CamSessionTest, ModuleRootAndItsRecognizer)
{
  EXPECT_EQ(PART_ask_cam_module_root(m_part), nullptr);
  // Without an argument the root is made in the current work part, here m_part. Asking again for
  // the same part gives the same root rather than a second one.
  CAM_module_root* root = PART_establish_cam_module_root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(PART_ask_cam_module_root(m_part), root);
  EXPECT_EQ(PART_establish_cam_module_root(m_part), root);
  EXPECT_EQ(PART_ask_part_of_object(root->Tag()), m_part);

  // No recogniser module: 3935001, and nothing is kept.
  EXPECT_EQ(root->GetFeatureRecognizer(false), nullptr);
  try
  {
    root->GetFeatureRecognizer(true);
    ADD_FAILURE() << "expected the missing-module error";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), 3935001);
  }
  CAM_module_root::SetRecognizerFactory(&failRecognizer);
  try
  {
    root->GetFeatureRecognizer(true);
    ADD_FAILURE() << "expected the module error";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), 3935002);
  }
  // A failed creation is not kept: the query without creation still finds nothing, and a working
  // factory can succeed afterwards.
  EXPECT_EQ(root->GetFeatureRecognizer(false), nullptr);

  CAM_module_root::SetRecognizerFactory(&makeRecognizer);
  // With true the recogniser is made on first need and then kept, so the next call returns the
  // same pointer and the factory has run once.
  CAM_module_recognizer* r = root->GetFeatureRecognizer(true);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(root->GetFeatureRecognizer(true), r);
  EXPECT_EQ(g_made, 1);
  // Deleting the root deletes its recogniser.
  OM_delete_object(root);
  EXPECT_EQ(g_dropped, 1);
  EXPECT_EQ(PART_ask_cam_module_root(m_part), nullptr);

  // The library unregisters its factory while it is unloaded: every recogniser it made goes then,
  // while its code is still there (one left in the host's table crashed the program's exit).
  CAM_module_root* again = PART_establish_cam_module_root(m_part);
  // This is the second recogniser of the test. One deletion is already counted from the first
  // root, so registering again must leave 1 and unregistering must make it 2.
  ASSERT_NE(again->GetFeatureRecognizer(true), nullptr);
  CAM_module_root::SetRecognizerFactory(&makeRecognizer);
  EXPECT_EQ(g_dropped, 1) << "registering keeps the recognisers there are";
  CAM_module_root::SetRecognizerFactory(nullptr);
  EXPECT_EQ(g_dropped, 2);
  EXPECT_EQ(again->GetFeatureRecognizer(false), nullptr);
}

TEST_F(CamSessionTest, ApplicationIds)
{
  EXPECT_EQ(APP_ask_current_app_id(), 0);
  EXPECT_EQ(APP_get_id("APP_VQX"), 47);
  EXPECT_EQ(APP_get_id("APP_CAM"), 16);
  // An unknown name and a null name both give -1, which stays distinct from 0, the current id at
  // the start.
  EXPECT_EQ(APP_get_id("NO_SUCH_APP"), -1);
  EXPECT_EQ(APP_get_id(nullptr), -1);
  APP_set_current_app_id(APP_get_id("APP_VQX"));
  EXPECT_EQ(APP_ask_current_app_id(), 47);
  // Puts back the id that the first check of this test expects.
  APP_set_current_app_id(0);
}
