// Group trees: placing, moving and removing members, refusals by the class-pair table, member
// queries, and undo of a move.

#include "cam/CamTestSession.h"
#include "cam/Cutter.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "om/Undo.h"
#include "support/CamFixture.h"

#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
// Exercises the group trees of a CAM setup by moving members between program, tool and method
// groups and reading the result back as lists of names. The tests take their objects by name from
// the session, change the tree with insert, append, set_nth_parent or remove_from_member_list, and
// then check both ends of the link: the group's member list and the member's own parent. A refused
// call has to leave both ends as they were and hand back its reason as text. Comparing names in
// order, not pointers, makes a failed check print a readable list.
std::vector<std::string> names(const std::vector<PARAM*>& objects)
{
  std::vector<std::string> out;
  for (const PARAM* p : objects)
    out.push_back(p->GetName().utf8());
  return out;
}

// Lists operation names in the order the setup returns them, which follows the groups of the
// program view and the members inside each.
std::vector<std::string> programOrder(const SETUP* setup)
{
  std::vector<OPR*> ops;
  setup->GetProgramOrder(ops);
  // A vector of OPR pointers does not convert to a vector of PARAM pointers, so the range
  // constructor converts the elements one by one for names().
  return names(std::vector<PARAM*>(ops.begin(), ops.end()));
}

// The tests count on the tree the base session builds: PROGRAM_1 holds SPOT_DRILLING then
// DRILLING, and PROGRAM_2 holds FACE_MILLING.
class NcgrpTest : public Vorn::Test::ThreeOperationSession
{
};
} // namespace

TEST_F(NcgrpTest, MovingAnOperationChangesTheProgramOrder)
{
  NCGRP* p1   = cam.Group("PROGRAM_1");
  NCGRP* p2   = cam.Group("PROGRAM_2");
  OPR*   spot = cam.Operation("SPOT_DRILLING");
  // With a null reference member insert places the object last, so PROGRAM_2 becomes FACE_MILLING,
  // SPOT_DRILLING. The same call takes the operation out of PROGRAM_1.
  ASSERT_TRUE(p2->insert(nullptr, spot));
  EXPECT_EQ(programOrder(cam.setup),
            (std::vector<std::string>{"DRILLING", "FACE_MILLING", "SPOT_DRILLING"}));
  EXPECT_EQ(spot->ask_view_parent(SETUP_program_view), p2);
  EXPECT_FALSE(p1->is_in_list(spot));

  // In front of a member, after a member, at the front.
  ASSERT_TRUE(p2->insert(cam.Operation("FACE_MILLING"), spot));
  EXPECT_EQ(names(p2->ask_member_list()),
            (std::vector<std::string>{"SPOT_DRILLING", "FACE_MILLING"}));
  // append places the object behind the named member, even when it already sits in the same list
  // in front of it.
  ASSERT_TRUE(p2->append(cam.Operation("FACE_MILLING"), spot));
  EXPECT_EQ(names(p2->ask_member_list()),
            (std::vector<std::string>{"FACE_MILLING", "SPOT_DRILLING"}));
  // A null reference means the front for append, the opposite of insert: PROGRAM_1 goes from
  // DRILLING to SPOT_DRILLING, DRILLING.
  ASSERT_TRUE(p1->append(nullptr, spot));
  EXPECT_EQ(programOrder(cam.setup),
            (std::vector<std::string>{"SPOT_DRILLING", "DRILLING", "FACE_MILLING"}));
  // Moving a group moves its operations with it; the null group stays first in the root.
  NCGRP* root = cam.setup->ask_root(SETUP_program_view);
  // Appending behind the null group turns NONE, PROGRAM_1, PROGRAM_2 into NONE, PROGRAM_2,
  // PROGRAM_1, so the operations of PROGRAM_2 now come first.
  ASSERT_TRUE(root->append(cam.setup->ask_task_null(), p2));
  EXPECT_EQ(programOrder(cam.setup),
            (std::vector<std::string>{"FACE_MILLING", "SPOT_DRILLING", "DRILLING"}));
  EXPECT_EQ(names(root->ask_member_list()),
            (std::vector<std::string>{"NONE", "PROGRAM_2", "PROGRAM_1"}));
}

