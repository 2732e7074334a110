// The setup clipboard: a program group with two operations cut and pasted under another program,
// undone; refused pastes that change nothing; copies pasted with the references of their sources.
#include "cam/CamErrors.h"
#include "cam/CamTestSession.h"
#include "cam/Clipboard.h"
#include "om/Undo.h"
#include "part/Part.h"
#include "sys/Ring.h"

#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
// Drives the setup clipboard over a setup with three operations: SPOT_DRILLING and DRILLING in
// PROGRAM_1, FACE_MILLING in PROGRAM_2. A cut takes an object out of the program order and holds
// it until a paste succeeds, while a paste with reference makes copies and leaves the sources in
// place. Results are checked through the order of operations and through the parent in each view.
// The array a paste returns is released with SETUP_free_pasted after its tags are read.
class ClipboardTest : public Vorn::Test::ThreeOperationSession
{
protected:
  // Flattens the program view into operation names, so one comparison shows both which operations
  // are in the program and in what order.
  std::vector<std::string> programOrder() const
  {
    std::vector<OPR*> order;
    cam.setup->GetProgramOrder(order);
    std::vector<std::string> names;
    for (OPR* o : order)
      names.push_back(o->GetName().str());
    return names;
  }
  // An object has a separate parent in each view, so a move in the program view can be checked
  // against the other three.
  PARAM* parentIn(const char* name, int view) const
  {
    return cam.setup->ask_parent_in_view(cam.Find(name), view);
  }
};
} // namespace

