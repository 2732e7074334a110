/*
 * Checks straight tool motions along the tool axis against loaded solids, and answers rays and
 * extents over the same solids. Bodies are loaded and the motion is set first, since both motion
 * checks need a cutter. The gouge check compares levels along a few sample lines of the cutter
 * with the stretches of material on them, which are cached per axis line; the holder check
 * intersects a swept cylinder with the solids. Points come in and go out in part units, while the
 * stored shapes, boxes and levels are in kernel units. Loading, unloading or changing the cutter
 * drops the cached line.
 */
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
  // Mutable, so that a const Solid can still build it; a first ray therefore writes to the solid.
  mutable std::unique_ptr<Vorn::Kernel::RayTarget> rays; // made on the first ray
};

// Extent of a tool shape along its axis (+X of its frame) and its widest radius, kernel units.
struct ToolExtent
{
  // Stays false for a missing tool or one without a usable shape, and the extents are then 0.
  bool   present = false;
  double low = 0.0, high = 0.0, radius = 0.0;
};
} // namespace

// A line parallel to the tool axis at a sample point of the cutter's cross-section: its offset
// from the axis in the tool frame and how far above the tip the cutter's surface is there.
struct Sample
{
  // The lift is the X of the cutter's surface in the tool frame, so it is a height above the tip
  // when the frame's origin is at the tip.
  double y = 0.0, z = 0.0, lift = 0.0;
};

// Where the solids of a motion kind are along the sample lines of one tool-axis line: per sample
// the stretches (levels along the axis) that lie inside material.
struct LineCache
{
  bool                                                valid = false;
  // The point of the line nearest the origin, the same for every tip position on that line.
  gp_Pnt                                              foot;
  gp_Dir                                              axis;
  int                                                 kind = 0;
  // Runs parallel to the model's samples: entry i belongs to sample i, and each pair is a low and
  // a high level.
  std::vector<std::vector<std::pair<double, double>>> inside;
};

struct IPW_MODEL_s
{
  // Kernel units per part unit: at 0.001 a part length of 25 is 0.025 in the kernel.
  double              scale = 0.001;
  std::vector<Solid>  geometry; // part and check
  std::vector<Solid>  prior;
  IPW_MODEL_motion_s  motion;
  ToolExtent          cutter, holder;
  std::vector<Sample> samples;
  tag_t               samplesOf = NULL_TAG; // the cutter the samples are of
  LineCache           line;
};

