// Finding the records of one entity in a session of many objects.
//
// The session holds `objects` records, each linked to an entity of its own, and three records
// linked to the entity asked for. The records of an entity come from the object model's reverse
// references, so the time should stay flat as the session grows; a walk over every object of the
// session would grow with it.
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace Vorn::NcfeatBench
{
class Record : public Cam::Schema::Generated<Record, NCFEAT>
{
  MF_SCHEMA_CLASS(Record);

public:
  static constexpr const char* kClassName  = "Vorn::NcfeatBench::Record";
  inline static int            ThisClassId = 0;

  static Record* Create(tag_t owner, const std::vector<tag_t>& entities)
  {
    auto* record = Cam::Schema::NewObject<Record>();
    record->init_object(owner, UString("POCKET"), entities, NULL_TAG);
    return record;
  }

protected:
  Record() = default;
};

void Register()
{
  RegisterNCFEATSchema();
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::NcfeatBench", 1, {Cam::Schema::Describe<Record>(100, 0x0, NCFEAT::kClassName)});
}
} // namespace Vorn::NcfeatBench

namespace
{
using namespace Vorn;

void BM_FeaturesWithTag(benchmark::State& state)
{
  NcfeatBench::Register();
  OM::ResetSessionForTesting();
  const tag_t part = PART_create_part("bench", PART_millimetres);
  Part::Context::SetWorkPart(part);
  const tag_t target = NcfeatBench::Record::Create(part, {})->Tag();
  for (int i = 0; i < 3; ++i)
    NcfeatBench::Record::Create(part, {target});
  for (int64_t i = 0; i < state.range(0); ++i)
  {
    const tag_t own = NcfeatBench::Record::Create(part, {})->Tag();
    NcfeatBench::Record::Create(part, {own});
  }
  std::vector<Cam::IMachiningFeature*> found;
  for (auto _ : state)
  {
    found.clear();
    Cam::FeatureUtils::GetFeaturesWithTag(target, found);
    benchmark::DoNotOptimize(found.data());
  }
  if (found.size() != 3)
    state.SkipWithError("the three records of the entity were not found");
  state.counters["objects"] = static_cast<double>(OM::AllObjects().size());
  OM::ResetSessionForTesting();
}
BENCHMARK(BM_FeaturesWithTag)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
} // namespace
