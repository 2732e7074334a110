// What the host asks of a program-order group besides its generation: the display chain painted
// with the first member's display options, the group's diagnostics in the listing window, the
// state of its path, the merge-path kinds and the stamp of the release that generated it.
#include "optimisation/ncoptim.h"

#include "cam/CamSchema.h"
#include "cam/MergePath.h"
#include "cam/MotionFilter.h"
#include "cam/Ncm.h"
#include "cam/StepOverParams.h"
#include "feature_sets/FeatureSetsTestSupport.h"
#include "optimisation/NCOPTIM_trav.h"
#include "part/UserAttribute.h"
#include "support/CamFixture.h"
#include "sys/Clock.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"

#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
// Eleven codes of the host's CAM range, each with its text.
const std::vector<int> kCodes = {3650001, 3650002, 3650003, 3650004, 3650005, 3650006,
                                 3650007, 3650020, 3650021, 3650022, 3650023};

// Each test gets a PROGRAM group holding one optimize group named OPTIMIZE, with one hole-drilling
// member on the tool DRILL_10. Display options and suspect codes are set on that member, while the
// queries are asked of the group, so the tests also cover how a group answers from its member.
class GroupQueries : public FeatureSetsTest::Session
{
protected:
  void SetUp() override
  {
    FeatureSetsTest::Session::SetUp();
    CamHost::RegisterCamClasses();
    RegisterNcoptimSchema();
    Vorn::Test::CamSetupSpec spec;
    spec.groups = {{"PROGRAM", "NCTASK", "", {}}};
    spec.tools  = {{"DRILL_10", 2, 0, "", {}}};
    m_cam       = Vorn::Test::BuildCamContext(spec, m_part);
    m_group     = NCOPTIM_trav::Create(m_part);
    m_group->SetName(UString("OPTIMIZE"));
    ASSERT_TRUE(m_cam.Group("PROGRAM")->insert(nullptr, m_group));
    m_member = static_cast<OPR*>(PARAM_create(Cam::HoleDrilling::ThisClassId, UString("DRILL")));
    ASSERT_TRUE(
        m_cam.setup->AddOperation(m_member, m_group, nullptr, nullptr, m_cam.Tool("DRILL_10")));
    // The last display chain and the listing window are read without any object of this fixture,
    // so what an earlier test left there has to go before a test reads them.
    MF_DISP_reset_for_testing();
    System::ListingWindow::Clear();
  }

  // Stands in for the paint callback. The tests read the options from the recorded paint data and
  // not from what this draws.
  static int paint(CEVENT_t*, RING_node_s*) { return 1; }

  // The paint data of a display chain built for the group with the member's path display.
  MF_DISP_paint_data_s paintWith(std::vector<double> pathDisplay, std::vector<int> toolDisplay)
  {
    EXPECT_TRUE(
        m_member->set_double_vla(5, static_cast<int>(pathDisplay.size()), pathDisplay.data()));
    EXPECT_TRUE(m_member->set_int_vla(6, toolDisplay));
    RING_header_s* ring      = MF_create_mf_list();
    const double   offset[3] = {0, 0, 0};
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_NE(NCOPTIM_add_display_filter(m_group, ring, true, false, offset, &paint, true),
              nullptr);
    // The paint data is copied out before the ring is deleted, so the result does not depend on
    // the life of the chain.
    MF_DISP_paint_data_s painted = MF_DISP_ask_last().paint;
    MF_delete_mf_list(ring);
    return painted;
  }

  Vorn::Test::CamContext m_cam;
  NCOPTIM_trav*          m_group  = nullptr;
  OPR*                   m_member = nullptr;
};

TEST_F(GroupQueries, ShowsDisplayOptionsOutsideTheirRangeAsTheDisplayDefaults)
{
  // Input values first, then what must be shown. A speed of 0 or 11 falls back to 10; a negative
  // silhouette or frequency is taken by its magnitude (-40 gives 40, -2 gives 2), while 0 becomes
  // 100 for the silhouette and 1 for the frequency.
  const struct
  {
    const char* name;
    double      speed, silhouette;
    int         toolFrequency;
    int         shownSpeed;
    double      shownSilhouette;
    int         shownFrequency;
  } cases[] = {
      {"in range", 4, 60, 3, 4, 60, 3},     {"speed 0", 0, 60, 3, 10, 60, 3},
      {"speed 11", 11, 60, 3, 10, 60, 3},   {"silhouette -40", 5, -40, 3, 5, 40, 3},
      {"silhouette 0", 5, 0, 3, 5, 100, 3}, {"frequency -2", 5, 50, -2, 5, 50, 2},
      {"frequency 0", 5, 50, 0, 5, 50, 1},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // arrows, feed, type, speed, silhouette, normal x y z, normal flag
    const MF_DISP_paint_data_s shown =
        paintWith({1, 7, 5, c.speed, c.silhouette, 0, 0, 1, 0}, {1, c.toolFrequency});
    EXPECT_EQ(shown.speed, c.shownSpeed);
    EXPECT_DOUBLE_EQ(shown.silhouette, c.shownSilhouette);
    EXPECT_EQ(shown.toolFrequency, c.shownFrequency);
    // Arrows, feed and type are 1, 7 and 5 in all the cases; only the 1 comes through as given.
    EXPECT_EQ(shown.arrows, 1);
    EXPECT_EQ(shown.feed, 0) << "only 1 shows the feed";
    EXPECT_EQ(shown.type, 0) << "a display type outside 0 to 2";
    EXPECT_EQ(shown.tool, m_cam.Tool("DRILL_10"));
  }
  RING_header_s* ring      = MF_create_mf_list();
  const double   offset[3] = {0, 0, 0};
  // Differs from the call in paintWith only in the third argument, which turns the display off.
  // The ring stays the caller's to delete.
  EXPECT_EQ(NCOPTIM_add_display_filter(m_group, ring, false, false, offset, &paint, true), nullptr)
      << "display off adds nothing";
  EXPECT_EQ(ring->count, 0);
  MF_delete_mf_list(ring);
}

