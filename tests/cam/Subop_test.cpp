// Manual moves of an operation: a motion move, a container holding a move and a custom
// parameter, and a machine control with two events, kept through save, reload and undo; removed
// moves go with the next update, their contents and events with them.
#include "CamTestSession.h"
#include "cam/Opr.h"
#include "cam/PathEntity.h"
#include "cam/Subop.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <cmath>
#include <filesystem>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
// Shares one set of moves between the tests: build() attaches them to the face milling operation,
// and expectBuilt() checks them on any operation, be it the original, a reloaded one or one
// brought back by undo.
class SubopTest : public Test::ThreeOperationSession
{
protected:
  void SetUp() override
  {
    // The base class has to run first, because it provides the cam context that the operation is
    // taken from.
    ThreeOperationSession::SetUp();
    CAM_session_start();
    mill = cam.Operation("FACE_MILLING");
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests can use
    // the operation without checking it again.
    ASSERT_NE(mill, nullptr);
  }
  // A move, a container (a move and a custom parameter) and a machine control (two events).
  void build()
  {
    ManualMove* move = ManualMoveFactory::Create(NULL_TAG, kManualMoveMotion);
    // The two motion moves carry different values at the same index, 200 here and 400 for the one
    // in the container, so the check can tell which move ended up where.
    ASSERT_TRUE(move->GetManualMoveData()->set_int_value(6100, 200));
    ManualMove* container = ManualMoveFactory::Create(NULL_TAG, kManualMoveContainer);
    ManualMove* inner     = ManualMoveFactory::Create(NULL_TAG, kManualMoveMotion);
    ASSERT_TRUE(inner->GetManualMoveData()->set_int_value(6100, 400));
    ASSERT_TRUE(container->append_to_subop_list(inner));
    auto* feed = CustomParameterData::Create(container->GetManualMoveData(), "feed_mode", "Feed",
                                             CustomParameterData::Option);
    // The options have to be set before the value: an option parameter throws on a text that is
    // not among its options.
    feed->SetOptions({"Cut", "Rapid"});
    feed->SetValue(UString("Rapid"));
    // Creating the parameter with the container's data as its owner is not relied on to list it;
    // this call is what adds it to the data's custom parameters.
    ASSERT_TRUE(container->GetManualMoveData()->AddCustomParameter(feed));
    ManualMove*  control = ManualMoveFactory::Create(NULL_TAG, kManualMoveControl);
    PATH_entity* events  = PATH_ud_entityFactory::object(NULL_TAG, 3, false);
    ASSERT_TRUE(events->add_event(PATH_udeFactory::from_def_file(events, "Coolant On")));
    ASSERT_TRUE(events->add_event(PATH_udeFactory::from_def_file(events, "Optional Stop")));
    // The control does not hold the events directly. Its data stores the tag of the entity that
    // lists them, and expectBuilt() follows the same path back.
    ASSERT_TRUE(control->GetManualMoveData()->set_eid_value(kParamMoveEvents, events->Tag()));
    // The order of this list is the order the check expects: the motion move at 0, the container
    // at 1, the machine control at 2.
    for (ManualMove* m : {move, container, control})
      ASSERT_TRUE(append_to_subop_list(mill, m));
    EXPECT_FALSE(append_to_subop_list(mill, move)) << "listed once";
    EXPECT_FALSE(move->append_to_subop_list(inner)) << "a motion move holds no moves";
  }
  static void expectBuilt(const OPR* operation)
  {
    const std::vector<Subop*> moves = ask_subop_list(operation);
    // Fatal, because the lines below index the first three moves.
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0]->GetManualMoveData()->ask_int_value(6100), 200);
    ASSERT_TRUE(moves[1]->IsContainer());
    ASSERT_EQ(moves[1]->ask_subop_list().size(), 1u);
    EXPECT_EQ(moves[1]->ask_subop_list()[0]->GetManualMoveData()->ask_int_value(6100), 400);
    const auto custom = moves[1]->GetManualMoveData()->GetCustomParameters();
    ASSERT_EQ(custom.size(), 1u);
    EXPECT_EQ(custom[0]->GetName(), UString("feed_mode"));
    EXPECT_EQ(custom[0]->GetStringValue(), UString("Rapid"));
    ASSERT_TRUE(moves[2]->IsMachineControl());
    tag_t events = NULL_TAG;
    ASSERT_TRUE(moves[2]->GetManualMoveData()->ask_eid_value(kParamMoveEvents, &events));
    const auto* holder = OM::TagToTypedPointer<PATH_entity>(events);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->ask_num_events(), 2);
    // Events are counted from 0, so event 1 is the second one added. This also confirms that their
    // order was kept.
    EXPECT_EQ(holder->ask_event(1)->ask_event_name(), UString("Optional Stop"));
  }
  // Valid only until the session is reset. After a reload the operation has to be looked up in the
  // loaded part.
  OPR* mill = nullptr;
};
} // namespace

