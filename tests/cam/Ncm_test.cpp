// Non-cutting moves: the six sets of an operation and of its method group, move types and
// clearance inherited along set, default set and method group until an object has its own,
// inherit_value giving them back, and automatic clearance planes, through save, reload and undo.
#include "CamTestSession.h"
#include "cam/Ncgrp.h"
#include "cam/Ncm.h"
#include "cam/Opr.h"
#include "om/Undo.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <cmath>
#include <filesystem>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
// Checks how non-cutting move settings are looked up: first in the set itself, then in the
// operation's default set, then in the default set of the method group, and last as a built-in
// value. SetUp creates the sets of FACE_MILLING and MILL_METHOD, and the tests write at one level
// and read at a lower one. A value of its own hides what lies above until inherit_value drops it,
// and that difference has to survive undo as well as save and reload. After a reload the operation
// is found again by name and its sets are asked for anew.
class NcmTest : public Test::ThreeOperationSession
{
protected:
  // The base SetUp has to run first because it fills cam. A fatal failure in SetUp makes
  // GoogleTest skip the test body, so the tests use mill and method without checking them again.
  void SetUp() override
  {
    ThreeOperationSession::SetUp();
    mill   = cam.Operation("FACE_MILLING");
    method = cam.Group("MILL_METHOD");
    ASSERT_TRUE(mill && method);
    sets       = CreateNcms(mill);
    methodSets = CreateNcms(method);
  }
  OPR*                           mill   = nullptr;
  NCGRP*                         method = nullptr;
  // Both arrays are indexed by set kind, so sets[kNcmDefault] is the default set. They belong to
  // the session before a reset and are not used after a reload.
  std::array<Ncm*, kNcmSetCount> sets{}, methodSets{};
};
} // namespace

TEST_F(NcmTest, SixSetsOfSixMovesInKindOrder)
{
  EXPECT_EQ(AskNcms(mill), sets);
  // A second call returns the same pointers, so callers can create without asking first and lose
  // no settings.
  EXPECT_EQ(CreateNcms(mill), sets) << "made once";
  for (int k = 0; k < kNcmSetCount; ++k)
  {
    ASSERT_NE(sets[k], nullptr);
    EXPECT_EQ(sets[k]->ask_kind(), k);
    EXPECT_EQ(sets[k]->ask_holder(), mill);
  }
  const struct
  {
    // builtIn is the type expected while neither the set, nor the default set, nor the method
    // group has a value of its own.
    int move, classId, builtIn;
  } moves[] = {
      {kNcmEngage, EngRetData::ThisClassId, 200},  {kNcmEngageClosed, EngRetData::ThisClassId, 500},
      {kNcmRetract, EngRetData::ThisClassId, 200}, {kNcmApproach, AppDepData::ThisClassId, 0},
      {kNcmDeparture, AppDepData::ThisClassId, 0}, {kNcmTraverse, TravData::ThisClassId, 0}};
  for (const auto& m : moves)
  {
    SCOPED_TRACE(m.move);
    NcmData* data = sets[kNcmLocal]->ask_move_data(m.move);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->IsOfClass(m.classId));
    // A built-in value also counts as inherited, since nothing was set on this object.
    EXPECT_TRUE(data->is_inherited(kParamMoveType));
    EXPECT_EQ(data->ask_move_type(), m.builtIn);
  }
  // Move numbers outside the six give null, not an exception.
  EXPECT_EQ(sets[0]->ask_move_data(6), nullptr);
  EXPECT_THROW(CreateNcms(cam.Group("WORKPIECE")), Error::Exception) << "no parameter 7024";
}

