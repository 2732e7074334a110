// Mapped records brought up to date through the part's update: each finds itself again the way it
// was created, with the mapping on, and takes over the find that runs most along its own
// direction; the attributes the mapping wrote win over user attributes of the geometry.

#include "NcfeatTestSupport.h"

#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_mapped.h"
#include "om/Update.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "support/KernelFixtures.h"
#include "sys/StatusArea.h"

#include <array>
#include <string>

namespace Vorn
{
namespace
{
constexpr double kMm = 0.001;

int countRecords(tag_t part)
{
  int n = 0;
  for (const tag_t tag : PART_cycle_objects(part, NCFEAT_mfgftr::ThisClassId))
    n += TAG_ask_pointer_of_tag(tag) ? 1 : 0;
  return n;
}

class MappedRecordUpdate : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    NCFEAT::SetUpdateInBulk(false);
    m_body = Vorn::Test::MakeBlindDrilledHole(kMm, {}, 10.0, 20.0).body;
    Kernel::SetBodyPart(m_body, m_part);
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(m_body, faces);
    for (const tag_t face : faces)
      if (VK_face_ask_type(face) == 4002)
        m_wall = face;
    ASSERT_NE(m_wall, NULL_TAG);
    m_recognizer.mappingTypes = {"SIMPLE_HOLE"};
    m_recognizer.Install();
  }
  void TearDown() override
  {
    NCFEAT::SetUpdateInBulk(true);
    Session::TearDown();
  }

  // A mapped hole on the wall measured with the kernel: its diameter, and a direction into the
  // material (Z of its coordinate system against it) at the top of the wall.
  NCFEAT_mapped* mappedHole(int method, const std::array<double, 3>& into = {0.0, 0.0, -1.0},
                            double diameter = 0.0)
  {
    int    type = 0;
    double point[3], dir[3], box[6], radius = 0.0;
    VK_face_ask_data(m_wall, &type, point, dir, box, &radius, nullptr, nullptr);
    NCFEAT_mapped* record = NCFEAT_mappedFactory::object(m_part, UString("SIMPLE_HOLE"), {m_wall},
                                                         {}, m_body, method, UString("Recognized"));
    record->AddAttributeDoubleValue(UString("DIAMETER"), false,
                                    diameter > 0.0 ? diameter : 2.0 * radius / kMm);
    const char* axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i)
    {
      record->AddAttributeDoubleValue(UString(std::string(axes[i]) + "_ORIENTATION_D"), false,
                                      into[i]);
      record->AddAttributeDoubleValue(UString(std::string(axes[i]) + "_POSITION"), false,
                                      i == 2 ? box[5] / kMm : 0.0);
    }
    return record;
  }

  static double diameterOf(const NCFEAT& record)
  {
    double d = -1.0;
    record.ask_attribute_double_value(UString("DIAMETER"), d);
    return d;
  }

  static void update(NCFEAT* record)
  {
    UPDATE_log_object_to_update(record);
    UPDATE_do_update();
  }

  CamTest::FakeFeatureRecognizer m_recognizer;
  tag_t                          m_body = NULL_TAG;
  tag_t                          m_wall = NULL_TAG;
};

