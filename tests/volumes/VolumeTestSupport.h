#pragma once
// Shared set-up of the cut-volume tests that run calculators on features: the feature schemas and
// the NC feature record family registered, a fresh session with a work part of the given units, a
// test recogniser that knows the standard feature types, a setup with drilling operations and
// their tools, and machining features (NC feature records) with standard in-process features on
// them. Volumes are read back from the kernel in part units.

#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "fbm/Diagnostics.h"
#include "foundation/Cam_FeatureStandardFamily.h"
#include "foundation/Cam_GeometrySet.h"
#include "foundation/Cam_IPWServices.h"
#include "foundation/Cam_InProcessFeature.h"
#include "foundation/Cam_SubFeature.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "part/Attribute.h"
#include "part/Csystem.h"
#include "part/Curves.h"
#include "part/FeatureRole.h"
#include "part/Part.h"
#include "part/Xform.h"
#include "support/CamFixture.h"
#include "sys/ListingWindow.h"
#include "sys/Log.h"
#include "volumes/Cam_BodyVolume.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace Vorn::VolumeTest
{
// A machining feature: an NC feature record without faces.
class Record : public Cam::Schema::Generated<Record, NCFEAT>
{
  MF_SCHEMA_CLASS(Record);

public:
  static constexpr const char* kClassName  = "Vorn::VolumeTest::Record";
  inline static int            ThisClassId = 0;

  static Record* Create(tag_t owner, const char* type)
  {
    auto* record = Cam::Schema::NewObject<Record>();
    record->init_object(owner, UString(type), {}, NULL_TAG);
    return record;
  }
  // A record on a part body (a kernel body of the part).
  static Record* CreateOnBody(tag_t owner, const char* type, tag_t body)
  {
    auto* record = Cam::Schema::NewObject<Record>();
    record->init_object(owner, UString(type), {}, body);
    return record;
  }
  // A record on faces of a part body.
  static Record* CreateOnFaces(tag_t owner, const char* type, const std::vector<tag_t>& faces,
                               tag_t body)
  {
    auto* record = Cam::Schema::NewObject<Record>();
    record->init_object(owner, UString(type), faces, body);
    return record;
  }

public:
  Record() = default;
};

// A machining feature that is no NC feature record: a feature of the part with a type.
class Machining : public Cam::Schema::Generated<Machining, Cam::Feature, Cam::IMachiningFeature>
{
  MF_SCHEMA_CLASS(Machining);

public:
  static constexpr const char* kClassName  = "Vorn::VolumeTest::Machining";
  inline static int            ThisClassId = 0;

  static Machining* Create(OM::TaggedObject* owner, const char* type)
  {
    Machining* m = Cam::Schema::NewObject<Machining>();
    m->InitCreateFeature(owner, type);
    const tag_t part  = owner->Tag();
    const tag_t xform = XFORM_create_doubles(part, 0, Math::Point3{}, Math::Vector3(1, 0, 0),
                                             Math::Vector3(0, 1, 0), 1.0);
    m->SetCsystem(CSYSTEM_xform_create(part, 2, xform));
    return m;
  }

protected:
  Machining() = default;
};

inline void RegisterRecord()
{
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::VolumeTest", 1,
      {Cam::Schema::Describe<Record>(100, 0x0, NCFEAT::kClassName),
       Cam::Schema::Describe<Machining>(101, 0x0, Cam::Feature::kClassName)});
}

struct Value
{
  const char* name;
  double      value;
};

class CalculatorSession : public ::testing::Test
{
public:
  void SetUpSession(PART_units_t units)
  {
    Cam::RegisterAttributeClasses();
    Cam::RegisterFeatureRoleClass();
    Cam::RegisterTypedObjectSchema();
    Cam::RegisterGeometrySetSchema();
    Cam::RegisterFeatureSchema();
    Cam::RegisterSubFeatureSchema();
    Cam::RegisterInProcessFeatureSchema();
    Cam::RegisterFeatureStandardFamilySchema();
    RegisterNCFEATSchema();
    RegisterNCFEAT_LISTSchema();
    RegisterRecord();
    OM::ResetSessionForTesting();
    CamTest::FakeFeatureRecognizer::MakeWorkPart();
    m_part = PART_create_part("volumes", units);
    Part::Context::SetWorkPart(m_part);
    for (const char* type : {"ZQHOLE", "ZQHOLECENTER", "ZQHOLECHAMFER", "ZQHOLETHREAD", "ZQBOSS",
                             "ZQBOSSTHREAD", "ZQGROOVE", "ZQGROOVERADIAL"})
      fake.DefineType(type, "");
    fake.DefineType("ZQBACKBOREHOLE", "ZQHOLE");
    fake.DefineType("ZQBACKCHAMFERHOLE", "ZQHOLECHAMFER");
    fake.Install();
    Cam::VolumeCalculatorFactory::RegisterParametricEntries();
    // The in-process workpiece side answers the operations of a setup in program order.
    Cam::IPWServices::Entries ipw;
    ipw.operations = [](SETUP* setup, std::vector<OM::Object*>& out)
    {
      std::vector<OPR*> operations;
      setup->GetProgramOrder(operations);
      out.assign(operations.begin(), operations.end());
    };
    Cam::IPWServices::Register(ipw);
    System::Log::ClearAll();
    System::ListingWindow::Clear();
  }
  void TearDown() override
  {
    Cam::VolumeCalculatorEntries::Reset();
    Cam::IPWServices::Reset();
    OM::ResetSessionForTesting();
  }

