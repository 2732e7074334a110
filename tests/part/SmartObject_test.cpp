// Smart objects: parents, update as replaced, copies with mapped parents; copy contexts.
#include "part/SmartObject.h"

#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "part/CopyContext.h"
#include "part/Csystem.h"
#include "part/Dirr.h"
#include "part/ObjectErrors.h"
#include "part/Part.h"
#include "part/Xform.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using namespace Vorn;
using Math::Point3;
using Math::Vector3;
using OmTest::Item;
using OmTest::MakeItem;

namespace
{
// Gives each test an empty session with a millimetre part named Source as the work part, plus
// helpers to make a coordinate system and to map parents during a copy.
class SmartObjectTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    // The smart object and copy context classes are registered on top of the test family, before
    // the tests create objects of them.
    RegisterSmartObjectClasses();
    Cam::RegisterCopyContextClass();
    OM::ResetSessionForTesting();
    m_part = PART_create_part("Source", PART_millimetres);
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  // Builds the coordinate system on a transform with unit axes and scale 1, so it has a smart
  // object of its own beneath it. The copy tests need that second level.
  static tag_t csysAt(const Point3& origin)
  {
    const tag_t x = XFORM_create_doubles(NULL_TAG, 0, origin, {1, 0, 0}, {0, 1, 0}, 1.0);
    return CSYSTEM_xform_create(NULL_TAG, 2, x);
  }

  // The callback's data: entity -> counterpart; entities missing from the map have none.
  static bool mapEntity(tag_t parent, void* data, tag_t* match)
  {
    // The pointer must be to a std::map<tag_t, tag_t>; the cast does not check it. On a miss the
    // function returns false and leaves match unset.
    const auto& map = *static_cast<std::map<tag_t, tag_t>*>(data);
    auto        it  = map.find(parent);
    if (it == map.end())
      return false;
    *match = it->second;
    return true;
  }

  tag_t m_part = NULL_TAG;
};
} // namespace

TEST_F(SmartObjectTest, KindsAndInternalFlag)
{
  const tag_t csys  = csysAt({});
  // The transform is reached through the coordinate system's parameters. The dynamic_cast would
  // give null for another kind of parameters.
  const tag_t xform = dynamic_cast<CSYSTEM_xform_parms*>(AskCsystem(csys)->GetParms())->GetXform();
  const tag_t dirr  = DIRR_create_doubles(NULL_TAG, 0, {}, {0, 0, 1});
  for (tag_t t : {csys, xform, dirr})
    EXPECT_TRUE(SO_is_so(t));
  EXPECT_FALSE(SO_is_so(MakeItem()->Tag()));
  EXPECT_FALSE(SO_is_so(NULL_TAG));
  // The matrix belonging to a coordinate system is not itself a smart object.
  EXPECT_FALSE(SO_is_so(ES_ask_matrix_tag_of_entity(csys)));

  EXPECT_FALSE(SO_IsSoInternal(xform));
  AskSmartObject(xform)->SetInternal(true);
  EXPECT_TRUE(SO_IsSoInternal(xform));
  // A plain object answers false here instead of raising.
  EXPECT_FALSE(SO_IsSoInternal(MakeItem()->Tag()));
}

TEST_F(SmartObjectTest, ParentsDirectAndThroughSmartParents)
{
  Item*       face  = MakeItem();
  const tag_t csys  = csysAt({});
  const tag_t xform = dynamic_cast<CSYSTEM_xform_parms*>(AskCsystem(csys)->GetParms())->GetXform();
  const tag_t dirr  = DIRR_create_doubles(NULL_TAG, 0, {}, {0, 0, 1});
  // The parents mix a plain object and a smart one, so the queries below can tell direct parents
  // from those found through a smart parent.
  AskSmartObject(dirr)->SetParents({face->Tag(), csys});

  std::vector<tag_t> direct;
  SO_ask_parents(dirr, 0, direct);
  EXPECT_EQ(direct, (std::vector<tag_t>{face->Tag(), csys}));
  // The list starts with a dummy entry to prove that the call appends and does not clear.
  std::vector<tag_t> all = {99};
  SO_ask_parents(dirr, 20, all); // appends
  // The direct parents come first, then the transform found through the coordinate system. With 0
  // as second argument the same query stopped at the two direct parents.
  EXPECT_EQ(all, (std::vector<tag_t>{99, face->Tag(), csys, xform}));
  std::vector<tag_t> none;
  SO_ask_parents(face->Tag(), 20, none);
  EXPECT_TRUE(none.empty());
}

TEST_F(SmartObjectTest, UpdateCalledFromReplaceChecksItsArguments)
{
  // Turns the outcome into a number: the code of the raised error, or 0 if the call returned
  // normally.
  auto codeOf = [](tag_t so, int option)
  {
    try
    {
      SO_update_called_from_replace(so, option);
    }
    catch (const Error::Exception& e)
    {
      return e.code();
    }
    return 0;
  };
  const tag_t csys = csysAt({});
  EXPECT_EQ(codeOf(csys, 2), 0);
  // The object is valid here, so only the option can be refused; in the next check the option is
  // valid and the object is not.
  EXPECT_EQ(codeOf(csys, 5), PartObjects::kErrorBadUpdateOption);
  EXPECT_EQ(codeOf(MakeItem()->Tag(), 2), PartObjects::kErrorNotASmartObject);
}

