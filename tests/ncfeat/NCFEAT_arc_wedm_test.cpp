// The wire-EDM arc record brought up to date through the part's update: it identifies its arc again
// and takes what was found on the same arc; what identification made never stays in the part.

#include "NcfeatTestSupport.h"

#include "cam/CamModuleRoot.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_arc_wedm.h"
#include "om/Update.h"
#include "support/KernelFixtures.h"
#include "sys/StatusArea.h"

#include <optional>

namespace Vorn
{
namespace
{
class NcfeatArcWedmTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    const tag_t block = Vorn::Test::MakeBlockWithThroughHole(0.001).body;
    Kernel::SetBodyPart(block, m_part);
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(block, faces);
    for (const tag_t face : faces)
      if (VK_face_ask_type(face) == 4002)
        VK_face_ask_edges_sm(face, m_rims);
    ASSERT_EQ(m_rims.size(), 2u);
  }
  std::vector<tag_t> m_rims; // the two circular rims of the hole wall
};

// Found on the same arc with other values: copied, status 3. Found equal: status kept. Found on
// another arc, or nothing found: not valid (4). The success text only where the arc was found
// again; the colour option only for a "COLOR" attribute other than -1.
TEST_F(NcfeatArcWedmTest, UpdateIdentifiesTheArcAgain)
{
  struct Case
  {
    const char*           name;
    int                   foundOn; // rim index; -1: nothing found
    std::optional<double> foundDepth;
    std::optional<int>    colour; // the record's "COLOR"
    int                   status;
    bool                  message, byColour;
  } cases[] = {
      {"other values", 0, 8.0, std::nullopt, NCFEAT::kChangedAndUpdated, true, false},
      {"equal", 0, std::nullopt, 3, NCFEAT::kUpToDate, true, true},
      {"another arc", 1, 8.0, -1, NCFEAT::kNotValid, false, false},
      {"nothing", -1, std::nullopt, std::nullopt, NCFEAT::kNotValid, false, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CamTest::FakeFeatureRecognizer recognizer;
    recognizer.Install();
    NCFEAT_arc_wedm* arc = NCFEAT_arc_wedmFactory::object(m_part, UString("WEDM"), m_rims[0]);
    if (c.colour)
    {
      ASSERT_TRUE(arc->AddAttributeIntegerValue(UString("COLOR"), false, *c.colour));
    }
    std::vector<tag_t> made;
    bool               colourAsked = false;
    recognizer.identify = [&](const std::vector<tag_t>&, const std::vector<UString>&, bool colour,
                              std::vector<tag_t>& records)
    {
      colourAsked = colour;
      if (c.foundOn < 0)
        return;
      NCFEAT_arc_wedm* found =
          NCFEAT_arc_wedmFactory::object(m_part, UString("WEDM"), m_rims[c.foundOn]);
      if (c.colour)
      {
        found->AddAttributeIntegerValue(UString("COLOR"), false, *c.colour);
      }
      if (c.foundDepth)
      {
        found->AddAttributeDoubleValue(UString("DEPTH"), false, *c.foundDepth);
      }
      records.push_back(found->Tag());
      made.push_back(found->Tag());
    };

    System::StatusArea::Clear();
    UPDATE_log_object_to_update(arc);
    UPDATE_do_update();
    EXPECT_EQ(arc->GetStatus(), c.status);
    EXPECT_EQ(System::StatusArea::Current() == "Feature successfully updated", c.message);
    EXPECT_EQ(colourAsked, c.byColour);
    EXPECT_EQ(arc->ask_feature_tag(), m_rims[0]) << "the record stays on its own arc";
    double depth = 0.0;
    EXPECT_EQ(arc->ask_attribute_double_value(UString("DEPTH"), depth), c.status == 3);
    for (const tag_t tag : made)
      EXPECT_FALSE(alive(tag)) << "identification's record deleted by the update";
  }

  // Without a recogniser the record cannot be checked: changed and out of date.
  CAM_module_root::SetRecognizerFactory(nullptr);
  if (CAM_module_root* root = PART_ask_cam_module_root())
    root->ResetFeatureRecognizer();
  NCFEAT_arc_wedm* arc = NCFEAT_arc_wedmFactory::object(m_part, UString("WEDM"), m_rims[0]);
  UPDATE_log_object_to_update(arc);
  UPDATE_do_update();
  EXPECT_EQ(arc->GetStatus(), NCFEAT::kChangedOutOfDate);
}
} // namespace
} // namespace Vorn
