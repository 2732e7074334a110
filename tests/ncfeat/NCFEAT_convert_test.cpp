// Records of older part files, loaded as the host loads them: a record saved now is made to look
// as versions 7, 8 and 9 wrote it (the user name, feature type and overridden values in their own
// rows, the classes under their older names), then loaded, converted and saved back. Also the
// depth of a tilted top that older files did not keep, and the bodies hidden after loading.
#include "ncfeat/NCFEAT.h"

#include "NcfeatTestSupport.h"
#include "foundation/Cam_FeatureUtils.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/History.h"
#include "ncfeat/NCFEAT_double_attr.h"
#include "ncfeat/NCFEAT_integer_attr.h"
#include "ncfeat/NCFEAT_overridden_attr.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "om/Callback.h"
#include "part/AttributeValue.h"
#include "part/Display.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/Pmi.h"
#include "process/Cam_AttributeValue.h"
#include "support/HistoryFixtures2.h"
#include "support/KernelFixtures.h"
#include "sys/Memory.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
// A record kind of the current schema version, so that a doctored file hands it an older version.
class OldRecord : public Cam::Schema::Generated<OldRecord, NCFEAT>
{
  MF_SCHEMA_CLASS(OldRecord);

public:
  static constexpr const char* kClassName  = "Vorn::NcfeatConvertTest::OldRecord";
  inline static int            ThisClassId = 0;

  static OldRecord* Create(tag_t owner, const std::vector<tag_t>& entities, tag_t body)
  {
    auto* record = Cam::Schema::NewObject<OldRecord>();
    record->init_object(owner, UString("POCKET"), entities, body);
    return record;
  }

protected:
  OldRecord() = default;

  // Its source gives one attribute, "DEPTH" 10; older files may hold the user's override of it.
  void ask_src_attribute_names(std::vector<UString>& names) override
  {
    names.push_back(UString("DEPTH"));
  }
  bool ask_uda_attribute_type(const UString& name, Cam::IValue::ValueType& type) override
  {
    type = Cam::IValue::VT_DOUBLE;
    return name.equal_i(UString("DEPTH"));
  }
  bool ask_src_attribute_double_value(const UString& name, double& value) override
  {
    value = 10.0;
    return name.equal_i(UString("DEPTH"));
  }
};

const Cam::Schema::SchemaRegistration& registerOldRecordSchema()
{
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::NcfeatConvertTest", kNCFEATSchemaVersion,
      {Cam::Schema::Describe<OldRecord>(100, 0x0, NCFEAT::kClassName)});
  return registration;
}

OM::Value textValue(const char* text)
{
  return OM::Value{{OM::Scalar{std::string(text)}}};
}

class NcfeatConvertTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    registerOldRecordSchema();
    Session::SetUp();
    m_recognizer.Install();
  }

  // Saves the work part and makes it look as a writer of the given record version left it.
  std::string saveAsVersion(int version, const char* name)
  {
    const std::string path = ::testing::TempDir() + name;
    PartFile::Save(m_part, path);
    const std::string v = std::to_string(version);
    doctor(path, "UPDATE classes SET schema_version = " + v +
                     " WHERE schema = 'Vorn::NcfeatConvertTest';"
                     "UPDATE classes SET name = substr(name, 7), schema = 'NCFEAT', schema_version"
                     " = " +
                     v + " WHERE schema = 'Vorn::NCFEAT';");
    return path;
  }

  static OldRecord* onlyRecord(tag_t part)
  {
    const std::vector<tag_t> records = PART_cycle_objects(part, OldRecord::ThisClassId);
    return records.size() == 1 ? OM::TagToTypedPointer<OldRecord>(records[0]) : nullptr;
  }

  static double ownValue(const Cam::IAttribute* attribute)
  {
    double value = 0.0;
    Cam::AttributeValue::ReadLevel<Cam::IValueDouble>(Cam::AttributeValue::OwnLevel(attribute),
                                                      value);
    return value;
  }

  static double overrideValue(const Cam::IAttribute* attribute)
  {
    double value = 0.0;
    Cam::AttributeValue::ReadLevel<Cam::IValueDouble>(Cam::AttributeValue::OverrideLevel(attribute),
                                                      value);
    return value;
  }

  CamTest::FakeFeatureRecognizer m_recognizer;
};

