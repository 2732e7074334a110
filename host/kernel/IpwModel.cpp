#include "kernel/IpwModel.h"

#include "kernel/RayTarget.h"
#include "kernel/Registry.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Lin.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

namespace
{
using Vorn::Kernel::Registry;

struct Solid
{
  TopoDS_Shape                                     shape;
  Bnd_Box                                          box;
  mutable std::unique_ptr<Vorn::Kernel::RayTarget> rays; // made on the first ray
};

// Extent of a tool shape along its axis (+X of its frame) and its widest radius, kernel units.
struct ToolExtent
{
  bool   present = false;
  double low = 0.0, high = 0.0, radius = 0.0;
};
} // namespace

struct IPW_MODEL_s
{
  double             scale = 0.001;
  std::vector<Solid> geometry; // part and check
  std::vector<Solid> prior;
  IPW_MODEL_motion_s motion;
  ToolExtent         cutter, holder;
};

namespace
{
bool loadBodies(const std::vector<tag_t>& entities, std::vector<Solid>& into)
{
  std::set<tag_t> seen;
  for (const tag_t entity : entities)
  {
    const Vorn::Kernel::Entity* found = Registry::Get().Find(entity);
    if (!found)
      return false;
    const tag_t body = found->owner != QB_ENTITY_null && found->shape.ShapeType() != TopAbs_SOLID &&
                               found->shape.ShapeType() != TopAbs_COMPOUND
                           ? found->owner
                           : entity;
    if (!seen.insert(body).second)
      continue;
    const Vorn::Kernel::Entity* owner = Registry::Get().Find(body);
    if (!owner || owner->shape.IsNull())
      return false;
    Solid solid;
    solid.shape = owner->shape;
    BRepBndLib::Add(solid.shape, solid.box);
    into.push_back(std::move(solid));
  }
  return true;
}

ToolExtent extentOf(tag_t tool)
{
  ToolExtent                  extent;
  const Vorn::Kernel::Entity* found = tool != NULL_TAG ? Registry::Get().Find(tool) : nullptr;
  if (!found || found->shape.IsNull())
    return extent;
  Bnd_Box box;
  BRepBndLib::AddOptimal(found->shape, box, false, false);
  if (box.IsVoid())
    return extent;
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  extent.present = true;
  extent.low     = x0;
  extent.high    = x1;
  extent.radius  = std::max({std::abs(y0), std::abs(y1), std::abs(z0), std::abs(z1)});
  return extent;
}

gp_Pnt kernelPoint(const IPW_MODEL_s* model, const double p[3])
{
  return gp_Pnt(p[0] * model->scale, p[1] * model->scale, p[2] * model->scale);
}

// The tool shape of the motion at the tip position with the axis.
TopoDS_Shape placedCutter(const IPW_MODEL_s* model, const gp_Pnt& tip, const gp_Dir& axis)
{
  const TopoDS_Shape& shape = Registry::Get().Find(model->motion.tool.cutter)->shape;
  gp_Trsf             place;
  place.SetDisplacement(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0), gp_Dir(0, 1, 0)),
                        gp_Ax3(tip, axis));
  return BRepBuilderAPI_Transform(shape, place, true).Shape();
}

// The solids a motion of the model's kind is checked against.
std::vector<const Solid*> solidsOfKind(const IPW_MODEL_s* model)
{
  std::vector<const Solid*> solids;
  for (const Solid& s : model->geometry)
    solids.push_back(&s);
  if (model->motion.kind != 2)
    for (const Solid& s : model->prior)
      solids.push_back(&s);
  return solids;
}

bool overlaps(const IPW_MODEL_s* model, const std::vector<TopoDS_Shape>& pieces)
{
  const double k         = model->scale * model->scale * model->scale;
  const double threshold = std::max(model->motion.tolerance, 1e-9) * k;
  for (const TopoDS_Shape& piece : pieces)
  {
    Bnd_Box pieceBox;
    BRepBndLib::Add(piece, pieceBox);
    for (const Solid* solid : solidsOfKind(model))
    {
      if (solid->box.IsOut(pieceBox))
        continue;
      BRepAlgoAPI_Common common(solid->shape, piece);
      if (!common.IsDone())
        continue;
      GProp_GProps props;
      BRepGProp::VolumeProperties(common.Shape(), props);
      if (props.Mass() > threshold)
        return true;
    }
  }
  return false;
}

