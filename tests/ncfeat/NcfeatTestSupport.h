#pragma once
// Shared set-up of the NC feature record tests: a fresh session with a millimetre work part and
// the record schemas registered, a test-only concrete record kind, smart objects to put in maps and
// lists, and a way to doctor a saved part file into the form older versions wrote.

#include "foundation/support/FakeFeatureRecognizer.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "om/Update.h"
#include "support/PartFileDoctor.h"
#include "sys/Assert.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace Vorn::NcfeatTest
{
// A concrete kind that only runs the base creation.
class TestRecord : public Cam::Schema::Generated<TestRecord, NCFEAT>
{
  MF_SCHEMA_CLASS(TestRecord);

public:
  static constexpr const char* kClassName  = "Vorn::NcfeatTest::TestRecord";
  inline static int            ThisClassId = 0;

  static TestRecord* Create(tag_t owner, const std::vector<tag_t>& entities, tag_t body)
  {
    auto* record = Cam::Schema::NewObject<TestRecord>();
    record->init_object(owner, UString("POCKET"), entities, body);
    return record;
  }

protected:
  TestRecord() = default;
};

inline const Cam::Schema::SchemaRegistration& RegisterTestRecordSchema()
{
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::NcfeatTest", 1, {Cam::Schema::Describe<TestRecord>(100, 0x0, NCFEAT::kClassName)});
  return registration;
}

class Session : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterNCFEATSchema();
    RegisterTestRecordSchema();
    RegisterNCFEAT_LISTSchema();
    OmTest::RegisterTestFamily();
    OM::ResetSessionForTesting();
    m_part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    System::Assert::ClearReports();
    m_level = MACH__checking_level;
  }
  void TearDown() override
  {
    MACH__checking_level = m_level;
    OM::ResetSessionForTesting();
  }

  // A smart object of the work part: any tagged object will do for maps and lists.
  static tag_t smartObject()
  {
    return OM::ObjectFactory::CreateObject(OmTest::Item::ThisClassId, 1, nullptr)->Tag();
  }
  static bool alive(tag_t tag) { return TAG_ask_pointer_of_tag(tag) != nullptr; }

  // Runs SQL on a saved part file (to make it look as older versions wrote it).
  static void doctor(const std::string& path, const std::string& sql)
  {
    Vorn::Test::DoctorPartFile(path, sql);
  }

  tag_t m_part  = NULL_TAG;
  int   m_level = 0;
};
} // namespace Vorn::NcfeatTest
