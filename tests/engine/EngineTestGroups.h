#pragma once
// A feature process geometry group for tests: a feature geometry group that takes operations of
// every kind, made by the feature process group maker that RegisterProcessGroups registers (the
// feature process subsystem registers its own).
#include "cam/Opr.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/Cam_FeatureProcessGeometryFactory.h"
#include "foundation/schema/Schema.h"

namespace Vorn::EngineTest
{
class ProcessGroup : public Cam::Schema::Generated<ProcessGroup, Cam::FeatureGeometry>
{
  MF_SCHEMA_CLASS(ProcessGroup);

public:
  static constexpr const char* kClassName  = "Vorn::EngineTest::ProcessGroup";
  inline static int            ThisClassId = 0;

  static ProcessGroup* Create(tag_t part)
  {
    auto* group = Cam::Schema::NewObject<ProcessGroup>();
    group->InitCreate(part, Cam::FeatureGeometry::kGeometryTypeCylindrical);
    return group;
  }
  bool can_accept_object(const PARAM* object, char* reason) const override
  {
    if (reason)
      reason[0] = '\0';
    return dynamic_cast<const OPR*>(object) != nullptr;
  }

protected:
  ProcessGroup() = default;
};

inline void RegisterProcessGroups()
{
  Cam::RegisterFeatureGeometrySchema();
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::EngineTest", 1,
      {Cam::Schema::Describe<ProcessGroup>(100, 0x0, Cam::FeatureGeometry::kClassName)});
  Cam::FeatureProcessGeometryFactory::Register(
      {[](tag_t part) -> Cam::FeatureGeometry* { return ProcessGroup::Create(part); },
       [](const OM::Object* object)
       { return dynamic_cast<const ProcessGroup*>(object) != nullptr; }});
}
} // namespace Vorn::EngineTest
