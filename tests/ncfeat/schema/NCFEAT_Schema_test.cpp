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

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Vorn;
using namespace Vorn::OM;

namespace
{
// Keeps the expected registration as plain data and compares the live class registry with it. A
// ClassSpec holds one class and its RowSpec entries, and expectClass checks such an entry against
// the ClassInfo found by name. The first test runs this over both schemas, the second reuses the
// table to try creating each class, and the third sends objects through a saved file whose class
// names are changed to the legacy ones. The rows must stand in registration order, and a change to
// a registered class needs the same change in the table.
struct RowSpec
{
  const char*   name;
  // Numbers from 0x80000000 up belong to the rows with flag bit 0 set. They run on across classes
  // in table order: 0 to 3 in NCFEAT, 4 in NCFEAT_overridden_attr, 5 and 6 in NCFEAT_tagged.
  std::uint32_t number;
  std::uint32_t typeWord;
  std::uint32_t flags;
  // Null means that the row's reference word must not carry kRefWordReference.
  const char*   referencedClass = nullptr;
  bool          hasDefault      = false; // default 0
};

struct ClassSpec
{
  // Must begin with "Vorn::", because expectClass cuts off six characters to get the legacy name.
  const char*          name;
  std::uint32_t        number;
  const char*          parent;
  std::uint32_t        flags;
  // Names, numbers and rows with flag bit 0 do not show in the checksum: NCFEAT_logical_attr and
  // NCFEAT_tagged share 0x8843D650, since a single logical is all that is left of either.
  std::uint32_t        checksum;
  // In the order of ClassInfo::attributes, as the two are compared index by index. A class without
  // rows of its own has the checksum kEmpty.
  std::vector<RowSpec> rows;
};

constexpr std::uint32_t kText    = TypeWord(kTypeText);
constexpr std::uint32_t kInt     = TypeWord(kTypeInteger);
constexpr std::uint32_t kLogical = TypeWord(kTypeLogical);
constexpr std::uint32_t kTag     = TypeWord(kTypeTag);
// A variable dimension makes a list of tags, a different type word from the single kTag.
constexpr std::uint32_t kTagVla  = TypeWord(kTypeTag, kDimensionVariable);
constexpr std::uint32_t kRefVla  = TypeWord(kTypeReference, kDimensionVariable);
constexpr std::uint32_t kLinks   = TypeWord(kTypeLinkSet);
constexpr std::uint32_t kUStr    = TypeWord(kTypeUString);
constexpr std::uint32_t kEmpty   = kEmptyLayoutChecksum;
constexpr const char*   kTaggedP = "Vorn::OM::TaggedObject";
constexpr const char*   kOverP   = "Vorn::NCFEAT_overridden_attr";

// Every class of the schema "Vorn::NCFEAT", by ascending class number (the load order).
const std::vector<ClassSpec> kNcfeatClasses = {
    {"Vorn::NCFEAT",
     1000,
     "Vorn::Cam::FeatureUserDefined",
     kClassAbstract,
     0x79682686,
     {{"m_depth", 1010, TypeWord(kTypeDouble), 0x0},
      {"feature_frec_tag", 1002, kTagVla, 0x40604200},
      {"maps", 1003, kRefVla, 0xC04200, "Vorn::NCFMAP"},
      {"m_PMI", 1008, kLinks, 0x40604000, "Vorn::SMRT_MODEL"},
      {"m_Threads", 1009, kLinks, 0x40604000, "Vorn::FEATURE_RECORD"},
      {"m_UdaFeatures", 1011, kTagVla, 0x40604200},
      {"m_ipwFeatureObjects", 1012, kLinks, 0x804000, "Vorn::OM::TaggedObject"},
      {"m_machinedTooMuchBodies", 0x80000001u, kRefVla, 0xC04201, "Vorn::Solid::Body"},
      {"m_notYetMachinedBodies", 0x80000002u, kRefVla, 0xC04201, "Vorn::Solid::Body"},
      {"feature_body_tag", 1001, kTag, 0x40404000},
      {"feature_status", 1006, kInt, 0x0},
      {"feature_prev_status", 1013, kInt, 0x0, nullptr, true},
      {"m_parentPartComponent", 0x80000000u, kTag, 0x404001},
      {"m_eTempDisplayLabel", 0x80000003u, kInt, 0x1, nullptr, true},
      {"overridden_attrs", 1004, kRefVla, 0x460C200, "Vorn::NCFEAT_overridden_attr"},
      {"user_defined_name", 1005, kText, 0x4008200},
      {"m_featureType", 1007, kUStr, 0x14008200}}},
    {"Vorn::NCFEAT_ftr",
     2000,
     "Vorn::NCFEAT",
     kClassAbstract,
     0xA28F46B9,
     {{"defining_body_tag", 2002, kTag, 0x40404000}, {"color", 2001, kInt, 0x4008000}}},
    {"Vorn::NCFEAT_attr", 3000, "Vorn::NCFEAT", kClassAbstract, kEmpty, {}},
    {"Vorn::NCFEAT_standard", 3100, "Vorn::NCFEAT_ftr", 0x0, kEmpty, {}},
    {"Vorn::NCFEAT_user_defined", 3200, "Vorn::NCFEAT_ftr", 0x0, kEmpty, {}},
    {"Vorn::NCFEAT_point", 3300, "Vorn::NCFEAT_tagged", 0x0, kEmpty, {}},
    {"Vorn::NCFEAT_arc", 3400, "Vorn::NCFEAT_tagged", 0x0, kEmpty, {}},
    {"Vorn::NCFEAT_edge", 3500, "Vorn::NCFEAT_tagged", 0x0, kEmpty, {}},
    {"Vorn::NCFEAT_face", 3600, "Vorn::NCFEAT_tagged", 0x0, kEmpty, {}},
    {"Vorn::NCFEAT_mfgftr",
     3700,
     "Vorn::NCFEAT_attr",
     0x0,
     0x622BE9A4,
     {{"m_searchMethod", 3701, kInt, 0x8000}}},
    {"Vorn::NCFEAT_advanced_hole",
     3800,
     "Vorn::NCFEAT_standard",
     0x0,
     0x90E70B28,
     {{"m_instanceFeatureTag", 3801, kTag, 0x40604000}}},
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
     {{"smart_tags", 5001, kTagVla, 0xE04200}, {"index", 5002, kInt, 0x0}}},
    {"Vorn::NCFINT_data",
     6000,
     kTaggedP,
     0x0,
     0x5FBA6F5E,
     {{"status", 6001, kInt, 0x0}, {"index1", 6002, kInt, 0x0}}},
    {"Vorn::NCFEAT_overridden_attr",
     6500,
     kTaggedP,
     kClassAbstract,
     0x1FCFDEC9,
     {{"attr_name", 6501, kText, 0x200}, {"display_name", 0x80000004u, kText, 0x201}}},
    {"Vorn::NCFEAT_integer_attr", 6600, kOverP, 0x0, 0xD802AE01, {{"attr_value", 6601, kInt, 0x0}}},
    {"Vorn::NCFEAT_double_attr",
     6700,
     kOverP,
     0x0,
     0xCEB3AC8B,
     {{"attr_value", 6701, TypeWord(kTypeDouble), 0x0}}},
    {"Vorn::NCFEAT_string_attr",
     6800,
     kOverP,
     0x0,
     0x1FCFDEC9,
     {{"attr_value", 6801, kText, 0x200}}},
    {"Vorn::NCFEAT_logical_attr",
     6900,
     kOverP,
     0x0,
     0x8843D650,
     {{"attr_value", 6901, kLogical, 0x0}}},
    {"Vorn::NCFEAT_ferrowin", 7000, "Vorn::NCFEAT_mfgftr", 0x0, kEmpty, {}},
    {"Vorn::NCFEAT_tagged",
     7100,
     "Vorn::NCFEAT_attr",
     kClassAbstract,
     0x8843D650,
     {{"m_taggingDir", 0x80000005u, kText, 0x201},
      {"m_fileTagged", 7101, kLogical, 0x0},
      {"m_geometryChanged", 0x80000006u, kLogical, 0x1}}},
    {"Vorn::NCFEAT_arc_wedm", 7200, "Vorn::NCFEAT_arc", 0x0, kEmpty, {}},
    {"Vorn::NCFEAT_realized",
     8000,
     "Vorn::NCFEAT",
     0x0,
     0x90E70B28,
     {{"m_occTag", 8001, kTag, 0x2604000}}},
    {"Vorn::NCFEAT_mapped",
     8100,
     "Vorn::NCFEAT_mfgftr",
     0x0,
     0x1E0D3B44,
     {{"m_sourceName", 8101, kUStr, 0x10000200}, {"m_isThrough", 8102, kLogical, 0x4008000}}},
};

