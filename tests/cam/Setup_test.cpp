// Setups built from the common CAM context: roots, the null program group, program and setup
// order, parents in every view, the current setup, and the whole setup through save and reload.

#include "cam/CamTestSession.h"
#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "cam/ScCollector.h"
#include "cam/Setup.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "part/PartFile.h"
#include "support/CamFixture.h"
#include "support/KernelFixtures.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Vorn;

namespace
{
// Keeps the order of the operations, so one comparison with a list of names checks both which
// operations there are and their sequence.
std::vector<std::string> names(const std::vector<OPR*>& ops)
{
  std::vector<std::string> out;
  // The names are copied out as plain strings, so a mismatch prints readable text and not
  // pointers.
  for (const OPR* op : ops)
    out.push_back(op->GetName().utf8());
  return out;
}

// Answers the name of the object's parent in one view. No parent gives an empty string, so a
// missing group shows up as a failed name comparison and not as a null dereference.
std::string parentName(const SETUP* setup, const PARAM* object, int view)
{
  const PARAM* p = setup->ask_parent_in_view(object, view);
  return p ? p->GetName().utf8() : "";
}

// Everything the fixture promises about its setup, checked the same way before and after reload.
void expectThreeOperationSetup(SETUP* setup)
{
  // A fatal assertion leaves only this helper, not the test that called it. A caller that goes on
  // using the setup has to check the pointer again.
  ASSERT_NE(setup, nullptr);
  std::vector<OPR*> order;
  setup->GetProgramOrder(order);
  EXPECT_EQ(names(order), (std::vector<std::string>{"SPOT_DRILLING", "DRILLING", "FACE_MILLING"}));

  NCGRP* none = setup->ask_task_null();
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetName(), UString("NONE"));
  EXPECT_TRUE(none->IsOfClass(NCGRP_null::ThisClassId));
  // The null group is the first member of the program root, yet the setup order lists its
  // operations after those of the programs. Member order alone does not give the setup order.
  EXPECT_EQ(setup->ask_root(SETUP_program_view)->ask_member_list().front(), none);

  // One row for each operation: its name, then the group expected as its parent in the program,
  // method, geometry and machine views.
  struct Row
  {
    const char* op;
    const char* program;
    const char* method;
    const char* geometry;
    const char* tool;
  };
  // The rows stand in program order, because row i is compared with order[i]. An operation added
  // to the fixture in the middle of a program has to be added here at the same place.
  const Row rows[] = {{"SPOT_DRILLING", "PROGRAM_1", "DRILL_METHOD", "WORKPIECE", "DRILL_10"},
                      {"DRILLING", "PROGRAM_1", "DRILL_METHOD", "WORKPIECE", "DRILL_10"},
                      {"FACE_MILLING", "PROGRAM_2", "MILL_METHOD", "WORKPIECE", "MILL_12"}};
  // The name comparison above does not stop on a mismatch, so the bounds keep both order[i] and
  // rows[i] in range when the list is shorter or longer than three.
  for (std::size_t i = 0; i < order.size() && i < 3; ++i)
  {
    SCOPED_TRACE(rows[i].op);
    const OPR* op = order[i];
    EXPECT_EQ(parentName(setup, op, SETUP_program_view), rows[i].program);
    EXPECT_EQ(parentName(setup, op, SETUP_method_view), rows[i].method);
    EXPECT_EQ(parentName(setup, op, SETUP_geometry_view), rows[i].geometry);
    EXPECT_EQ(parentName(setup, op, SETUP_machine_view), rows[i].tool);
    // Numbered parents and view parents have to agree: parent 1 is the group in the program view.
    EXPECT_EQ(op->ask_nth_parent(1), op->ask_view_parent(SETUP_program_view));
    // The cutter is reached from the operation itself and has to be the same tool as its parent in
    // the machine view: DRILL_10 for both drilling operations, MILL_12 for the face milling.
    ASSERT_NE(op->ask_cutter(), nullptr);
    EXPECT_EQ(op->ask_cutter()->GetName(), UString(rows[i].tool));
  }
  // Groups and tools have one parent, in their own view.
  NCGRP* geometry  = setup->ask_root(SETUP_geometry_view);
  // The search goes below the root's direct members: WORKPIECE is found from the geometry root
  // although its parent is MCS_MAIN.
  PARAM* workpiece = geometry->ask_object_of_name("WORKPIECE");
  ASSERT_NE(workpiece, nullptr);
  EXPECT_EQ(parentName(setup, workpiece, SETUP_geometry_view), "MCS_MAIN");
  EXPECT_EQ(parentName(setup, workpiece, SETUP_program_view), "");
  PARAM* drill = setup->ask_root(SETUP_machine_view)->ask_object_of_name("DRILL_10");
  ASSERT_NE(drill, nullptr);
  EXPECT_EQ(parentName(setup, drill, SETUP_machine_view), "TOOL_GROUP");

