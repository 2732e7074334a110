// Recognised records of older files (record versions 7 and 8) that point to a legacy
// manufacturing-feature object: on loading, the object's faces, coordinate system and values move
// into the record, the user's overrides stay overrides, and the object goes.
#include "NcfeatTestSupport.h"

#include "foundation/Cam_GeometrySet.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_double_attr.h"
#include "ncfeat/NCFEAT_legacy_feature.h"
#include "ncfeat/NCFEAT_mapped.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/AttributeFactory.h"
#include "part/AttributeValue.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/Xform.h"
#include "process/Cam_AttributeValue.h"
#include "support/KernelFixtures.h"
#include "sys/Log.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
// The legacy object as older releases stored it: its faces as links and its values as typed
// attributes.
class LegacyFeature : public Cam::Schema::Generated<LegacyFeature, Cam::GeometrySet>,
                      public ILegacyManufacturingFeature
{
  MF_SCHEMA_CLASS(LegacyFeature);

public:
  static constexpr const char* kClassName  = "Vorn::RecognisedRecordConversion::LegacyFeature";
  inline static int            ThisClassId = 0;

  static LegacyFeature* Create(tag_t part, const std::vector<tag_t>& faces)
  {
    auto* legacy = Cam::Schema::NewObject<LegacyFeature>();
    legacy->InitCreate(dynamic_cast<OM::TaggedObject*>(TAG_ask_pointer_of_tag(part)));
    for (const tag_t face : faces)
      legacy->InsertEntity(face);
    return legacy;
  }
  template <class Value> void Put(const char* name, Cam::IValue::ValueType type, const Value& v)
  {
    Cam::Attribute* attribute = Cam::AttributeFactory::CreateAttribute(this, UString(name), type);
    if constexpr (std::is_same_v<Value, double>)
      dynamic_cast<Cam::IValueDouble*>(attribute->GetValue())->SetValue(v);
    else if constexpr (std::is_same_v<Value, int>)
      dynamic_cast<Cam::IValueInteger*>(attribute->GetValue())->SetValue(v);
    else
      dynamic_cast<Cam::IValueUString*>(attribute->GetValue())->SetValue(UString(v));
    AddAttribute(attribute);
  }

  std::vector<tag_t> ask_list_of_faces() const override
  {
    std::vector<tag_t> faces;
    GetEntities(faces);
    return faces;
  }
  std::vector<UString> ask_attribute_names() const override
  {
    std::vector<UString> names;
    for (const Cam::Attribute* attribute : GetAttributesRange())
      names.push_back(attribute->GetName());
    return names;
  }
  bool ask_attribute_type(const UString& name, int& type) const override
  {
    const Cam::IAttribute* attribute = GetAttribute(name);
    if (attribute)
      type = attribute->GetValueType();
    return attribute != nullptr;
  }
  bool ask_attribute_integer_value(const UString& name, int& value) const override
  {
    return read<Cam::IValueInteger>(name, value);
  }
  bool ask_attribute_double_value(const UString& name, double& value) const override
  {
    return read<Cam::IValueDouble>(name, value);
  }
  bool ask_attribute_string_value(const UString& name, UString& value) const override
  {
    return read<Cam::IValueUString>(name, value);
  }
  bool ask_attribute_bool_value(const UString& name, bool& value) const override
  {
    return read<Cam::IValueBool>(name, value);
  }

protected:
  LegacyFeature() = default;

private:
  template <class Interface, class Value> bool read(const UString& name, Value& value) const
  {
    const Cam::IAttribute* attribute = GetAttribute(name);
    const auto* typed = attribute ? dynamic_cast<const Interface*>(attribute->GetValue()) : nullptr;
    if (!typed)
      return false;
    value = typed->GetValue();
    return true;
  }
};

const Cam::Schema::SchemaRegistration& registerLegacySchema()
{
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::RecognisedRecordConversion", 1,
      {Cam::Schema::Describe<LegacyFeature>(100, 0x0, Cam::GeometrySet::kClassName)});
  return registration;
}

