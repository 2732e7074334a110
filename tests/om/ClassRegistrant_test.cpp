#include "om/ClassRegistrant.h"

#include "om/OmTestFamily.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::OM;

namespace
{
struct Probe : CSO
{
  int m_value = 0;
};

// Registration faults surface as host errors with the class and attribute named.
void expectRejected(const AttributeDescription& row, const char* needle)
{
  static int classId = 0;
  try
  {
    ClassRegistrant r("Vorn::Test::Broken", 0, nullptr, &classId, 1, 0, nullptr, 1, &row,
                      "Vorn::CSO", "Vorn::Test::Broken", 0, nullptr, 1, &CreateCallbackFor<Probe>,
                      &SizeCallbackFor<Probe>, nullptr, 0);
    FAIL() << "registration accepted";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), kErrorBadRegistration);
    EXPECT_NE(e.message().find(needle), std::string::npos) << e.message();
  }
  EXPECT_EQ(FindClassByName("Vorn::Test::Broken"), nullptr);
}
} // namespace

TEST(ClassRegistrant, ChildRegisteredBeforeParentResolvesByName)
{
  OmTest::RegisterTestFamily();
  ASSERT_GT(OmTest::Item::ThisClassId, 0);
  ASSERT_GT(OmTest::Leaf::ThisClassId, 0);
  // The child registered first, so it got the lower id.
  EXPECT_LT(OmTest::Leaf::ThisClassId, OmTest::Item::ThisClassId);
  EXPECT_TRUE(IsSubClass(OmTest::Leaf::ThisClassId, OmTest::Item::ThisClassId));
  EXPECT_TRUE(IsSubClass(OmTest::Leaf::ThisClassId, FindClassByName("Vorn::CSO")->classId));
  EXPECT_TRUE(IsSubClass(OmTest::Item::ThisClassId, FindClassByName(Object::kClassName)->classId));
  EXPECT_FALSE(IsSubClass(OmTest::Item::ThisClassId, OmTest::Leaf::ThisClassId));
  EXPECT_EQ(ParentClassId(OmTest::Leaf::ThisClassId), OmTest::Item::ThisClassId);
  EXPECT_STREQ(OM_ask_class_name(OmTest::Leaf::ThisClassId), "Vorn::Test::Leaf");
  EXPECT_STREQ(OM_ask_class_name(999999), "");

  const ClassInfo* item = FindClass(OmTest::Item::ThisClassId);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->schema, OmTest::kFamilySchema);
  EXPECT_EQ(item->schemaVersion, OmTest::kFamilyVersion);
  EXPECT_EQ(item->legacyNames, std::vector<std::string>{"Item"});
  EXPECT_EQ(FindClassInSchema("TestFamily", 200)->classId, OmTest::Leaf::ThisClassId);
}

TEST(ClassRegistrant, AttributeIdsNameTheirRows)
{
  OmTest::RegisterTestFamily();
  EXPECT_TRUE(OmTest::Item::m_countAttId.IsValid());
  EXPECT_EQ(OmTest::Item::m_countAttId.Number(), 101u);
  EXPECT_STREQ(OmTest::Item::m_titleAttId.Name(), "m_title");
  EXPECT_EQ(OmTest::Leaf::m_extraAttId.ClassId(), OmTest::Leaf::ThisClassId);
  // Inherited rows come first, then the class's own.
  const auto& all = AttributesOf(OmTest::Leaf::ThisClassId);
  ASSERT_EQ(all.size(), 14u);
  EXPECT_EQ(all.front(), OmTest::Item::m_countAttId);
  EXPECT_EQ(all.back(), OmTest::Leaf::m_subsAttId);
  EXPECT_EQ(FindAttribute(OmTest::Leaf::ThisClassId, "m_other"), OmTest::Item::m_otherAttId);
  EXPECT_FALSE(FindAttribute(OmTest::Item::ThisClassId, "m_extra").IsValid());
  EXPECT_EQ(FindOwnAttribute(OmTest::Item::ThisClassId, 110), OmTest::Item::m_partsAttId);
}

TEST(ClassRegistrant, RejectsRowsThatDoNotFitTheirMembers)
{
  expectRejected({nullptr, nullptr, "m_value", nullptr, nullptr, 2, Member<&Probe::m_value>(), 0,
                  TypeWord(kTypeDouble), 0},
                 "m_value");
  expectRejected({nullptr, nullptr, "m_value", nullptr, nullptr, 2, Member<&Probe::m_value>(), 0,
                  TypeWord(kTypeInteger, kDimensionVariable), 0},
                 "does not fit");
  expectRejected(
      {nullptr, nullptr, "m_gone", nullptr, nullptr, 2, MemberRef{}, 0, TypeWord(kTypeInteger), 0},
      "names no member");
  expectRejected(
      {nullptr, nullptr, "m_value", nullptr, nullptr, 2, Member<&Probe::m_value>(), 0, 0x77, 0},
      "unknown type code");
}

TEST(ClassRegistrant, UnregisteringInvalidatesIdsAndUnknownParentIsReported)
{
  static int                        classId = 0;
  static AttributeId                valueId;
  static const AttributeDescription row{&classId,
                                        &valueId,
                                        "m_value",
                                        nullptr,
                                        nullptr,
                                        11,
                                        Member<&Probe::m_value>(),
                                        0,
                                        TypeWord(kTypeInteger),
                                        0};
  {
    ClassRegistrant r("Vorn::Test::Orphan", 0, nullptr, &classId, 10, 0, nullptr, 1, &row,
                      "Vorn::Test::NoSuchParent", "Vorn::Test::Orphan", 0, nullptr, 1,
                      &CreateCallbackFor<Probe>, &SizeCallbackFor<Probe>, nullptr, 0);
    EXPECT_TRUE(valueId.IsValid());
    try
    {
      ResolveClasses();
      FAIL() << "missing parent not reported";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), kErrorUnknownClass);
      EXPECT_NE(e.message().find("Vorn::Test::NoSuchParent"), std::string::npos);
    }
  }
  EXPECT_FALSE(valueId.IsValid());
  EXPECT_EQ(FindClassByName("Vorn::Test::Orphan"), nullptr);
  EXPECT_NO_THROW(ResolveClasses());
}

TEST(ClassRegistrant, ClassNumbersAreUniqueWithinASchemaOnly)
{
  OmTest::RegisterTestFamily();
  static int sameSchema = 0, otherSchema = 0;
  try
  {
    ClassRegistrant r("Vorn::Test::Twin", 0, nullptr, &sameSchema, 100, 0, nullptr, 0, nullptr,
                      "Vorn::CSO", OmTest::kFamilySchema, 0, nullptr, 1, &CreateCallbackFor<Probe>,
                      &SizeCallbackFor<Probe>, nullptr, 0);
    FAIL() << "second class 100 in the schema accepted";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_NE(e.message().find("used by Vorn::Test::Item"), std::string::npos) << e.message();
  }
  ClassRegistrant other("Vorn::Test::Elsewhere", 0, nullptr, &otherSchema, 100, 0, nullptr, 0,
                        nullptr, "Vorn::CSO", "Vorn::Test::Elsewhere", 0, nullptr, 1,
                        &CreateCallbackFor<Probe>, &SizeCallbackFor<Probe>, nullptr, 0);
  EXPECT_GT(otherSchema, 0);
  EXPECT_EQ(FindClassInSchema("Vorn::Test::Elsewhere", 100)->classId, otherSchema);
  EXPECT_EQ(FindClassInSchema(OmTest::kFamilySchema, 100)->classId, OmTest::Item::ThisClassId);
}
