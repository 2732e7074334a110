/*
 * Checks parts, the work and root context, and entity states in a live session. The fixture
 * empties the session around each test, so the first part a test creates becomes its work and root
 * part. New objects join the current work part, which is why tests switch the context before
 * creating objects and then check which part owns them. The later tests set entity states and
 * follow them through undo marks and the update run.
 */
#include "part/Part.h"

#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::OM;
using OmTest::Item;

namespace
{
class PartTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    // The reset follows the registration because it clears objects but keeps the class registry.
    // Each test then starts without parts, so the first part it creates takes the context.
    ResetSessionForTesting();
  }
  void TearDown() override { ResetSessionForTesting(); }
};
} // namespace

TEST_F(PartTest, UnitsGiveKernelScaleFactors)
{
  struct Case
  {
    PART_units_t units;
    double       partToKernel;
  };
  for (const Case& c : {Case{PART_millimetres, 0.001}, Case{PART_inches, 0.0254}})
  {
    SCOPED_TRACE(c.units);
    const tag_t part = PART_create_part("block", c.units);
    // Needed on the second pass: the millimetre part is still the work part then, and the new
    // object would join it and report 0.001 instead of 0.0254.
    Part::Context::SetWorkPart(part);
    Object* o = ObjectFactory::CreateObject(Item::ThisClassId, 1, nullptr);
    EXPECT_EQ(PART_ask_units(part), c.units);
    double kernelToPart = 0, partToKernel = 0;
    PART_ask_ov_scale_factors(o->Tag(), &kernelToPart, &partToKernel);
    EXPECT_DOUBLE_EQ(partToKernel, c.partToKernel);
    // The two factors must be inverses, for example 1000 * 0.001 = 1 for millimetres.
    EXPECT_NEAR(kernelToPart * partToKernel, 1.0, 1e-15);
    // A 10 mm or 10 inch length in kernel metres.
    EXPECT_NEAR(10.0 * partToKernel, c.units == PART_inches ? 0.254 : 0.01, 1e-15);
  }
  // A null tag raises instead of answering a default unit.
  EXPECT_THROW(PART_ask_units(NULL_TAG), Error::Exception);
}

TEST_F(PartTest, ObjectsJoinTheWorkPartAndTheContextSaverRestoresIt)
{
  const tag_t first  = PART_create_part("first", PART_millimetres);
  const tag_t second = PART_create_part("second", PART_inches);
  EXPECT_EQ(CONTEXT_ask_work_part(), first); // the first part became work and root part
  EXPECT_EQ(CONTEXT_ask_root_part(), first);
  EXPECT_EQ(PART_ask_part_of_object(first), first);
  {
    // The saver holds the context as it is now and puts it back when this block ends, so the work
    // part is first again below.
    Part::Context::CoreContextStateSaver saver;
    Part::Context::SetWorkPart(second);
    Object* inSecond = ObjectFactory::CreateObject(Item::ThisClassId, 1, nullptr);
    EXPECT_EQ(Part::GetPartTagOfObject(inSecond), second);
    EXPECT_EQ(Part::Context::GetCoreWorkPart()->Tag(), second);
  }
  EXPECT_EQ(CONTEXT_ask_work_part(), first);
  Object* inFirst = ObjectFactory::CreateObject(Item::ThisClassId, 1, nullptr);
  EXPECT_EQ(PART_ask_part_of_object(inFirst->Tag()), first);
  EXPECT_EQ(PART_cycle_parts_in_world(), (std::vector<tag_t>{first, second}));
  EXPECT_EQ(PART_cycle_objects(first, Item::ThisClassId), (std::vector<tag_t>{inFirst->Tag()}));
  // Only inSecond is counted, so the part object itself is not listed among its own objects.
  EXPECT_EQ(PART_cycle_objects(second).size(), 1u);

  // init_object with a part as owner takes the object into that part.
  auto* moved = static_cast<Item*>(ObjectFactory::CreateObject(Item::ThisClassId, 1, nullptr));
  // Until this call the object belongs to first, the work part at its creation.
  moved->init_object(second);
  EXPECT_EQ(PART_ask_part_of_object(moved->Tag()), second);
}