TEST_F(NcgrpTest, RefusedInsertGivesItsTextAndChangesNothing)
{
  NCGRP*                    p1        = cam.Group("PROGRAM_1");
  CUTTER*                   tool      = cam.Tool("DRILL_10");
  NCGRP*                    toolGroup = cam.Group("TOOL_GROUP");
  // This is a copy, so it still shows the old members when it is compared after the refused calls.
  const std::vector<PARAM*> before    = p1->ask_member_list();

  struct Case
  {
    // Shown in the trace of a failing row.
    const char* what;
    NCGRP*      group;
    PARAM*      object;
    // The full text is expected, with the object named before the group, and it has to be the same
    // from insert and from can_accept_object.
    const char* reason;
  };
  const Case cases[] = {
      {"tool into a program group", p1, tool, "DRILL_10 belongs to another view than PROGRAM_1."},
      {"program into a method group", cam.Group("DRILL_METHOD"), cam.Group("PROGRAM_2"),
       "PROGRAM_2 belongs to another view than DRILL_METHOD."},
      {"group into the null group", cam.setup->ask_task_null(), cam.Group("PROGRAM_2"),
       "The unused items group holds operations only."},
      {"operation into a tool group", toolGroup, cam.Operation("DRILLING"),
       "A machine group holds machine groups and tools only."},
      {"group into itself", p1, p1, "An object cannot be a member of itself."},
      {"nothing", p1, nullptr, "No object given."},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    UString why;
    EXPECT_FALSE(c.group->insert(nullptr, c.object, &why));
    EXPECT_EQ(why, UString(c.reason));
    // can_accept_object writes its reason into a plain character array, which must have room for
    // NCGRP_reason_length characters.
    char buffer[NCGRP_reason_length];
    EXPECT_FALSE(c.group->can_accept_object(c.object, buffer));
    EXPECT_STREQ(buffer, c.reason);
  }
  EXPECT_EQ(p1->ask_member_list(), before);
  // The tool was offered to PROGRAM_1 in the first row. It must still be in its old group, so the
  // refusal has to come before the object is detached.
  EXPECT_EQ(tool->ask_parent(), toolGroup);

  // A group cannot go below its own member.
  auto* inner = PARAM_create(NCTASK::ThisClassId, UString("INNER"));
  ASSERT_TRUE(p1->insert(nullptr, inner));
  UString why;
  // Accepting this would close a loop, PROGRAM_1 in INNER in PROGRAM_1, and cut both off from the
  // root.
  EXPECT_FALSE(static_cast<NCGRP*>(inner)->insert(nullptr, p1, &why));
  EXPECT_EQ(why, UString("PROGRAM_1 cannot be moved into its own member INNER."));
  EXPECT_EQ(p1->ask_parent(), cam.setup->ask_root(SETUP_program_view));
}

TEST_F(NcgrpTest, SetNthParentPlacesAtTheEnd)
{
  OPR* spot = cam.Operation("SPOT_DRILLING");
  // Slot 1 of an operation is its program group. Setting it also enters the operation in that
  // group's member list, behind FACE_MILLING.
  ASSERT_TRUE(spot->set_nth_parent(1, cam.Group("PROGRAM_2")));
  EXPECT_EQ(names(cam.Group("PROGRAM_2")->ask_member_list()),
            (std::vector<std::string>{"FACE_MILLING", "SPOT_DRILLING"}));
  // Slot 0 of an operation is its method: a program group does not fit there.
  EXPECT_FALSE(spot->set_nth_parent(0, cam.Group("PROGRAM_1")));
  // A null parent is refused, so this call cannot be used to detach an operation;
  // remove_from_member_list does that.
  EXPECT_FALSE(spot->set_nth_parent(1, nullptr));
  EXPECT_EQ(spot->ask_nth_parent(0), cam.Group("DRILL_METHOD"));
  auto* sub = PARAM_create(NCTASK::ThisClassId, UString("SUB"));
  // A group has its parent in slot 0, where an operation has its method.
  ASSERT_TRUE(sub->set_nth_parent(0, cam.Group("PROGRAM_1")));
  EXPECT_EQ(sub->ask_parent(), cam.Group("PROGRAM_1"));
}

TEST_F(NcgrpTest, AcceptanceRowsOfTheLibraryComeFirst)
{
  // A row names the group's class, the member's class and the text of the refusal. It wins over
  // the built-in rule, which lets operations into programs.
  NCGRP_add_acceptance_rows({{"NCTASK", "PMOP_fc", "Face milling is kept out of programs here."}});
  UString why;
  EXPECT_FALSE(cam.Group("PROGRAM_1")->insert(nullptr, cam.Operation("FACE_MILLING"), &why));
  EXPECT_EQ(why, UString("Face milling is kept out of programs here."));
  // DRILLING is no PMOP, so the added row does not touch it.
  EXPECT_TRUE(cam.Group("PROGRAM_1")->CanAccept(cam.Operation("DRILLING"), nullptr));
  // The rows are added through a free function and not through the session, so the same class pair
  // is entered again without a text before the test ends.
  NCGRP_add_acceptance_rows({{"NCTASK", "PMOP_fc", nullptr}});
}

