#pragma once
// Shared set-up of the adapter tests: the feature test base with a recogniser whose engine type
// tree holds the stepped-hole types ("STEP" <- "STEP1HOLE" <- "STEP3HOLE1", "STEP3HOLE"; "STEP" <-
// "STEP2HOLE") and the identified hole types, and two test-only feature classes registered for the
// tests alone: a machining feature (a plain feature that answers IMachiningFeature, as the NC
// feature records do) and an in-process feature that names its machining feature.

#include "FeatureTestSupport.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"

#include <map>
#include <string>
#include <vector>

namespace Vorn::FeatureTest
{
class TestMachiningFeature
    : public Cam::Schema::Generated<TestMachiningFeature, Cam::Feature, Cam::IMachiningFeature>
{
  MF_SCHEMA_CLASS(TestMachiningFeature);

public:
  static constexpr const char* kClassName  = "Vorn::CamTest::TestMachiningFeature";
  inline static int            ThisClassId = 0;

  static TestMachiningFeature* Make(OM::TaggedObject* owner, const UString& type)
  {
    auto* feature = Cam::Schema::NewObject<TestMachiningFeature>();
    feature->InitCreateFeature(owner, type);
    feature->CreateIdentityCsys(owner);
    return feature;
  }

protected:
  TestMachiningFeature() = default;
};

class TestInProcessFeature
    : public Cam::Schema::Generated<TestInProcessFeature, Cam::Feature, Cam::IInProcessFeature>
{
  MF_SCHEMA_CLASS(TestInProcessFeature);

public:
  static constexpr const char* kClassName  = "Vorn::CamTest::TestInProcessFeature";
  inline static int            ThisClassId = 0;

  static TestInProcessFeature* Make(OM::TaggedObject* owner, const UString& type,
                                    Cam::IMachiningFeature* machining)
  {
    auto* feature = Cam::Schema::NewObject<TestInProcessFeature>();
    feature->InitCreateFeature(owner, type);
    feature->CreateIdentityCsys(owner);
    feature->m_machining = machining;
    return feature;
  }
  Cam::IMachiningFeature* GetFeature() const override { return m_machining; }

protected:
  TestInProcessFeature() = default;

private:
  Cam::IMachiningFeature* m_machining = nullptr; // transient: the test keeps both alive
};

inline void RegisterAdapterTestClasses()
{
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::CamTest::AdapterTest", 1,
      {Cam::Schema::Describe<TestMachiningFeature>(1, 0x0, "Vorn::Cam::Feature"),
       Cam::Schema::Describe<TestInProcessFeature>(2, 0x0, "Vorn::Cam::Feature")});
  (void)registration;
}

class AdapterTestBase : public FeatureTestBase
{
protected:
  void SetUp() override
  {
    RegisterAdapterTestClasses();
    FeatureTestBase::SetUp();
    fake.DefineType("STEP2HOLE", "STEP");
    fake.DefineType("STEP3HOLE", "STEP1HOLE");
    for (const char* identified :
         {"CAP_SCREW", "COUNTER_BORE_HOLE", "COUNTER_DRILL_HOLE", "COUNTER_SUNK_HOLE",
          "DRILL_SIZE_SIMPLE_HOLE", "FIT_HOLE", "SCREW_CLR_COUNTER_BORE_HOLE",
          "SCREW_CLR_COUNTER_SUNK_HOLE", "SCREW_CLR_SIMPLE_HOLE", "SIMPLE_HOLE", "TAPERED_HOLE"})
      fake.DefineType(identified, "");
  }

  // A machining feature of the type at the origin, Z up, with double attributes and roles (each
  // role holds the feature's coordinate system, an entity that is no face).
  TestMachiningFeature* Make(const std::string& type, const std::map<std::string, double>& values,
                             const std::vector<std::string>& roles = {})
  {
    TestMachiningFeature* feature = TestMachiningFeature::Make(part(), UString(type));
    Math::Point3          origin(0.0, 0.0, 0.0);
    Math::Vector3         x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
    EXPECT_TRUE(feature->SetCoordinateSystem(origin, x, y));
    for (const auto& [name, value] : values)
      EXPECT_TRUE(feature->AddAttributeDoubleValue(UString(name), false, value)) << name;
    for (const std::string& role : roles)
      feature->AddRole(UString(role), {feature->GetCsystem()});
    return feature;
  }
};
} // namespace Vorn::FeatureTest