  // Parameter values, including an unset one and a default.
  OPR* spot = order.empty() ? nullptr : order[0];
  // Stops here when the order was empty. The loop above would have passed without checking a
  // single row.
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->ask_int_value(7478), 2);
  EXPECT_DOUBLE_EQ(spot->ask_double_value(1001), 1.5);
  EXPECT_EQ(spot->ask_machining_area(), UString("FACES_CYLINDER_1"));
  EXPECT_EQ(spot->ask_param_status(1002), 2);
  EXPECT_EQ(spot->ask_param_status(351), 0);
  // The search by name answers a PARAM, so the cast also proves that the drill came out as a
  // cutter, which matters most after a reload.
  auto* tool = dynamic_cast<CUTTER*>(drill);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->ask_type(), 2);
  EXPECT_DOUBLE_EQ(tool->ask_double_value(1000), 10.0);
  EXPECT_FALSE(tool->IsIndexDefined(1176));
}
} // namespace

class SetupTest : public Vorn::Test::CamSession
{
};

TEST_F(SetupTest, FixtureAnswersOrderParentsAndNullGroup)
{
  const Vorn::Test::CamContext cam =
      Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
  EXPECT_EQ(SETUP_ask_setup_in_part(m_part), cam.setup);
  // The test has not chosen a current setup itself; the one just built in the part already answers
  // as current, and the root functions below rely on it.
  EXPECT_EQ(SETUP_ask_current_setup(), cam.setup);
  EXPECT_EQ(SETUP_ask_task_root(), cam.setup->ask_root(SETUP_program_view));
  EXPECT_EQ(SETUP_ask_mthd_root()->GetName(), UString("METHOD"));
  EXPECT_EQ(SETUP_ask_geom_root()->GetName(), UString("GEOMETRY"));
  EXPECT_EQ(SETUP_ask_mct_root()->GetName(), UString("GENERIC_MACHINE"));
  EXPECT_EQ(SETUP_ask_task_null(), cam.setup->ask_task_null());
  expectThreeOperationSetup(cam.setup);
  // A view number that has no root throws; it does not answer a null root that a caller might go
  // on to use.
  EXPECT_THROW(cam.setup->ask_root(4), Error::Exception);
}

TEST_F(SetupTest, SetupOrderFollowsTheViews)
{
  Vorn::Test::CamSetupSpec spec = Vorn::Test::ThreeOperationSetup();
  // An operation of no program sits in the null program group: in the setup order after the
  // programs, never in the program order.
  spec.operations.push_back({"PROBING", "OPR", "", "", "", "", {}});
  const Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(spec, m_part);
  std::vector<OPR*>            order;
  cam.setup->GetProgramOrder(order);
  // The same vector is handed to both calls. The second has to replace its contents: appending
  // would give 3 + 4 = 7 names and fail the comparison below.
  EXPECT_EQ(order.size(), 3u);
  cam.setup->GetAllOperations(order);
  EXPECT_EQ(names(order),
            (std::vector<std::string>{"SPOT_DRILLING", "DRILLING", "FACE_MILLING", "PROBING"}));
  // What stands in for a missing group differs by view. The program view answers the null group,
  // the method view its own root METHOD, and without a tool there is no cutter at all.
  EXPECT_EQ(cam.Operation("PROBING")->ask_view_parent(SETUP_program_view),
            cam.setup->ask_task_null());
  EXPECT_EQ(parentName(cam.setup, cam.Operation("PROBING"), SETUP_method_view), "METHOD");
  EXPECT_EQ(cam.Operation("PROBING")->ask_cutter(), nullptr);
}