TEST_F(PartTest, ARootPartJobRunsInThePartAndTheCallersContextComesBack)
{
  const tag_t first  = PART_create_part("first", PART_millimetres);
  const tag_t second = PART_create_part("second", PART_millimetres);
  tag_t       made   = NULL_TAG;
  // The job runs before the call returns, so made is already set when it is checked below.
  Part::Context::CoreContextStateSaver::ExecuteWithRootPart(
      second,
      [&]
      {
        EXPECT_EQ(CONTEXT_ask_root_part(), second);
        EXPECT_EQ(CONTEXT_ask_work_part(), second);
        made = ObjectFactory::CreateObject(Item::ThisClassId, 1, nullptr)->Tag();
      });
  EXPECT_EQ(PART_ask_part_of_object(made), second);
  EXPECT_EQ(CONTEXT_ask_root_part(), first);
  EXPECT_EQ(CONTEXT_ask_work_part(), first);

  // A job that raises leaves the caller's context too; a tag that names no part changes nothing.
  EXPECT_THROW(Part::Context::CoreContextStateSaver::ExecuteWithRootPart(
                   second, [] { ERROR_RAISE(Part::kErrorDamaged, "job failed"); }),
               Error::Exception);
  EXPECT_EQ(CONTEXT_ask_work_part(), first);
  // The tag made names an Item, not a part, so the call raises and the root part stays.
  EXPECT_THROW(Part::Context::CoreContextStateSaver::ExecuteWithRootPart(made, [] {}),
               Error::Exception);
  EXPECT_EQ(CONTEXT_ask_root_part(), first);
  {
    Part::Context::CoreContextStateSaver saver;
    saver.SetRootPart(NULL_TAG);
    EXPECT_EQ(CONTEXT_ask_work_part(), first) << "no part: the context stays";
    saver.SetRootPart(second);
    // Restores by hand while the saver is still alive; the checks below run before its destructor
    // does.
    saver.RestoreContext();
    EXPECT_EQ(CONTEXT_ask_work_part(), first);
    EXPECT_EQ(CONTEXT_ask_root_part(), first);
  }
}

TEST_F(PartTest, EntityStatesAreKeptAndUndone)
{
  PART_create_part("p", PART_millimetres);
  Object* o = ObjectFactory::CreateObject(Item::ThisClassId, 1, nullptr);
  EXPECT_EQ(PART_ask_entity_state(o->Tag()), PART_state_alive);
  UNDO_mark_t mark = 0;
  // The mark is set while the state is alive, so one undo must take back both the out-of-date
  // state and the condemnation.
  UNDO_set_mark(UNDO_invisible, "state", &mark);
  PART_set_entity_state(o->Tag(), PART_state_out_of_date);
  EXPECT_EQ(PART_ask_entity_state(o->Tag()), PART_state_out_of_date);
  // Condemning only changes the state and logs the object for deletion. The object exists until
  // the next update, so it can still be asked here.
  static_cast<RM_entity*>(o)->condemn();
  EXPECT_EQ(PART_ask_entity_state(o->Tag()), PART_state_condemned);
  EXPECT_TRUE(UPDATE_is_object_logged_to_delete(o));
  UNDO_undo_to_mark(mark);
  EXPECT_EQ(PART_ask_entity_state(o->Tag()), PART_state_alive);
  EXPECT_FALSE(UPDATE_is_object_logged_to_delete(o)); // the undone condemnation is gone too
  // The tag is taken before the update because the pointer o may not be used once the object is
  // deleted.
  const tag_t tag = o->Tag();
  static_cast<RM_entity*>(o)->condemn();
  UPDATE_do_update();
  EXPECT_EQ(TAG_ask_pointer_of_tag(tag), nullptr);
}

TEST_F(PartTest, UpdateSkipsSleepingEntitiesAndRevivesOutOfDateOnes)
{
  PART_create_part("p", PART_millimetres);
  auto* asleep    = static_cast<Item*>(ObjectFactory::CreateObject(Item::ThisClassId, 1, nullptr));
  auto* outOfDate = static_cast<Item*>(ObjectFactory::CreateObject(Item::ThisClassId, 1, nullptr));
  PART_set_entity_state(asleep->Tag(), PART_state_asleep);
  PART_set_entity_state(outOfDate->Tag(), PART_state_out_of_date);
  // The records are static, so they are emptied to count only the update run below.
  Item::s_records.clear();
  UPDATE_log_object_to_update(asleep);
  UPDATE_log_object_to_update(outOfDate);
  UPDATE_do_update();
  // Both objects were logged, but only one record may appear: the sleeping one is passed over and
  // keeps its state, while the out-of-date one is updated and becomes alive.
  ASSERT_EQ(Item::s_records.size(), 1u);
  EXPECT_EQ(Item::s_records[0].holder, outOfDate->Tag());
  EXPECT_EQ(PART_ask_entity_state(outOfDate->Tag()), PART_state_alive);
  EXPECT_EQ(PART_ask_entity_state(asleep->Tag()), PART_state_asleep);
}
