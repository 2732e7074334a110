// Operations: tool, tool axis, machining area, machining features, geometry by index with
// inheritance and entity types, linked geometry, propagated update, blank indices, common part
// and suspect diagnostics.

#include "cam/CamTestSession.h"
#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "cam/SmartCopyUtils.h"
#include "kernel/vk.h"
#include "support/CamFixture.h"
#include "support/KernelFixtures.h"

#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
// Checks what an operation answers about its tool, axis, features, geometry and update state, and
// how those answers follow changes elsewhere in the setup. Some data is held by the operation,
// such as its axis and feature list; other data comes from its parents, such as geometry set on
// the workpiece group. The tests change one side and read the other, and include null, zero,
// duplicate and out-of-range input, which has to be refused or answered with an empty result. They
// rely on the session's start state, in which SPOT_DRILLING and DRILLING use DRILL_10.
class OprTest : public Vorn::Test::ThreeOperationSession
{
};
} // namespace

TEST_F(OprTest, ClassTypeToolAndAxis)
{
  OPR* drill = cam.Operation("DRILLING");
  EXPECT_TRUE(drill->IsOfClass(Cam::HoleDrilling::ThisClassId));
  EXPECT_TRUE(drill->IsKindOf(OPR::ThisClassId));
  EXPECT_STREQ(drill->ClassName(), "Vorn::Cam::HoleDrilling");
  EXPECT_EQ(drill->ask_entity_type(), 100);
  EXPECT_EQ(drill->ask_entity_subtype(), 10);
  EXPECT_TRUE(cam.Operation("FACE_MILLING")->IsKindOf(PMOP::ThisClassId));
  EXPECT_EQ(drill->ask_cutter(), cam.Tool("DRILL_10"));

  // Changing the tool moves the operation between the tools' member lists, so the count of
  // DRILL_10 drops from 2 to 1.
  ASSERT_TRUE(drill->set_cutter(cam.Tool("MILL_12")));
  EXPECT_EQ(drill->ask_cutter(), cam.Tool("MILL_12"));
  EXPECT_EQ(cam.Tool("DRILL_10")->ask_opr_count(), 1);
  // Null is accepted here and leaves the operation without a tool.
  ASSERT_TRUE(drill->set_cutter(nullptr));
  EXPECT_EQ(drill->ask_cutter(), nullptr);

  double axis[3];
  drill->ask_tool_axis(axis);
  // Without a set axis the tool points along +Z.
  EXPECT_EQ(axis[2], 1.0);
  // The axis is stored as a unit vector: the length of (0, 3, 4) is 5, which gives (0, 0.6, 0.8).
  const double tilted[3] = {0.0, 3.0, 4.0};
  ASSERT_TRUE(drill->set_tool_axis(tilted));
  drill->ask_tool_axis(axis);
  EXPECT_NEAR(axis[1], 0.6, 1e-12);
  EXPECT_NEAR(axis[2], 0.8, 1e-12);
  // A zero vector has no direction and cannot be normalised. The call refuses it, and the earlier
  // axis stays in effect.
  const double zero[3] = {0, 0, 0};
  EXPECT_FALSE(drill->set_tool_axis(zero));
  drill->ask_tool_axis(axis);
  EXPECT_NEAR(axis[2], 0.8, 1e-12);
}

