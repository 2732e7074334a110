// The record's attributes beyond the typed-object layer: the tolerant look-up, the source
// attributes that a kind's hooks define and their refresh, values of expressions across part
// units, the wish for only new user-defined attributes, and the record's name.
#include "ncfeat/NCFEAT.h"

#include "NcfeatTestSupport.h"
#include "cam/Kbe.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "ncfeat/NCFEAT_double_attr.h"
#include "om/ObjectStore.h"
#include "part/AttributeFactory.h"
#include "part/Expression.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/UserAttribute.h"
#include "sys/Assert.h"
#include "sys/Environment.h"
#include "sys/Log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <map>

using namespace Vorn;

namespace
{
// A kind whose origin defines the source attributes the test gives it.
class SourceRecord : public Cam::Schema::Generated<SourceRecord, NcfeatTest::TestRecord>
{
  MF_SCHEMA_CLASS(SourceRecord);

public:
  static constexpr const char* kClassName  = "Vorn::NcfeatAttributesTest::SourceRecord";
  inline static int            ThisClassId = 0;

  struct Source
  {
    Source(Cam::IValue::ValueType t, double n = 0.0, std::string s = {}, bool known = true)
        : type(t), number(n), text(std::move(s)), typed(known)
    {
    }
    Cam::IValue::ValueType type;
    double                 number; // integer, double and boolean values
    std::string            text;
    bool                   typed;
  };
  std::vector<std::pair<std::string, Source>> sources;

  static SourceRecord* Create(tag_t owner)
  {
    auto* record = Cam::Schema::NewObject<SourceRecord>();
    record->init_object(owner, UString("POCKET"), {}, NULL_TAG);
    return record;
  }
  using NCFEAT::GetValueFromExpression;
  using NCFEAT::RefreshAttributes;
  using NCFEAT::WantUserDefinedAttribute;

protected:
  SourceRecord() = default;
  void ask_src_attribute_names(std::vector<UString>& names) override
  {
    for (const auto& [name, source] : sources)
      names.emplace_back(name);
  }
  bool ask_src_attribute_type(const UString& name, Cam::IValue::ValueType& type) override
  {
    const Source* s = find(name);
    if (!s || !s->typed)
      return false;
    type = s->type;
    return true;
  }
  bool ask_src_attribute_integer_value(const UString& name, int& value) override
  {
    const Source* s = find(name);
    return s && (value = static_cast<int>(s->number), true);
  }
  bool ask_src_attribute_double_value(const UString& name, double& value) override
  {
    const Source* s = find(name);
    return s && (value = s->number, true);
  }
  bool ask_src_attribute_bool_value(const UString& name, bool& value) override
  {
    const Source* s = find(name);
    return s && (value = s->number != 0.0, true);
  }
  bool ask_src_attribute_string_value(const UString& name, UString& value) override
  {
    const Source* s = find(name);
    return s && (value = UString(s->text), true);
  }

private:
  const Source* find(const UString& name) const
  {
    for (const auto& [n, source] : sources)
      if (n == name.str())
        return &source;
    return nullptr;
  }
};

const Cam::Schema::SchemaRegistration& RegisterSourceSchema()
{
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::NcfeatAttributesTest", 1,
      {Cam::Schema::Describe<SourceRecord>(100, 0x0, NcfeatTest::TestRecord::kClassName)});
  return registration;
}

class NcfeatAttributesTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    RegisterSourceSchema();
    System::Log::ClearAll();
  }
  void TearDown() override
  {
    unsetenv("TELV_CAM_FBM_FIND_ONLY_NEW_UDAS");
    System::EnvironmentVariable::ResetForTests();
    Session::TearDown();
  }
  static Cam::Attribute* add(NCFEAT* record, const char* name, Cam::IValue::ValueType type)
  {
    Cam::Attribute* attribute =
        Cam::AttributeOverrideFactory::CreateAttribute(record, UString(name), type);
    record->AddAttribute(attribute);
    return attribute;
  }
  std::size_t attributeObjects() const
  {
    return PART_cycle_objects(m_part, Cam::Attribute::ThisClassId).size();
  }
  static void enableOnlyNew(bool on)
  {
    if (on)
      setenv("TELV_CAM_FBM_FIND_ONLY_NEW_UDAS", "1", 1);
    else
      unsetenv("TELV_CAM_FBM_FIND_ONLY_NEW_UDAS");
    System::EnvironmentVariable::ResetForTests();
  }
};

