// Parameters by index: set status, class tables, typed access, refusals, undo, the update log,
// object references and the observers an operation calls on a change.

#include "cam/CamTestSession.h"
#include "cam/Cutter.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/ScCollector.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "om/Undo.h"
#include "om/Update.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Vorn;
using namespace Vorn::CamHost;

namespace
{
// A stand-in for the library's in-process feature: records what the operation told it.
class Observer : public CSO, public IOperationParamObserver
{
public:
  // Zero until the registrant in registerObserver, which is given its address, fills it in.
  // Objects of this class can be created only after that.
  static int       ThisClassId;
  // Keeps each call in order, repeats included, so a test can check both the indices and the
  // number of calls.
  std::vector<int> seen;
  // The answer given to the operation: true asks for regeneration, false merely takes note.
  bool             react = true;
  bool             OnParamIndexChange(int index) override
  {
    seen.push_back(index);
    return react;
  }
};
int Observer::ThisClassId = 0;

// A stand-in that presents the observer through the interface look-up instead of deriving from it.
class Presenter : public CSO
{
public:
  static int ThisClassId;
  // The interface sits in a member and not in a base class, so a cast of the Presenter itself
  // cannot find it. The operation has to go through GetInterfaceByTypeInfo.
  struct Part : IOperationParamObserver
  {
    std::vector<int> seen;
    bool             OnParamIndexChange(int index) override
    {
      seen.push_back(index);
      return false;
    }
  } observer;
  // The result is an untyped pointer that the caller turns back into the interface, so it is cast
  // to the interface type first and not handed out as a Part pointer. Other types are left to the
  // base class.
  void* GetInterfaceByTypeInfo(const std::type_info& type) override
  {
    return type == typeid(IOperationParamObserver)
               ? static_cast<IOperationParamObserver*>(&observer)
               : CSO::GetInterfaceByTypeInfo(type);
  }
};
int Presenter::ThisClassId = 0;

// Registers both test classes. The function-local statics make this happen once per process
// however often it is called, and keep the registrants alive until exit.
void registerObserver()
{
  static const auto reg = std::make_unique<OM::ClassRegistrant>(
      "Vorn::Test::CamObserver", 0, nullptr, &Observer::ThisClassId, 1, 0x0, nullptr, 0, nullptr,
      "Vorn::CSO", "Vorn::Test::Cam", 0, nullptr, 1, &OM::CreateCallbackFor<Observer>,
      &OM::SizeCallbackFor<Observer>, nullptr, OM::kEmptyLayoutChecksum);
  static const auto presenter = std::make_unique<OM::ClassRegistrant>(
      "Vorn::Test::CamPresenter", 0, nullptr, &Presenter::ThisClassId, 3, 0x0, nullptr, 0, nullptr,
      "Vorn::CSO", "Vorn::Test::Cam", 0, nullptr, 1, &OM::CreateCallbackFor<Presenter>,
      &OM::SizeCallbackFor<Presenter>, nullptr, OM::kEmptyLayoutChecksum);
}

// Starts from a bare CAM session and makes one operation, one tool and one program group, enough
// to compare classes with different parameter tables.
class ParamTest : public Vorn::Test::CamSession
{
protected:
  OPR*    op   = nullptr;
  CUTTER* tool = nullptr;
  NCGRP*  task = nullptr;

  // The base SetUp must run first, since the objects are created in the session it opens. The
  // casts hold because each class id passed to PARAM_create names the type or, for HoleDrilling, a
  // class derived from it.
  void SetUp() override
  {
    CamSession::SetUp();
    op   = static_cast<OPR*>(PARAM_create(Cam::HoleDrilling::ThisClassId, UString("DRILLING")));
    tool = static_cast<CUTTER*>(PARAM_create(CUTTER::ThisClassId, UString("DRILL_10")));
    task = static_cast<NCGRP*>(PARAM_create(NCTASK::ThisClassId, UString("PROGRAM")));
  }
};
} // namespace