// Class number 1000 is also that of Vorn::NCFEAT. The two do not clash because a number is looked
// up within its schema.
const ClassSpec kListClass = {"Vorn::NCFEAT_LIST", 1000,
                              "Vorn::CSO",         0x0,
                              0x63DECA55,          {{"feature_list", 1001, kTagVla, 0x40604200}}};

// The legacySchemas list must not be empty, as its front is used for a lookup. A failed ASSERT
// leaves only this function, so a caller's loop still goes on to the next class.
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
  // Compares pointers: the current schema name and the first legacy one must lead to the very same
  // ClassInfo, not to a copy.
  EXPECT_EQ(FindClassInSchema(schema, spec.number), info);
  EXPECT_EQ(FindClassInSchema(legacySchemas.front(), spec.number), info);
  // Stops here on a mismatch, since the loop indexes both lists with the same i.
  ASSERT_EQ(info->attributes.size(), spec.rows.size());
  for (std::size_t i = 0; i < spec.rows.size(); ++i)
  {
    const RowSpec& row = spec.rows[i];
    SCOPED_TRACE(row.name);
    // Looked up by name, then compared with the id at position i, so a row that is registered but
    // out of order fails as well.
    const AttributeId id = FindAttribute(info->classId, row.name);
    ASSERT_TRUE(id.IsValid());
    EXPECT_EQ(*info->attributes[i].attributeId, id) << "the static id is the registered one";
    const AttributeDescription& d = AttributeRow(id);
    EXPECT_STREQ(d.name, row.name);
    EXPECT_EQ(d.number, row.number);
    EXPECT_EQ(d.typeWord, row.typeWord);
    EXPECT_EQ(d.flags, row.flags);
    // The reference word is put together from two independent parts. In NCFEAT, "maps" expects
    // kRefWordReference alone, "feature_prev_status" kRefWordDefault alone, and "m_depth" 0.
    const std::uint32_t defaultWord = row.hasDefault ? kRefWordDefault : 0u;
    if (row.referencedClass)
    {
      ASSERT_NE(d.referencedClass, nullptr);
      EXPECT_STREQ(d.referencedClass, row.referencedClass);
      EXPECT_EQ(d.referenceWord, kRefWordReference | defaultWord);
    }
    else
      EXPECT_EQ(d.referenceWord, defaultWord);
    // Only the presence of a default is checked, not its value.
    EXPECT_EQ(d.defaultValue != nullptr, row.hasDefault);
    // Optional rows have no member; all others do.
    EXPECT_EQ(static_cast<bool>(d.member), (row.flags & kAttNoMember) == 0);
  }
}