// "A B" has no attribute of its own; the one made under the letters-and-digits form "A_B" answers
// and then shows "A B".
TEST_F(NcfeatAttributesTest, LookupFallsBackToTheLettersAndDigitsForm)
{
  SourceRecord*   record    = SourceRecord::Create(m_part);
  Cam::Attribute* attribute = add(record, "A_B", Cam::IValue::VT_DOUBLE);
  Cam::UpdateAttributeValue(attribute, 2.5);
  EXPECT_EQ(record->GetAttributeByName(UString("a_b")), attribute) << "without regard to case";
  EXPECT_EQ(attribute->GetDisplayName(), UString("A_B"));

  EXPECT_EQ(record->GetAttributeByName(UString("A B")), attribute);
  EXPECT_EQ(attribute->GetDisplayName(), UString("A B"));
  double value = 0.0;
  EXPECT_TRUE(record->ask_attribute_double_value(UString("A B"), value));
  EXPECT_EQ(value, 2.5);
  int integer = 0;
  EXPECT_FALSE(record->ask_attribute_integer_value(UString("A B"), integer)) << "another type";
  EXPECT_FALSE(record->HasAttribute(UString("A C")));
  // Only materialised source attributes can be deleted.
  EXPECT_FALSE(record->DeleteAttribute(UString("A B")));
  EXPECT_TRUE(record->HasAttribute(UString("A_B")));
}

// The kind's hooks give names, types and values; each typed one becomes a user-defined override
// attribute under the upper-cased, transformed name that shows the listed name. A double that is
// not a number is made without own value; a name without type is reported and left out.
TEST_F(NcfeatAttributesTest, SourceAttributesComeFromTheKindsHooks)
{
  MACH__checking_level = 1;
  SourceRecord* record = SourceRecord::Create(m_part);
  const double  nan    = std::numeric_limits<double>::quiet_NaN();
  record->sources      = {{"Top Chamfer", {Cam::IValue::VT_DOUBLE, 1.5}},
                          {"Count", {Cam::IValue::VT_INTEGER, 3}},
                          {"Label", {Cam::IValue::VT_USTRING, 0, "rough"}},
                          {"Cooled", {Cam::IValue::VT_BOOL, 1}},
                          {"Ratio", {Cam::IValue::VT_DOUBLE, nan}},
                          {"Unknown", {Cam::IValue::VT_DOUBLE, 0, "", false}}};
  record->RefreshAttributes();

  struct Expected
  {
    const char*            name;
    const char*            display;
    Cam::IValue::ValueType type;
    bool                   hasValue;
  } expected[] = {{"TOP_CHAMFER", "Top Chamfer", Cam::IValue::VT_DOUBLE, true},
                  {"COUNT", "Count", Cam::IValue::VT_INTEGER, true},
                  {"LABEL", "Label", Cam::IValue::VT_USTRING, true},
                  {"COOLED", "Cooled", Cam::IValue::VT_BOOL, true},
                  {"RATIO", "Ratio", Cam::IValue::VT_DOUBLE, false}};
  for (const Expected& e : expected)
  {
    SCOPED_TRACE(e.name);
    Cam::IAttribute* attribute = record->GetAttributeByName(UString(e.name));
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->GetName(), UString(e.name));
    EXPECT_EQ(attribute->GetDisplayName(), UString(e.display));
    EXPECT_EQ(attribute->GetValueType(), e.type);
    EXPECT_NE(dynamic_cast<Cam::AttributeOverrideUserDefined*>(attribute->GetBaseOMObject()),
              nullptr);
    EXPECT_EQ(attribute->GetValue()->IsSet(), e.hasValue);
  }
  double  chamfer = 0.0;
  UString label;
  int     count = 0;
  EXPECT_TRUE(record->ask_attribute_double_value(UString("Top Chamfer"), chamfer));
  EXPECT_EQ(chamfer, 1.5);
  EXPECT_TRUE(record->ask_attribute_string_value(UString("LABEL"), label));
  EXPECT_EQ(label, UString("rough"));
  EXPECT_TRUE(record->ask_attribute_integer_value(UString("Count"), count));
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(record->HasAttribute(UString("UNKNOWN")));
  bool reported = false;
  for (const System::Assert::Report& report : System::Assert::Reports())
    reported = reported || report.text.find("Attribute type of attribute: UNKNOWN not found") !=
                               std::string::npos;
  EXPECT_TRUE(reported);
}