// Lower and upper tip positions of a motion along the axis; false when it leaves the axis.
bool axialEnds(const IPW_MODEL_s* model, const double from[3], const double to[3],
               const double axis[3], gp_Pnt& lower, gp_Pnt& upper, gp_Dir& direction)
{
  const gp_Vec a(axis[0], axis[1], axis[2]);
  if (a.Magnitude() < 1e-12)
    return false;
  direction = gp_Dir(a);
  lower     = kernelPoint(model, from);
  upper     = kernelPoint(model, to);
  const gp_Vec travel(lower, upper);
  if (travel.Magnitude() > 1e-12 &&
      travel.Crossed(gp_Vec(direction)).Magnitude() > 1e-9 * travel.Magnitude())
    return false;
  if (travel.Dot(gp_Vec(direction)) < 0.0)
    std::swap(lower, upper);
  return true;
}

TopoDS_Shape cylinderAlong(const gp_Pnt& base, const gp_Dir& axis, double radius, double height)
{
  return BRepPrimAPI_MakeCylinder(gp_Ax2(base, axis), radius, height).Shape();
}
} // namespace

IPW_MODEL_s* IPW_MODEL_create(double partToKernel)
{
  auto* model  = new IPW_MODEL_s;
  model->scale = partToKernel > 0.0 ? partToKernel : 0.001;
  return model;
}

void IPW_MODEL_destroy(IPW_MODEL_s* model)
{
  delete model;
}

int IPW_MODEL_load_geom(IPW_MODEL_s* model, const std::vector<tag_t>& part,
                        const std::vector<tag_t>& check)
{
  if (!model)
    return kIpwModelNull;
  std::vector<Solid> loaded;
  std::vector<tag_t> all = part;
  all.insert(all.end(), check.begin(), check.end());
  if (!loadBodies(all, loaded))
    return kIpwModelBadEntity;
  model->geometry = std::move(loaded);
  return 0;
}

int IPW_MODEL_load_prior_ipw(IPW_MODEL_s* model, const std::vector<tag_t>& bodies)
{
  if (!model)
    return kIpwModelNull;
  std::vector<Solid> loaded;
  if (!loadBodies(bodies, loaded))
    return kIpwModelBadEntity;
  model->prior = std::move(loaded);
  return 0;
}

void IPW_MODEL_unload(IPW_MODEL_s* model, int mode)
{
  if (!model)
    return;
  if (mode != 2)
    model->geometry.clear();
  if (mode != 1)
    model->prior.clear();
}

int IPW_MODEL_set_motion_info(IPW_MODEL_s* model, const IPW_MODEL_motion_s& motion)
{
  if (!model)
    return kIpwModelNull;
  const ToolExtent cutter = extentOf(motion.tool.cutter);
  if (!cutter.present)
    return kIpwModelNoTool;
  model->motion = motion;
  model->cutter = cutter;
  model->holder = extentOf(motion.tool.holder);
  return 0;
}

