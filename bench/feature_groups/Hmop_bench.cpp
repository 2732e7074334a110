// The top of the in-process workpiece over N holes of a plate, as older hole making searches it
// (a gouge-checked bisection along each hole's axis under a blank 5 mm over the plate), beside one
// ray fired per hole into the same workpiece model. The search should cost at most about twenty
// times the rays at N = 100.
#include "feature_groups/hmop.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "feature_groups/FBM_geom.h"
#include "feature_groups/mfm.h"
#include "foundation/Cam_IFeature.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/IpwModel.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "ncfeat/NCFEAT_LIST.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "part/Xform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace
{
using namespace Vorn;

// Turns any kernel status but success into an exception, so a fixture that could not be built
// stops the run before a time is taken.
void check(int code)
{
  if (code != QB_ERROR_no_errors)
    throw std::runtime_error("bench fixture: kernel error");
}

// Takes millimetres and passes the kernel metres, hence the 1e-3 on each length. Callers count on
// a block centred on the origin in x and y with its foot at z = 0: 80 x 80 x 20 spans -40 to 40 in
// both and has its top at z = 20.
tag_t box(double lx, double ly, double lz)
{
  const QB_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  tag_t               body = NULL_TAG;
  check(QB_BODY_create_solid_block(lx * 1e-3, ly * 1e-3, lz * 1e-3, &basis, &body));
  return body;
}

// Holds plain pointers and tags and releases nothing itself, so both benchmarks may use it only
// until they end the CAM session.
struct Plate
{
  HMOP*                operation = nullptr;
  std::vector<NCFEAT*> holes;
  tag_t                blank = NULL_TAG;
};

// A plate of N through holes of diameter 10 on a 20 mm grid, 20 thick, each an NC feature of one
// group drilled by one operation with a 10 mm drill; its blank is 5 mm higher.
Plate build(int n)
{
  // Classes and services are registered before the part, setup and features that need them are
  // made. The benchmark library can call a benchmark function more than once for one argument, so
  // each build resets the object store and makes its part anew.
  RegisterNCFEATSchema();
  RegisterNCFEAT_LISTSchema();
  OM::ResetSessionForTesting();
  Part::RegisterPartClasses();
  CamHost::RegisterCamClasses();
  RegisterFeatureGroupSchema();
  Mfm::RegisterServices();
  const tag_t part = PART_create_part("bench_ipw_top", PART_millimetres);
  Part::Context::SetWorkPart(part);
  CAM_session_start();
  SETUP* setup = SETUP_create();

  // The smallest square grid that takes n holes: n = 10 gives side 4, an 80 mm plate with six
  // places left empty; n = 100 fills a 10 x 10 grid on 200 mm.
  const int                 side = static_cast<int>(std::ceil(std::sqrt(n)));
  const double              size = side * 20.0;
  const tag_t               body = box(size, size, 20.0);
  std::vector<tag_t>        drills;
  std::vector<Math::Point3> centres;
  for (int i = 0; i < n; ++i)
  {
    // Centres start 10 mm inside the edge, so neighbouring holes keep 10 mm of material between
    // them. With n = 10, hole 9 falls in column 1, row 2: x = -40 + 10 + 20 = -10 and y = -40 + 10
    // + 40 = 10.
    const double        x = -size / 2 + 10.0 + 20.0 * (i % side);
    const double        y = -size / 2 + 10.0 + 20.0 * (i / side);
    // The cylinder runs from z = -1 to 21 mm, 1 mm past both sides of the plate, so its ends never
    // coincide with the plate's faces in the subtraction.
    const QB_AXIS2_sf_t basis{{{x * 1e-3, y * 1e-3, -1e-3}}, {{0, 0, 1}}, {{1, 0, 0}}};
    tag_t               cyl = NULL_TAG;
    check(QB_BODY_create_solid_cyl(5e-3, 22e-3, &basis, &cyl));
    drills.push_back(cyl);
    centres.emplace_back(x, y, 20.0);
  }
  QB_BODY_boolean_o_t options;
  options.function = QB_boolean_subtract;
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  check(QB_BODY_boolean_2(body, n, drills.data(), &options, &tracking, &results));
  QB_TOPOL_track_r_f(&tracking);
  QB_boolean_r_f(&results);
  Kernel::SetBodyPart(body, part);

  Plate     plate;
  FBM_geom* group = FBM_geom::Create(part);
  setup->ask_root(SETUP_geometry_view)->insert(nullptr, group);
  int        count = 0;
  QB_FACE_t* faces = nullptr;
  check(QB_BODY_ask_faces(body, &count, &faces));
  for (const Math::Point3& centre : centres)
  {
    // Finds the hole's wall by position, since the subtraction's results were not kept to tell
    // which face came from which cylinder. Every hole scans every face, which is acceptable only
    // because the fixture is built outside the timed loop.
    std::vector<tag_t> wall;
    for (int i = 0; i < count; ++i)
    {
      double     p[3]         = {};
      const auto interrogator = Cam::IEntityInterrogatorFactory::Create(faces[i], NULL_TAG, 1);
      // Only x and y are compared, as the reported position may lie at any height along the axis.
      // The interrogator is tested before its position is read.
      if (Cam::IEntityInterrogator::GetGeometryTypeOfEntity(faces[i]) == 1 && interrogator &&
          interrogator->GetPosition(p) && std::hypot(p[0] - centre.X(), p[1] - centre.Y()) < 1e-6)
        wall.push_back(faces[i]);
    }
    NCFEAT_mfgftr* hole = NCFEAT_mfgftrFactory::object(part, UString("STEP1HOLE"), wall, body, 1);
    // The origin lies on the plate's top at z = 20, and X cross Y makes the z axis point up, out
    // of the hole.
    hole->SetCsystem(
        CSYSTEM_xform_create(part, 1,
                             XFORM_create_doubles(part, 1, centre, Math::Vector3(1, 0, 0),
                                                  Math::Vector3(0, 1, 0), 1.0)));
    group->InsertFeature(Cam::Schema::GetInterface<Cam::IFeature>(hole));
    plate.holes.push_back(hole);
  }
  QB_MEMORY_free(faces);

  plate.operation = static_cast<HMOP*>(PARAM_create(HMOP::ThisClassId, UString("DRILLING")));
  plate.operation->set_nth_parent(2, group);
  auto* drill = static_cast<CUTTER*>(PARAM_create(CUTTER::ThisClassId, UString("DRILL_10")));
  drill->set_type(2, 0);
  drill->set_double_value(1000, 10.0);
  drill->set_double_value(1001, 60.0);
  // The angle is given in radians: 118 degrees is about 2.059.
  drill->set_double_value(1016, 118.0 * 3.14159265358979323846 / 180.0);
  plate.operation->set_cutter(drill);
  // Shares the plate's foot at z = 0 and has no holes, so its top at z = 25 lies 5 mm over the
  // plate everywhere, above the holes too.
  plate.blank = box(size, size, 25.0);
  Kernel::SetBodyPart(plate.blank, part);
  plate.operation->set_tag_vla(3001, {plate.blank});
  plate.operation->set_int_value(351, 1);
  return plate;
}
} // namespace