// A refresh makes the source attributes anew: what the origin no longer defines goes, a value
// that changed is taken over, an attribute of the record of the same name and type takes the
// value, one of another type stays as it is and the mismatch is noted. No attribute object is
// left over from the merge.
TEST_F(NcfeatAttributesTest, RefreshMergesAndNotesTypeMismatches)
{
  SourceRecord* record = SourceRecord::Create(m_part);
  Cam::UpdateAttributeValue(add(record, "STANDARD", Cam::IValue::VT_DOUBLE), 1.0);
  Cam::Attribute* mismatch = add(record, "COUNT", Cam::IValue::VT_DOUBLE);
  Cam::UpdateAttributeValue(mismatch, 7.0);
  record->sources = {{"Width", {Cam::IValue::VT_DOUBLE, 4.0}},
                     {"Gone", {Cam::IValue::VT_DOUBLE, 1.0}},
                     {"Standard", {Cam::IValue::VT_DOUBLE, 9.0}},
                     {"Count", {Cam::IValue::VT_INTEGER, 2}}};
  record->RefreshAttributes();
  UPDATE_do_update();
  const std::size_t objects = attributeObjects();
  EXPECT_TRUE(record->HasAttribute(UString("GONE")));

  record->sources = {{"Width", {Cam::IValue::VT_DOUBLE, 6.0}},
                     {"Standard", {Cam::IValue::VT_DOUBLE, 9.0}},
                     {"Count", {Cam::IValue::VT_INTEGER, 2}}};
  System::Log::ClearNotes();
  record->RefreshAttributes();
  UPDATE_do_update();

  double value = 0.0;
  EXPECT_TRUE(record->ask_attribute_double_value(UString("WIDTH"), value));
  EXPECT_EQ(value, 6.0);
  EXPECT_FALSE(record->HasAttribute(UString("GONE")));
  EXPECT_TRUE(record->ask_attribute_double_value(UString("STANDARD"), value));
  EXPECT_EQ(value, 9.0) << "the record's own attribute takes the source's value";
  EXPECT_EQ(record->GetAttributeByName(UString("COUNT")), mismatch);
  EXPECT_TRUE(Cam::GetAttributeValue(mismatch, value));
  EXPECT_EQ(value, 7.0);
  EXPECT_EQ(attributeObjects(), objects - 1) << "only GONE went; no merge copy stays";
  ASSERT_EQ(System::Log::Notes().size(), 1u);
  EXPECT_EQ(System::Log::Notes().front(), "Customization mismatch: attribute COUNT of feature "
                                          "type POCKET is not of type integer");
}

// A length expression is converted from its part's units into the feature's; without a unit it
// is converted only for a length attribute of a customisation feature.
TEST_F(NcfeatAttributesTest, ExpressionValuesInTheFeaturesPartUnits)
{
  CamTest::FakeFeatureRecognizer recognizer;
  recognizer.DefineType("POCKET", "", {{"Width", 1, true}, {"Count", 1, false}});
  recognizer.Install();
  SourceRecord* record = SourceRecord::Create(m_part); // millimetres
  add(record, "Width", Cam::IValue::VT_DOUBLE);
  add(record, "Count", Cam::IValue::VT_DOUBLE);
  const tag_t inch = PART_create_part("inch", PART_inches);
  struct Case
  {
    const char* what;
    tag_t       part;
    const char* unit;
    const char* attribute;
    double      expected;
  } cases[] = {
      {"inch length into millimetres", inch, "in", "Count", 50.8},
      {"millimetre length", m_part, "mm", "Count", 2.0},
      {"no unit, length attribute", inch, "", "Width", 50.8},
      {"no unit, other attribute", inch, "", "Count", 2.0},
      {"no unit, attribute the record lacks", inch, "", "Depth", 2.0},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::string name = "E" + std::to_string(n++);
    const tag_t       tag  = EXP_create_exp(c.part, name.c_str(), 2.0, c.unit);
    EXPECT_NEAR(record->GetValueFromExpression(EXP_ask_exp_of_tag(tag), UString(c.attribute)),
                c.expected, 1e-12);
  }
}