TEST_F(NcmTest, AChangeInTheDefaultSetShowsUntilTheInheritingSetHasItsOwn)
{
  NcmData* methodEngage  = methodSets[kNcmDefault]->ask_move_data(kNcmEngage);
  NcmData* defaultEngage = sets[kNcmDefault]->ask_move_data(kNcmEngage);
  NcmData* initialEngage = sets[kNcmInitial]->ask_move_data(kNcmEngage);
  // The look-up chain is initial set, default set, method group's default set, and there it ends
  // with null.
  EXPECT_EQ(initialEngage->ask_inherit_source(), defaultEngage);
  EXPECT_EQ(defaultEngage->ask_inherit_source(), methodEngage);
  EXPECT_EQ(methodEngage->ask_inherit_source(), nullptr);

  ASSERT_TRUE(methodEngage->set_int_value(kParamMoveType, PARAM_move_type_helical));
  // The default set has no value of its own yet, so the read passes through it to the method
  // group, where helical reads as 500.
  EXPECT_EQ(initialEngage->ask_move_type(), 500) << "from the method group";
  ASSERT_TRUE(defaultEngage->set_int_value(kParamMoveType, PARAM_move_type_arc));
  EXPECT_EQ(initialEngage->ask_move_type(), 400) << "from the default set";
  ASSERT_TRUE(initialEngage->set_int_value(kParamMoveType, PARAM_move_type_plunge));
  // The default set changes once more after the initial set got its own plunge type, which must
  // keep reading as 111.
  ASSERT_TRUE(defaultEngage->set_int_value(kParamMoveType, PARAM_move_type_linear));
  EXPECT_EQ(initialEngage->ask_move_type(), 111) << "its own";
  // The final set has nothing of its own and follows the default set. The 200 is the linear type
  // just set there, because the method group would give 500.
  EXPECT_EQ(sets[kNcmFinal]->ask_move_data(kNcmEngage)->ask_move_type(), 200);

  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "inherit", &mark), 0);
  // This drops the initial set's own 111, and the next read finds the default set's 200.
  ASSERT_TRUE(initialEngage->inherit_value(kParamMoveType));
  EXPECT_TRUE(initialEngage->is_inherited(kParamMoveType));
  EXPECT_EQ(initialEngage->ask_move_type(), 200);
  EXPECT_FALSE(initialEngage->inherit_value(1001)) << "no such index";
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_EQ(initialEngage->ask_move_type(), 111);

  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "ncm.prt";
  // The file is saved with three different states: 111 set on the initial set, 200 on the default
  // set and 500 on the method group.
  PartFile::Save(m_part, path.string());
  OM::ResetSessionForTesting();
  const tag_t part   = PartFile::Load(path.string());
  OPR*        loaded = nullptr;
  // The pointers from before the reset are of no use here, so the operation is looked up by name
  // among the loaded ones.
  for (const tag_t tag : PART_cycle_objects(part, OPR::ThisClassId))
    if (auto* op = OM::TagToTypedPointer<OPR>(tag); op->GetName() == "FACE_MILLING")
      loaded = op;
  ASSERT_NE(loaded, nullptr);
  const auto again = AskNcms(loaded);
  ASSERT_NE(again[kNcmInitial], nullptr);
  EXPECT_EQ(again[kNcmInitial]->ask_move_data(kNcmEngage)->ask_move_type(), 111);
  // The check set never had a value of its own and must still get the default set's after loading.
  EXPECT_EQ(again[kNcmCheck]->ask_move_data(kNcmEngage)->ask_move_type(), 200);
  // With the default set's own value gone, the check set reads through to 500. This shows that the
  // links between the levels came back and that inherited values were not stored as the sets' own.
  ASSERT_TRUE(again[kNcmDefault]->ask_move_data(kNcmEngage)->inherit_value(kParamMoveType));
  EXPECT_EQ(again[kNcmCheck]->ask_move_data(kNcmEngage)->ask_move_type(), 500)
      << "the method group's, after reload";
}

TEST_F(NcmTest, AnAutomaticClearancePlaneIsInheritedAndKeptThroughReloadAndUndo)
{
  ClrgeomAutoPlane* plane = ClrgeomAutoPlaneFactory::Create(NULL_TAG, 10.0);
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->ask_kind(), 50);
  // A distance that is not a number raises an exception, so no plane is made from it.
  EXPECT_THROW(ClrgeomAutoPlaneFactory::Create(NULL_TAG, std::nan("")), Error::Exception);

  // With no clearance set at any level the answer is NULL_TAG.
  EXPECT_EQ(sets[kNcmLocal]->ask_clearance(1), NULL_TAG);
  ASSERT_TRUE(sets[kNcmDefault]->set_clearance(1, plane->Tag()));
  // The plane that was accepted under number 1 is refused under number 2.
  EXPECT_FALSE(sets[kNcmDefault]->set_clearance(2, plane->Tag()));
  EXPECT_EQ(sets[kNcmLocal]->ask_clearance(1), plane->Tag()) << "inherited";
  // Setting NULL_TAG is a value of its own meaning no clearance. It stops the inheritance, and
  // only inherit_value starts it again.
  ASSERT_TRUE(sets[kNcmLocal]->set_clearance(1, NULL_TAG));
  EXPECT_EQ(sets[kNcmLocal]->ask_clearance(1), NULL_TAG) << "its own: none";
  EXPECT_FALSE(sets[kNcmLocal]->is_inherited(kParamClearance));

  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "inherit clearance", &mark), 0);
  ASSERT_TRUE(sets[kNcmLocal]->inherit_value(kParamClearance));
  EXPECT_EQ(sets[kNcmLocal]->ask_clearance(1), plane->Tag());
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  // Undo brings back the set's own "none", so the state of inheritance is restored along with the
  // tag.
  EXPECT_EQ(sets[kNcmLocal]->ask_clearance(1), NULL_TAG);

  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "clr.prt";
  PartFile::Save(m_part, path.string());
  OM::ResetSessionForTesting();
  const tag_t part   = PartFile::Load(path.string());
  OPR*        loaded = nullptr;
  for (const tag_t tag : PART_cycle_objects(part, OPR::ThisClassId))
    if (auto* op = OM::TagToTypedPointer<OPR>(tag); op->GetName() == "FACE_MILLING")
      loaded = op;
  ASSERT_NE(loaded, nullptr);
  const auto  again = AskNcms(loaded);
  // The initial set has no clearance of its own, so the plane is reached through the default set.
  // It is resolved from the tag in the loaded part and not compared with the old pointer.
  const auto* reloaded =
      OM::TagToTypedPointer<ClrgeomAutoPlane>(again[kNcmInitial]->ask_clearance(1));
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->ask_kind(), 50);
  EXPECT_DOUBLE_EQ(reloaded->ask_distance(), 10.0);
  // Had the explicit "none" been lost in the file, this set would inherit the plane again.
  EXPECT_EQ(again[kNcmLocal]->ask_clearance(1), NULL_TAG);
}
