// Relabelling of hole features from a spreadsheet on a modelled plate with holes: the hole title on
// the simple hole's wall picks the new name, and the wall gets its diameter and depth in part
// units; the debug lines go to the system log under the flag "obrix".
#include "ncfeat/obrix_module_entry_points.h"

#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "om/ObjectStore.h"
#include "part/UserAttribute.h"
#include "support/ModelFixtures.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/Log.h"
#include "sys/Spreadsheet.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
// Hole names by title; QJ_HOLE_E names nothing.
constexpr const char* kHoleNames = R"(Hole Title,Standard Name
QJ_HOLE_A,drill_a
VTL_HOLE_B,drill_b
QJ_HOLE_E,
)";

struct SpreadsheetDeleter
{
  void operator()(SSP* s) const { SSP_delete(s); }
};

class ObrixTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OM::ResetSessionForTesting();
    System::Debug::ResetForTests();
    System::Log::ClearAll();
    m_level                = MACH__checking_level;
    MACH__checking_level   = 0;
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "obrix_holes.csv");
    std::ofstream(path, std::ios::binary) << kHoleNames;
    m_sheet.reset(SSP_read_csv(path.c_str()));
    std::filesystem::remove(path);
    m_plate = Vorn::Test::MakePlateWithHoles();
    m_hole  = m_plate.features.front();
    m_wall  = facesOf(m_hole, 4002).front();
  }
  void TearDown() override
  {
    MACH__checking_level = m_level;
    System::Debug::ResetForTests();
    OM::ResetSessionForTesting();
  }
  std::vector<tag_t> facesOf(tag_t frec, int type) const
  {
    std::vector<tag_t> faces, out;
    FEAT_ask_kt_faces_of_frec(m_plate.part, frec, faces);
    for (tag_t face : faces)
      if (VK_face_ask_type(face) == type)
        out.push_back(face);
    return out;
  }
  std::int32_t relabel(const char* value = "standard name")
  {
    return OBRIX_relabel_features(m_plate.part, m_sheet.get(), UString("HOLE TITLE"),
                                  UString(value));
  }
  static void title(tag_t face, const std::string& text)
  {
    Attr::SetUserAttribute(face, UString(text), UString("x"));
  }

  std::unique_ptr<SSP, SpreadsheetDeleter> m_sheet;
  Vorn::Test::ModelFixture                 m_plate;
  tag_t                                    m_hole  = NULL_TAG;
  tag_t                                    m_wall  = NULL_TAG;
  int                                      m_level = 0;
};

// The simple hole through the 20 mm plate, diameter 10: named from the spreadsheet in upper case,
// its wall given "_DIA" and "_DEPTH", read back by kind; the untitled holes stay as they are.
TEST_F(ObrixTest, RelabelsTheTitledHoleAndWritesItsDiameterAndDepth)
{
  title(m_wall, "QJ_HOLE_A");
  const UString cboreName = Attr::UserName::Get(m_plate.features[1]);
  RDEBUG__enabled         = true;
  ASSERT_EQ(relabel(), 1);
  RDEBUG__enabled = false;
  EXPECT_EQ(Attr::UserName::Get(m_hole), UString("DRILL_A"));
  EXPECT_EQ(Attr::UserName::Get(m_plate.features[1]), cboreName);

  double value = -1.0;
  ASSERT_TRUE(Attr::GetUserAttribute(m_wall, UString("QJ_HOLE_A_DIA"), &value));
  EXPECT_NEAR(value, 10.0, 1e-9);
  ASSERT_TRUE(OBRIX_ask_added_sys_attr(m_wall, OBRIX_added_sys_attr_depth, &value));
  EXPECT_NEAR(value, 20.0, 1e-9) << "axial length of the wall, millimetres";
  ASSERT_TRUE(OBRIX_ask_added_sys_attr(m_wall, OBRIX_added_sys_attr_diameter, &value));
  EXPECT_NEAR(value, 10.0, 1e-9);

  const std::string log = System::Log::SystemLogText();
  EXPECT_NE(log.find("OBRIX_ask_subtract_metafeatures found features: 0x"), std::string::npos);
  EXPECT_NE(log.find("found the following attributes on feature 0x"), std::string::npos);
  EXPECT_NE(log.find("QJ_HOLE_A \n"), std::string::npos);
  EXPECT_NE(log.find(" with name drill_a\n"), std::string::npos);
  EXPECT_NE(log.find("OBRIX_relabel_features relabelled 1 features\n"), std::string::npos);

  // Debug switch on but the flag set off: no lines.
  System::Log::ClearAll();
  RDEBUG__enabled = true;
  System::Debug::SetFlag("obrix", 0);
  EXPECT_EQ(relabel(), 1);
  RDEBUG__enabled = false;
  EXPECT_EQ(System::Log::SystemLogText(), "");
}