TEST_F(NcgrpTest, MemberQueries)
{
  NCGRP* p1   = cam.Group("PROGRAM_1");
  NCGRP* root = cam.setup->ask_root(SETUP_program_view);
  auto*  sub  = static_cast<NCGRP*>(PARAM_create(NCTASK::ThisClassId, UString("SUB")));
  // Inserting in front of DRILLING gives PROGRAM_1 the members SPOT_DRILLING, SUB, DRILLING; SUB
  // then receives PROBE.
  ASSERT_TRUE(p1->insert(cam.Operation("DRILLING"), sub));
  OPR* probe = static_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString("PROBE")));
  ASSERT_TRUE(sub->insert(nullptr, probe));

  // Both counts stop at the direct members: two operations, and three members with SUB. PROBE, one
  // level down, is in neither.
  EXPECT_EQ(p1->ask_opr_count(), 2);
  EXPECT_EQ(p1->GetNumMembers(), 3);
  // A null start object begins the search at the front of the list.
  EXPECT_EQ(p1->ask_next_obj_in_list(NCGRP_member_group, nullptr), sub);
  EXPECT_EQ(p1->ask_next_opr(nullptr), cam.Operation("SPOT_DRILLING"));
  // SUB lies between the two operations and is skipped, and PROBE inside it is not visited. After
  // the last operation the walk ends with null.
  EXPECT_EQ(p1->ask_next_opr(cam.Operation("SPOT_DRILLING")), cam.Operation("DRILLING"));
  EXPECT_EQ(p1->ask_next_opr(cam.Operation("DRILLING")), nullptr);
  EXPECT_EQ(p1->ask_next_object(NCGRP_member_any, cam.Operation("SPOT_DRILLING")), sub);
  // The extended list reaches through nested groups, root to PROGRAM_1 to SUB to PROBE, while
  // is_in_list looks at direct members.
  EXPECT_TRUE(root->is_in_extended_list(probe));
  EXPECT_FALSE(root->is_in_list(probe));
  // The search by name also descends into nested groups, and it is case-sensitive.
  EXPECT_EQ(root->ask_object_of_name("PROBE"), probe);
  EXPECT_EQ(root->ask_object_of_name("probe"), nullptr);
  EXPECT_EQ(sub->ask_root(), root);
  EXPECT_EQ(probe->GetParentOfClass(NCTASK::ThisClassId), sub);
  // The order is depth first: PROBE appears where SUB stands among the members of PROGRAM_1.
  EXPECT_EQ(programOrder(cam.setup),
            (std::vector<std::string>{"SPOT_DRILLING", "PROBE", "DRILLING", "FACE_MILLING"}));
  // Logical parameter 116 takes DRILLING out of the active list, yet it stays a member, as the
  // full list further down shows.
  ASSERT_TRUE(cam.Operation("DRILLING")->set_logical_value(116, true));
  EXPECT_EQ(names(p1->ask_active_member_list()),
            (std::vector<std::string>{"SPOT_DRILLING", "SUB"}));

  // Removing takes the member out and empties its parent slot; deleting a member closes the list.
  ASSERT_TRUE(sub->remove_from_member_list(probe));
  EXPECT_EQ(probe->ask_view_parent(SETUP_program_view), nullptr);
  EXPECT_FALSE(sub->remove_from_member_list(probe));
  OM_delete_object(cam.Operation("SPOT_DRILLING"));
  EXPECT_EQ(names(p1->ask_member_list()), (std::vector<std::string>{"SUB", "DRILLING"}));
  // Deleting SPOT_DRILLING also took it out of its tool's list, which leaves DRILLING there.
  EXPECT_EQ(cam.Tool("DRILL_10")->ask_opr_count(), 1);
}

TEST_F(NcgrpTest, UndoPutsAMoveBack)
{
  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "move", &mark), 0);
  // Two moves in different views follow one mark, so a single undo has to take both back.
  ASSERT_TRUE(cam.Group("PROGRAM_2")->insert(nullptr, cam.Operation("SPOT_DRILLING")));
  ASSERT_TRUE(cam.Tool("MILL_12")->insert(nullptr, cam.Operation("SPOT_DRILLING")));
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_EQ(programOrder(cam.setup),
            (std::vector<std::string>{"SPOT_DRILLING", "DRILLING", "FACE_MILLING"}));
  EXPECT_EQ(cam.Operation("SPOT_DRILLING")->ask_cutter(), cam.Tool("DRILL_10"));
  // The count would be 2 had the tool's member list kept the operation. Undo must restore the
  // lists as well as the operation's parent slots.
  EXPECT_EQ(cam.Tool("MILL_12")->ask_opr_count(), 1);
}