TEST_F(SetupTest, CurrentSetupAndSecondSetupRefused)
{
  const Vorn::Test::CamContext cam =
      Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
  // The part already holds the setup built above, and a second one is refused with an exception,
  // not answered with the existing setup.
  EXPECT_THROW(SETUP_create(), Error::Exception);
  const tag_t other = PART_create_part("other", PART_millimetres);
  Part::Context::SetWorkPart(other);
  // Without an explicit choice the current setup follows the work part. The new part has no setup,
  // so both the setup and its program root answer null although the first setup still exists.
  EXPECT_EQ(SETUP_ask_current_setup(), nullptr);
  EXPECT_EQ(SETUP_ask_task_root(), nullptr);
  // An explicit choice outranks the work part: "other" is still the work part, yet the setup of
  // the first part becomes current.
  SETUP_set_current_setup(cam.setup);
  EXPECT_EQ(SETUP_ask_current_setup(), cam.setup);
  EXPECT_EQ(SETUP_ask_setup_in_part(NULL_TAG), nullptr);
}

TEST_F(SetupTest, FixtureRefusesWhatTheHostRefuses)
{
  Vorn::Test::CamSetupSpec spec;
  // The group names a parent that the specification does not contain, so the build has to throw
  // and not hang the group somewhere else.
  spec.groups = {{"BAD", "NCTASK", "NO_SUCH_GROUP", {}}};
  EXPECT_THROW(Vorn::Test::BuildCamContext(spec, m_part), Error::Exception);
  // Clears whatever the refused build left behind, so the second refusal is tested on its own. The
  // tag m_part dates from before the reset, which is why the next build is not given it.
  OM::ResetSessionForTesting();
  spec.groups = {{"P", "NCTASK", "", {{{1000, 1}}, {}, {}}}};
  EXPECT_THROW(Vorn::Test::BuildCamContext(spec), Error::Exception);
}

TEST_F(SetupTest, SurvivesSaveAndReload)
{
  const Vorn::Test::CamContext cam =
      Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
  const std::filesystem::path path =
      std::filesystem::path(MF_BINARY_DIR) / "cam_setup_roundtrip.prt";
  PartFile::Save(m_part, path.string());

  // Drops the live objects, so everything checked from here on can only come from the file.
  // Pointers and tags taken earlier, cam.setup among them, must not be used after this.
  OM::ResetSessionForTesting();
  // Leaves no setup from before the reset as the current one while the file is loaded.
  SETUP_set_current_setup(nullptr);
  const tag_t loaded = PartFile::Load(path.string());
  SETUP*      setup  = SETUP_ask_setup_in_part(loaded);
  expectThreeOperationSetup(setup);
  // Needed although the helper checks the same pointer: its assertion returns only from the
  // helper, and the lines below would go on to dereference null.
  ASSERT_NE(setup, nullptr);
  // The reloaded objects work as live ones: a move between programs changes the order.
  NCGRP* second =
      dynamic_cast<NCGRP*>(setup->ask_root(SETUP_program_view)->ask_object_of_name("PROGRAM_2"));
  OPR* spot =
      dynamic_cast<OPR*>(setup->ask_root(SETUP_program_view)->ask_object_of_name("SPOT_DRILLING"));
  ASSERT_TRUE(second && spot);
  // With nullptr in the first place the operation goes to the end of the group and leaves its old
  // one. PROGRAM_1 keeps DRILLING, and PROGRAM_2 becomes FACE_MILLING, SPOT_DRILLING, which gives
  // the order below.
  ASSERT_TRUE(second->insert(nullptr, spot));
  std::vector<OPR*> order;
  setup->GetProgramOrder(order);
  EXPECT_EQ(names(order), (std::vector<std::string>{"DRILLING", "FACE_MILLING", "SPOT_DRILLING"}));
  std::filesystem::remove(path);
}