// Each search method asks its own search, the mapping on; what is found is taken over and the
// search's records go. Nothing found: not valid, except for a record that is never searched (4).
TEST_F(MappedRecordUpdate, SearchesByItsMethod)
{
  struct Case
  {
    int  method;
    bool finds;
    int  identifications, engine, older; // searches made of each kind
    int  status;
  } cases[] = {
      {0, true, 1, 0, 0, NCFEAT::kChangedAndUpdated},
      {0, false, 2, 0, 0, NCFEAT::kNotValid},
      {1, true, 0, 1, 0, NCFEAT::kChangedAndUpdated},
      {1, false, 0, 1, 0, NCFEAT::kNotValid},
      {2, true, 0, 0, 1, NCFEAT::kChangedAndUpdated},
      {3, false, 0, 0, 1, NCFEAT::kNotValid},
      {4, true, 0, 0, 0, NCFEAT::kChangedAndUpdated},
      {7, true, 0, 0, 0, NCFEAT::kChangedAndUpdated}, // unknown: reported, then as 4
  };
  MACH__checking_level = 1;
  for (const Case& c : cases)
  {
    SCOPED_TRACE("method " + std::to_string(c.method) + (c.finds ? " finds" : " finds nothing"));
    NCFEAT_mapped* record          = mappedHole(c.method, {0.0, 0.0, -1.0}, 12.0);
    const int      before          = countRecords(m_part);
    int            identifications = 0;
    m_recognizer.searches.clear();
    m_recognizer.identify =
        [&](const std::vector<tag_t>&, const std::vector<UString>&, bool, std::vector<tag_t>& found)
    {
      ++identifications;
      if (c.finds)
        found.push_back(mappedHole(0)->Tag());
    };
    m_recognizer.recognizeOnBodies = [&](const auto& search, std::vector<tag_t>& found)
    {
      EXPECT_TRUE(search.map);
      if (c.finds)
        found.push_back(mappedHole(c.method)->Tag());
    };
    update(record);
    EXPECT_EQ(record->GetStatus(), c.status);
    EXPECT_EQ(identifications, c.identifications);
    int engine = 0, older = 0;
    for (const auto& search : m_recognizer.searches)
      ++(search.older ? older : engine);
    EXPECT_EQ(engine, c.engine);
    EXPECT_EQ(older, c.older);
    if (c.finds && c.method < 4)
    {
      EXPECT_DOUBLE_EQ(diameterOf(*record), 10.0) << "the measured diameter taken over";
    }
    EXPECT_EQ(countRecords(m_part), before) << "no record of the search left";
    bool reported = false;
    for (const System::Assert::Report& report : System::Assert::Reports())
      reported = reported || report.text.find("Unknown search method during update of mapped "
                                              "feature, please add.") != std::string::npos;
    EXPECT_EQ(reported, c.method == 7);
    System::Assert::ClearReports();
  }
}

// Of several finds the one along the record's direction wins; of equally good ones the first.
TEST_F(MappedRecordUpdate, TheFindAlongTheOldDirectionWins)
{
  struct Case
  {
    const char*           name;
    std::array<double, 3> first, second;
    double                diameter;
  } cases[] = {
      {"opposite", {0.0, 0.0, 1.0}, {0.0, 0.0, -1.0}, 20.0},
      {"tie", {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, 10.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    NCFEAT_mapped* record          = mappedHole(1, {0.0, 0.0, -1.0}, 12.0);
    m_recognizer.recognizeOnBodies = [&](const auto&, std::vector<tag_t>& found)
    {
      found.push_back(mappedHole(1, c.first, 10.0)->Tag());
      found.push_back(mappedHole(1, c.second, c.first[0] == 1.0 ? 30.0 : 20.0)->Tag());
    };
    update(record);
    EXPECT_DOUBLE_EQ(diameterOf(*record), c.diameter);
  }
}

// "DIAMETER" written by the mapping hides the user attribute "DIAMETER" of the wall; an attribute
// that was itself taken from the geometry follows the user attribute.
TEST_F(MappedRecordUpdate, MappingAttributesHideUserAttributes)
{
  Attr::SetUserAttribute(m_wall, UString("DIAMETER"), 99.0);
  Attr::SetUserAttribute(m_wall, UString("FINISH"), 3.2);
  NCFEAT_mapped* mapped = mappedHole(4, {0.0, 0.0, -1.0}, 10.0);
  update(mapped);
  EXPECT_DOUBLE_EQ(diameterOf(*mapped), 10.0);
  double finish = 0.0;
  EXPECT_TRUE(mapped->ask_attribute_double_value(UString("FINISH"), finish));
  EXPECT_DOUBLE_EQ(finish, 3.2);

  Attr::SetUserAttribute(m_wall, UString("FINISH"), 1.6);
  update(mapped);
  EXPECT_TRUE(mapped->ask_attribute_double_value(UString("FINISH"), finish));
  EXPECT_DOUBLE_EQ(finish, 1.6) << "a user-defined override does not hide the user attribute";
}
} // namespace
} // namespace Vorn
