// Recorded features as the records use them: attributes inserted and removed through the mutator
// interface (the removed objects gone after the next update), and suppression from the states of
// the linked model objects.
#include "foundation/Cam_FeatureUserDefined.h"

#include "FeatureTestSupport.h"
#include "om/OmTypes.h"
#include "om/Update.h"
#include "part/AttributeFactory.h"
#include "sys/Error.h"

using namespace Vorn;
using namespace Vorn::Cam;

namespace Vorn::UserDefinedTest
{
// A record class: the concrete classes of the records are built later.
class Record : public Schema::Generated<Record, FeatureUserDefined>
{
  MF_SCHEMA_CLASS(Record);

public:
  static constexpr const char* kClassName = "Vorn::UserDefinedTest::Record";
  static int                   ThisClassId;

  static Record* Create(OM::TaggedObject* owner)
  {
    Record* r = Schema::NewObject<Record>();
    r->InitCreateFeature(owner, "ZQTAGGED");
    return r;
  }

protected:
  Record() = default;
};
int Record::ThisClassId = 0;

void Register()
{
  RegisterFeatureUserDefinedSchema();
  static const Schema::SchemaRegistration registration(
      "Vorn::UserDefinedTest", 1,
      {Schema::Describe<Record>(100, 0x0, FeatureUserDefined::kClassName)});
}
} // namespace Vorn::UserDefinedTest

namespace
{
using UserDefinedTest::Record;

class FeatureUserDefinedTest : public FeatureTest::FeatureTestBase
{
protected:
  void SetUp() override
  {
    UserDefinedTest::Register();
    FeatureTestBase::SetUp();
  }
  IAttribute* attribute(Record* r, const char* name)
  {
    return AttributeOverrideFactory::CreateAttribute(r, name, IValue::VT_DOUBLE);
  }
  static std::vector<std::string> names(const Record* r)
  {
    std::vector<std::string> out;
    for (Attribute* a : r->GetAttributesRange())
      out.push_back(a->GetName().utf8());
    return out;
  }
};

TEST_F(FeatureUserDefinedTest, AbstractBaseOfTheRecords)
{
  const OM::ClassInfo* base = OM::FindClassByName(FeatureUserDefined::kClassName);
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(OM::IsSubClass(base->classId, Feature::ThisClassId));
  EXPECT_EQ(RegisterFeatureUserDefinedSchema().SchemaVersion(), 1);
  Record* r = Record::Create(part());
  EXPECT_EQ(r->ask_entity_subtype(), 14);
  auto* byName = static_cast<IAttributeSetMutator*>(
      r->GetInterfaceByName(IAttributeSetMutator::kInterfaceName));
  EXPECT_EQ(byName, static_cast<IAttributeSetMutator*>(r));
  EXPECT_EQ(Schema::GetInterface<IAttributeSetMutator>(r), byName);
  EXPECT_NE(Schema::GetInterface<IFeature>(r), nullptr);
  EXPECT_THROW(Schema::NewObject<FeatureUserDefined>(), Error::Exception);
}

TEST_F(FeatureUserDefinedTest, InsertAndRemoveAttributes)
{
  Record*     r     = Record::Create(part());
  const int   start = r->GetAttributeCount();
  IAttribute* depth = attribute(r, "Depth");
  ASSERT_TRUE(r->InsertAttribute(depth));
  ASSERT_TRUE(r->InsertAttribute(attribute(r, "DEPTH")));
  ASSERT_TRUE(r->InsertAttribute(attribute(r, "Width")));
  EXPECT_FALSE(r->InsertAttribute(nullptr));
  ASSERT_EQ(r->GetAttributeCount(), start + 3);
  const tag_t removed = depth->GetBaseOMObject()->Tag();

  // Neighbours of one name: the second moves into the removed index and is not looked at again.
  EXPECT_TRUE(r->RemoveAttributeByName("depth"));
  EXPECT_EQ(r->GetAttributeCount(), start + 2);
  EXPECT_EQ(names(r).at(start), "DEPTH");
  EXPECT_FALSE(r->RemoveAttributeByName("Length"));
  UPDATE_do_update();
  EXPECT_EQ(TAG_ask_pointer_of_tag(removed), nullptr);

  // A bad index reports its contract and raises the host's index error; nothing is removed.
  System::Assert::ClearReports();
  try
  {
    r->RemoveAttribute(start + 2);
    FAIL() << "removed beyond the end";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), OM::kErrorIndexOutOfRange);
  }
  EXPECT_TRUE(reported("nIndex < this->GetAttributeCount()"));
  EXPECT_THROW(r->RemoveAttribute(-1), Error::Exception);
  EXPECT_EQ(r->GetAttributeCount(), start + 2);

  r->RemoveAllAttributes();
  EXPECT_EQ(r->GetAttributeCount(), 0);
}

TEST_F(FeatureUserDefinedTest, SuppressedWhenEveryLinkSleeps)
{
  Record* r = Record::Create(part());
  EXPECT_FALSE(r->IsSuppressed()); // no link
  Feature* a = FeatureFactory::CreateFeature(part());
  Feature* b = FeatureFactory::CreateFeature(part());
  ASSERT_TRUE(r->InsertLink(a));
  ASSERT_TRUE(r->InsertLink(b));
  PART_set_entity_state(a->Tag(), PART_state_asleep);
  EXPECT_FALSE(r->IsSuppressed());
  PART_set_entity_state(b->Tag(), PART_state_asleep);
  EXPECT_TRUE(r->IsSuppressed());
  PART_set_entity_state(a->Tag(), PART_state_alive);
  EXPECT_FALSE(r->IsSuppressed());
}
} // namespace