// With TELV_CAM_FBM_FIND_ONLY_NEW_UDAS unset every user-defined attribute is wanted; with it set,
// a name the record has no attribute for is wanted, and an attribute the record holds is wanted
// only when it did not come into being in this session.
TEST_F(NcfeatAttributesTest, OnlyNewUserDefinedAttributesWhenTheSwitchIsOn)
{
  SourceRecord* record = SourceRecord::Create(m_part);
  add(record, "MADE_NOW", Cam::IValue::VT_DOUBLE);
  enableOnlyNew(false);
  EXPECT_FALSE(NCFEAT::WantOnlyNewUserDefinedAttributes());
  EXPECT_TRUE(record->WantUserDefinedAttribute(UString("MADE_NOW")));
  EXPECT_TRUE(record->WantUserDefinedAttribute(UString("ANY")));

  enableOnlyNew(true);
  EXPECT_TRUE(NCFEAT::WantOnlyNewUserDefinedAttributes());
  EXPECT_TRUE(record->WantUserDefinedAttribute(UString("ANY")));
  EXPECT_FALSE(record->WantUserDefinedAttribute(UString("MADE_NOW")));

  const std::string path = ::testing::TempDir() + "ncfeat_attributes_only_new.prt";
  PartFile::Save(m_part, path);
  OM::ResetSessionForTesting();
  const tag_t part    = PartFile::Load(path);
  const auto  records = PART_cycle_objects(part, SourceRecord::ThisClassId);
  ASSERT_EQ(records.size(), 1u);
  auto* loaded = OM::TagToTypedPointer<SourceRecord>(records[0]);
  EXPECT_TRUE(loaded->WantUserDefinedAttribute(UString("MADE_NOW"))) << "loaded, not new";
}

// Renaming to a name two records carry as N and N_1 gives N_2; the current name changes nothing.
TEST_F(NcfeatAttributesTest, RenamingKeepsNamesUnique)
{
  SourceRecord* first  = SourceRecord::Create(m_part);
  SourceRecord* second = SourceRecord::Create(m_part);
  SourceRecord* third  = SourceRecord::Create(m_part);
  EXPECT_NE(first->CheckedSetUserObjectName(UString("SLOT")), 0);
  EXPECT_NE(second->CheckedSetUserObjectName(UString("SLOT")), 0);
  EXPECT_EQ(second->GetUserObjectName(), UString("SLOT_1"));
  EXPECT_NE(third->CheckedSetUserObjectName(UString("SLOT")), 0);
  EXPECT_EQ(third->GetUserObjectName(), UString("SLOT_2"));
  EXPECT_EQ(third->CheckedSetUserObjectName(UString("SLOT_2")), 0);
  EXPECT_EQ(third->GetUserObjectName(), UString("SLOT_2"));
  // The user-defined name is set as it is given, and the name shown falls back to the type.
  third->set_user_defined_name(UString("SLOT"));
  EXPECT_EQ(third->GetUserObjectName(), UString("SLOT"));
  EXPECT_EQ(SourceRecord::Create(m_part)->GetName(), UString("POCKET"));
}

// The name is copied into the caller's buffer within its capacity, cut at a character boundary
// when it does not fit; nothing past the capacity is written.
TEST_F(NcfeatAttributesTest, UserDefinedNameIsCopiedWithinTheCapacity)
{
  SourceRecord* record = SourceRecord::Create(m_part);
  record->set_user_defined_name(UString("P\xC3\xA9"
                                        "CHE")); // "PéCHE": é is two bytes
  struct Case
  {
    std::size_t capacity;
    bool        fits;
    const char* copied;
  } cases[] = {{7, true,
                "P\xC3\xA9"
                "CHE"},
               {6, false,
                "P\xC3\xA9"
                "CH"},
               {3, false, "P"},
               {2, false, "P"},
               {1, false, ""}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.capacity);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(record->ask_user_defined_name(buffer, c.capacity), c.fits);
    EXPECT_STREQ(buffer, c.copied);
    for (std::size_t i = c.capacity; i < sizeof buffer; ++i)
      EXPECT_EQ(buffer[i], '#') << "written past the capacity at " << i;
  }
  EXPECT_FALSE(record->ask_user_defined_name(nullptr, 8));
}
} // namespace