TEST_F(GroupQueries, ListsAtMostTenDiagnosticsAndSaysWhatItLeftOut)
{
  EXPECT_FALSE(NCOPTIM_has_diagnostics(m_group));
  ASSERT_TRUE(m_group->set_int_vla(123, kCodes));
  EXPECT_TRUE(NCOPTIM_has_diagnostics(m_group));
  std::vector<UString> messages;
  NCOPTIM_collect_diagnostic_messages(m_group, messages);
  // Ten texts and the closing line also make eleven, the same number as the codes, so the count
  // alone would not show the limit; the checks of entries 9 and 10 do.
  ASSERT_EQ(messages.size(), 11u);
  EXPECT_EQ(messages[0].str(), ERROR_decode(kCodes[0]));
  EXPECT_EQ(messages[9].str(), ERROR_decode(kCodes[9]));
  EXPECT_EQ(messages[10].str(), "Exceeded maximum number of conditions");

  // Codes without text count once, before the limit's line.
  ASSERT_TRUE(m_group->set_int_vla(123, {kCodes[0], 999999001, 999999002}));
  messages.clear();
  NCOPTIM_collect_diagnostic_messages(m_group, messages);
  // One text for the known code and a single shared line for the two unknown ones.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].str(), "Unknown condition has occurred");

  NCOPTIM_dump_diagnostics(m_group);
  const std::vector<std::string> lines = System::ListingWindow::Lines();
  // Two heading lines and at least one message; the lines between the headings and the last are
  // left open.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "---------- Diagnostic Information ----------");
  EXPECT_EQ(lines[1], "---------- Object name: OPTIMIZE  ---------------");
  EXPECT_EQ(lines.back(), "Unknown condition has occurred");

  // A code without a text of its own is enough to make the group report a suspect member, and an
  // empty list takes the report back.
  m_member->SetSuspectDiagnosticCodes({999999002});
  EXPECT_TRUE(NCOPTIM_has_suspect_diagnostics(m_group));
  m_member->SetSuspectDiagnosticCodes({});
  EXPECT_FALSE(NCOPTIM_has_suspect_diagnostics(m_group));
}

TEST_F(GroupQueries, AnswersThePathsStateTheMergePathKindsAndTheGeneratingRelease)
{
  EXPECT_FALSE(NCOPTIM_is_path_empty(m_group)) << "no path is not an empty path";
  // After this call the group has a path with nothing in it, which is the state the next check
  // tells apart from having no path.
  m_group->pre_generate();
  EXPECT_TRUE(NCOPTIM_is_path_empty(m_group));

  const struct
  {
    int  variant;
    bool merge, additive, subtractive;
  } cases[] = {{0, false, false, false}, {100, true, true, false}, {110, true, false, true}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.variant);
    Cam::IVariantObject::SetVariantType(m_group, c.variant);
    EXPECT_EQ(NCOPTIM_IsMergePath(m_group), c.merge);
    EXPECT_EQ(NCOPTIM_IsMergePathAdditive(m_group), c.additive);
    EXPECT_EQ(NCOPTIM_IsMergePathSubtractive(m_group), c.subtractive);
  }
  EXPECT_FALSE(NCOPTIM_IsMergePath(nullptr));

  NCOPTIM_set_release_attribute(m_group);
  UString stamp;
  ASSERT_TRUE(Attr::GetUserAttribute(m_group->Tag(), UString("GENERATED ON"), &stamp));
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // The added space makes sure the build name ends there and something follows it.
  EXPECT_EQ(stamp.str().rfind(System::VersionInformation::GetProductBuildDisplayName() + " ", 0),
            0u);
}
} // namespace
