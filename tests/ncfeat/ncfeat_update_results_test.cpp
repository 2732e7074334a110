// What the host's update makes of the library's updates: a record that refreshed itself is up to
// date and says it changed, a record with nothing to do stays as it was, and a standard feature
// whose model entity is condemned and has lost its definition stays out of date until the
// entity's deletion reaches its link. Everything is driven through the update log.
#include "HolePackageFixture.h"
#include "NcfeatTestSupport.h"
#include "foundation/Cam_FeatureHole.h"
#include "ncfeat/NCFEAT_advanced_hole.h"
#include "om/Update.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "support/CamFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorn;

namespace
{
class UpdateResults : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    m_recognizer.featureTypeOf = &NcfeatTest::holeType;
    m_recognizer.Install();
  }

  // The host marks what it asks to update out of date; its update decides what becomes of that.
  static void hostUpdate(OM::Object* object)
  {
    PART_set_entity_state(object->Tag(), PART_state_out_of_date);
    UPDATE_log_object_to_update(object);
    UPDATE_do_update();
  }
  static PART_entity_state_t state(const OM::Object* object)
  {
    return PART_ask_entity_state(object->Tag());
  }
  static double tolerance(const NCFEAT& r)
  {
    double value = NAN;
    EXPECT_TRUE(r.ask_attribute_double_value(UString("TOLERANCE"), value));
    return value;
  }

  CamTest::FakeFeatureRecognizer m_recognizer;
};

TEST_F(UpdateResults, APackageHoleFollowsItsPackagesSewTolerance)
{
  struct Case
  {
    const char* what;
    double      sewTolerance;
    int         status;
    double      tolerance;
    bool        rebuildsFrame;
  };
  const Case cases[] = {
      {"a changed tolerance is taken over and the record says so", 0.02, NCFEAT::kChangedAndUpdated,
       0.02, true},
      {"a change of at most 1e-10 leaves the record as it was", 0.01 + 5e-11, NCFEAT::kUpToDate,
       0.01, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const NcfeatTest::Package p = NcfeatTest::makePackage(NcfeatTest::definition(1));
    Part::Context::SetWorkPart(p.part);
    NCFEAT_advanced_hole* r =
        NCFEAT_advanced_holeFactory::object(p.part, UString("HOLE"), p.holes[0], NULL_TAG,
                                            FREC_ask_body_of_frec(p.holes[0]), {}, false);
    const tag_t frame      = r->GetCoordinateSystem()->Tag();
    const int   attributes = r->GetAttributeCount();
    FREC_set_sew_tol(p.package, c.sewTolerance);

    hostUpdate(r);
    EXPECT_EQ(state(r), PART_state_alive) << "the record is up to date";
    EXPECT_EQ(r->GetStatus(), c.status);
    EXPECT_NEAR(tolerance(*r), c.tolerance, 1e-12);
    EXPECT_EQ(r->GetAttributeCount(), attributes);
    ASSERT_NE(r->GetCoordinateSystem(), nullptr);
    EXPECT_EQ(r->GetCoordinateSystem()->Tag() != frame, c.rebuildsFrame);
  }
}

TEST_F(UpdateResults, ARecordThatIsNotValidIsLeftAsItWas)
{
  const NcfeatTest::Package p = NcfeatTest::makePackage(NcfeatTest::definition(0));
  Part::Context::SetWorkPart(p.part);
  NCFEAT_advanced_hole* r = NCFEAT_advanced_holeFactory::object(
      p.part, UString("HOLE"), p.holes[1], NULL_TAG, FREC_ask_body_of_frec(p.holes[1]), {}, false);
  r->SetStatus(NCFEAT::kNotValid);
  hostUpdate(r);
  EXPECT_EQ(r->GetStatusImpl(), NCFEAT::kNotValid);
  EXPECT_EQ(state(r), PART_state_alive) << "nothing to do is up to date";
}

// A standard feature follows the first entity it is linked to.
TEST_F(UpdateResults, AStandardFeatureWhoseEntityIsCondemnedStaysOutOfDate)
{
  const Vorn::Test::CamContext cam =
      Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
  Part::Context::SetWorkPart(m_part);
  OPR* operation = cam.Operation("DRILLING");
  struct Case
  {
    const char*         what;
    bool                linked;
    PART_entity_state_t entityState;
    bool                condemned;
    PART_entity_state_t after;
    bool                keepsLink;
  };
  const Case cases[] = {
      {"linked to a live entity", true, PART_state_alive, false, PART_state_alive, true},
      {"its entity lost its definition", true, PART_state_got_dumb, false, PART_state_alive, true},
      {"its entity is condemned", true, PART_state_alive, true, PART_state_alive, false},
      {"its entity lost its definition and is condemned", true, PART_state_got_dumb, true,
       PART_state_out_of_date, false},
      {"nothing to follow", false, PART_state_alive, false, PART_state_out_of_date, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    NCFEAT*           machining = NcfeatTest::TestRecord::Create(m_part, {}, NULL_TAG);
    Cam::FeatureHole* hole =
        Cam::FeatureHoleFactory::CreateFeature(machining, operation, UString("ZQHOLE"));
    hole->RemoveAllLinks();
    NCFEAT* entity = NcfeatTest::TestRecord::Create(m_part, {}, NULL_TAG);
    if (c.linked)
    {
      ASSERT_TRUE(hole->InsertLink(entity));
    }
    PART_set_entity_state(entity->Tag(), c.entityState);
    if (c.condemned)
      UPDATE_log_object_to_delete(entity);

    hostUpdate(hole);
    EXPECT_EQ(state(hole), c.after);
    EXPECT_EQ(hole->GetLinkCount(), c.keepsLink ? 1 : 0);
  }
}
} // namespace
