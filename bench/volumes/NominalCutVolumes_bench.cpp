// One pass over the N in-process holes of one drilling operation (3 mm, 20 mm deep, 118 degree
// point, on a 5 x 8 mm pitch in a plate that grows with N), each cut volume made as the hole's
// update makes it: its parametric calculator with the subtraction of earlier in-process features.
// Beside it, the same drill bodies made with the kernel directly (a cylinder fused with its cone)
// and the kernel's own cut of all of them from the plate in one go.
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "foundation/Cam_FeatureStandardFamily.h"
#include "foundation/Cam_GeometrySet.h"
#include "foundation/Cam_HoleThrough.h"
#include "foundation/Cam_IPWServices.h"
#include "foundation/Cam_InProcessFeature.h"
#include "foundation/Cam_SubFeature.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "kernel/KernelBench.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "part/Attribute.h"
#include "part/FeatureRole.h"
#include "part/Part.h"
#include "support/CamFixture.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

using namespace Vorn;

namespace Vorn::VolumeBench
{
// Feature record that each benchmark hole is made from. Create gives it the type name ZQHOLE,
// which must stay the same as the name Session defines on the fake recognizer.
class Record : public Cam::Schema::Generated<Record, NCFEAT>
{
  MF_SCHEMA_CLASS(Record);

public:
  static constexpr const char* kClassName  = "Vorn::VolumeBench::Record";
  inline static int            ThisClassId = 0;
  static Record*               Create(tag_t owner)
  {
    auto* record = Cam::Schema::NewObject<Record>();
    record->init_object(owner, UString("ZQHOLE"), {}, NULL_TAG);
    return record;
  }

protected:
  Record() = default;
};
} // namespace Vorn::VolumeBench

namespace
{
constexpr double kPi = std::numbers::pi;
// Lengths here are written in millimetres and multiplied by this for the kernel, which works in
// metres: 105 mm becomes 0.105.
constexpr double kMm = 0.001;

// Turns a kernel error code into an exception, so a failed call ends the run instead of being
// timed as if it had worked.
void check(int code)
{
  if (code != 0)
    throw std::runtime_error("kernel error " + std::to_string(code));
}

// Columns of holes on the 5 mm pitch, rows on the 8 mm pitch: 20 per row.
double holeX(int i)
{
  // Column within the row, in mm: hole 23 is in column 3, so x is 15, and x stays within 0 to 95.
  return 5.0 * (i % 20);
}
double holeY(int i)
{
  // The integer division is intended, since it gives the row: hole 23 is in row 1, so y is 8.
  return 8.0 * (i / 20);
}

// Everything a benchmark needs before its timed loop. With n = 0 the schemas, part and operation
// are still set up but no holes are made, which is how the raw kernel benchmarks use it.
struct Session
{
  CamTest::FakeFeatureRecognizer      fake;
  tag_t                               part      = NULL_TAG;
  OPR*                                operation = nullptr;
  std::vector<Cam::InProcessFeature*> holes;

  explicit Session(int n)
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
    // Static, so the class is registered once per process although every benchmark run builds a
    // new Session. Record names NCFEAT as its parent, so this follows the NCFEAT registration.
    static const Cam::Schema::SchemaRegistration registration(
        "Vorn::VolumeBench", 1,
        {Cam::Schema::Describe<VolumeBench::Record>(100, 0x0, NCFEAT::kClassName)});
    OM::ResetSessionForTesting();
    part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    fake.DefineType("ZQHOLE", "");
    fake.Install();
    Cam::VolumeCalculatorFactory::RegisterParametricEntries();
    Cam::IPWServices::Entries ipw;
    // Answers with the setup's operations in program order. It captures nothing, so it stays valid
    // after the constructor returns.
    ipw.operations = [](SETUP* setup, std::vector<OM::Object*>& out)
    {
      std::vector<OPR*> operations;
      setup->GetProgramOrder(operations);
      out.assign(operations.begin(), operations.end());
    };
    Cam::IPWServices::Register(ipw);

    Test::CamSetupSpec spec;
    spec.groups = {{"PROGRAM", "NCTASK", "", {}}};
    Test::CamToolSpec drill{"DRILL_3", 2, 0, "", {}};
    // The point angle is given in radians here (118 degrees is about 2.06), while the hole's
    // TIP_ANGLE attribute below takes degrees.
    drill.values.doubles = {{1000, 3.0}, {1001, 40.0}, {1016, 118.0 * kPi / 180.0}};
    spec.tools           = {drill};
    spec.operations = {{"DRILLING", "Vorn::Cam::HoleDrilling", "PROGRAM", "", "", "DRILL_3", {}}};
    Test::CamContext cam = Test::BuildCamContext(spec, part);
    Part::Context::SetWorkPart(part);
    operation = cam.Operation("DRILLING");
    for (int i = 0; i < n; ++i)
    {
      auto* record = VolumeBench::Record::Create(part);
      auto* hole   = Cam::HoleThroughFactory::CreateFeature(record, operation);
      hole->AddAttributeDoubleValue("Diameter_1", false, 3.0);
      hole->AddAttributeDoubleValue("Depth", false, 20.0);
      hole->AddAttributeDoubleValue("TIP_ANGLE", false, 118.0);
      Math::Point3  origin(holeX(i), holeY(i), 0.0);
      Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
      // Dimensions and position are set before the hole joins the operation, so the operation
      // receives it complete.
      hole->SetCoordinateSystem(origin, x, y);
      operation->AddInProcessFeature(hole);
      operation->AddMachiningFeature(record->Tag());
      holes.push_back(hole);
    }
  }
  // Service registration and the object store outlast this object, so both are reset for the next
  // Session to start clean.
  ~Session()
  {
    Cam::IPWServices::Reset();
    OM::ResetSessionForTesting();
  }
};