struct VersionCase
{
  const char* what;
  int         version;
  const char* storedName;  // user_defined_name
  const char* currentName; // the user name the record already has
  const char* storedType;  // m_featureType; null: not stored
  const char* currentType; // the object type the record already has
  bool        overridden;  // overridden_attrs with two values
  bool        withBody;    // the record has a body to load
  const char* name;        // after conversion
  const char* type;
  bool        notValid;
};

const VersionCase kVersionCases[] = {
    {"7 takes name and type", 7, "OLD_POCKET", "", "ZQPOCKET", "", true, true, "OLD_POCKET",
     "ZQPOCKET", false},
    // Version 8 with overridden values stored a display text as the type: the name stands for it.
    {"8 with overridden values", 8, "OLD_POCKET", "", "Pocket Display", "", true, true,
     "OLD_POCKET", "OLD_POCKET", false},
    {"8 without overridden values", 8, "OLD_SLOT", "", "ZQSLOT", "", false, true, "OLD_SLOT",
     "ZQSLOT", false},
    {"7 without a stored type", 7, "OLD_POCKET", "", nullptr, "", false, true, "OLD_POCKET",
     "OLD_POCKET", false},
    {"7 without feature or body", 7, "LOST", "", "ZQPOCKET", "", true, false, "LOST", "ZQPOCKET",
     true},
    // Version 9 keeps what the record has and takes the stored values only for what is empty.
    {"9 keeps a current name", 9, "OLD_NAME", "KEEP", "ZQSLOT", "", false, true, "KEEP", "ZQSLOT",
     false},
    {"9 keeps a current type", 9, "OLD_NAME", "", "ZQSLOT", "ZQHOLE", false, true, "OLD_NAME",
     "ZQHOLE", false},
};
} // namespace