class RecognisedRecordConversion : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    registerLegacySchema();
    Session::SetUp();
    m_recognizer.DefineType(
        "SIMPLE_HOLE", "",
        {{"DIAMETER", Cam::IValue::VT_DOUBLE, true},
         {"DEPTH", Cam::IValue::VT_DOUBLE, true},
         {"COUNT", Cam::IValue::VT_INTEGER},
         {"IS_BLIND", Cam::IValue::VT_BOOL},
         {"IS_OPEN", Cam::IValue::VT_BOOL},
         {"GRADE", Cam::IValue::VT_INTEGER, false, {{"COARSE", 1}, {"FINE", 2}}}});
    m_recognizer.makeAttribute = [](OM::TaggedObject* root, const auto& member)
    {
      return Cam::AttributeOverrideFactory::CreateAttribute(
          root, UString(member.name.c_str()), Cam::IValue::ValueType(member.valueType));
    };
    m_recognizer.Install();
    m_body = Vorn::Test::MakeBlindDrilledHole(0.001, {}, 10.0, 20.0).body;
    Kernel::SetBodyPart(m_body, m_part);
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(m_body, faces);
    for (const tag_t face : faces)
      if (VK_face_ask_type(face) == 4002)
        m_wall = face;
  }

  // A record of an older file: no links of its own, its legacy object first in its feature
  // record list and the user's override of "DIAMETER" in the old list.
  template <class Record> auto* olderRecord(const char* type)
  {
    LegacyFeature* legacy = LegacyFeature::Create(m_part, {m_wall});
    legacy->Put("X_ORIENTATION_D", Cam::IValue::VT_DOUBLE, 0.0);
    legacy->Put("Y_ORIENTATION_D", Cam::IValue::VT_DOUBLE, 0.0);
    legacy->Put("Z_ORIENTATION_D", Cam::IValue::VT_DOUBLE, -1.0);
    legacy->Put("X_ORIENTATION_L", Cam::IValue::VT_DOUBLE, 0.0);
    legacy->Put("Y_ORIENTATION_L", Cam::IValue::VT_DOUBLE, 1.0);
    legacy->Put("Z_ORIENTATION_L", Cam::IValue::VT_DOUBLE, 0.0);
    legacy->Put("X_POSITION", Cam::IValue::VT_DOUBLE, 10.0);
    legacy->Put("Y_POSITION", Cam::IValue::VT_DOUBLE, 20.0);
    legacy->Put("Z_POSITION", Cam::IValue::VT_DOUBLE, 30.0);
    legacy->Put("DIAMETER", Cam::IValue::VT_DOUBLE, 10.0);
    legacy->Put("COUNT", Cam::IValue::VT_INTEGER, 3);
    legacy->Put("IS_BLIND", Cam::IValue::VT_USTRING, "true");
    legacy->Put("IS_OPEN", Cam::IValue::VT_USTRING, "yes");
    legacy->Put("DEPTH", Cam::IValue::VT_USTRING, "deep");
    legacy->Put("GRADE", Cam::IValue::VT_USTRING, "FINE");
    auto* record = Record::Create(m_part, type, m_body);
    record->set_feature_tag(legacy->Tag());
    auto* diameter = Cam::Schema::NewObject<NCFEAT_double_attr>();
    diameter->set_attr_name("DIAMETER");
    diameter->set_value(12.5);
    OM_set_opt_att(record, NCFEAT::overridden_attrsAttId, OM::Value{{OM::Scalar{diameter->Tag()}}});
    return record;
  }

  std::string saveAsVersion(int version)
  {
    const std::string path =
        ::testing::TempDir() + "recognised_v" + std::to_string(version) + ".prt";
    PartFile::Save(m_part, path);
    const std::string v = std::to_string(version);
    doctor(path, "UPDATE classes SET name = substr(name, 7), schema = 'NCFEAT', schema_version = " +
                     v + " WHERE schema = 'Vorn::NCFEAT';");
    return path;
  }

  CamTest::FakeFeatureRecognizer m_recognizer;
  tag_t                          m_body = NULL_TAG, m_wall = NULL_TAG;
};

struct Recognised
{
  static NCFEAT_mfgftr* Create(tag_t part, const char* type, tag_t body)
  {
    return NCFEAT_mfgftrFactory::object(part, UString(type), {}, body, 1);
  }
};

struct Mapped
{
  static NCFEAT_mapped* Create(tag_t part, const char* type, tag_t body)
  {
    return NCFEAT_mappedFactory::object(part, UString(type), {}, {}, body, 1, UString(type));
  }
};

double level(const Cam::IAttribute* attribute, bool overridden)
{
  double value = -1.0;
  Cam::AttributeValue::ReadLevel<Cam::IValueDouble>(
      overridden ? Cam::AttributeValue::OverrideLevel(attribute)
                 : Cam::AttributeValue::OwnLevel(attribute),
      value);
  return value;
}
} // namespace