TEST_F(SetupTest, KernelGeometryOfParametersAndCollectorsSurvivesReload)
{
  const Vorn::Test::CamContext cam =
      Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
  const Vorn::Test::Fixture loose = Vorn::Test::MakeBossOnPlate(0.001); // in no part
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(0.001);
  // The block has to belong to the part to be written with it. The body "loose" is left out on
  // purpose, to show what becomes of a reference to a body outside the part.
  ASSERT_EQ(Kernel::SetBodyPart(block.body, m_part), 0);
  std::vector<tag_t> faces, edges;
  ASSERT_EQ(VK_body_ask_faces_sm(block.body, faces), 0);
  ASSERT_EQ(VK_body_ask_edges_sm(block.body, edges), 0);
  // Index 3 is the highest face used below, so four faces are the least the test can work with.
  ASSERT_GE(faces.size(), 4u);
  ASSERT_TRUE(cam.Group("WORKPIECE")->set_tag_vla(3000, {block.body}));
  // One list mixes a face, an edge and a body outside the part, so the reload has to restore each
  // by its own kind and keep the positions.
  ASSERT_TRUE(cam.Group("WORKPIECE")->set_tag_vla(3002, {faces[3], edges[1], loose.body}));
  // Picks another face than the parameter list does (2, not 3), so a mix-up between the two
  // references would show.
  SC_collector* collector =
      SC_collectorFactory::from_rules(m_part, {{SC_rule_type_faces, {faces[2]}}});
  ASSERT_TRUE(cam.Operation("DRILLING")->set_eid_value(7239, collector->Tag()));

  const std::filesystem::path path =
      std::filesystem::path(MF_BINARY_DIR) / "cam_kernel_roundtrip.prt";
  PartFile::Save(m_part, path.string());
  OM::ResetSessionForTesting();
  const tag_t loaded = PartFile::Load(path.string());
  std::filesystem::remove(path);

  const std::vector<tag_t> bodies = Kernel::AskPartBodies(loaded);
  // Two bodies were made but only one was put into the part, so exactly one comes back.
  ASSERT_EQ(bodies.size(), 1u);
  std::vector<tag_t> newFaces, newEdges;
  // Faces and edges get new tags on loading and are matched by position: faces[3] before the save
  // is compared with newFaces[3]. This relies on the kernel listing them in the same order after
  // the reload.
  ASSERT_EQ(VK_body_ask_faces_sm(bodies[0], newFaces), 0);
  ASSERT_EQ(VK_body_ask_edges_sm(bodies[0], newEdges), 0);
  SETUP* setup = SETUP_ask_setup_in_part(loaded);
  ASSERT_NE(setup, nullptr);
  PARAM* workpiece = setup->ask_root(SETUP_geometry_view)->ask_object_of_name("WORKPIECE");
  OPR*   drilling =
      dynamic_cast<OPR*>(setup->ask_root(SETUP_program_view)->ask_object_of_name("DRILLING"));
  ASSERT_TRUE(workpiece && drilling);
  // The body was set on WORKPIECE but is asked for through DRILLING, so this also checks that an
  // operation finds geometry held by its geometry group.
  EXPECT_EQ(drilling->GetGeometry(3000, 70, 0), std::vector<tag_t>{bodies[0]});
  std::vector<tag_t> check;
  ASSERT_TRUE(workpiece->ask_tag_vla(3002, &check));
  // The body that belonged to no part is not stored: it comes back as none, not as a stale tag.
  EXPECT_EQ(check, (std::vector<tag_t>{newFaces[3], newEdges[1], NULL_TAG}));

  tag_t collectorTag = NULL_TAG;
  ASSERT_TRUE(drilling->ask_eid_value(7239, &collectorTag));
  // The operation stores only the collector's tag. Resolving it to a typed object proves that the
  // reference was renewed along with the collector.
  auto* reloaded = OM::TagToTypedPointer<SC_collector>(collectorTag);
  ASSERT_NE(reloaded, nullptr);
  std::vector<tag_t> picked;
  CAMGEOM_GetKtEidsWithoutEvaluation(reloaded, picked);
  EXPECT_EQ(picked, std::vector<tag_t>{newFaces[2]});
  ASSERT_EQ(reloaded->AskRules().size(), 1u);
  // The rule's own input has to be renewed too, not only the picked faces answered above, since
  // the rule is what the collector works from.
  EXPECT_EQ(reloaded->AskRules()[0].inputs, std::vector<tag_t>{newFaces[2]});
}