namespace
{
// A record whose origin is a knowledge-engine feature with typed CAM parameters types a source
// attribute from the user attributes of its faces; without such an origin the kind's expression
// and user-attribute hooks answer (the base record's: none). The names are the typed parameters.
TEST_F(NcfeatAttributesTest, KnowledgeEngineOriginTypesFromTheFacesUserAttributes)
{
  const tag_t origin = smartObject();
  const tag_t face1 = smartObject(), face2 = smartObject();
  Attr::SetUserAttribute(face1, UString("Width"), 4.0);
  Attr::SetUserAttribute(face2, UString("Pattern"), UString("grid"));
  Attr::SetUserAttribute(face2, UString("Count"), 3);
  NcfeatTest::TestRecord* record = NcfeatTest::TestRecord::Create(m_part, {face1, face2}, NULL_TAG);
  record->set_feature_tag(origin);
  Cam::IValue::ValueType type = Cam::IValue::VT_BOOL;
  EXPECT_FALSE(record->ask_src_attribute_type(UString("Width"), type)) << "no instance yet";
  std::vector<UString> names;
  record->ask_src_kbe_attribute_names(names);
  EXPECT_TRUE(names.empty());

  Cam::Kbe::SetInstance(origin, true);
  Cam::Kbe::SetAttribute(
      origin, "cam_feature_parameters",
      Cam::Kbe::Value::StringList({UString("Width"), UString("Pattern"), UString("Untyped")}));
  Cam::Kbe::SetAttribute(origin, "Width", Cam::Kbe::Value::Number(4.0));
  Cam::Kbe::SetAttribute(origin, "Pattern", Cam::Kbe::Value::String(UString("grid")));
  Cam::Kbe::SetAttribute(origin, "Untyped",
                         Cam::Kbe::Value::StringList({UString("a"), UString("b")}));
  struct Case
  {
    const char*            name;
    bool                   known;
    Cam::IValue::ValueType type;
  } cases[] = {{"WIDTH", true, Cam::IValue::VT_DOUBLE},
               {"Pattern", true, Cam::IValue::VT_USTRING},
               {"Count", true, Cam::IValue::VT_INTEGER},
               {"Missing", false, Cam::IValue::VT_BOOL}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    type = Cam::IValue::VT_BOOL;
    EXPECT_EQ(record->ask_src_attribute_type(UString(c.name), type), c.known);
    EXPECT_EQ(type, c.type);
  }
  names.clear();
  record->ask_kbe_attribute_names(names);
  EXPECT_EQ(names, (std::vector<UString>{UString("Width"), UString("Pattern")}));
  Cam::Kbe::Clear();
}

// A value overridden in an older file becomes the override of the source attribute of that name.
TEST_F(NcfeatAttributesTest, OverriddenValuesOfOlderFilesBecomeOverrides)
{
  SourceRecord* record = SourceRecord::Create(m_part);
  auto*         legacy = Cam::Schema::NewObject<NCFEAT_double_attr>();
  legacy->set_attr_name("WIDTH");
  legacy->set_value(8.5);
  OM_set_opt_att(record, NCFEAT::overridden_attrsAttId, OM::Value{{OM::Scalar(legacy->Tag())}});
  record->sources = {{"Width", {Cam::IValue::VT_DOUBLE, 6.0}},
                     {"Depth", {Cam::IValue::VT_DOUBLE, 2.0}}};
  record->RefreshAttributes();
  const Cam::IAttribute* width = record->GetAttributeByName(UString("WIDTH"));
  ASSERT_NE(width, nullptr);
  EXPECT_TRUE(width->IsOverridden());
  double value = 0.0;
  EXPECT_TRUE(record->ask_attribute_double_value(UString("WIDTH"), value));
  EXPECT_EQ(value, 8.5) << "the override wins";
  EXPECT_FALSE(record->GetAttributeByName(UString("DEPTH"))->IsOverridden());
}
} // namespace

namespace
{
// The modelling features whose user-defined attributes count for the record survive save and
// reload in order; an empty list empties them.
TEST_F(NcfeatAttributesTest, UdaFeaturesAreKeptInOrder)
{
  SourceRecord*            record   = SourceRecord::Create(m_part);
  const std::vector<tag_t> features = {smartObject(), smartObject(), smartObject()};
  record->SetUdaFeatures(features);
  const std::string path = ::testing::TempDir() + "ncfeat_attributes_uda_features.prt";
  PartFile::Save(m_part, path);
  OM::ResetSessionForTesting();
  const tag_t part   = PartFile::Load(path);
  auto*       loaded = OM::TagToTypedPointer<SourceRecord>(
      PART_cycle_objects(part, SourceRecord::ThisClassId).at(0));
  std::vector<tag_t> kept = {NULL_TAG};
  loaded->GetUdaFeatures(kept);
  ASSERT_EQ(kept.size(), 4u) << "appended";
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NE(TAG_ask_pointer_of_tag(kept[i + 1]), nullptr);
  loaded->SetUdaFeatures({});
  kept.clear();
  loaded->GetUdaFeatures(kept);
  EXPECT_TRUE(kept.empty());
}
} // namespace