namespace
{
// Runs a check of a straight motion along the tool axis: the swept pieces it makes are tested
// for overlap with the solids of the motion's kind.
int checkMotion(IPW_MODEL_s* model, const double from[3], const double to[3], const double axis[3],
                bool* answer,
                std::vector<TopoDS_Shape> (*pieces)(const IPW_MODEL_s*, const gp_Pnt& lower,
                                                    const gp_Pnt& upper, const gp_Dir& direction))
{
  if (!model || !answer)
    return kIpwModelNull;
  if (!model->cutter.present)
    return kIpwModelNoTool;
  gp_Pnt lower, upper;
  gp_Dir direction;
  if (!axialEnds(model, from, to, axis, lower, upper, direction))
    return kIpwModelMotionOffAxis;
  try
  {
    const std::vector<TopoDS_Shape> swept = pieces(model, lower, upper, direction);
    *answer                               = !swept.empty() && overlaps(model, swept);
  }
  catch (const Standard_Failure&)
  {
    return kIpwModelBadEntity;
  }
  return 0;
}

std::vector<TopoDS_Shape> sweptCutter(const IPW_MODEL_s* model, const gp_Pnt& lower,
                                      const gp_Pnt& upper, const gp_Dir& direction)
{
  std::vector<TopoDS_Shape> pieces = {placedCutter(model, lower, direction)};
  const double              travel = lower.Distance(upper);
  if (travel > 1e-12)
    pieces.push_back(cylinderAlong(lower.Translated(gp_Vec(direction) * model->cutter.high),
                                   direction, model->cutter.radius, travel));
  return pieces;
}

std::vector<TopoDS_Shape> sweptHolder(const IPW_MODEL_s* model, const gp_Pnt& lower,
                                      const gp_Pnt& upper, const gp_Dir& direction)
{
  const double radius = model->holder.radius + model->motion.settings[1] * model->scale;
  if (!model->holder.present || !(radius > 0.0))
    return {};
  const double height = model->holder.high - model->holder.low + lower.Distance(upper);
  return {cylinderAlong(lower.Translated(gp_Vec(direction) * model->holder.low), direction, radius,
                        height)};
}
} // namespace

int IPW_MODEL_gouge_check(IPW_MODEL_s* model, const double from[3], const double to[3],
                          const double axis[3], bool* gouges)
{
  return checkMotion(model, from, to, axis, gouges, &sweptCutter);
}

int IPW_MODEL_holder_collision(IPW_MODEL_s* model, const double from[3], const double to[3],
                               const double axis[3], bool* collides)
{
  return checkMotion(model, from, to, axis, collides, &sweptHolder);
}

int IPW_MODEL_ray_fire(IPW_MODEL_s* model, const double start[3], const double direction[3],
                       bool* hit, double point[3])
{
  if (!model || !hit || !point)
    return kIpwModelNull;
  const gp_Vec d(direction[0], direction[1], direction[2]);
  if (d.Magnitude() < 1e-12)
    return kIpwModelMotionOffAxis;
  const gp_Lin ray(kernelPoint(model, start), gp_Dir(d));
  double       best = std::numeric_limits<double>::infinity();
  gp_Pnt       where;
  auto         visit = [&](const Solid& solid)
  {
    if (!solid.rays)
      solid.rays = std::make_unique<Vorn::Kernel::RayTarget>(solid.shape, 1e-7);
    for (const Vorn::Kernel::RayTarget::Hit& h : solid.rays->Cast(ray, 0.0, 1e30))
      if (h.distance < best)
      {
        best  = h.distance;
        where = h.point;
      }
  };
  try
  {
    for (const Solid& solid : model->geometry)
      visit(solid);
    for (const Solid& solid : model->prior)
      visit(solid);
  }
  catch (const Standard_Failure&)
  {
    return kIpwModelBadEntity;
  }
  *hit = std::isfinite(best);
  if (*hit)
  {
    point[0] = where.X() / model->scale;
    point[1] = where.Y() / model->scale;
    point[2] = where.Z() / model->scale;
  }
  return 0;
}

int IPW_MODEL_ask_maxmin(IPW_MODEL_s* model, double box[6])
{
  if (!model || !box)
    return kIpwModelNull;
  Bnd_Box all;
  for (const Solid& s : model->geometry)
    all.Add(s.box);
  for (const Solid& s : model->prior)
    all.Add(s.box);
  if (all.IsVoid())
    return kIpwModelEmpty;
  all.Get(box[0], box[1], box[2], box[3], box[4], box[5]);
  for (int i = 0; i < 6; ++i)
    box[i] /= model->scale;
  return 0;
}