TEST_F(ParamTest, UnsetIsNotZero)
{
  // A tool dimension without a default is unset: the reader refuses and leaves the output alone.
  double d = -7.0;
  EXPECT_TRUE(tool->HasIndex(1176));
  EXPECT_FALSE(tool->IsIndexDefined(1176));
  // The status tells where a value comes from: 2 means none is in effect, 1 a value set on the
  // object, 0 the class default, and -1 an index the class does not have.
  EXPECT_EQ(tool->ask_param_status(1176), 2);
  EXPECT_FALSE(tool->ask_double_value(1176, &d));
  // The odd start value shows that the failed read did not write to the output.
  EXPECT_EQ(d, -7.0);
  EXPECT_EQ(tool->ask_vla_length(1176), 0);

  // Setting 0.0 defines the parameter; from here on zero is a real value and the status is 1.
  ASSERT_TRUE(tool->set_double_value(1176, 0.0));
  EXPECT_EQ(tool->ask_param_status(1176), 1);
  EXPECT_TRUE(tool->ask_double_value(1176, &d));
  EXPECT_EQ(d, 0.0);

  // A default in effect (status 0) and the same value set on the object (status 1) differ.
  EXPECT_EQ(op->ask_param_status(351), 0);
  EXPECT_TRUE(op->IsIndexDefined(351));
  EXPECT_EQ(op->ask_int_value(351), 0);
  ASSERT_TRUE(op->set_int_value(351, 0));
  EXPECT_EQ(op->ask_param_status(351), 1);
  // Status 0 gives up the object's own value and puts the class default back in effect.
  ASSERT_TRUE(op->set_param_status(351, 0));
  EXPECT_EQ(op->ask_param_status(351), 0);

  // Switched off: the value is kept for later, but not readable.
  ASSERT_TRUE(tool->set_param_status(1176, 2));
  EXPECT_FALSE(tool->ask_double_value(1176, &d));
  // Status 1 makes the stored 0.0 readable again without writing it anew.
  ASSERT_TRUE(tool->set_param_status(1176, 1));
  EXPECT_TRUE(tool->ask_double_value(1176, &d));
  EXPECT_EQ(d, 0.0);
  // Status 0 needs a default.
  EXPECT_FALSE(tool->set_param_status(1176, 0));
}

TEST_F(ParamTest, ClassWithoutIndexRefuses)
{
  // Creating the objects may have logged them. The log is emptied first so that the last check of
  // this test sees the refused calls alone.
  UPDATE_do_update(); // nothing pending from creation
  int i = 3;
  EXPECT_FALSE(task->HasIndex(1000));
  EXPECT_EQ(task->ask_param_status(1000), -1);
  EXPECT_FALSE(task->IsIndexDefined(1000));
  EXPECT_FALSE(task->ask_int_value(1000, &i));
  EXPECT_EQ(i, 3);
  EXPECT_FALSE(task->set_double_value(1000, 5.0));
  EXPECT_FALSE(task->set_param_status(1000, 1));
  // The name and type outputs may be null when the caller just wants to know whether the index
  // exists.
  EXPECT_FALSE(PARAM_ask_att_by_index(task, 1000, nullptr, nullptr));
  // A refused write must not leave an empty row behind, or the index would seem to exist on this
  // object.
  EXPECT_TRUE(task->m_parIndex.empty());
  EXPECT_FALSE(UPDATE_is_object_logged(task));
}

TEST_F(ParamTest, WrongTypeIsRefusedAndChangesNothing)
{
  ASSERT_TRUE(tool->set_double_value(1000, 10.0));
  // Index 1000 is declared as a double. The type is checked before anything is stored, so the 10.0
  // survives all three refused writes.
  EXPECT_FALSE(tool->set_string_value(1000, UString("ten")));
  EXPECT_FALSE(tool->set_logical_value(1000, true));
  const double v3[3] = {1, 2, 3};
  EXPECT_FALSE(tool->set_3d_value(1000, v3));
  EXPECT_DOUBLE_EQ(tool->ask_double_value(1000), 10.0);
  bool b = false;
  // Reading checks the type as well; a double is not converted to a logical.
  EXPECT_FALSE(tool->ask_logical_value(1000, &b));
}