TEST_F(OprTest, MachiningAreaFeaturesAndLinks)
{
  OPR* mill = cam.Operation("FACE_MILLING");
  // An area that was never set reads as an empty string.
  EXPECT_EQ(mill->ask_machining_area(), UString());
  ASSERT_TRUE(mill->set_machining_area(UString("FACES_BOTTOM")));
  EXPECT_EQ(mill->ask_machining_area(), UString("FACES_BOTTOM"));

  // Features are passed as tags, so plain program groups serve well enough as features here.
  PARAM* f1 = PARAM_create(NCTASK::ThisClassId, UString("F1"));
  PARAM* f2 = PARAM_create(NCTASK::ThisClassId, UString("F2"));
  EXPECT_TRUE(mill->AddMachiningFeature(f1->Tag()));
  EXPECT_TRUE(mill->AddMachiningFeature(f2->Tag()));
  // A feature is held once. The second add returns false and leaves the order of adding, F1 then
  // F2, as it was.
  EXPECT_FALSE(mill->AddMachiningFeature(f1->Tag()));
  std::vector<tag_t> features;
  OPR_ask_list_of_features(mill, features);
  EXPECT_EQ(features, (std::vector<tag_t>{f1->Tag(), f2->Tag()}));
  EXPECT_TRUE(mill->RemoveMachiningFeature(f1->Tag()));
  EXPECT_FALSE(mill->RemoveMachiningFeature(f1->Tag()));
  // At this point the list holds F2 alone. Deleting that object removes its entry, so no stale or
  // null tag remains.
  OM_delete_object(f2);
  EXPECT_TRUE(mill->GetMachiningFeatures().empty());

  EXPECT_FALSE(mill->IsGeomLinked());
  // IsGeomLinked reflects logical parameter 120.
  ASSERT_TRUE(mill->set_logical_value(120, true));
  EXPECT_TRUE(mill->IsGeomLinked());
}

TEST_F(OprTest, GeometryIsInheritedAndFilteredByType)
{
  const Vorn::Test::Fixture block     = Vorn::Test::MakeBlockWithThroughHole(0.001);
  NCGRP*                    workpiece = cam.Group("WORKPIECE");
  std::vector<tag_t>        faces;
  ASSERT_EQ(VK_body_ask_faces_sm(block.body, faces), 0);
  ASSERT_FALSE(faces.empty());
  // The list mixes a body and a face so that the type filter has something to tell apart.
  ASSERT_TRUE(workpiece->set_tag_vla(3000, {block.body, faces[0]}));

  OPR* drill = cam.Operation("DRILLING");
  // The value is set on the WORKPIECE group and read through the operation. Passing -1 for type
  // and subtype turns the filter off, so both entities come back.
  EXPECT_EQ(drill->GetGeometry(3000, -1, -1).size(), 2u);
  EXPECT_EQ(drill->GetGeometry(3000, 70, 0), std::vector<tag_t>{block.body});
  // Type 70 with subtype 0 picked the body; with subtype 2 it picks the face.
  EXPECT_EQ(drill->GetGeometry(3000, 70, 2).size(), 1u);
  // Nothing is set under index 3002, and the answer is an empty list.
  EXPECT_TRUE(drill->GetGeometry(3002, -1, -1).empty());
  EXPECT_EQ(Cam::SmartCopyUtils::GetGeometry(workpiece, 3000, 70, 0),
            std::vector<tag_t>{block.body});
  EXPECT_TRUE(Cam::SmartCopyUtils::GetGeometry(nullptr, 3000, 70, 0).empty());
  // An own value hides the inherited one.
  ASSERT_TRUE(drill->set_tag_vla(3000, {}));
  // An empty list counts as a value of its own, so it hides the workpiece's two entities.
  EXPECT_TRUE(drill->GetGeometry(3000, -1, -1).empty());
  // Status 2 switches the operation's own value off, and the read goes up to the workpiece again.
  ASSERT_TRUE(drill->set_param_status(3000, 2));
  EXPECT_EQ(drill->GetGeometry(3000, 70, 0), std::vector<tag_t>{block.body});

  // Operations under one workpiece machine a common part.
  EXPECT_TRUE(Opr_MachineCommonPart(drill, cam.Operation("FACE_MILLING")));
  const Vorn::Test::Fixture other = Vorn::Test::MakeBossOnPlate(0.001);
  // FACE_MILLING now has its own geometry with another body. The comparison goes by the geometry
  // in effect and not by the shared parent group.
  ASSERT_TRUE(cam.Operation("FACE_MILLING")->set_tag_vla(3000, {other.body}));
  EXPECT_FALSE(Opr_MachineCommonPart(drill, cam.Operation("FACE_MILLING")));
  EXPECT_FALSE(Opr_MachineCommonPart(drill, nullptr));
}

