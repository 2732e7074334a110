/*
 * Checks two ways of finding what depends on an entity: callbacks that report dependent objects,
 * and the search for an entity's occurrences in assemblies. Reporters are plain functions that
 * append to two parallel lists, and the registry asks them in turn. The registered callbacks
 * outlast a single test, so the fixture clears them before and after each one.
 */
#include "part/DependentObjects.h"

#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "part/Occurrence.h"
#include "part/Part.h"

#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
// A plain function pointer carries no data, so the reporter learns through this global which tag
// to answer for. The test sets it before asking.
tag_t gWatched = NULL_TAG;

// Adds one entry to each list, so that objects and names stay in step, and returns true only when
// it added something.
bool reportWatched(tag_t entity, std::vector<tag_t>& objects, std::vector<UString>& names)
{
  if (entity != gWatched)
    return false;
  objects.push_back(entity);
  names.emplace_back("CAM object");
  return true;
}

bool reportNothing(tag_t, std::vector<tag_t>&, std::vector<UString>&)
{
  return false;
}

class DependentObjectsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    OM::ResetSessionForTesting();
    PEM_ClearDependentObjectCallbacks();
  }
  void TearDown() override
  {
    PEM_ClearDependentObjectCallbacks();
    OM::ResetSessionForTesting();
  }
};
} // namespace

TEST_F(DependentObjectsTest, EveryReporterIsAskedInOrder)
{
  std::vector<tag_t>   objects;
  std::vector<UString> names;
  EXPECT_FALSE(PEM_ReportDependentObjects(5, objects, names)) << "nobody registered";
  PEM_RegisterCallbackToReportDependentObjects(&reportNothing);
  PEM_RegisterCallbackToReportDependentObjects(&reportWatched);
  PEM_RegisterCallbackToReportDependentObjects(&reportWatched);
  // A null callback is ignored, so four calls leave a count of three.
  PEM_RegisterCallbackToReportDependentObjects(nullptr);
  EXPECT_EQ(PEM_ask_dependent_object_callback_count(), 3);

  gWatched = 5;
  // The first reporter answers false, yet the later two are still asked, and one true is enough
  // for the whole.
  EXPECT_TRUE(PEM_ReportDependentObjects(5, objects, names));
  EXPECT_EQ(objects, (std::vector<tag_t>{5, 5})) << "a second registration answers again";
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].str(), "CAM object");
  EXPECT_FALSE(PEM_ReportDependentObjects(6, objects, names));
}

TEST_F(DependentObjectsTest, OccurrencesOfAnEntityAcrossPartOccurrences)
{
  const tag_t assembly  = PART_create_part("assembly", PART_millimetres);
  const tag_t component = PART_create_part("pin", PART_millimetres);
  // Makes the pin the work part, so that the two items are created in it and not in the assembly.
  Part::Context::SetWorkPart(component);
  const tag_t face  = OM::ObjectFactory::CreateObject(OmTest::Item::ThisClassId, 1, nullptr)->Tag();
  const tag_t other = OM::ObjectFactory::CreateObject(OmTest::Item::ThisClassId, 1, nullptr)->Tag();
  const tag_t left  = OCC_create_part_occurrence(assembly, component, OCC_transform_t{});
  const tag_t right = OCC_create_part_occurrence(assembly, component, OCC_transform_t{});
  const tag_t a     = OCC_find_occurrence(left, face);
  const tag_t b     = OCC_find_occurrence(right, face);
  // An occurrence of a different entity, which must not turn up in the list for face.
  OCC_find_occurrence(right, other);
  EXPECT_EQ(OCC_ask_occurrences_of_entity(face), (std::vector<tag_t>{a, b}));
  EXPECT_TRUE(OCC_ask_occurrences_of_entity(assembly).empty());
  EXPECT_TRUE(OCC_ask_occurrences_of_entity(NULL_TAG).empty());
}