TEST_F(NcfeatConvertTest, OlderRecordsLoadConvertAndSaveBackWithoutObsoleteRows)
{
  for (const VersionCase& c : kVersionCases)
  {
    SCOPED_TRACE(c.what);
    OM::ResetSessionForTesting();
    m_part             = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    const tag_t body   = c.withBody ? smartObject() : NULL_TAG;
    OldRecord*  record = OldRecord::Create(m_part, {smartObject()}, body);
    record->SetUserObjectName(UString(c.currentName));
    OM::SetAttributeValue(record, Cam::TypedObject::m_objectTypeAttId,
                          OM::Value{{OM::Scalar{UString(c.currentType)}}});
    OM_set_opt_att(record, NCFEAT::user_defined_nameAttId, textValue(c.storedName));
    if (c.storedType)
      OM_set_opt_att(record, NCFEAT::m_featureTypeAttId,
                     OM::Value{{OM::Scalar{UString(c.storedType)}}});
    if (c.overridden)
    {
      auto* depth = Cam::Schema::NewObject<NCFEAT_double_attr>();
      depth->set_attr_name("DEPTH");
      depth->set_value(12.5);
      auto* color = Cam::Schema::NewObject<NCFEAT_integer_attr>();
      color->set_attr_name("COLOR");
      color->set_value(-1);
      OM_set_opt_att(record, NCFEAT::overridden_attrsAttId,
                     OM::Value{{OM::Scalar{depth->Tag()}, OM::Scalar{color->Tag()}}});
    }
    const std::string path = saveAsVersion(c.version, "ncfeat_convert_version.prt");

    OM::ResetSessionForTesting();
    const tag_t part = PartFile::Load(path);
    OldRecord*  back = onlyRecord(part);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetUserObjectName(), UString(c.name));
    EXPECT_EQ(back->GetObjectType(), UString(c.type));
    EXPECT_EQ(back->GetStatusImpl() == NCFEAT::kNotValid, c.notValid);
    for (const OM::AttributeId* id : {&NCFEAT::user_defined_nameAttId, &NCFEAT::m_featureTypeAttId,
                                      &NCFEAT::overridden_attrsAttId})
      EXPECT_FALSE(OM_is_opt_att_present(back, *id));
    EXPECT_EQ(back->GetOverriddenLegacyAttributeCount(), 0);
    // The value the user overrode stays the override of the attribute the source gives.
    if (c.overridden && !c.notValid)
    {
      const Cam::IAttribute* depth = back->GetAttributeByName(UString("DEPTH"));
      ASSERT_NE(depth, nullptr);
      EXPECT_DOUBLE_EQ(ownValue(depth), 10.0);
      EXPECT_DOUBLE_EQ(overrideValue(depth), 12.5);
    }
    UPDATE_do_update(); // the overridden value objects go with their row
    EXPECT_TRUE(PART_cycle_objects(part, NCFEAT_overridden_attr::ThisClassId).empty());

    PartFile::Save(part);
    EXPECT_EQ(Vorn::Test::QueryPartFileInt(path, "SELECT MIN(schema_version) FROM classes WHERE "
                                                 "schema = 'Vorn::NcfeatConvertTest'"),
              kNCFEATSchemaVersion);
    // Neither the record's obsolete rows nor objects of the overridden-value classes are written.
    EXPECT_EQ(Vorn::Test::QueryPartFileInt(
                  path, "SELECT COUNT(*) FROM attributes WHERE number IN (1004, 1005, 1007) AND "
                        "class = (SELECT id FROM classes WHERE name = 'Vorn::NCFEAT')"),
              0);
    EXPECT_EQ(Vorn::Test::QueryPartFileInt(
                  path, "SELECT COUNT(*) FROM objects WHERE class IN (SELECT id FROM classes "
                        "WHERE name LIKE '%_attr' AND name LIKE 'Vorn::NCFEAT_%')"),
              0);
    std::remove(path.c_str());
  }
}

// A top tilted by "TOP_FACE_ANGLE" rises by tan(angle) x "DIAMETER_1" over the feature; files that
// kept the angle alone get that depth, own and overridden, when the depth is still zero.
TEST_F(NcfeatConvertTest, TiltedTopDepthFromTheAngleAndTheDiameter)
{
  struct TiltCase
  {
    const char* what;
    double      angle, diameter, depth, angleOverride;
    bool        withDiameter;
    double      ownDepth, overrideDepth;
  };
  const double   tan30   = std::tan(30 * 0.01745329251994328);
  const TiltCase cases[] = {
      // Without overrides the override numbers are the own ones: both depths are set.
      {"own angle and diameter", 30, 10, 0, 0, true, tan30 * 10, tan30 * 10},
      {"an overridden angle with the own diameter", 30, 10, 0, 45, true, tan30 * 10,
       std::tan(45 * 0.01745329251994328) * 10},
      {"no angle", 0, 10, 0, 0, true, 0, 0},
      {"a depth already set", 30, 10, 2.5, 0, true, 2.5, 0},
      {"no diameter", 30, 0, 0, 0, false, 0, 0},
  };
  EXPECT_NEAR(tan30 * 10, 5.773502691896253, 1e-12);
  for (const TiltCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    OM::ResetSessionForTesting();
    m_part            = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    OldRecord* record = OldRecord::Create(m_part, {smartObject()}, smartObject());
    record->SetUserObjectName(UString("TILTED"));
    record->AddAttributeDoubleValue(UString("TOP_FACE_ANGLE"), false, c.angle);
    record->AddAttributeDoubleValue(UString("TILTED_TOP_DEPTH"), false, c.depth);
    if (c.withDiameter)
      record->AddAttributeDoubleValue(UString("DIAMETER_1"), false, c.diameter);
    if (c.angleOverride != 0)
      Cam::SetDoubleOverrideValue(record->GetAttributeByName(UString("TOP_FACE_ANGLE")),
                                  c.angleOverride);
    const std::string path = saveAsVersion(20, "ncfeat_convert_tilted.prt");

    // Loaded into a session with a work part of its own, whose recogniser the conversion asks.
    OM::ResetSessionForTesting();
    m_part          = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    OldRecord* back = onlyRecord(PartFile::Load(path));
    ASSERT_NE(back, nullptr);
    const Cam::IAttribute* depth = back->GetAttributeByName(UString("TILTED_TOP_DEPTH"));
    ASSERT_NE(depth, nullptr);
    EXPECT_NEAR(ownValue(depth), c.ownDepth, 1e-12);
    EXPECT_NEAR(overrideValue(depth), c.overrideDepth, 1e-12);
    // The part's knowledge does not ask for the angle: it goes once the depth is there.
    EXPECT_EQ(back->GetAttributeByName(UString("TOP_FACE_ANGLE")), nullptr);
    std::remove(path.c_str());
  }
}