// Both older versions: the wall becomes the record's link, the coordinate system stands at the
// stored position with Z against the stored direction and X along the reference, the values and
// the user's override come over, a flag stored as "true" becomes true while "yes" leaves the flag
// alone, an enumeration's literal becomes its number, a text where the feature type has a number
// is noted, and the legacy object is gone.
TEST_F(RecognisedRecordConversion, OlderRecordTakesOverItsLegacyObject)
{
  for (const int version : {7, 8})
  {
    SCOPED_TRACE(version);
    OM::ResetSessionForTesting();
    SetUp();
    olderRecord<Recognised>("SIMPLE_HOLE");
    const std::string path = saveAsVersion(version);
    OM::ResetSessionForTesting();
    System::Log::ClearAll();
    // The session's knowledge of the feature types answers while the file loads.
    CamTest::FakeFeatureRecognizer::MakeWorkPart();
    const tag_t part = PartFile::Load(path);
    UPDATE_do_update();
    const std::vector<tag_t> records = PART_cycle_objects(part, NCFEAT_mfgftr::ThisClassId);
    ASSERT_EQ(records.size(), 1u);
    auto* record = OM::TagToTypedPointer<NCFEAT_mfgftr>(records[0]);
    ASSERT_NE(record, nullptr);

    ASSERT_EQ(record->GetEntityCount(), 1);
    EXPECT_EQ(VK_face_ask_type(record->GetEntity(0)), 4002);
    EXPECT_EQ(record->ask_feature_tag(), NULL_TAG) << "the feature record list is empty";
    EXPECT_TRUE(PART_cycle_objects(part, LegacyFeature::ThisClassId).empty());

    CSYSTEM* csys = record->GetCoordinateSystem();
    ASSERT_NE(csys, nullptr);
    auto* parms = dynamic_cast<CSYSTEM_xform_parms*>(csys->GetParms());
    ASSERT_NE(parms, nullptr);
    const Math::Point3  origin = XFORM_ask_point(parms->GetXform());
    const Math::Vector3 x      = XFORM_ask_x_direction(parms->GetXform());
    const Math::Vector3 y      = XFORM_ask_y_direction(parms->GetXform());
    const Math::Vector3 z      = Math::Cross(x, y);
    EXPECT_NEAR(origin.X(), 10.0, 1e-12);
    EXPECT_NEAR(origin.Y(), 20.0, 1e-12);
    EXPECT_NEAR(origin.Z(), 30.0, 1e-12);
    EXPECT_NEAR(z.Z(), 1.0, 1e-12) << "Z opposite the stored direction";
    EXPECT_NEAR(x.Y(), 1.0, 1e-12) << "X along the stored reference";

    const Cam::IAttribute* diameter = record->GetAttributeByName(UString("DIAMETER"));
    ASSERT_NE(diameter, nullptr);
    EXPECT_DOUBLE_EQ(level(diameter, false), 10.0);
    EXPECT_DOUBLE_EQ(level(diameter, true), 12.5) << "the user's override stays";
    int count = 0;
    EXPECT_TRUE(record->ask_attribute_integer_value(UString("COUNT"), count));
    EXPECT_EQ(count, 3);
    bool blind = false, open = false;
    EXPECT_TRUE(Cam::AttributeValue::ReadWithPrecedence<Cam::IValueBool>(
        record->GetAttributeByName(UString("IS_BLIND")), blind));
    EXPECT_TRUE(blind);
    EXPECT_FALSE(Cam::AttributeValue::ReadWithPrecedence<Cam::IValueBool>(
        record->GetAttributeByName(UString("IS_OPEN")), open))
        << "\"yes\" sets nothing";
    const Cam::IAttribute* grade = record->GetAttributeByName(UString("GRADE"));
    ASSERT_NE(grade, nullptr);
    EXPECT_NE(dynamic_cast<const Cam::IAttributeOverride*>(grade), nullptr)
        << "the enumeration's literal comes back as an integer the user may override";
    int gradeValue = 0;
    EXPECT_TRUE(Cam::AttributeValue::ReadLevel<Cam::IValueInteger>(
        Cam::AttributeValue::OwnLevel(grade), gradeValue));
    EXPECT_EQ(gradeValue, 2);
    const std::string log = System::Log::SystemLogText();
    EXPECT_NE(log.find("Customization mismatch: attribute DEPTH of feature type SIMPLE_HOLE is "
                       "not of type string"),
              std::string::npos)
        << log;
  }
}