// Which titles relabel the simple hole, and which leave it as it is (count 0, no attributes).
TEST_F(ObrixTest, TitlesAndMatchesThatDoOrDoNotRelabel)
{
  struct Case
  {
    const char*              what;
    std::vector<std::string> titles;
    const char*              value; // value column
    const char*              name;  // expected name, null when not relabelled
  };
  const std::vector<std::string> seven = {"QJ_HOLE_A", "QJ_HOLE_1", "QJ_HOLE_2", "QJ_HOLE_3",
                                          "QJ_HOLE_4", "QJ_HOLE_5", "QJ_HOLE_6"};
  std::vector<std::string>       eight = seven;
  eight.push_back("QJ_HOLE_7");
  const Case cases[] = {
      {"other prefix", {"VTL_HOLE_B"}, "standard name", "DRILL_B"},
      {"seven titles are looked up", seven, "standard name", "DRILL_A"},
      {"eight titles are not", eight, "standard name", nullptr},
      {"lower-case prefix is no hole title", {"qj_hole_a"}, "standard name", nullptr},
      {"title not in the spreadsheet", {"QJ_HOLE_Z"}, "standard name", nullptr},
      // The spreadsheet is outside input: a match without a name, or a value column it lacks,
      // leaves the feature unchanged instead of taking an empty or missing first value.
      {"match names nothing", {"QJ_HOLE_E"}, "standard name", nullptr},
      {"no such value column", {"QJ_HOLE_A"}, "no such column", nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    SetUp();
    for (const std::string& t : c.titles)
      title(m_wall, t);
    const UString before = Attr::UserName::Get(m_hole);
    EXPECT_EQ(relabel(c.value), c.name ? 1 : 0);
    EXPECT_EQ(Attr::UserName::Get(m_hole), c.name ? UString(c.name) : before);
    const UString first(c.titles.front());
    double        value = 0.0;
    EXPECT_EQ(Attr::GetUserAttribute(m_wall, first + UString("_DIA"), &value), c.name != nullptr);
    TearDown();
  }
}

// A record named Subtract qualifies whatever it is: here the plate's block, titled on its top.
// Its planar faces get no attributes.
TEST_F(ObrixTest, SubtractMetafeatureQualifiesAndPlanarFacesGetNothing)
{
  const tag_t top = facesOf(m_plate.base, 4001).front();
  title(top, "QJ_HOLE_A");
  ASSERT_EQ(Attr::UserName::Set(m_plate.base, UString("subtract")), 0);
  EXPECT_EQ(relabel(), 1);
  EXPECT_EQ(Attr::UserName::Get(m_plate.base), UString("DRILL_A"));
  EXPECT_EQ(Attr::GetUserAttributeCount(top, Attr::kTypeReal), 0);
}

TEST_F(ObrixTest, NothingToRelabelAndWholeWorld)
{
  RDEBUG__enabled = true;
  EXPECT_EQ(relabel(), 0);
  RDEBUG__enabled = false;
  EXPECT_NE(System::Log::SystemLogText().find("found no Subtract Metafeatures in part "),
            std::string::npos);

  title(m_wall, "QJ_HOLE_A");
  const Vorn::Test::ModelFixture other = Vorn::Test::MakePlateWithHoles("second_plate");
  tag_t                          wall  = NULL_TAG;
  {
    std::vector<tag_t> faces;
    FEAT_ask_kt_faces_of_frec(other.part, other.features.front(), faces);
    for (tag_t face : faces)
      if (VK_face_ask_type(face) == 4002)
        wall = face;
  }
  title(wall, "VTL_HOLE_B");
  System::Log::ClearAll();
  RDEBUG__enabled = true;
  EXPECT_EQ(
      OBRIX_relbl_all_ftrs_in_world(m_sheet.get(), UString("Hole Title"), UString("Standard Name")),
      2);
  RDEBUG__enabled = false;
  EXPECT_NE(
      System::Log::SystemLogText().find("OBRIX_relbl_all_ftrs_in_world relabelled 2 features"),
      std::string::npos);
  EXPECT_EQ(Attr::UserName::Get(other.features.front()), UString("DRILL_B"));
}

TEST_F(ObrixTest, AddedAttributeOfAFaceWithoutTitleAndAnInvalidKind)
{
  double value = 7.0;
  EXPECT_FALSE(OBRIX_ask_added_sys_attr(m_wall, OBRIX_added_sys_attr_diameter, &value));
  EXPECT_EQ(value, 0.0);
  title(m_wall, "QJ_HOLE_A");
  EXPECT_FALSE(OBRIX_ask_added_sys_attr(m_wall, OBRIX_added_sys_attr_depth, &value))
      << "titled but not relabelled yet";
  EXPECT_THROW(OBRIX_ask_added_sys_attr(m_wall, static_cast<OBRIX_added_sys_attr_e>(2), &value),
               Error::Exception);
}
} // namespace