// Loaded in-process bodies stay hidden (blanked, on the parking layer) until the record shows them.
TEST_F(NcfeatConvertTest, InProcessBodiesAreHiddenAfterLoading)
{
  const Vorn::Test::Fixture block  = Vorn::Test::MakeBlockWithThroughHole(1.0);
  OldRecord*                record = OldRecord::Create(m_part, {smartObject()}, block.body);
  const tag_t               ipw    = Cam::FeatureUtils::CreateZqBody(block.body, 1, 0, false);
  ASSERT_NE(ipw, NULL_TAG);
  ASSERT_FALSE(ES_is_blanked(ipw));
  OM::SetAttributeValue(record, NCFEAT::m_ipwFeatureObjectsAttId, OM::Value{{OM::Scalar{ipw}}});
  record->cascade_post_load();
  EXPECT_TRUE(ES_is_blanked(ipw));
  EXPECT_EQ(ES_ask_entity_layer(ipw), 257);
}

// Conversion ends by finding the feature again: only the recogniser of a type with roles is asked,
// and only for a valid record with faces and without roles of its own.
TEST_F(NcfeatConvertTest, RefindAsksTheRecogniserForATypeWithRolesOnly)
{
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(1.0);
  std::vector<tag_t>        faces;
  VK_body_ask_faces_sm(block.body, faces);
  ASSERT_FALSE(faces.empty());
  m_recognizer.DefineType("POCKET", "");
  struct RefindCase
  {
    const char* what;
    bool        onFace, typeHasRoles, found, hasRole, notValid, expected;
  };
  const RefindCase cases[] = {
      {"found again", true, true, true, false, false, true},
      {"not found again", true, true, false, false, false, false},
      {"a type without roles", true, false, true, false, false, false},
      {"no faces", false, true, true, false, false, false},
      {"roles of its own", true, true, true, true, false, false},
      {"not valid", true, true, true, false, true, false},
  };
  for (const RefindCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    OldRecord* record =
        OldRecord::Create(m_part, {c.onFace ? faces.front() : smartObject()}, block.body);
    m_recognizer.types["POCKET"].hasRoles = c.typeHasRoles;
    m_recognizer.refindAnswers[record]    = c.found;
    if (c.hasRole)
      record->AddRole(UString("FLOOR"), {faces.front()});
    if (c.notValid)
      record->SetStatusImpl(NCFEAT::kNotValid);
    EXPECT_EQ(record->Refind(), c.expected);
  }
}