// A pocket of an older file without coordinate values takes its coordinate system from its first
// face: at a point of the face, Z against the face's outward normal.
TEST_F(RecognisedRecordConversion, PocketWithoutCoordinateValuesTakesItsFirstFace)
{
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(m_body, faces);
  tag_t  top    = NULL_TAG;
  double height = -1.0;
  for (const tag_t face : faces)
  {
    double point[3], normal[3];
    int    type = 0;
    if (VK_face_ask_data(face, &type, point, normal, nullptr, nullptr, nullptr, nullptr) == 0 &&
        type == 4001 && std::fabs(normal[2]) > 0.5 && point[2] > height)
    {
      top    = face;
      height = point[2];
    }
  }
  ASSERT_NE(top, NULL_TAG);
  LegacyFeature* legacy = LegacyFeature::Create(m_part, {top});
  legacy->Put("DEPTH", Cam::IValue::VT_DOUBLE, 5.0);
  NCFEAT_mfgftr* record = Recognised::Create(m_part, "POCKET", m_body);
  record->set_feature_tag(legacy->Tag());
  auto* depth = Cam::Schema::NewObject<NCFEAT_double_attr>();
  depth->set_attr_name("DEPTH");
  depth->set_value(6.0);
  OM_set_opt_att(record, NCFEAT::overridden_attrsAttId, OM::Value{{OM::Scalar{depth->Tag()}}});
  const std::string path = saveAsVersion(8);
  OM::ResetSessionForTesting();
  const tag_t part = PartFile::Load(path);
  UPDATE_do_update();
  const std::vector<tag_t> records = PART_cycle_objects(part, NCFEAT_mfgftr::ThisClassId);
  ASSERT_EQ(records.size(), 1u);
  auto*    back = OM::TagToTypedPointer<NCFEAT_mfgftr>(records[0]);
  CSYSTEM* csys = back->GetCoordinateSystem();
  ASSERT_NE(csys, nullptr);
  auto* parms = dynamic_cast<CSYSTEM_xform_parms*>(csys->GetParms());
  ASSERT_NE(parms, nullptr);
  const Math::Vector3 z = Math::Cross(XFORM_ask_x_direction(parms->GetXform()),
                                      XFORM_ask_y_direction(parms->GetXform()));
  EXPECT_NEAR(z.Z(), -1.0, 1e-12) << "Z against the top face's outward normal";
  EXPECT_NEAR(XFORM_ask_point(parms->GetXform()).Z(), height * 1000.0, 1e-9) << "on the face";
  double value = 0.0;
  EXPECT_TRUE(back->ask_attribute_double_value(UString("DEPTH"), value));
  EXPECT_DOUBLE_EQ(value, 6.0) << "the user's override leads";
}

// A mapped record of an older file converts like a recognised one and no longer carries the
// through flag older releases stored on it, so saving it again writes none.
TEST_F(RecognisedRecordConversion, MappedRecordDropsItsThroughFlag)
{
  NCFEAT_mapped* record = olderRecord<Mapped>("SIMPLE_HOLE");
  OM_set_opt_att(record, NCFEAT_mapped::m_isThroughAttId, OM::Value{{OM::Scalar{true}}});
  ASSERT_TRUE(OM_is_opt_att_present(record, NCFEAT_mapped::m_isThroughAttId));
  const std::string path = saveAsVersion(8);
  OM::ResetSessionForTesting();
  tag_t part = PartFile::Load(path);
  UPDATE_do_update();
  std::vector<tag_t> records = PART_cycle_objects(part, NCFEAT_mapped::ThisClassId);
  ASSERT_EQ(records.size(), 1u);
  auto* back = OM::TagToTypedPointer<NCFEAT_mapped>(records[0]);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(OM_is_opt_att_present(back, NCFEAT_mapped::m_isThroughAttId));
  EXPECT_EQ(back->GetEntityCount(), 1);
  EXPECT_TRUE(PART_cycle_objects(part, LegacyFeature::ThisClassId).empty());

  const std::string again = ::testing::TempDir() + "mapped_saved_again.prt";
  PartFile::Save(part, again);
  OM::ResetSessionForTesting();
  part    = PartFile::Load(again);
  records = PART_cycle_objects(part, NCFEAT_mapped::ThisClassId);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_FALSE(OM_is_opt_att_present(OM::TagToTypedPointer<NCFEAT_mapped>(records[0]),
                                     NCFEAT_mapped::m_isThroughAttId));
}
