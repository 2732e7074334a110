// The registration of the record family against its class and attribute tables: class numbers,
// parents, flags, legacy class and schema names, schema versions, layout checksums, and every
// attribute row by name (number, type word, flags, referenced class). A part stored under the
// legacy schema names loads into the current classes.
#include "ncfeat/schema/NCFEAT_Schema.h"

#include "../NcfeatTestSupport.h"
#include "cam/Opr.h"
#include "ncfeat/NCFEAT_LIST.h"
#include "ncfeat/NCFEAT_integer_attr.h"
#include "ncfeat/NCFMAP.h"
#include "om/ClassRegistrant.h"
#include "part/Part.h"
#include "part/PartFile.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Vorn;
using namespace Vorn::OM;

namespace
{
struct RowSpec
{
  const char*   name;
  std::uint32_t number;
  std::uint32_t typeWord;
  std::uint32_t flags;
  const char*   referencedClass;
};

struct ClassSpec
{
  const char*          name;
  std::uint32_t        number;
  const char*          parent;
  std::uint32_t        flags;
  std::uint32_t        checksum;
  std::vector<RowSpec> rows;
};

constexpr std::uint32_t kText    = TypeWord(kTypeText);
constexpr std::uint32_t kInt     = TypeWord(kTypeInteger);
constexpr std::uint32_t kTagVla  = TypeWord(kTypeTag, kDimensionVariable);
constexpr std::uint32_t kRefVla  = TypeWord(kTypeReference, kDimensionVariable);
constexpr const char*   kTaggedP = "Vorn::OM::TaggedObject";
constexpr const char*   kOverP   = "Vorn::NCFEAT_overridden_attr";

// The classes of the schema "Vorn::NCFEAT" that do not derive from the feature classes.
const std::vector<ClassSpec> kNcfeatClasses = {
    {"Vorn::NCFMAP",
     4000,
     kTaggedP,
     0x0,
     0x250A74F1,
     {{"param", 4001, TypeWord(kTypeReference), 0x404000, "Vorn::PARAM"},
      {"map_data", 4002, kRefVla, 0xE04200, "Vorn::NCFMAP_data"},
      {"int_data", 4003, kRefVla, 0xC04200, "Vorn::NCFINT_data"}}},
    {"Vorn::NCFMAP_data",
     5000,
     kTaggedP,
     0x0,
     0xCB8F274E,
     {{"smart_tags", 5001, kTagVla, 0xE04200, nullptr}, {"index", 5002, kInt, 0x0, nullptr}}},
    {"Vorn::NCFINT_data",
     6000,
     kTaggedP,
     0x0,
     0x5FBA6F5E,
     {{"status", 6001, kInt, 0x0, nullptr}, {"index1", 6002, kInt, 0x0, nullptr}}},
    {"Vorn::NCFEAT_overridden_attr",
     6500,
     kTaggedP,
     kClassAbstract,
     0x1FCFDEC9,
     {{"attr_name", 6501, kText, 0x200, nullptr},
      {"display_name", 0x80000004u, kText, 0x201, nullptr}}},
    {"Vorn::NCFEAT_integer_attr",
     6600,
     kOverP,
     0x0,
     0xD802AE01,
     {{"attr_value", 6601, kInt, 0x0, nullptr}}},
    {"Vorn::NCFEAT_double_attr",
     6700,
     kOverP,
     0x0,
     0xCEB3AC8B,
     {{"attr_value", 6701, TypeWord(kTypeDouble), 0x0, nullptr}}},
    {"Vorn::NCFEAT_string_attr",
     6800,
     kOverP,
     0x0,
     0x1FCFDEC9,
     {{"attr_value", 6801, kText, 0x200, nullptr}}},
    {"Vorn::NCFEAT_logical_attr",
     6900,
     kOverP,
     0x0,
     0x8843D650,
     {{"attr_value", 6901, TypeWord(kTypeLogical), 0x0, nullptr}}},
};

const ClassSpec kListClass = {
    "Vorn::NCFEAT_LIST", 1000,
    "Vorn::CSO",         0x0,
    0x63DECA55,          {{"feature_list", 1001, kTagVla, 0x40604200, nullptr}}};

void expectClass(const ClassSpec& spec, const char* schema, int version,
                 const std::vector<std::string>& legacySchemas)
{
  SCOPED_TRACE(spec.name);
  const ClassInfo* info = FindClassByName(spec.name);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->classNumber, spec.number);
  EXPECT_EQ(info->parentName, spec.parent);
  EXPECT_EQ(info->flags, spec.flags);
  EXPECT_EQ(info->layoutChecksum, spec.checksum);
  EXPECT_EQ(info->schema, schema);
  EXPECT_EQ(info->schemaVersion, version);
  EXPECT_EQ(info->legacySchemas, legacySchemas);
  // Exactly one legacy class name: the name without the namespace.
  EXPECT_EQ(info->legacyNames, std::vector<std::string>{std::string(spec.name).substr(6)});
  // Concrete classes can be made by the host; abstract ones have no size.
  EXPECT_EQ(info->size == nullptr, (spec.flags & kClassAbstract) != 0);
  EXPECT_EQ(FindClassInSchema(schema, spec.number), info);
  EXPECT_EQ(FindClassInSchema(legacySchemas.front(), spec.number), info);
  ASSERT_EQ(info->attributes.size(), spec.rows.size());
  for (std::size_t i = 0; i < spec.rows.size(); ++i)
  {
    const RowSpec& row = spec.rows[i];
    SCOPED_TRACE(row.name);
    const AttributeId id = FindAttribute(info->classId, row.name);
    ASSERT_TRUE(id.IsValid());
    EXPECT_EQ(*info->attributes[i].attributeId, id) << "the static id is the registered one";
    const AttributeDescription& d = AttributeRow(id);
    EXPECT_STREQ(d.name, row.name);
    EXPECT_EQ(d.number, row.number);
    EXPECT_EQ(d.typeWord, row.typeWord);
    EXPECT_EQ(d.flags, row.flags);
    if (row.referencedClass)
    {
      ASSERT_NE(d.referencedClass, nullptr);
      EXPECT_STREQ(d.referencedClass, row.referencedClass);
      EXPECT_EQ(d.referenceWord, kRefWordReference);
    }
    else
      EXPECT_EQ(d.referenceWord, 0u);
    EXPECT_EQ(d.defaultValue, nullptr);
  }
}