TEST_F(ParamTest, DescriptorsAndClassTables)
{
  UString name;
  int     type = -1;
  ASSERT_TRUE(PARAM_ask_att_by_index(op, 7478, &name, &type));
  EXPECT_EQ(name, UString("Interference Mode"));
  EXPECT_EQ(type, kParamInteger);
  // Rows of the ancestors apply (116 is declared on PARAM, 7478 on OPR, seen from HoleDrilling).
  const std::vector<int> indices = op->ask_indices();
  EXPECT_NE(std::find(indices.begin(), indices.end(), 116), indices.end());
  EXPECT_NE(std::find(indices.begin(), indices.end(), 8100), indices.end());
  // The indices of the class and its ancestors come back as one ascending list.
  EXPECT_TRUE(std::is_sorted(indices.begin(), indices.end()));

  // A subclass row replaces its ancestor's for that class only.
  ParamDescriptor row;
  row.index             = 7478;
  row.name              = "Interference Mode";
  row.type              = kParamInteger;
  row.hasDefault        = true;
  row.defaultValue.ints = {2};
  // The operation was created before this call and still reads 2 afterwards. Defaults are looked
  // up in the class table at each read and are not copied into the object.
  PARAM_define_class_params(Cam::HoleDrilling::ThisClassId, {row});
  EXPECT_EQ(op->ask_int_value(7478), 2);
  // PMOP is another subclass of OPR, so it keeps the ancestor's default of 0.
  auto* other = static_cast<OPR*>(PARAM_create(PMOP::ThisClassId, UString("PLANAR")));
  EXPECT_EQ(other->ask_int_value(7478), 0);
  // The table belongs to the class and not to this object, so the default goes back to 0 before
  // the test ends.
  row.defaultValue.ints = {0};
  PARAM_define_class_params(Cam::HoleDrilling::ThisClassId, {row});
}

TEST_F(ParamTest, TypedValuesRoundTrip)
{
  const UString area[2] = {UString("FACES_CYLINDER_1"), UString("FACES_TOP_CHAMFER")};
  ASSERT_TRUE(op->set_string_vla(8100, 2, area));
  std::vector<UString> texts;
  ASSERT_TRUE(op->ask_string_vla(8100, &texts));
  EXPECT_EQ(texts, std::vector<UString>(area, area + 2));
  EXPECT_EQ(op->ask_vla_length(8100), 2);
  // The machining area is the first string of parameter 8100.
  EXPECT_EQ(op->ask_machining_area(), area[0]);

  // A feed carries its unit with the number, and both have to come back from one read.
  ASSERT_TRUE(op->set_feed_value(7485, 250.0, kUnitPerMinute));
  double feed = 0;
  int    unit = 0;
  ASSERT_TRUE(op->ask_feed_value(7485, &feed, &unit));
  EXPECT_EQ(feed, 250.0);
  EXPECT_EQ(unit, kUnitPerMinute);

  ASSERT_TRUE(op->set_double_value(1001, 2.5));
  // Changing the unit does not convert the number: 2.5 stays 2.5 and is now read as a percentage
  // of the tool.
  ASSERT_TRUE(op->set_unit(1001, kUnitPercentTool));
  ASSERT_TRUE(op->ask_unit(1001, &unit));
  EXPECT_EQ(unit, kUnitPercentTool);
  EXPECT_EQ(op->ask_double_value(1001), 2.5);

  const double levels[3] = {1.0, 2.0, 4.0};
  ASSERT_TRUE(op->set_double_vla(7486, 3, levels));
  std::vector<double> got;
  ASSERT_TRUE(op->ask_double_vla(7486, &got));
  EXPECT_EQ(got, std::vector<double>(levels, levels + 3));

  // Rewriting one parameter keeps the others (the pools are shared between rows).
  ASSERT_TRUE(op->set_string_vla(8100, 1, area + 1));
  EXPECT_EQ(op->ask_double_value(1001), 2.5);
  ASSERT_TRUE(op->ask_double_vla(7486, &got));
  EXPECT_EQ(got.size(), 3u);
  // The list shrank from two strings to one, so the first entry is now the former second one.
  EXPECT_EQ(op->ask_machining_area(), area[1]);
}