class NcfeatSchemaTest : public NcfeatTest::Session
{
};
} // namespace

TEST_F(NcfeatSchemaTest, ClassesAndAttributeRowsAreRegisteredAsTabled)
{
  // "NCFEAT" stands first among the legacy schemas, so it is the name expectClass uses for its
  // second lookup by number.
  for (const ClassSpec& spec : kNcfeatClasses)
    expectClass(spec, "Vorn::NCFEAT", kNCFEATSchemaVersion, {"NCFEAT", "Vorn::NCFEAT"});
  const int registered = static_cast<int>(kNcfeatClasses.size());
  // Inside the schema the classes register by ascending class number, so transient attribute
  // numbers count in that order.
  std::vector<std::uint32_t> numbers;
  // Goes the other way round from the loop above: that one finds tabled classes missing from the
  // registry, this one registered classes missing from the table.
  for (const ClassInfo* info : RegisteredClasses())
    if (info->schema == "Vorn::NCFEAT")
      numbers.push_back(info->classNumber);
  EXPECT_EQ(static_cast<int>(numbers.size()), registered)
      << "a registered class of the schema is missing from the table";
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  // Pins the size of the table itself, so a class dropped from both the registration and the table
  // is still noticed. Adding a class means raising this number.
  EXPECT_EQ(registered, 24);
  expectClass(kListClass, "Vorn::NCFEAT_LIST", kNCFEAT_LISTSchemaVersion,
              {"NCFEAT_LIST", "Vorn::NCFEAT_LIST"});
  // Written as literals because expectClass compares with the version constants, which would move
  // along with any change made to them.
  EXPECT_EQ(RegisterNCFEATSchema().SchemaVersion(), 21);
  EXPECT_EQ(RegisterNCFEAT_LISTSchema().SchemaVersion(), 1);
}

