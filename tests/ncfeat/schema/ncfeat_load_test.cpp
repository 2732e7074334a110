// The library's load: every class of the feature object model and of the NC feature records is
// registered once, in the one order that part files of every release rely on, whatever order the
// linker gave the registration sources; each can be found by name and, unless abstract, created.
#include "ncfeat/schema/ncfeat_load.h"

#include "../NcfeatTestSupport.h"
#include "foundation/schema/foundation_load.h"
#include "om/ClassRegistrant.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Vorn;
using namespace Vorn::OM;

namespace
{
// The load order: the standard feature family by class number, the user-defined feature base,
// Feature, the geometry rule and set, the in-process features, the sub-feature, the typed object,
// the feature list, then the record family by class number.
const std::vector<std::string> kLoadOrder = {
    "Vorn::Cam::FeatureStandard",
    "Vorn::Cam::FeatureMixinThread",
    "Vorn::Cam::FeatureHole",
    "Vorn::Cam::FeatureHoleThread",
    "Vorn::Cam::FeatureBoss",
    "Vorn::Cam::FeatureBossThread",
    "Vorn::Cam::HoleBlind",
    "Vorn::Cam::HoleBlindThread",
    "Vorn::Cam::Boss",
    "Vorn::Cam::BossThread",
    "Vorn::Cam::HoleThrough",
    "Vorn::Cam::HoleThroughThread",
    "Vorn::Cam::GrooveFeature",
    "Vorn::Cam::Groove",
    "Vorn::Cam::CenterHole",
    "Vorn::Cam::ChamferHole",
    "Vorn::Cam::GrooveRadial",
    "Vorn::Cam::BackChamferHole",
    "Vorn::Cam::BackBoreHole",
    "Vorn::Cam::FeatureUserDefined",
    "Vorn::Cam::Feature",
    "Vorn::Cam::GeometryRule",
    "Vorn::Cam::GeometrySet",
    "Vorn::Cam::InProcessFeature",
    "Vorn::Cam::InProcessFeaturePocket",
    "Vorn::Cam::SubFeature",
    "Vorn::Cam::TypedObject",
    "Vorn::NCFEAT_LIST",
    "Vorn::NCFEAT",
    "Vorn::NCFEAT_ftr",
    "Vorn::NCFEAT_attr",
    "Vorn::NCFEAT_standard",
    "Vorn::NCFEAT_user_defined",
    "Vorn::NCFEAT_point",
    "Vorn::NCFEAT_arc",
    "Vorn::NCFEAT_edge",
    "Vorn::NCFEAT_face",
    "Vorn::NCFEAT_mfgftr",
    "Vorn::NCFEAT_advanced_hole",
    "Vorn::NCFMAP",
    "Vorn::NCFMAP_data",
    "Vorn::NCFINT_data",
    "Vorn::NCFEAT_overridden_attr",
    "Vorn::NCFEAT_integer_attr",
    "Vorn::NCFEAT_double_attr",
    "Vorn::NCFEAT_string_attr",
    "Vorn::NCFEAT_logical_attr",
    "Vorn::NCFEAT_ferrowin",
    "Vorn::NCFEAT_tagged",
    "Vorn::NCFEAT_arc_wedm",
    "Vorn::NCFEAT_realized",
    "Vorn::NCFEAT_mapped",
};

bool inLoadOrder(const std::string& name)
{
  for (const std::string& n : kLoadOrder)
    if (n == name)
      return true;
  return false;
}

// The two subsystems' classes as the host holds them, in registration order.
std::vector<std::string> registeredInOrder()
{
  std::vector<std::string> names;
  for (const ClassInfo* info : RegisteredClasses())
    if (inLoadOrder(info->name))
      names.push_back(info->name);
  return names;
}

class LibraryLoadTest : public NcfeatTest::Session
{
};
} // namespace

TEST_F(LibraryLoadTest, ClassesAreRegisteredOnceInTheLoadOrder)
{
  EXPECT_EQ(registeredInOrder(), kLoadOrder);
  // Registering again (as a test or a second initialiser may) neither repeats nor reorders.
  RegisterNcfeatClasses();
  Cam::RegisterFoundationClasses();
  EXPECT_EQ(registeredInOrder(), kLoadOrder);
}

TEST_F(LibraryLoadTest, EveryClassAndAttributeIsFoundByNameAndTheConcreteClassesAreCreatable)
{
  ResolveClasses();
  for (const std::string& name : kLoadOrder)
  {
    SCOPED_TRACE(name);
    const ClassInfo* info = FindClassByName(name);
    ASSERT_NE(info, nullptr);
    // Each static attribute id of the class names the attribute of its row.
    for (const AttributeDescription& row : info->attributes)
    {
      SCOPED_TRACE(row.name);
      ASSERT_NE(row.attributeId, nullptr);
      EXPECT_TRUE(row.attributeId->IsValid());
      EXPECT_TRUE(FindAttribute(info->classId, row.name) == *row.attributeId);
      EXPECT_STREQ(AttributeRow(*row.attributeId).name, row.name);
    }
    if (info->IsAbstract())
      continue;
    const Object* object = ObjectFactory::CreateObject(info->classId, 1, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->ClassId(), info->classId);
  }
}