// A version 7 record with overridden values also links the faces of the thread record it
// observes. (The modelled thread of the fixture labels no faces of its own, so the hole record
// under it stands in as the observed record: what is tested is that its faces are taken.)
TEST_F(NcfeatConvertTest, ThreadFacesBecomeEntitiesOfAConvertedRecord)
{
  const Vorn::Test::ModelFixture model = Vorn::Test::MakeThreadedHole();
  Part::Context::SetWorkPart(model.part);
  const tag_t thread = model.features.at(0);
  int         count  = 0;
  tag_t*      faces  = nullptr;
  NCFEAT_ask_faces_of_frec(thread, &count, &faces);
  const std::vector<tag_t> threadFaces(faces, faces + count);
  SM_free(faces);
  ASSERT_FALSE(threadFaces.empty());

  OldRecord* record = OldRecord::Create(model.part, {smartObject()}, smartObject());
  record->SetUserObjectName(UString("THREADED"));
  OM::SetAttributeValue(record, NCFEAT::m_ThreadsAttId, OM::Value{{OM::Scalar{thread}}});
  auto* depth = Cam::Schema::NewObject<NCFEAT_double_attr>();
  depth->set_attr_name("DEPTH");
  depth->set_value(15.0);
  OM_set_opt_att(record, NCFEAT::overridden_attrsAttId, OM::Value{{OM::Scalar{depth->Tag()}}});
  for (const tag_t face : threadFaces)
    ASSERT_FALSE(record->HasEntity(face));
  record->Convert(7);
  for (const tag_t face : threadFaces)
    EXPECT_TRUE(record->HasEntity(face));
  EXPECT_EQ(record->GetEntityCount(), 1 + static_cast<int>(threadFaces.size()));
}

// A version 7 record with overridden values refreshes what it observes: the thread records of its
// faces and the manufacturing information on them. Information it observed before and no longer
// does is reported to the users registered for "Feature observes less".
TEST_F(NcfeatConvertTest, Version7RefreshesTheThreadsAndInformationItObserves)
{
  const tag_t block =
      Vorn::Test::MakeBlockWithThroughHole(PART_ask_part_to_kernel_scale(m_part)).body;
  Vorn::Test::Check(Kernel::SetBodyPart(block, m_part), "body ownership");
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(block, faces);
  ASSERT_FALSE(faces.empty());
  const tag_t thread =
      MODL_create_feature(m_part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 10, 10, 10});
  m_recognizer.threads[faces.front()] = OM::TagToTypedPointer<OM::Object>(thread);
  const tag_t onFace                  = PMI_create_smart_model(NULL_TAG, false);
  PMI_create_group(NULL_TAG, {faces.front()}, {PMI_create_pmi_object(onFace)});
  const tag_t gone = PMI_create_smart_model(NULL_TAG, false);

  OldRecord* record = OldRecord::Create(m_part, {faces.front()}, block);
  record->SetUserObjectName(UString("OBSERVER"));
  OM::SetAttributeValue(record, NCFEAT::m_PMIAttId, OM::Value{{OM::Scalar{gone}}});
  auto* depth = Cam::Schema::NewObject<NCFEAT_double_attr>();
  depth->set_attr_name("DEPTH");
  depth->set_value(15.0);
  OM_set_opt_att(record, NCFEAT::overridden_attrsAttId, OM::Value{{OM::Scalar{depth->Tag()}}});
  struct Told
  {
    std::vector<void*> records;
  } told;
  const int reason = CALLBACK_register_reason(CALLBACK_reason_feature_observes_less);
  void*     handle = CALLBACK_add_function(
          reason,
          [](int, void* callData, void* clientData)
          { static_cast<Told*>(clientData)->records.push_back(callData); },
          &told);

  record->Convert(7);
  CALLBACK_remove_function(handle);
  EXPECT_EQ(record->GetThreads(),
            (std::set<OM::Object*>{OM::TagToTypedPointer<OM::Object>(thread)}));
  EXPECT_EQ(record->GetPMI(), (std::set<OM::Object*>{OM::TagToTypedPointer<OM::Object>(onFace)}));
  ASSERT_EQ(told.records.size(), 1u);
  EXPECT_EQ(told.records[0], static_cast<NCFEAT*>(record));
}