TEST_F(ParamTest, ChangesAreLoggedForUndoAndFlowThroughTheUpdateLog)
{
  ASSERT_TRUE(tool->set_double_value(1000, 10.0));
  // The starting value is flushed before the mark is set, so the checks below concern the two
  // later writes.
  UPDATE_do_update();
  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "change diameter", &mark), 0);
  ASSERT_TRUE(tool->set_double_value(1000, 12.0));
  ASSERT_TRUE(tool->set_double_value(1176, 11.0));
  // One write enters the tool in two separate logs: the undo log for going back, and the update
  // log for dependants, which UPDATE_do_update empties.
  EXPECT_TRUE(OM::IsLoggedForUndo(tool));
  EXPECT_TRUE(UPDATE_is_object_logged(tool));
  UPDATE_do_update();
  EXPECT_FALSE(UPDATE_is_object_logged(tool));

  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_DOUBLE_EQ(tool->ask_double_value(1000), 10.0);
  // The second parameter had no value at the mark. Undo has to bring back that unset state and not
  // leave a zero.
  EXPECT_EQ(tool->ask_param_status(1176), 2);

  // Writing the value the parameter holds reports nothing.
  UPDATE_do_update();
  // The call still succeeds; it just does not count as a change.
  ASSERT_TRUE(tool->set_double_value(1000, 10.0));
  EXPECT_FALSE(UPDATE_is_object_logged(tool));
}

TEST_F(ParamTest, OperationCallsItsObserversOnAChange)
{
  // Has to come before the objects are created, because it supplies their class ids.
  registerObserver();
  auto* first =
      static_cast<Observer*>(OM::ObjectFactory::CreateObject(Observer::ThisClassId, 0, nullptr));
  auto* second =
      static_cast<Observer*>(OM::ObjectFactory::CreateObject(Observer::ThisClassId, 0, nullptr));
  // One observer reacts and the other does not, so the test can show that a single reaction is
  // enough and that the other one is still called.
  second->react = false;
  op->AddInProcessFeature(first);
  op->AddInProcessFeature(second);
  op->AddInProcessFeature(first); // once only
  ASSERT_EQ(op->GetInProcessFeatures().size(), 2u);

  // Starts from a generated path so that the change of status below can come from the observer
  // alone.
  op->set_update_record(PARAM_gen_generated);
  ASSERT_TRUE(op->set_double_value(1001, 3.0));
  EXPECT_EQ(first->seen, std::vector<int>{1001});
  // The first observer already answered true, yet the second is called too: the loop must not stop
  // at the first reaction.
  EXPECT_EQ(second->seen, std::vector<int>{1001});
  // One of them reacted: the operation's path needs regeneration for that index.
  EXPECT_EQ(op->ask_update_status(), PARAM_gen_regenerate);
  // An entry pairs the new status with the index that caused it.
  EXPECT_EQ(op->ask_update_list(),
            (std::vector<std::pair<int, int>>{{PARAM_gen_regenerate, 1001}}));

  // Unchanged values and suspended updates call nobody.
  ASSERT_TRUE(op->set_double_value(1001, 3.0));
  // This switch is a free function and not part of the operation, so it is turned back on right
  // after the one write. That write stores 4.0 but notifies nobody.
  PARAM_set_need_update(false);
  ASSERT_TRUE(op->set_double_value(1001, 4.0));
  PARAM_set_need_update(true);
  EXPECT_EQ(first->seen.size(), 1u);

  // An object that presents the observer through the interface look-up is called too.
  auto* presenter =
      static_cast<Presenter*>(OM::ObjectFactory::CreateObject(Presenter::ThisClassId, 0, nullptr));
  op->AddInProcessFeature(presenter);
  ASSERT_TRUE(op->set_double_value(1001, 5.0));
  EXPECT_EQ(presenter->observer.seen, std::vector<int>{1001});
  // Removed again so that the list checked below holds the plain observers alone.
  op->RemoveInProcessFeature(presenter);
  // The first observer has now seen 1001 twice, for 3.0 and for 5.0. Its record is cut back to one
  // entry so that the next call shows as the second.
  first->seen.clear();
  first->seen.push_back(1001);

  // A deleted observer leaves the list.
  OM_delete_object(second);
  EXPECT_EQ(op->GetInProcessFeatures(), std::vector<OM::Object*>{first});
  // Switching the parameter off changes what is in effect, so observers hear of it as they do of a
  // new value.
  ASSERT_TRUE(op->set_param_status(1001, 2));
  EXPECT_EQ(first->seen, (std::vector<int>{1001, 1001}));
}