TEST_F(ClipboardTest, AProgramGroupCutAndPastedUnderAnotherMovesItsOperations)
{
  ASSERT_EQ(programOrder(),
            (std::vector<std::string>{"SPOT_DRILLING", "DRILLING", "FACE_MILLING"}));
  UNDO_mark_t mark = 0;
  // Set before the cut, so one undo takes back the cut and the paste together.
  UNDO_set_mark(UNDO_visible, "move program", &mark);

  const tag_t program1 = cam.Find("PROGRAM_1")->Tag();
  ASSERT_EQ(SETUP_cut(SETUP_program_view, 1, &program1), 0);
  // Cutting the group takes its two operations out of the order with it, though just the group's
  // tag was given.
  EXPECT_EQ(programOrder(), std::vector<std::string>{"FACE_MILLING"});
  EXPECT_TRUE(SETUP_ask_clipboard(cam.setup)->Holds(program1));

  int    count  = 0;
  tag_t* pasted = nullptr;
  // Mode 1 puts the object inside the target. The object pasted is the one that was cut, with its
  // old tag, so this is a move and not a copy.
  ASSERT_EQ(SETUP_paste(cam.setup->Tag(), SETUP_program_view, 1, &program1,
                        cam.Find("PROGRAM_2")->Tag(), 1, true, &count, &pasted),
            0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(pasted[0], program1);
  SETUP_free_pasted(pasted);
  // A successful paste takes the object off the clipboard.
  EXPECT_FALSE(SETUP_ask_clipboard(cam.setup)->Holds(program1));

  // PROGRAM_2 already holds FACE_MILLING, and the pasted group comes behind it.
  EXPECT_EQ(programOrder(),
            (std::vector<std::string>{"FACE_MILLING", "SPOT_DRILLING", "DRILLING"}));
  EXPECT_EQ(parentIn("PROGRAM_1", SETUP_program_view), cam.Find("PROGRAM_2"));
  // The operations still hang under PROGRAM_1: the group changed its parent and its members came
  // along.
  EXPECT_EQ(parentIn("SPOT_DRILLING", SETUP_program_view), cam.Find("PROGRAM_1"));
  // Nothing else of the operations changed: parameters, tools, methods, geometry.
  EXPECT_DOUBLE_EQ(cam.Operation("SPOT_DRILLING")->ask_double_value(1001), 1.5);
  EXPECT_DOUBLE_EQ(cam.Operation("DRILLING")->ask_double_value(1001), 20.0);
  for (const char* op : {"SPOT_DRILLING", "DRILLING"})
  {
    SCOPED_TRACE(op);
    EXPECT_EQ(parentIn(op, SETUP_machine_view), cam.Find("DRILL_10"));
    EXPECT_EQ(parentIn(op, SETUP_method_view), cam.Find("DRILL_METHOD"));
    EXPECT_EQ(parentIn(op, SETUP_geometry_view), cam.Find("WORKPIECE"));
  }

  UNDO_undo_to_mark(mark);
  EXPECT_EQ(programOrder(),
            (std::vector<std::string>{"SPOT_DRILLING", "DRILLING", "FACE_MILLING"}));
  // The order alone would not show that the group is back at the root of the view, so its parent
  // is checked too.
  EXPECT_EQ(parentIn("PROGRAM_1", SETUP_program_view), cam.setup->ask_root(SETUP_program_view));
}

TEST_F(ClipboardTest, PastesThatCannotBeDoneChangeNothing)
{
  const tag_t program1 = cam.Find("PROGRAM_1")->Tag();
  const tag_t program2 = cam.Find("PROGRAM_2")->Tag();
  const tag_t tools    = cam.Find("TOOL_GROUP")->Tag();
  // Starts at -1 so that the 0 checked after the refusal must have been written by the paste.
  int         count    = -1;
  tag_t*      pasted   = nullptr;
  // Not cut: nothing to paste.
  EXPECT_EQ(SETUP_paste(cam.setup->Tag(), SETUP_program_view, 1, &program1, program2, 1, true,
                        &count, &pasted),
            CamHost::kErrorClipboard);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(parentIn("PROGRAM_1", SETUP_program_view), cam.setup->ask_root(SETUP_program_view));

  ASSERT_EQ(SETUP_cut(SETUP_program_view, 1, &program1), 0);
  // Each row spoils one argument and keeps the others good, so the code returned belongs to that
  // argument.
  const struct
  {
    const char* name;
    int         view;
    tag_t       target;
    int         mode;
    int         code;
  } cases[] = {
      {"a tool group takes no program", SETUP_program_view, tools, 1, CamHost::kErrorRefused},
      {"view outside the four", 7, program2, 1, CamHost::kErrorBadView},
      {"unknown paste mode", SETUP_program_view, program2, 5, CamHost::kErrorClipboard},
      {"no target", SETUP_program_view, NULL_TAG, 1, CamHost::kErrorClipboard},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SETUP_paste(cam.setup->Tag(), c.view, 1, &program1, c.target, c.mode, true, &count,
                          &pasted),
              c.code);
    EXPECT_EQ(pasted, nullptr);
    // A refused paste leaves the object on the clipboard and the program as it was after the cut.
    // The rows can therefore share one cut, and the valid paste after the loop still finds the
    // object.
    EXPECT_TRUE(SETUP_ask_clipboard(cam.setup)->Holds(program1));
    EXPECT_EQ(programOrder(), std::vector<std::string>{"FACE_MILLING"});
  }
  // Mode 0 pastes after the target in the target's parent.
  ASSERT_EQ(SETUP_paste(cam.setup->Tag(), SETUP_program_view, 1, &program1, program2, 0, true,
                        &count, &pasted),
            0);
  SETUP_free_pasted(pasted);
  // PROGRAM_1 now stands beside PROGRAM_2 and behind it. The operations read in the same order as
  // with mode 1, although the group has another parent.
  EXPECT_EQ(programOrder(),
            (std::vector<std::string>{"FACE_MILLING", "SPOT_DRILLING", "DRILLING"}));
}

TEST_F(ClipboardTest, CopiesPastedWithReferenceUseTheirSourcesToolsAndMethods)
{
  const tag_t drilling = cam.Find("DRILLING")->Tag();
  CAM_clipboard_set_copy_buffer(&drilling, 1);
  // Begun before the paste, so that the source can be matched to its copy further down.
  PARAM_begin_copy_context();
  int    count  = 0;
  tag_t* pasted = nullptr;
  ASSERT_EQ(SETUP_paste_with_reference(cam.setup->Tag(), SETUP_program_view, 1, &drilling,
                                       cam.Find("PROGRAM_2")->Tag(), 1, true, &count, &pasted),
            0);
  ASSERT_EQ(count, 1);
  // The pointer is taken from the tag while the array is still there; the object outlives the
  // array.
  auto*          copy = dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(pasted[0]));
  // The ring belongs to the test, which deletes it after the append.
  RING_header_s* ring = RING_create_private(nullptr, 0, __FILE__, __LINE__);
  SETUP_append_pasted_obj_to_selection(ring, pasted[0]);
  SETUP_free_pasted(pasted);
  RING_delete(ring);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->Tag(), drilling);
  // DRILLING is taken in this part, so the copy gets the first free suffix.
  EXPECT_EQ(copy->GetName().str(), "DRILLING_1");
  EXPECT_DOUBLE_EQ(copy->ask_double_value(1001), 20.0);
  // The program parent comes from the paste target, while the tool and the method come from the
  // source operation.
  EXPECT_EQ(cam.setup->ask_parent_in_view(copy, SETUP_program_view), cam.Find("PROGRAM_2"));
  EXPECT_EQ(cam.setup->ask_parent_in_view(copy, SETUP_machine_view), cam.Find("DRILL_10"));
  EXPECT_EQ(cam.setup->ask_parent_in_view(copy, SETUP_method_view), cam.Find("DRILL_METHOD"));
  tag_t matched = NULL_TAG;
  EXPECT_TRUE(PARAM_find_matching_tag(drilling, NULL_TAG, &matched));
  EXPECT_EQ(matched, copy->Tag());
  // The source stays where it was.
  EXPECT_EQ(programOrder(),
            (std::vector<std::string>{"SPOT_DRILLING", "DRILLING", "FACE_MILLING", "DRILLING_1"}));
  // The buffer is set without naming a setup, so the test empties it itself; null with a count of
  // 0 does that.
  CAM_clipboard_set_copy_buffer(nullptr, 0);
  EXPECT_TRUE(CAM_clipboard_ask_copy_buffer().empty());
}

