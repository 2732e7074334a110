// The multi-MCS filter in a running postprocessor's chain: streams of member markers over
// operations under two MCS groups of different coordinate systems and a third that shares the
// first one's, each group with user-defined start and end events; what passes the filter is
// collected by the next filter of the chain.
#include "optimisation/output/ncoptim_multimcs.h"

#include "cam/CamTestSession.h"
#include "cam/PathEntity.h"
#include "cam/Post.h"
#include "cam/PostFilter.h"
#include "part/Csystem.h"
#include "part/Xform.h"
#include "support/TextFiles.h"
#include "sys/Memory.h"
#include "sys/Ring.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
std::vector<std::string>* g_seen = nullptr;

// What reaches the filter after the multi-MCS filter, one word per event.
int collect(CEVENT_t* base, RING_node_s*)
{
  const auto* event = static_cast<const CEVENT_post_s*>(base);
  std::string word;
  switch (event->type)
  {
  case 227:
    word = std::string("marker ") + event->text;
    break;
  case 200:
    word = std::string("event ") + event->text;
    break;
  case 413:
    word = "end of path";
    break;
  default:
    word = "type " + std::to_string(event->type);
  }
  g_seen->push_back(word);
  return 1;
}

class MultiMcsFilter : public Vorn::Test::CamSession
{
protected:
  void SetUp() override
  {
    CamSession::SetUp();
    Vorn::Test::CamSetupSpec spec;
    spec.groups        = {{"MCS_A", "NCGEOM_orient", "", {}},
                          {"MCS_B", "NCGEOM_orient", "", {{{62, 2}}, {}, {}}},
                          {"MCS_A_AGAIN", "NCGEOM_orient", "", {}}};
    spec.operations    = {{"DRILL_A1", "OPR", "", "", "MCS_A", "", {}},
                          {"DRILL_A2", "OPR", "", "", "MCS_A", "", {}},
                          {"DRILL_B", "OPR", "", "", "MCS_B", "", {}},
                          {"DRILL_A3", "OPR", "", "", "MCS_A_AGAIN", "", {}}};
    cam                = Vorn::Test::BuildCamContext(spec, m_part);
    const tag_t frameA = frame(Math::Point3{0, 0, 0});
    const tag_t frameB = frame(Math::Point3{100, 20, 0});
    cam.Group("MCS_A")->set_eid_value(59, frameA);
    cam.Group("MCS_B")->set_eid_value(59, frameB);
    cam.Group("MCS_A_AGAIN")->set_eid_value(59, frameA);
    for (const char* group : {"MCS_A", "MCS_B", "MCS_A_AGAIN"})
    {
      userPath(group, 121, std::string("start ") + group);
      userPath(group, 122, std::string("end ") + group);
    }

    m_file = ::testing::TempDir() + "multimcs.nc";
    m_mom  = MOM_POST_create(Vorn::Test::WriteOwnerOnlyFile(::testing::TempDir() + "multimcs.tcl",
                                                            "# records nothing\n"),
                             MOM_POST_bundled_file(), m_file);
    MCE_data_s* mce = m_mom->ask_mce();
    MOM_copy_text(mce->partUnits, "MM");
    MOM_copy_text(mce->outputUnits, "MM");
    mce->unitFactor = 1.0;

    m_ring               = MF_create_mf_list();
    const char* names[]  = {"DRILL_A1", "DRILL_A2", "DRILL_B", "DRILL_A3"};
    const char* groups[] = {"MCS_A", "MCS_A", "MCS_B", "MCS_A_AGAIN"};
    m_members.count      = 4;
    m_members.names      = static_cast<const char**>(
        CMEM_private_alloc_in_pool(MF_ask_pool(m_ring), 4 * sizeof(const char*)));
    m_members.groups = static_cast<NCGEOM_orient**>(
        CMEM_private_alloc_in_pool(MF_ask_pool(m_ring), 4 * sizeof(NCGEOM_orient*)));
    for (int i = 0; i < 4; ++i)
    {
      m_members.names[i]  = names[i];
      m_members.groups[i] = dynamic_cast<NCGEOM_orient*>(cam.Group(groups[i]));
    }
    ASSERT_NE(NCOPTIM_add_multimcs_filter(m_ring, 1, m_mom, &m_members), nullptr);
    MF__add_filter(m_ring, &collect, "collector");
    g_seen = &m_seen;
  }
  void TearDown() override
  {
    MF_delete_mf_list(m_ring);
    MOM_POST_close(m_mom, false);
    g_seen = nullptr;
    CamSession::TearDown();
  }

  tag_t frame(const Math::Point3& origin)
  {
    return CSYSTEM_xform_create(m_part, 2,
                                XFORM_create_doubles(m_part, 0, origin, Math::Vector3(1, 0, 0),
                                                     Math::Vector3(0, 1, 0), 1.0));
  }
  void userPath(const char* group, int parameter, const std::string& marker)
  {
    PATH_entity* path = PATH_ud_entityFactory::object(m_part, 1, false);
    path->add_event(PATH_markerFactory::object(m_part, UString(marker)));
    cam.Group(group)->set_eid_value(parameter, path->Tag());
  }