TEST_F(ParamTest, ObjectReferencesNullInPlaceWhenDeleted)
{
  auto* data = PARAM_create(NCTASK::ThisClassId, UString("DATA"));
  ASSERT_TRUE(op->set_eid_value(7239, data->Tag()));
  ASSERT_TRUE(op->set_double_value(1001, 5.0));
  tag_t t = NULL_TAG;
  ASSERT_TRUE(op->ask_eid_value(7239, &t));
  EXPECT_EQ(t, data->Tag());
  // Storing the tag registers the operation as a user of the object, which is how the deletion
  // below can find the slot.
  ASSERT_EQ(OM_ask_referencing_objects(data).size(), 1u);

  OM_delete_object(data);
  // The read still succeeds after the deletion: the parameter stays set and its value is NULL_TAG.
  ASSERT_TRUE(op->ask_eid_value(7239, &t));
  EXPECT_EQ(t, NULL_TAG);
  // Clearing the reference leaves the operation's other parameters alone.
  EXPECT_EQ(op->ask_double_value(1001), 5.0);
}

TEST_F(ParamTest, MatchingTagsOfACopy)
{
  PARAM_begin_copy_context();
  // The matching is plain bookkeeping from old tag to new tag within a part, so bare numbers do
  // here.
  PARAM_record_matching_tag(10, 20, m_part);
  tag_t match = 99;
  EXPECT_TRUE(PARAM_find_matching_tag(10, m_part, &match));
  EXPECT_EQ(match, 20u);
  // NULL_TAG as the part finds the match whichever part it was recorded for.
  EXPECT_TRUE(PARAM_find_matching_tag(10, NULL_TAG, &match));
  EXPECT_FALSE(PARAM_find_matching_tag(10, m_part + 1000, &match));
  // A failed search sets the output to NULL_TAG, unlike the typed parameter readers, which leave
  // it untouched.
  EXPECT_EQ(match, NULL_TAG);
  // Beginning a new copy drops the matches of the previous one, so tags of two copies cannot mix.
  PARAM_begin_copy_context();
  EXPECT_FALSE(PARAM_find_matching_tag(10, NULL_TAG, &match));
}

// Kernel entities in a geometry list and in a collector are references to their objects: when the
// kernel deletes the body, each slot becomes none in place at the next update.
TEST_F(ParamTest, KernelEntitiesNullInPlaceWhenTheKernelDeletesThem)
{
  // The braces zero the structure, which leaves the block at the origin; the axis then points
  // along Z and the reference direction along X.
  QB_AXIS2_sf_t basis{};
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t doomed = 0, kept = 0;
  ASSERT_EQ(QB_BODY_create_solid_block(0.01, 0.01, 0.01, &basis, &doomed), 0);
  ASSERT_EQ(QB_BODY_create_solid_block(0.02, 0.02, 0.02, &basis, &kept), 0);
  std::vector<tag_t> faces;
  ASSERT_EQ(VK_body_ask_faces_sm(doomed, faces), 0);
  auto* geometry = PARAM_create(NCGEOM::ThisClassId, UString("WORKPIECE"));
  // The surviving body sits between two faces of the doomed one, so the check can tell clearing in
  // place from closing up the list.
  ASSERT_TRUE(geometry->set_tag_vla(3002, {faces[0], kept, faces[1]}));
  SC_collector* collector =
      SC_collectorFactory::from_rules(NULL_TAG, {{SC_rule_type_faces, {faces[2], faces[3]}}});
  EXPECT_EQ(OM_ask_referencing_objects(TAG_ask_pointer_of_tag(faces[2])).size(), 2u)
      << "the rule input and the result";

  ASSERT_EQ(QB_ENTITY_delete(1, &doomed), 0);
  // The kernel has deleted the body by now, but the slots are cleared during the update, so the
  // checks have to wait for it.
  UPDATE_do_update();
  std::vector<tag_t> check;
  ASSERT_TRUE(geometry->ask_tag_vla(3002, &check));
  EXPECT_EQ(check, (std::vector<tag_t>{NULL_TAG, kept, NULL_TAG}));
  ASSERT_EQ(collector->AskRules().size(), 1u);
  // The rule itself stays, with as many inputs as before.
  EXPECT_EQ(collector->AskRules()[0].inputs, (std::vector<tag_t>{NULL_TAG, NULL_TAG}));
  // With both inputs gone the collector yields nothing and does not fail.
  EXPECT_TRUE(collector->Evaluate().empty());
}