// A direction defined by a face and a coordinate system is copied onto the counterpart face; the
// coordinate system, itself smart, is copied with its transform.
TEST_F(SmartObjectTest, CopyMapsPlainParentsAndCopiesSmartOnes)
{
  Item*       face = MakeItem();
  const tag_t csys = csysAt({3, 4, 5});
  const tag_t dirr = DIRR_create_doubles(NULL_TAG, 2, {1, 1, 1}, {0, 1, 0});
  AskSmartObject(dirr)->SetParents({face->Tag(), csys});
  const tag_t target  = PART_create_part("Target", PART_millimetres);
  Item*       counter = nullptr;
  {
    // The counterpart is created in the target part. When the block ends, Source is the work part
    // again, so the copy landing in Target below cannot come from the work part.
    Part::Context::CoreContextStateSaver saver;
    Part::Context::SetWorkPart(target);
    counter = MakeItem();
  }
  // Only the face is mapped. The coordinate system has no entry, yet the copy succeeds, because
  // smart parents are copied and not looked up.
  std::map<tag_t, tag_t> map = {{face->Tag(), counter->Tag()}};

  const tag_t copy = PARAM_copy_smart_object_with_cb(dirr, &mapEntity, &map);
  ASSERT_NE(copy, NULL_TAG);
  EXPECT_NE(copy, dirr);
  EXPECT_EQ(PART_ask_part_of_object(copy), target);
  EXPECT_EQ(DIRR_ask_direction(copy), Vector3(0, 1, 0));
  EXPECT_EQ(DIRR_ask_origin(copy), Point3(1, 1, 1));
  // The update option given at creation, 2, is carried over with the geometry.
  EXPECT_EQ(AskSmartObject(copy)->GetUpdateOption(), 2);
  const std::vector<tag_t>& parents = AskSmartObject(copy)->GetParents();
  ASSERT_EQ(parents.size(), 2u);
  // The parents keep their order: the mapped face first, then the copied coordinate system.
  EXPECT_EQ(parents[0], counter->Tag());
  EXPECT_NE(parents[1], csys);
  CSYSTEM* copiedCsys = AskCsystem(parents[1]);
  EXPECT_EQ(copiedCsys->GetOrigin(), Point3(3, 4, 5));
  const tag_t copiedXform = dynamic_cast<CSYSTEM_xform_parms*>(copiedCsys->GetParms())->GetXform();
  // The copy goes down to the transform; sharing the old one would tie the new coordinate system
  // to the source part.
  EXPECT_NE(copiedXform,
            dynamic_cast<CSYSTEM_xform_parms*>(AskCsystem(csys)->GetParms())->GetXform());
  EXPECT_EQ(XFORM_ask_point(copiedXform), Point3(3, 4, 5));
}

// A parent without counterpart fails the whole copy, and nothing made on the way stays.
TEST_F(SmartObjectTest, CopyWithAnUnmappedParentLeavesNothing)
{
  Item*       face = MakeItem();
  const tag_t csys = csysAt({});
  const tag_t dirr = DIRR_create_doubles(NULL_TAG, 0, {}, {1, 0, 0});
  AskSmartObject(dirr)->SetParents({csys, face->Tag()}); // the smart parent is copied first
  std::map<tag_t, tag_t> empty;
  // The count is taken after all the test's own objects exist, so any object left by the failed
  // copy would raise it.
  const std::size_t      before = OM::ObjectCount();
  EXPECT_EQ(PARAM_copy_smart_object_with_cb(dirr, &mapEntity, &empty), NULL_TAG);
  EXPECT_EQ(OM::ObjectCount(), before);
  // A plain object cannot be copied as a smart one, and the answer is the null tag, not an error.
  EXPECT_EQ(PARAM_copy_smart_object_with_cb(face->Tag(), &mapEntity, &empty), NULL_TAG);
}

TEST_F(SmartObjectTest, CopyContextMapsPointsAndVectors)
{
  // A quarter turn about Z, then a shift of (10, 0, -5).
  const double      quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  Item*             group      = MakeItem();
  Cam::CopyContext* context    = Cam::CopyContextFactory::Create(group, quarter, {10, 0, -5});
  EXPECT_EQ(context->GetDestination(), group);
  // The matrix is read row by row: (1, 2, 3) turns to (-2, 1, 3), and the shift makes it (8, 1,
  // -2).
  const Point3 p = context->TransformPoint({1, 2, 3});
  EXPECT_NEAR(p.X(), 10 - 2, 1e-12);
  EXPECT_NEAR(p.Y(), 1, 1e-12);
  EXPECT_NEAR(p.Z(), 3 - 5, 1e-12);
  // Vectors are turned but not shifted: (1, 0, 0) becomes (0, 1, 0).
  const Vector3 v = context->TransformVector({1, 0, 0});
  EXPECT_NEAR(v.X(), 0, 1e-12);
  EXPECT_NEAR(v.Y(), 1, 1e-12);
  EXPECT_NEAR(v.Z(), 0, 1e-12);
  // Without matrix and shift the context leaves points as they are, and a null destination is
  // accepted.
  EXPECT_EQ(Cam::CopyContextFactory::Create(nullptr)->TransformPoint({1, 2, 3}), Point3(1, 2, 3));

  const double nan    = std::numeric_limits<double>::quiet_NaN();
  const double bad[9] = {1, 0, 0, 0, nan, 0, 0, 0, 1};
  try
  {
    Cam::CopyContextFactory::Create(group, bad, {});
    // Reached only if the call did not raise. The NaN sits in one matrix entry, so the other eight
    // valid ones must not hide it.
    ADD_FAILURE() << "a NaN placement was taken";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), PartObjects::kErrorNotFinite);
  }
}
