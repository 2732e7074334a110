// Names of CAM objects: validation, existence in the work part, default names with free suffixes.

#include "cam/CamNames.h"
#include "cam/CamTestSession.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vorn;

// Checks the name rules of CAM objects on a live work part: validation of a string, the lookup of
// names already taken, default names, and the names and links of duplicates. The tests create
// parameter objects in the part that the session fixture makes fresh, so the suffixes expected
// here depend on the objects created earlier in the same test.
class CamNamesTest : public Vorn::Test::CamSession
{
};

TEST_F(CamNamesTest, ValidationExistenceAndDefaultNames)
{
  struct Case
  {
    std::string name;
    int         check;
    int         expected;
  };
  // The third value switches the character check: "has space" is refused with 1 and accepted with
  // 0. The length limit holds with 0 as well: 142 characters pass and 143 are too long.
  const Case cases[] = {{"DRILLING_1", 1, CAM_name_ok},
                        {"", 1, CAM_name_empty},
                        {"has space", 1, CAM_name_bad_char},
                        {"has space", 0, CAM_name_ok},
                        {std::string(143, 'A'), 0, CAM_name_too_long},
                        {std::string(142, 'A'), 1, CAM_name_ok}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CAM_name_validate(OPR::ThisClassId, c.name.c_str(), c.check), c.expected);
  }
  EXPECT_EQ(CAM_name_validate(OPR::ThisClassId, nullptr, 1), CAM_name_empty);

  char buffer[CAM_default_name_buffer];
  CAM_ask_default_name(OPR::ThisClassId, "OP", buffer);
  EXPECT_STREQ(buffer, "OP");
  PARAM_create(OPR::ThisClassId, UString("OP"));
  PARAM_create(OPR::ThisClassId, UString("op_1")); // names compare without case
  EXPECT_TRUE(CAM_name_exists("Op"));
  EXPECT_FALSE(CAM_name_exists("OP_2"));
  // OP and op_1 are both taken, the second because case is ignored, so the first free suffix is 2.
  CAM_ask_default_name(OPR::ThisClassId, "OP", buffer);
  EXPECT_STREQ(buffer, "OP_2");
  CAM_ask_default_name(Cam::HoleDrilling::ThisClassId, "", buffer);
  EXPECT_STREQ(buffer, "HOLEDRILLING");
  // A base beyond the limits is cut to whole characters and still gets a free name.
  const std::string longBase(600, 'X');
  CAM_ask_default_name(OPR::ThisClassId, longBase.c_str(), buffer);
  EXPECT_EQ(CAM_name_validate(OPR::ThisClassId, buffer, 1), CAM_name_ok);
}

TEST_F(CamNamesTest, DuplicatesGetFreeNamesAndNoLinks)
{
  auto* group = static_cast<NCGRP*>(PARAM_create(NCTASK::ThisClassId, UString("PROGRAM")));
  auto* op    = static_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString("OP")));
  ASSERT_TRUE(group->insert(nullptr, op));
  ASSERT_TRUE(op->set_double_value(1001, 4.0));
  PARAM_begin_copy_context();

  auto* copy = static_cast<OPR*>(op->create_dup_and_name(nullptr));
  EXPECT_EQ(copy->GetName(), UString("OP_1"));
  EXPECT_TRUE(copy->IsOfClass(OPR::ThisClassId));
  EXPECT_EQ(copy->ask_double_value(1001), 4.0);
  EXPECT_EQ(copy->ask_view_parent(SETUP_program_view), nullptr);
  // The duplicate is not put into the group of its source: the group still has one member and the
  // copy has no program parent.
  EXPECT_EQ(group->ask_member_list().size(), 1u);
  tag_t match = NULL_TAG;
  // The copy context begun above pairs each source with its duplicate, so the tag of op leads to
  // the tag of copy.
  EXPECT_TRUE(PARAM_find_matching_tag(op->Tag(), m_part, &match));
  EXPECT_EQ(match, copy->Tag());

  auto* groupCopy = static_cast<NCGRP*>(group->create_dup_and_name("PROGRAM_COPY"));
  EXPECT_EQ(groupCopy->GetName(), UString("PROGRAM_COPY"));
  EXPECT_TRUE(groupCopy->ask_member_list().empty());
  EXPECT_EQ(op->ask_view_parent(SETUP_program_view), group);
}