TEST_F(OprTest, PropagatedUpdateBlankIndicesAndSuspectDiagnostics)
{
  OPR* drill = cam.Operation("DRILLING");
  drill->set_update_record(PARAM_gen_complete);
  // Mode 1 leaves the status complete, while mode 2 below sets it to regenerate.
  OPR_SetPropagateUpdate(drill, 1);
  EXPECT_EQ(OPR_ask_propagate_update(drill), 1);
  EXPECT_EQ(drill->ask_update_status(), PARAM_gen_complete);
  OPR_SetPropagateUpdate(drill, 2);
  EXPECT_EQ(OPR_ask_propagate_update(drill), 2);
  EXPECT_EQ(drill->ask_update_status(), PARAM_gen_regenerate);

  drill->set_update_record(PARAM_gen_generated);
  drill->insert_to_update_list(PARAM_gen_parameters, 7239);
  // The same pair of status and index is entered once, so repeated changes of one parameter do not
  // lengthen the list.
  drill->insert_to_update_list(PARAM_gen_parameters, 7239);
  EXPECT_EQ(drill->ask_update_list().size(), 1u);
  // Entering a reason also moves the operation's status from generated to that reason.
  EXPECT_EQ(drill->ask_update_status(), PARAM_gen_parameters);
  drill->reset_update_list();
  EXPECT_TRUE(drill->ask_update_list().empty());

  EXPECT_TRUE(OPR_IsBlankIndex(380));
  EXPECT_TRUE(OPR_IsBlankIndex(3001));
  EXPECT_FALSE(OPR_IsBlankIndex(1001));

  EXPECT_FALSE(OPR_has_suspect_diagnostics(drill));
  drill->SetSuspectDiagnosticCodes({3935049});
  EXPECT_TRUE(OPR_has_suspect_diagnostics(drill));
  EXPECT_TRUE(drill->IsSuspectDiagnosticCode(3935049));
  EXPECT_FALSE(drill->IsSuspectDiagnosticCode(1));
  // Null is a permitted argument and counts as having no diagnostics.
  EXPECT_FALSE(OPR_has_suspect_diagnostics(nullptr));
}

TEST_F(OprTest, SharingSetFollowsSetupOrder)
{
  PARAM* hole  = PARAM_create(NCTASK::ThisClassId, UString("HOLE"));
  PARAM* other = PARAM_create(NCTASK::ThisClassId, UString("OTHER"));
  OPR*   spot  = cam.Operation("SPOT_DRILLING");
  OPR*   drill = cam.Operation("DRILLING");
  OPR*   mill  = cam.Operation("FACE_MILLING");
  // DRILLING gets the feature before SPOT_DRILLING, so the order of adding differs from the setup
  // order and the checks can tell them apart.
  ASSERT_TRUE(drill->AddMachiningFeature(hole->Tag()));
  ASSERT_TRUE(spot->AddMachiningFeature(hole->Tag()));
  ASSERT_TRUE(mill->AddMachiningFeature(other->Tag()));

  // The set holds the operations that share a feature with this one and includes the operation
  // itself: SPOT_DRILLING and DRILLING through HOLE.
  ASSERT_EQ(drill->AskSharingOperationCount(), 2);
  EXPECT_EQ(drill->AskSharingOperation(1), spot); // setup order, not the order of adding
  EXPECT_EQ(drill->AskSharingOperation(2), drill);
  // Positions count from 1 to the count, so 0 and 3 both give null.
  EXPECT_EQ(drill->AskSharingOperation(0), nullptr);
  EXPECT_EQ(drill->AskSharingOperation(3), nullptr);
  // No other operation uses OTHER, so the set is FACE_MILLING alone.
  EXPECT_EQ(mill->AskSharingOperationCount(), 1);

  EXPECT_FALSE(spot->IsExcludedFromFeatureOwnership());
  // Parameter 116 is also the one that takes an operation out of a group's active member list.
  ASSERT_TRUE(spot->set_logical_value(116, true));
  EXPECT_TRUE(spot->IsExcludedFromFeatureOwnership());
  // Being excluded does not make the operation a secondary user; that flag is set separately.
  EXPECT_FALSE(spot->IsSecondaryFeatureUser());
  spot->SetSecondaryFeatureUser(true);
  EXPECT_TRUE(spot->IsSecondaryFeatureUser());
}