  OM::TaggedObject* part() const { return OM::TagToTypedPointer<OM::TaggedObject>(m_part); }

  // Operations of one program in order, each with its tool; the setup is kept.
  ::Vorn::Test::CamContext&
  BuildOperations(const std::vector<::Vorn::Test::CamToolSpec>&      tools,
                  const std::vector<::Vorn::Test::CamOperationSpec>& operations)
  {
    ::Vorn::Test::CamSetupSpec spec;
    spec.groups     = {{"PROGRAM", "NCTASK", "", {}}};
    spec.tools      = tools;
    spec.operations = operations;
    for (::Vorn::Test::CamOperationSpec& op : spec.operations)
      if (op.program.empty())
        op.program = "PROGRAM";
    m_cam = ::Vorn::Test::BuildCamContext(spec, m_part);
    Part::Context::SetWorkPart(m_part);
    return m_cam;
  }

  // A feature made by a standard factory on a new record, with the values and its frame.
  template <class F> static F* Place(F* feature, const std::vector<Value>& values)
  {
    for (const Value& v : values)
      EXPECT_TRUE(feature->AddAttributeDoubleValue(v.name, false, v.value)) << v.name;
    Math::Point3  origin(0.0, 0.0, 0.0);
    Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
    feature->SetCoordinateSystem(origin, x, y);
    // The operation lists the features it machines, as its own feature list makes it do.
    if (auto* inProcess = dynamic_cast<Cam::IInProcessFeature*>(feature))
      if (OPR* operation = inProcess->GetOperation())
      {
        operation->AddInProcessFeature(feature);
        if (auto* machining = dynamic_cast<OM::Object*>(inProcess->GetFeature()))
          operation->AddMachiningFeature(machining->Tag());
      }
    return feature;
  }

  // The inferring calculators take a feature only with geometry to measure: a point at the
  // origin stands for it where a test gives the feature no face.
  template <class F> F* WithGeometry(F* feature) const
  {
    EXPECT_TRUE(feature->InsertEntity(PT_create(m_part, Math::Point3(0.0, 0.0, 0.0))));
    return feature;
  }

  Record* NewRecord(const char* type) { return Record::Create(m_part, type); }

  // The run of a calculator; its bodies' volumes in part units (each body deleted afterwards).
  static std::vector<double> Volumes(std::vector<int> bodies)
  {
    std::vector<double> volumes;
    for (int body : bodies)
    {
      volumes.push_back(Cam::GetBodyVolume(static_cast<tag_t>(body)));
    }
    return volumes;
  }
  static double Total(const std::vector<double>& volumes)
  {
    double sum = 0.0;
    for (double v : volumes)
      sum += v;
    return sum;
  }
  static std::vector<int> Run(Cam::VolumeCalculatorFactory::Calculator calculator)
  {
    EXPECT_TRUE(calculator);
    return calculator ? calculator->CreateFeatureBodies() : std::vector<int>{};
  }

  // The diagnostic codes on an object, in the order first recorded.
  static std::vector<int> Codes(const OM::Object* object)
  {
    return Mfg::Core::Diagnostics::GetServer()->ListCodes(object);
  }

  static bool LogHas(const std::string& text)
  {
    for (const std::string& line : System::ListingWindow::Lines())
      if (line.find(text) != std::string::npos)
        return true;
    return false;
  }

  CamTest::FakeFeatureRecognizer fake;
  tag_t                          m_part = NULL_TAG;
  ::Vorn::Test::CamContext       m_cam;
};
} // namespace Vorn::VolumeTest