TEST_F(ClipboardTest, APastedGroupKeepsItsMembersAndACopyIntoAnotherPartUsesThatPartsGroups)
{
  // The program group and one of its operations: the operation's copy goes into the group's.
  const tag_t sources[] = {cam.Find("PROGRAM_1")->Tag(), cam.Find("SPOT_DRILLING")->Tag()};
  int         count     = 0;
  tag_t*      pasted    = nullptr;
  ASSERT_EQ(SETUP_paste_with_reference(cam.setup->Tag(), SETUP_program_view, 2, sources,
                                       cam.Find("PROGRAM_2")->Tag(), 1, true, &count, &pasted),
            0);
  ASSERT_EQ(count, 2);
  PARAM* group = dynamic_cast<PARAM*>(TAG_ask_pointer_of_tag(pasted[0]));
  PARAM* copy  = dynamic_cast<PARAM*>(TAG_ask_pointer_of_tag(pasted[1]));
  SETUP_free_pasted(pasted);
  // A null from either cast would break the parent checks that follow, so the test stops here.
  ASSERT_TRUE(group && copy);
  EXPECT_EQ(cam.setup->ask_parent_in_view(group, SETUP_program_view), cam.Find("PROGRAM_2"));
  EXPECT_EQ(cam.setup->ask_parent_in_view(copy, SETUP_program_view), group);
  // PROGRAM_1 also holds DRILLING, which was not among the sources and so gets no copy in the new
  // group.
  EXPECT_EQ(group->ask_member_list(), std::vector<PARAM*>{copy}) << "only the pasted member";

  // Into another part: the copy is made there, in that part's groups of the same names.
  const tag_t                  other = PART_create_part("other", PART_millimetres);
  const Vorn::Test::CamContext there =
      Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), other);
  const tag_t source = cam.Find("DRILLING")->Tag();
  // The work part is deliberately not the target part, so the copy has to find its part through
  // the target setup.
  Part::Context::SetWorkPart(m_part);
  ASSERT_EQ(SETUP_paste_with_reference(there.setup->Tag(), SETUP_program_view, 1, &source,
                                       there.Find("PROGRAM_2")->Tag(), 1, true, &count, &pasted),
            0);
  ASSERT_EQ(count, 1);
  auto* across = dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(pasted[0]));
  SETUP_free_pasted(pasted);
  ASSERT_NE(across, nullptr);
  EXPECT_EQ(PART_ask_part_of_object(across->Tag()), other);
  // The other part was built from the same fixture and has a DRILLING of its own, hence the
  // suffix.
  EXPECT_EQ(across->GetName().str(), "DRILLING_1");
  EXPECT_DOUBLE_EQ(across->ask_double_value(1001), 20.0);
  // The parents are compared with the groups of the other setup. Equal names would not be enough,
  // as both parts have a DRILL_10.
  EXPECT_EQ(there.setup->ask_parent_in_view(across, SETUP_machine_view), there.Find("DRILL_10"));
  EXPECT_EQ(there.setup->ask_parent_in_view(across, SETUP_method_view), there.Find("DRILL_METHOD"));
  EXPECT_EQ(there.setup->ask_parent_in_view(across, SETUP_geometry_view), there.Find("WORKPIECE"));
  EXPECT_EQ(Part::Context::GetCoreWorkPartTag(), m_part) << "the caller's work part is kept";
}
