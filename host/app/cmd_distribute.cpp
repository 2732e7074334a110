// camhost distribute OUT.prt [IN.prt]: what a user does who hands the features of a feature group
// to the geometry groups under it. The part is IN.prt, or else the bundled plate 120 x 80 x 30 mm
// built by its modelling history: from the top a pocket 40 x 30 x 10, a slot 12 wide and 8 deep
// open at one end (30 long in the plate), a flat-bottomed hole 10 x 15; a flat-bottomed hole 8 x 20
// from the side; a through opening 30 x 20. The first four go to a milling area (one face
// milling, axis +Z) and a milling-boundary group (one planar milling), the opening to an internal
// wire-EDM group. Of IN.prt, every modelling record after the first goes to the milling groups.
// The listing window shows what was distributed and why the rest was not; then the groups'
// geometry is listed as camhost geometry lists it, and the part is saved as OUT.prt.
#include "Commands.h"

#include "cam/GeometryGroups.h"
#include "cam/Opr.h"
#include "modl/BlockParms.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/SlotParms.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

namespace Vorn::App
{
namespace
{
struct Plate
{
  tag_t              part = NULL_TAG;
  std::vector<tag_t> milled; // records for the milling groups
  std::vector<tag_t> cut;    // records for the wire-EDM group
};

Plate buildPlate()
{
  Plate plate;
  plate.part       = PART_create_part("distribution_plate", PART_millimetres);
  const tag_t part = plate.part;
  const tag_t base =
      MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 120, 80, 30});
  // Slots: point on the top, into the material, length direction, length, width, depth.
  const auto slot = [&](double x, double y, double length, double width, double depth)
  {
    return MODL_create_feature(part, SLOT_PARMS::ThisClassId,
                               {x, y, 30, 0, 0, -1, 1, 0, 0, length, width, depth}, base);
  };
  // Holes: point, direction into the material, diameter, depth, no drill point, blind.
  const auto hole = [&](std::vector<double> at, double diameter, double depth)
  {
    at.insert(at.end(), {diameter, depth, 0, 0});
    return MODL_create_feature(part, SIMPLE_HOLE_PARMS::ThisClassId, at, base);
  };
  plate.milled = {slot(-30, 15, 40, 30, 10), slot(50, -25, 40, 12, 8),
                  hole({-30, -20, 30, 0, 0, -1}, 10, 15), hole({-60, 0, 10, 1, 0, 0}, 8, 20)};
  plate.cut    = {slot(20, 10, 30, 20, 40)};
  std::vector<MODL_update_failure_t> failures;
  if (MODL_update_part(part, &failures) != 0)
    ERROR_RAISE(Modl::kErrorBadParameter, "the bundled plate does not build");
  return plate;
}

Plate readPart(const std::string& path)
{
  Plate plate;
  plate.part         = PartFile::Load(path);
  const auto records = PART_cycle_objects(plate.part, FEATURE_RECORD::ThisClassId);
  if (records.size() > 1)
    plate.milled.assign(records.begin() + 1, records.end());
  return plate;
}

template <typename T> T* make(const char* name)
{
  return dynamic_cast<T*>(PARAM_create(T::ThisClassId, UString(name)));
}
} // namespace

void PrintDistributedGeometry(Session& session, tag_t part);

int RunDistribute(Session& session, const std::vector<std::string>& args)
{
  if (args.empty() || args.size() > 2)
  {
    std::fprintf(session.err, "camhost: distribute takes the part file to write and, optionally, "
                              "the part file to read\n");
    return 2;
  }
  using JobFn = int (*)(unsigned, const unsigned*, int, const unsigned*, int);
  auto distribute =
      reinterpret_cast<JobFn>(session.library.Symbol("MF_distribute_feature_geometry"));
  if (!distribute)
  {
    std::fprintf(session.err, "camhost: the library has no distribution job\n");
    return 2;
  }
  try
  {
    const Plate plate = args.size() == 2 ? readPart(args[1]) : buildPlate();
    Part::Context::SetWorkPart(plate.part);
    auto* area = make<MILL_area>("MILL_AREA");
    area->append(nullptr, make<PMOP_fc>("FACE_MILLING"));
    auto* bnd = make<MILL_bnd>("MILL_BND");
    bnd->append(nullptr, make<PMOP_pm>("PLANAR_MILLING"));
    const unsigned milling[] = {area->Tag(), bnd->Tag()};
    int served = distribute(plate.part, plate.milled.data(), static_cast<int>(plate.milled.size()),
                            milling, 2);
    if (served >= 0 && !plate.cut.empty())
    {
      auto*          wedm  = make<WEDM_int>("WEDM_INT");
      const unsigned cut[] = {wedm->Tag()};
      const int      more =
          distribute(plate.part, plate.cut.data(), static_cast<int>(plate.cut.size()), cut, 1);
      served = more < 0 ? more : served + more;
    }
    if (served < 0)
    {
      std::fprintf(session.err, "camhost: distributing geometry failed\n");
      return 1;
    }
    std::fprintf(session.out, "\n");
    PrintDistributedGeometry(session, plate.part);
    PartFile::Save(plate.part, args[0]);
    std::fprintf(session.out, "%d geometry groups took geometry, saved in %s\n", served,
                 args[0].c_str());
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  return 0;
}
} // namespace Vorn::App