TEST_F(NcfeatSchemaTest, ConcreteClassesAreCreatableByNameAndAbstractOnesAreNot)
{
  for (const ClassSpec& spec : kNcfeatClasses)
  {
    SCOPED_TRACE(spec.name);
    const ClassInfo* info = FindClassByName(spec.name);
    // Unlike in expectClass, a failure here ends the whole test, as the loop is in the test body.
    ASSERT_NE(info, nullptr);
    // An abstract class has no size registered, and asking the factory for one must throw rather
    // than return null.
    if (spec.flags & kClassAbstract)
      EXPECT_ANY_THROW(ObjectFactory::CreateObject(info->classId, 1, nullptr));
    else
      EXPECT_EQ(ObjectFactory::CreateObject(info->classId, 1, nullptr)->ClassId(), info->classId);
  }
}

// Older versions stored the classes under their short names in the schema "NCFEAT".
TEST_F(NcfeatSchemaTest, PartStoredUnderLegacyNamesLoadsIntoCurrentClasses)
{
  // One object each of NCFMAP, NCFEAT_integer_attr and NCFEAT_LIST, so that both schemas are in
  // the file, each with content that can be recognised after loading.
  NCFMAP* map = NCFMAPFactory::object(m_part);
  map->set_int_data(NCFMAP::kOperationStatusKey, 2);
  // Made through the factory without naming a part, yet it is expected among the objects of the
  // saved part below.
  auto* attr = static_cast<NCFEAT_integer_attr*>(
      ObjectFactory::CreateObject(NCFEAT_integer_attr::ThisClassId, 1, nullptr));
  attr->set_attr_name("DEPTH");
  attr->set_value(7);
  NCFEAT_LIST* list = NCFEAT_LISTFactory::object(m_part);
  list->append_to_feature_list(smartObject());
  const std::string path = ::testing::TempDir() + "ncfeat_legacy_names.prt";
  PartFile::Save(m_part, path);
  // SQL counts characters from 1, so substr(name, 7) drops the six of "Vorn::" and "Vorn::NCFMAP"
  // becomes "NCFMAP". Version 20 is one below the current 21. The first WHERE matches the schema
  // name exactly, so the list class is left for the second statement.
  doctor(path, "UPDATE classes SET name = substr(name, 7), schema = 'NCFEAT', schema_version = 20"
               " WHERE schema = 'Vorn::NCFEAT';"
               "UPDATE classes SET name = 'NCFEAT_LIST', schema = 'NCFEAT_LIST'"
               " WHERE schema = 'Vorn::NCFEAT_LIST';");

  // Clears the session that wrote the file, so that what is found below comes from the load. The
  // pointers map, attr and list must not be used after this.
  OM::ResetSessionForTesting();
  const tag_t part  = PartFile::Load(path);
  // Searching by the current class ids is the real check: an object turns up here only if its
  // legacy name was resolved to the current class.
  const auto  maps  = PART_cycle_objects(part, NCFMAP::ThisClassId);
  const auto  attrs = PART_cycle_objects(part, NCFEAT_integer_attr::ThisClassId);
  const auto  lists = PART_cycle_objects(part, NCFEAT_LIST::ThisClassId);
  // Each count must be exactly one before element 0 is read.
  ASSERT_EQ(maps.size(), 1u);
  ASSERT_EQ(attrs.size(), 1u);
  ASSERT_EQ(lists.size(), 1u);
  // The values 2 and 7 written before saving show that the attributes were matched to their rows,
  // not merely that the objects were made.
  EXPECT_EQ(TagToTypedPointer<NCFMAP>(maps[0])->ask_int_data(NCFMAP::kOperationStatusKey), 2);
  EXPECT_EQ(TagToTypedPointer<NCFEAT_integer_attr>(attrs[0])->ask_value(), 7);
  // Only the length of the list is compared; the smart object it refers to is not looked at.
  EXPECT_EQ(TagToTypedPointer<NCFEAT_LIST>(lists[0])->ask_num_of_features(), 1);
  std::remove(path.c_str());
}