namespace
{
// Stops with false at the first entity it cannot resolve, leaving those before it in the output.
// The loaders therefore pass a local list and move it into the model only on success.
bool loadBodies(const std::vector<tag_t>& entities, std::vector<Solid>& into)
{
  std::set<tag_t> seen;
  for (const tag_t entity : entities)
  {
    const Vorn::Kernel::Entity* found = Registry::Get().Find(entity);
    if (!found)
      return false;
    // A face or edge stands for the body that owns it; solids, compounds and entities without an
    // owner stand for themselves.
    const tag_t body = found->owner != QB_ENTITY_null && found->shape.ShapeType() != TopAbs_SOLID &&
                               found->shape.ShapeType() != TopAbs_COMPOUND
                           ? found->owner
                           : entity;
    // Two faces of one body, or a body named twice, load it once.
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
  // The optimal box without shape tolerances fits tightly; a loose one would make the tool longer
  // and wider than it is.
  BRepBndLib::AddOptimal(found->shape, box, false, false);
  if (box.IsVoid())
    return extent;
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  extent.present = true;
  extent.low     = x0;
  extent.high    = x1;
  // The widest reach from the X axis on either side: y from -5 to 5 and z from -5 to 5 give 5.
  extent.radius  = std::max({std::abs(y0), std::abs(y1), std::abs(z0), std::abs(z1)});
  return extent;
}

gp_Pnt kernelPoint(const IPW_MODEL_s* model, const double p[3])
{
  return gp_Pnt(p[0] * model->scale, p[1] * model->scale, p[2] * model->scale);
}

// The solids a motion of the model's kind is checked against.
std::vector<const Solid*> solidsOfKind(const IPW_MODEL_s* model)
{
  // Kind 2 leaves the prior solids out. The pointers go into the model's own lists and hold only
  // until those are next loaded or unloaded.
  std::vector<const Solid*> solids;
  for (const Solid& s : model->geometry)
    solids.push_back(&s);
  if (model->motion.kind != 2)
    for (const Solid& s : model->prior)
      solids.push_back(&s);
  return solids;
}

// The cutter's sample lines: its axis and six lines each at half and at nearly its full radius
// (the rim itself would graze a hole of the cutter's own size), each with the height of the
// cutter's surface above its tip there.
std::vector<Sample> samplesOf(tag_t tool, const ToolExtent& extent)
{
  // The caller must have found the tool's extent first, as the registry lookup is used here
  // without a check.
  std::vector<Sample>     samples;
  const TopoDS_Shape&     shape = Registry::Get().Find(tool)->shape;
  Vorn::Kernel::RayTarget target(shape, 1e-9);
  const double            span = extent.high - extent.low + 1.0;
  auto                    add  = [&](double y, double z)
  {
    // Starts one unit below the tool and looks up along the axis to one unit above it. With low at
    // 0, a first hit at distance 1.002 gives a lift of 0.002.
    const gp_Lin ray(gp_Pnt(extent.low - 1.0, y, z), gp_Dir(1, 0, 0));
    double       first = std::numeric_limits<double>::infinity();
    for (const Vorn::Kernel::RayTarget::Hit& hit : target.Cast(ray, 0.0, span + 1.0))
      first = std::min(first, hit.distance);
    // A line that misses the tool gives no sample, so there may be fewer than the full 13.
    if (std::isfinite(first))
      samples.push_back({y, z, extent.low - 1.0 + first});
  };
  add(0.0, 0.0);
  for (const double r : {0.5 * extent.radius, 0.999 * extent.radius})
    for (int k = 0; k < 6; ++k)
      add(r * std::cos(k * M_PI / 3.0), r * std::sin(k * M_PI / 3.0));
  return samples;
}

// The stretches inside material along the sample lines of the tool-axis line through the point,
// made once per line (a bisection along one hole asks the same line again and again).
const LineCache& lineThrough(IPW_MODEL_s* model, const gp_Pnt& point, const gp_Dir& axis)
{
  const gp_Vec a(axis);
  // Takes the part along the axis out of the point: (3, 4, 10) with a Z axis gives (3, 4, 0).
  const gp_Pnt foot = point.Translated(-a * gp_Vec(point.XYZ()).Dot(a));
  LineCache&   line = model->line;
  // Depth along the axis plays no part in the match, so moving the tip up or down the same line
  // reuses the stretches.
  if (line.valid && line.kind == model->motion.kind && line.axis.IsEqual(axis, 1e-12) &&
      line.foot.Distance(foot) < 1e-12)
    return line;
  // The fresh cache is not valid until the end, so an exception on the way cannot leave a
  // half-filled line in use.
  line      = LineCache{};
  line.foot = foot;
  line.axis = axis;
  line.kind = model->motion.kind;
  Bnd_Box all;
  for (const Solid* solid : solidsOfKind(model))
    all.Add(solid->box);
  // Sized even without solids, so that every sample then has an empty list and no material is
  // found.
  line.inside.resize(model->samples.size());
  if (!all.IsVoid())
  {
    double x0, y0, z0, x1, y1, z1;
    all.Get(x0, y0, z0, x1, y1, z1);
    double high = -std::numeric_limits<double>::infinity();
    for (const double x : {x0, x1})
      for (const double y : {y0, y1})
        for (const double z : {z0, z1})
          high = std::max(high, gp_Vec(x, y, z).Dot(a));
    // One unit above the highest box corner, so each ray starts outside every solid and its first
    // crossing is an entry.
    high += 1.0;
    // Any two directions square to the axis will do; the helper is Y when the axis runs along X,
    // where the cross product would vanish. The tool's own turn about its axis is not taken into
    // account.
    gp_Dir u       = axis.IsParallel(gp_Dir(1, 0, 0), 1e-6) ? gp_Dir(0, 1, 0) : gp_Dir(1, 0, 0);
    u              = gp_Dir(a.Crossed(gp_Vec(u)));
    const gp_Vec w = a.Crossed(gp_Vec(u));
    for (std::size_t i = 0; i < model->samples.size(); ++i)
    {
      const Sample& sample = model->samples[i];
      const gp_Pnt  start  = foot.Translated(a * high + gp_Vec(u) * sample.y + w * sample.z);
      const gp_Lin  ray(start, axis.Reversed());
      for (const Solid* solid : solidsOfKind(model))
      {
        if (!solid->rays)
          solid->rays = std::make_unique<Vorn::Kernel::RayTarget>(solid->shape, 1e-7);
        // Collected per solid, because entries and exits pair up only within one solid.
        std::vector<double> at;
        for (const Vorn::Kernel::RayTarget::Hit& hit : solid->rays->Cast(ray, 0.0, 1e30))
          at.push_back(hit.distance);
        std::sort(at.begin(), at.end());
        // Two faces meeting where the ray crosses give one crossing.
        at.erase(std::unique(at.begin(), at.end(),
                             [](double p, double q) { return std::abs(p - q) < 1e-9; }),
                 at.end());
        // The ray runs down, so distance t is level high - t and the exit is the lower end. With
        // high at 0.06, crossings at 0.01 and 0.04 give the stretch 0.02 to 0.05.
        for (std::size_t k = 0; k + 1 < at.size(); k += 2)
          line.inside[i].emplace_back(high - at[k + 1], high - at[k]);
      }
    }
  }
  line.valid = true;
  return line;
}

bool overlaps(const IPW_MODEL_s* model, const std::vector<TopoDS_Shape>& pieces)
{
  // The tolerance is a volume in part units, so it takes the cube of the scale: 0.001 at scale
  // 0.001 becomes 1e-12. The floor of 1e-9 keeps bodies that merely touch from counting.
  const double k         = model->scale * model->scale * model->scale;
  const double threshold = std::max(model->motion.tolerance, 1e-9) * k;
  for (const TopoDS_Shape& piece : pieces)
  {
    Bnd_Box pieceBox;
    BRepBndLib::Add(piece, pieceBox);
    for (const Solid* solid : solidsOfKind(model))
    {
      // The cheap box test spares the costly boolean operation for solids well away from the
      // piece.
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
  // The cross product is the travel times the sine of its angle to the axis, so the limit is on
  // the angle, whatever the length. A motion without travel passes, with both ends alike.
  if (travel.Magnitude() > 1e-12 &&
      travel.Crossed(gp_Vec(direction)).Magnitude() > 1e-9 * travel.Magnitude())
    return false;
  // With a Z axis, a plunge from z = 10 to z = 2 gives lower at 2 and upper at 10.
  if (travel.Dot(gp_Vec(direction)) < 0.0)
    std::swap(lower, upper);
  return true;
}

TopoDS_Shape cylinderAlong(const gp_Pnt& base, const gp_Dir& axis, double radius, double height)
{
  return BRepPrimAPI_MakeCylinder(gp_Ax2(base, axis), radius, height).Shape();
}
} // namespace

// A scale that is not positive falls back to 0.001. The caller releases the model with
// IPW_MODEL_destroy.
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

// Replaces the part and check solids together. When an entity is bad, the earlier ones stay as
// they were.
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
  model->geometry   = std::move(loaded);
  model->line.valid = false;
  return 0;
}

int IPW_MODEL_load_prior_ipw(IPW_MODEL_s* model, const std::vector<tag_t>& bodies)
{
  if (!model)
    return kIpwModelNull;
  std::vector<Solid> loaded;
  if (!loadBodies(bodies, loaded))
    return kIpwModelBadEntity;
  model->prior      = std::move(loaded);
  model->line.valid = false;
  return 0;
}

// Mode 1 clears only the part and check solids, mode 2 only the prior ones, any other mode both.
void IPW_MODEL_unload(IPW_MODEL_s* model, int mode)
{
  if (!model)
    return;
  model->line.valid = false;
  if (mode != 2)
    model->geometry.clear();
  if (mode != 1)
    model->prior.clear();
}

int IPW_MODEL_set_motion_info(IPW_MODEL_s* model, const IPW_MODEL_motion_s& motion)
{
  if (!model)
    return kIpwModelNull;
  // Tested before anything is stored, so a motion without a usable cutter leaves the previous one
  // in force.
  const ToolExtent cutter = extentOf(motion.tool.cutter);
  if (!cutter.present)
    return kIpwModelNoTool;
  model->motion     = motion;
  model->cutter     = cutter;
  model->holder     = extentOf(motion.tool.holder);
  // The same cutter keeps its sample lines and what they found.
  if (motion.tool.cutter == model->samplesOf && !model->samples.empty())
    return 0;
  // The cached stretches are numbered by the old cutter's samples. A change of motion kind needs
  // no reset, as lineThrough compares the kind itself.
  model->line.valid = false;
  model->samplesOf  = motion.tool.cutter;
  try
  {
    model->samples = samplesOf(motion.tool.cutter, cutter);
  }
  catch (const Standard_Failure&)
  {
    return kIpwModelBadEntity;
  }
  return model->samples.empty() ? kIpwModelNoTool : 0;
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
    // An empty list of pieces means there is nothing to sweep and answers false.
    const std::vector<TopoDS_Shape> swept = pieces(model, lower, upper, direction);
    *answer                               = !swept.empty() && overlaps(model, swept);
  }
  catch (const Standard_Failure&)
  {
    return kIpwModelBadEntity;
  }
  return 0;
}

std::vector<TopoDS_Shape> sweptHolder(const IPW_MODEL_s* model, const gp_Pnt& lower,
                                      const gp_Pnt& upper, const gp_Dir& direction)
{
  // The second setting widens the holder by a clearance in part units.
  const double radius = model->holder.radius + model->motion.settings[1] * model->scale;
  if (!model->holder.present || !(radius > 0.0))
    return {};
  // The holder's length plus the travel. A holder from 0.05 to 0.12 moved by 0.03 gives a cylinder
  // 0.10 high, starting 0.05 above the lower tip and ending at 0.15, where the holder's top stops.
  const double height = model->holder.high - model->holder.low + lower.Distance(upper);
  return {cylinderAlong(lower.Translated(gp_Vec(direction) * model->holder.low), direction, radius,
                        height)};
}
} // namespace