  // Feeds markers of the members named ("-" the end of the path) and answers what came through.
  std::vector<std::string> feed(const std::vector<std::string>& stream)
  {
    for (const std::string& name : stream)
    {
      CEVENT_post_s event = MF_make_cevent(name == "-" ? 413 : 227);
      if (name != "-")
        MOM_copy_text(event.text, (kNcoptimMarkerPrefix + name).c_str());
      MF_output_event(&event, m_ring->first);
    }
    return m_seen;
  }
  std::string variable(const char* name)
  {
    std::string value;
    return m_mom->ask_string(name, &value) ? value : "(unset)";
  }

  Vorn::Test::CamContext     cam;
  std::string                m_file;
  MOM_POST*                  m_mom  = nullptr;
  RING_header_s*             m_ring = nullptr;
  NCOPTIM_multimcs_members_s m_members{};
  std::vector<std::string>   m_seen;
};

using Words = std::vector<std::string>;
} // namespace

// The first marker is a change from no group: the group's start events and a fixture offset, no
// end events of a previous group. Members under the same group after it add nothing, and a marker
// repeated or naming no member of the record changes nothing.
TEST_F(MultiMcsFilter, OnlyTheFirstMarkerUnderOneGroupAnnouncesIt)
{
  EXPECT_EQ(
      feed({"DRILL_A1", "DRILL_A1", "DRILL_A2", "SOMEONE_ELSE"}),
      (Words{"marker start MCS_A", "event set_csys", "marker NCOPTIM_DRILL_A1",
             "marker NCOPTIM_DRILL_A1", "marker NCOPTIM_DRILL_A2", "marker NCOPTIM_SOMEONE_ELSE"}));
  EXPECT_EQ(variable("fixture_offset_value"), "0");
  tag_t frameA = NULL_TAG;
  ASSERT_TRUE(cam.Group("MCS_A")->ask_eid_value(59, &frameA));
  EXPECT_EQ(m_mom->ask_mce()->ownMcs, frameA);
}

// A member under another coordinate system: the end events of the group left, the start events of
// the new one and its fixture offset, with the machine's MCS moved to the new origin; the end of
// the path closes the current group.
TEST_F(MultiMcsFilter, AChangeOfCoordinateSystemIsAnnouncedBetweenMembers)
{
  EXPECT_EQ(feed({"DRILL_A1", "DRILL_B", "-"}),
            (Words{"marker start MCS_A", "event set_csys", "marker NCOPTIM_DRILL_A1",
                   "marker end MCS_A", "marker start MCS_B", "event set_csys",
                   "marker NCOPTIM_DRILL_B", "marker end MCS_B", "end of path"}));
  EXPECT_EQ(variable("fixture_offset_value"), "2");
  const MCE_data_s* mce = m_mom->ask_mce();
  EXPECT_DOUBLE_EQ(mce->mcs[0], 100.0);
  EXPECT_DOUBLE_EQ(mce->mcs[1], 20.0);
  EXPECT_DOUBLE_EQ(mce->previousMcs[0], 100.0);
  EXPECT_EQ(variable("msys_origin(0)"), "(unset)") << "output units are the part's";
}

// Two MCS groups on one coordinate system: their user-defined events, but no change of fixture.
TEST_F(MultiMcsFilter, GroupsOfTheSameCoordinateSystemOutputTheirPathsButNoFixtureChange)
{
  EXPECT_EQ(feed({"DRILL_A2", "DRILL_A3"}),
            (Words{"marker start MCS_A", "event set_csys", "marker NCOPTIM_DRILL_A2",
                   "marker end MCS_A", "marker start MCS_A_AGAIN", "marker NCOPTIM_DRILL_A3"}));
}

// Output in inches of a millimetre part: the new origin is given to the postprocessor in inches.
TEST_F(MultiMcsFilter, TheNewOriginIsGivenInOutputUnits)
{
  MCE_data_s* mce = m_mom->ask_mce();
  MOM_copy_text(mce->outputUnits, "IN");
  mce->unitFactor = 1.0 / 25.4;
  feed({"DRILL_B"});
  EXPECT_NEAR(std::stod(variable("msys_origin(0)")), 100.0 / 25.4, 1e-12);
  EXPECT_NEAR(std::stod(variable("msys_origin(1)")), 20.0 / 25.4, 1e-12);
}

TEST_F(MultiMcsFilter, ASwitchedOffFilterIsNotAdded)
{
  RING_header_s* ring = MF_create_mf_list();
  EXPECT_EQ(NCOPTIM_add_multimcs_filter(ring, 0, m_mom, &m_members), nullptr);
  EXPECT_EQ(ring->count, 0);
  EXPECT_EQ(NCOPTIM_add_multimcs_filter(nullptr, 1, m_mom, &m_members), nullptr);
  MF_delete_mf_list(ring);
}