class NcfeatSchemaTest : public NcfeatTest::Session
{
};
} // namespace

TEST_F(NcfeatSchemaTest, ClassesAndAttributeRowsAreRegisteredAsTabled)
{
  for (const ClassSpec& spec : kNcfeatClasses)
    expectClass(spec, "Vorn::NCFEAT", kNCFEATSchemaVersion, {"NCFEAT", "Vorn::NCFEAT"});
  expectClass(kListClass, "Vorn::NCFEAT_LIST", kNCFEAT_LISTSchemaVersion,
              {"NCFEAT_LIST", "Vorn::NCFEAT_LIST"});
  EXPECT_EQ(RegisterNCFEATSchema().SchemaVersion(), 21);
  EXPECT_EQ(RegisterNCFEAT_LISTSchema().SchemaVersion(), 1);
}

TEST_F(NcfeatSchemaTest, ConcreteClassesAreCreatableByNameAndAbstractOnesAreNot)
{
  for (const ClassSpec& spec : kNcfeatClasses)
  {
    SCOPED_TRACE(spec.name);
    const ClassInfo* info = FindClassByName(spec.name);
    ASSERT_NE(info, nullptr);
    if (spec.flags & kClassAbstract)
      EXPECT_ANY_THROW(ObjectFactory::CreateObject(info->classId, 1, nullptr));
    else
      EXPECT_EQ(ObjectFactory::CreateObject(info->classId, 1, nullptr)->ClassId(), info->classId);
  }
}

// Older versions stored the classes under their short names in the schema "NCFEAT".
TEST_F(NcfeatSchemaTest, PartStoredUnderLegacyNamesLoadsIntoCurrentClasses)
{
  NCFMAP* map = NCFMAPFactory::object(m_part);
  map->set_int_data(NCFMAP::kOperationStatusKey, 2);
  auto* attr = static_cast<NCFEAT_integer_attr*>(
      ObjectFactory::CreateObject(NCFEAT_integer_attr::ThisClassId, 1, nullptr));
  attr->set_attr_name("DEPTH");
  attr->set_value(7);
  NCFEAT_LIST* list = NCFEAT_LISTFactory::object(m_part);
  list->append_to_feature_list(smartObject());
  const std::string path = ::testing::TempDir() + "ncfeat_legacy_names.prt";
  PartFile::Save(m_part, path);
  doctor(path, "UPDATE classes SET name = substr(name, 7), schema = 'NCFEAT', schema_version = 20"
               " WHERE schema = 'Vorn::NCFEAT';"
               "UPDATE classes SET name = 'NCFEAT_LIST', schema = 'NCFEAT_LIST'"
               " WHERE schema = 'Vorn::NCFEAT_LIST';");

  OM::ResetSessionForTesting();
  const tag_t part  = PartFile::Load(path);
  const auto  maps  = PART_cycle_objects(part, NCFMAP::ThisClassId);
  const auto  attrs = PART_cycle_objects(part, NCFEAT_integer_attr::ThisClassId);
  const auto  lists = PART_cycle_objects(part, NCFEAT_LIST::ThisClassId);
  ASSERT_EQ(maps.size(), 1u);
  ASSERT_EQ(attrs.size(), 1u);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(TagToTypedPointer<NCFMAP>(maps[0])->ask_int_data(NCFMAP::kOperationStatusKey), 2);
  EXPECT_EQ(TagToTypedPointer<NCFEAT_integer_attr>(attrs[0])->ask_value(), 7);
  EXPECT_EQ(TagToTypedPointer<NCFEAT_LIST>(lists[0])->ask_num_of_features(), 1);
  std::remove(path.c_str());
}