int IPW_MODEL_gouge_check(IPW_MODEL_s* model, const double from[3], const double to[3],
                          const double axis[3], bool* gouges)
{
  if (!model || !gouges)
    return kIpwModelNull;
  if (!model->cutter.present || model->samples.empty())
    return kIpwModelNoTool;
  gp_Pnt lower, upper;
  gp_Dir direction;
  if (!axialEnds(model, from, to, axis, lower, upper, direction))
    return kIpwModelMotionOffAxis;
  try
  {
    const LineCache& line = lineThrough(model, lower, direction);
    const gp_Vec     a(direction);
    // Levels are measured from the origin along the axis, as in the cached stretches, so the two
    // compare directly.
    const double     bottom = gp_Vec(lower.XYZ()).Dot(a);
    const double     top    = gp_Vec(upper.XYZ()).Dot(a) + model->cutter.high;
    *gouges                 = false;
    for (std::size_t i = 0; i < line.inside.size() && !*gouges; ++i)
      for (const auto& [low, high] : line.inside[i])
        if (std::min(high, top) - std::max(low, bottom + model->samples[i].lift) > 1e-9)
        {
          *gouges = true;
          break;
        }
  }
  catch (const Standard_Failure&)
  {
    return kIpwModelBadEntity;
  }
  return 0;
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
  // Keeps the nearest hit over all solids visited so far, making a solid's ray target on its first
  // use.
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
    // Both sets are searched, whatever the motion's kind.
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
  // The point is written only on a hit, back in part units.
  if (*hit)
  {
    point[0] = where.X() / model->scale;
    point[1] = where.Y() / model->scale;
    point[2] = where.Z() / model->scale;
  }
  return 0;
}

// Fills the box as the three minima followed by the three maxima, in part units, over both sets of
// solids. With nothing loaded it answers kIpwModelEmpty and leaves the box untouched.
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