TEST_F(SubopTest, MovesContainersAndMachineControlsSurviveSaveAndReload)
{
  build();
  expectBuilt(mill);
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "subops.prt";
  PartFile::Save(m_part, path.string());
  OM::ResetSessionForTesting();
  const tag_t part   = PartFile::Load(path.string());
  OPR*        loaded = nullptr;
  // The part holds several operations and their tags may differ after loading, so the right one is
  // picked by its name.
  for (const tag_t tag : PART_cycle_objects(part, OPR::ThisClassId))
    if (auto* op = OM::TagToTypedPointer<OPR>(tag); op->GetName() == "FACE_MILLING")
      loaded = op;
  ASSERT_NE(loaded, nullptr);
  expectBuilt(loaded);
}

TEST_F(SubopTest, RemovingAllLeavesNoMoveAfterTheUpdateAndUndoBringsThemBack)
{
  build();
  // Settles what build() left pending before the mark is set, so the undo takes back the removal
  // and its update but not the building of the moves.
  UPDATE_do_update();
  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "remove moves", &mark), 0);
  // A null move stands for all of them. The answer counts the three moves listed on the operation;
  // the fourth, inside the container, goes with it uncounted.
  EXPECT_EQ(remove_from_subop_list(mill, nullptr), 3);
  EXPECT_TRUE(ask_subop_list(mill).empty());
  EXPECT_FALSE(PART_cycle_objects(m_part, ManualMove::ThisClassId).empty()) << "until the update";
  UPDATE_do_update();
  // Covers more than the moves: the data of each move, the custom parameter, the entity listing
  // the events and both events have to be gone as well, with none left in the part without an
  // owner.
  for (const int cls :
       {ManualMove::ThisClassId, ManualMoveData::ThisClassId, CustomParameterData::ThisClassId,
        PATH_entity::ThisClassId, PATH_ude::ThisClassId})
    EXPECT_TRUE(PART_cycle_objects(m_part, cls).empty()) << cls;
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  // The whole structure is checked, not just the number of moves, because the undo also has to
  // restore the links between the objects. The operation itself was not removed, so its pointer
  // still serves.
  expectBuilt(mill);
}

TEST_F(SubopTest, ValuesAndKindsThatDoNotFitAreRefused)
{
  EXPECT_THROW(ManualMoveFactory::Create(NULL_TAG, 4), Error::Exception);
  // Two kinds of refusal: a move already listed answers false, while an object that has no list of
  // moves throws.
  EXPECT_THROW(append_to_subop_list(cam.Group("WORKPIECE"),
                                    ManualMoveFactory::Create(NULL_TAG, kManualMoveMotion)),
               Error::Exception)
      << "no parameter 7000";
  ManualMove* move = ManualMoveFactory::Create(NULL_TAG, kManualMoveMotion);
  EXPECT_THROW(
      CustomParameterData::Create(move->GetManualMoveData(), "x", "X",
                                  static_cast<CustomParameterData::CustomParameterType>(5)),
      Error::Exception);
  auto* flag = CustomParameterData::Create(move->GetManualMoveData(), "flag", "Flag",
                                           CustomParameterData::Boolean);
  auto* mode = CustomParameterData::Create(move->GetManualMoveData(), "mode", "Mode",
                                           CustomParameterData::Option);
  mode->SetOptions({"A", "B"});
  // A Boolean parameter does not take every integer: 2 is refused, as is a double.
  EXPECT_THROW(flag->SetValue(2), Error::Exception);
  EXPECT_THROW(flag->SetValue(1.5), Error::Exception);
  EXPECT_THROW(mode->SetValue(UString("C")), Error::Exception);
  // Only an option parameter has a list of options, so setting one on a Boolean throws.
  EXPECT_THROW(flag->SetOptions({"A"}), Error::Exception);
  // The refused calls must leave no trace: the flag still has its initial 0, and the mode has not
  // taken on the text "C".
  EXPECT_EQ(flag->GetIntValue(), 0);
  EXPECT_EQ(mode->GetStringValue(), UString(""));
}