void deleteBodies(const std::vector<tag_t>& bodies)
{
  // Skips tags that are no longer alive, so a caller may pass bodies that a boolean has already
  // used up.
  for (tag_t body : bodies)
    if (QBPlus::EntityIsAlive(body))
      QBPlus::DeleteBrevikEntity(body);
}

// The drill body as the kernel makes it: a bore 20 mm deep fused with its point.
tag_t rawDrill(double x, double y)
{
  const double  r   = 1.5;
  // Height of the point, from half the 118 degree angle: 1.5 / tan(59) is about 0.90 mm.
  const double  tip = r / std::tan(59.0 * kPi / 180.0);
  QB_AXIS2_sf_t bore{{{x * kMm, y * kMm, -20.0 * kMm}}, {{0, 0, 1}}, {{1, 0, 0}}};
  // The cone starts at its apex with radius 0, at about z = -20.90 mm, and widens upwards to 1.5
  // mm at z = -20, where it meets the bottom of the bore.
  QB_AXIS2_sf_t point{{{x * kMm, y * kMm, (-20.0 - tip) * kMm}}, {{0, 0, 1}}, {{1, 0, 0}}};
  tag_t         cylinder = 0, cone = 0;
  check(QB_BODY_create_solid_cyl(r * kMm, 20.0 * kMm, &bore, &cylinder));
  check(QB_BODY_create_solid_cone(0.0, tip * kMm, 59.0 * kPi / 180.0, &point, &cone));
  QB_BODY_boolean_o_t options;
  options.function = QB_boolean_unite;
  QB_boolean_r_t result{};
  check(QB_BODY_boolean_2(cylinder, 1, &cone, &options, nullptr, &result));
  QB_boolean_r_f(&result);
  // The united body is returned under the cylinder's tag, as the cylinder was the target of the
  // boolean.
  return cylinder;
}

tag_t plate(int n)
{
  // Rounds up so that a part-filled row counts: 50 holes need 3 rows, 200 need 10.
  const int     rows = (n + 19) / 20;
  // Centred under the hole pattern with its top at z = 0, level with the top of the bores. For 3
  // rows the plate spans x from -5 to 100 and y from -4 to 20 mm, around holes at y = 0, 8 and 16.
  QB_AXIS2_sf_t base{
      {{47.5 * kMm, (8.0 * rows - 8.0) / 2.0 * kMm, -40.0 * kMm}}, {{0, 0, 1}}, {{1, 0, 0}}};
  tag_t body = 0;
  check(QB_BODY_create_solid_block(105.0 * kMm, 8.0 * rows * kMm, 40.0 * kMm, &base, &body));
  return body;
}

void BM_NominalCutVolumes(benchmark::State& state)
{
  const int n = static_cast<int>(state.range(0));
  Session   session(n);
  for (auto _ : state)
  {
    std::vector<tag_t> made;
    for (Cam::InProcessFeature* hole : session.holes)
    {
      // A new calculator is made for every hole, so its construction is part of the measured time.
      auto calculator =
          Cam::VolumeCalculatorFactory::CreateParametricFeatureCalculator(hole, true, true);
      for (int body : calculator->CreateFeatureBodies())
        made.push_back(static_cast<tag_t>(body));
    }
    state.PauseTiming();
    // Compares totals, as each hole should yield one body. The check and the deletion run with the
    // timer paused.
    if (made.size() != static_cast<size_t>(n))
      throw std::runtime_error("a hole has no cut volume");
    deleteBodies(made);
    state.ResumeTiming();
  }
  // The rate divides n/1000 by the seconds per iteration, and the inversion turns that into
  // milliseconds per hole: 200 holes in 0.5 s give 0.2 / 0.5 = 0.4, inverted 2.5 ms.
  state.counters["per_hole_ms"] = benchmark::Counter(static_cast<double>(n) * 1e-3,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_RawDrillTools(benchmark::State& state)
{
  const int n = static_cast<int>(state.range(0));
  Session   session(0);
  for (auto _ : state)
  {
    std::vector<tag_t> made;
    for (int i = 0; i < n; ++i)
      made.push_back(rawDrill(holeX(i), holeY(i)));
    state.PauseTiming();
    deleteBodies(made);
    state.ResumeTiming();
  }
}

void BM_RawMultiToolCut(benchmark::State& state)
{
  const int n = static_cast<int>(state.range(0));
  Session   session(0);
  for (auto _ : state)
  {
    state.PauseTiming();
    // The cut changes the plate, so plate and drills are rebuilt for each iteration outside the
    // timed part, leaving only the subtraction measured.
    const tag_t        target = plate(n);
    std::vector<tag_t> drills;
    for (int i = 0; i < n; ++i)
      drills.push_back(rawDrill(holeX(i), holeY(i)));
    state.ResumeTiming();
    if (!Kernel::RawSubtract(target, drills))
      throw std::runtime_error("the modeller's cut failed");
    state.PauseTiming();
    // The plate joins the list so that one call removes it along with any drills still alive.
    drills.push_back(target);
    deleteBodies(drills);
    state.ResumeTiming();
  }
}
} // namespace

// Hole counts grow fourfold, so a cost linear in N shows as four times the time per step, and
// anything steeper stands out.
BENCHMARK(BM_NominalCutVolumes)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_RawDrillTools)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// A fixed single iteration also keeps the untimed building of up to 800 drills from being
// repeated.
BENCHMARK(BM_RawMultiToolCut)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
