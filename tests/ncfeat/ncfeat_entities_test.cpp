// Entity functions of the NC feature module: the prototype behind a solid occurrence in an
// assembly, and the length factor between parts of different units.
#include "ncfeat/ncfeat_entities.h"

#include "NcfeatTestSupport.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "support/KernelFixtures.h"

#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
class NcfeatEntitiesTest : public NcfeatTest::Session
{
};
} // namespace

TEST_F(NcfeatEntitiesTest, LengthScaleBetweenPartUnits)
{
  const tag_t mmA  = PART_create_part("mm_a", PART_millimetres);
  const tag_t mmB  = PART_create_part("mm_b", PART_millimetres);
  const tag_t inch = PART_create_part("inch", PART_inches);
  struct Case
  {
    const char* what;
    tag_t       from, to;
    double      scale;
  };
  const Case cases[] = {
      {"millimetres to millimetres", mmA, mmB, 1.0},
      {"inches to millimetres", inch, mmA, 25.4},
      {"millimetres to inches", mmB, inch, 0.03937007874015748},
      {"inches to inches", inch, inch, 1.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(NCFEAT_get_length_scale(c.from, c.to), c.scale);
  }
}

TEST_F(NcfeatEntitiesTest, LengthScaleOfANullObjectIsReportedAndNeutral)
{
  MACH__checking_level = 1;
  EXPECT_DOUBLE_EQ(NCFEAT_get_length_scale(NULL_TAG, m_part), 1.0);
  ASSERT_EQ(System::Assert::Reports().size(), 1u);
  EXPECT_NE(System::Assert::Reports()[0].text.find("from_tag != NULL_TAG"), std::string::npos);
}

// The stand-in host places OM objects, not kernel topology, in occurrences: an occurrence of
// anything that is no solid topology is kept as it is, and so is every non-occurrence.
TEST_F(NcfeatEntitiesTest, OnlySolidOccurrencesAreReplacedByTheirPrototype)
{
  const Vorn::Test::TwoOccurrences assembly = Vorn::Test::MakeTwoOccurrences(false);
  Part::Context::SetWorkPart(assembly.component);
  const tag_t item = smartObject();
  Part::Context::SetWorkPart(assembly.assembly);
  const tag_t itemOcc = OCC_find_occurrence(assembly.occurrences[0], item);
  ASSERT_NE(itemOcc, NULL_TAG);
  EXPECT_EQ(NCFEAT_ask_prototype_of_entity(itemOcc), itemOcc);

  EXPECT_EQ(NCFEAT_ask_prototype_of_entity(assembly.body.body), assembly.body.body);
  EXPECT_EQ(NCFEAT_ask_prototype_of_entity(assembly.occurrences[0]), assembly.occurrences[0]);
  EXPECT_EQ(NCFEAT_ask_prototype_of_entity(NULL_TAG), NULL_TAG);
}
