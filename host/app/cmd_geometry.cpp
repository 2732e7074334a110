// camhost geometry PART.prt: what the geometry groups of a part hold that distribution gave them,
// read back from the file: the cut-area (3008) and wall (3017) faces of each milling area with
// their count and area, the part boundaries (3003) of each milling-boundary group and the upper
// and lower contours of each wire-EDM group, each boundary closed or open with its items, length
// and height (part units, 3 decimals).
#include "Commands.h"

#include "cam/Boundary.h"
#include "cam/GeometryGroups.h"
#include "cam/Wedm.h"
#include "kernel/qb.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"
#include "sys/Memory.h"

namespace Vorn::App
{
namespace
{
double faceArea(tag_t part, const std::vector<tag_t>& faces)
{
  const double scale = PART_ask_part_to_kernel_scale(part);
  double       area  = 0.0;
  for (const tag_t face : faces)
  {
    QB_TOPOL_eval_mass_props_o_t options;
    QB_MASS_PROPS_r_t            result{};
    if (QB_TOPOL_eval_mass_props(1, &face, 0.99, &options, &result) == 0)
      area += result.amount / (scale * scale);
  }
  return area;
}

void printBoundary(Session& session, const PARAM* group, const char* type, tag_t kept,
                   CMEM_pool_s* pool)
{
  const BND_s* bnd = BND_restore(kept, pool);
  if (!bnd)
    return;
  std::fprintf(session.out, "boundary %s %s %s items %d length %.3f z %.3f\n",
               group->GetName().utf8(), type, bnd->closed ? "closed" : "open", bnd->count,
               BND_ask_length(bnd), BND_ask_height(bnd));
}
} // namespace

void PrintDistributedGeometry(Session& session, tag_t part)
{
  CMEM_pool_s* pool = CMEM_private_create_pool(64, "CAMHOST_GEOMETRY");
  for (const tag_t tag : PART_cycle_objects(part, NCGEOM::ThisClassId))
  {
    const auto* group = dynamic_cast<const NCGEOM*>(OM_ask_object_of_tag(tag));
    if (dynamic_cast<const MILL_area*>(group))
      for (const int type : {CamHost::kParamCutArea, CamHost::kParamWalls})
      {
        std::vector<tag_t> faces;
        group->ask_tag_vla(type, &faces);
        if (!faces.empty())
          std::fprintf(session.out, "geometry %s %d faces %zu area %.3f\n", group->GetName().utf8(),
                       type, faces.size(), faceArea(part, faces));
      }
    else if (dynamic_cast<const MILL_bnd*>(group))
    {
      std::vector<tag_t> kept;
      group->ask_tag_vla(CamHost::kParamPartBoundaries, &kept);
      for (const tag_t boundary : kept)
        printBoundary(session, group, "3003", boundary, pool);
    }
    else if (const auto* wedm = dynamic_cast<const WEDM_geom*>(group))
      for (const int ring : {0, 1})
        for (const tag_t boundary : WE_ask_ring(wedm, ring))
          printBoundary(session, group, ring == 0 ? "upper" : "lower", boundary, pool);
  }
  CMEM_private_delete_pool(pool);
}

int RunGeometry(Session& session, const std::vector<std::string>& args)
{
  if (args.size() != 1)
  {
    std::fprintf(session.err, "camhost: geometry takes one part file name\n");
    return 2;
  }
  try
  {
    PrintDistributedGeometry(session, PartFile::Load(args[0]));
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  return 0;
}
} // namespace Vorn::App