static void BM_IpwTop(benchmark::State& state)
{
  const Plate plate = build(static_cast<int>(state.range(0)));
  for (auto _ : state)
  {
    // Unloading at the start of each pass keeps a pass from profiting from geometry the one before
    // it loaded, so loading counts in the time. One iteration covers all N holes, not a single
    // search.
    HMOP_unload_geom(plate.operation);
    for (NCFEAT* hole : plate.holes)
    {
      Math::Point3 top;
      benchmark::DoNotOptimize(HMOP_ask_ipw_top(plate.operation, hole, nullptr, &top));
    }
  }
  HMOP_unload_geom(plate.operation);
  CAM_session_end();
}
BENCHMARK(BM_IpwTop)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

static void BM_IpwTopReference(benchmark::State& state)
{
  const Plate  plate = build(static_cast<int>(state.range(0)));
  // Made once, outside the timed loop, so the reference counts the rays alone.
  IPW_MODEL_s* model = IPW_MODEL_create(0.001);
  IPW_MODEL_load_prior_ipw(model, {plate.blank});
  for (auto _ : state)
    for (NCFEAT* hole : plate.holes)
    {
      Math::Point3 origin;
      hole->GetOrigin(origin);
      // Starts at z = 1000, far above the blank's top at 25, and points straight down the hole's
      // axis.
      const double start[3] = {origin.X(), origin.Y(), 1000.0}, down[3] = {0, 0, -1};
      bool         hit = false;
      double       point[3];
      IPW_MODEL_ray_fire(model, start, down, &hit, point);
      benchmark::DoNotOptimize(hit);
    }
  IPW_MODEL_destroy(model);
  CAM_session_end();
}
BENCHMARK(BM_IpwTopReference)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
