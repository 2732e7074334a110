// Tool checks of older hole making: whether the operation's tool reaches every hole's depth with
// its flutes and before its holder, whether the holder hits the part on the way down, the deepest
// hole and the resize of an oversize tool.
#include "feature_groups/hmop.h"

#include "cam/Cutter.h"
#include "cam/CutterHolder.h"
#include "cam/Hmop.h"
#include "cam/Opr.h"
#include "cam/ToolPathChecker.h"
#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/hmop_internal.h"
#include "kernel/IpwModel.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/Memory.h"
#include "sys/Tolerance.h"

#include <algorithm>
#include <cmath>

using Vorn::FBM_geom_data;
using Vorn::NCFEAT;
using Vorn::Math::Point3;
using Vorn::Math::Vector3;

namespace
{
// A parameter with status 2 counts as false without being read, and so does one whose read fails.
bool isTrue(const PARAM* operation, int index)
{
  bool value = false;
  return operation->ask_param_status(index) != 2 && operation->ask_logical_value(index, &value) &&
         value;
}

double length(const PARAM* operation, int index)
{
  double value = 0.0;
  operation->ask_double_value(index, &value);
  return value;
}

double toolSize(const CUTTER* tool)
{
  double size = 0.0;
  tool->ask_double_value(tool->ask_subtype() == 12 ? 1176 : 1000, &size);
  return size;
}

// The change is signed: a negative one shrinks the tool, and 0.0 asks for a shape without a change
// of size. Tools of type 2 need the drill variant.
TOOL_s* resized(const CUTTER* tool, double change)
{
  return tool->ask_type() == 2 ? CUTTER_resize_drill(tool, change, false)
                               : CUTTER_resize(tool, change);
}

// The tool shapes of one validity check, freed with it.
struct Shapes
{
  CMEM_pool_s* pool     = nullptr;
  TOOL_s*      shape[6] = {};
  TOOL_s*      holder   = nullptr;
  TPC_s*       checker  = nullptr;
  CPOS_s*      cutter   = nullptr;

  // Runs on each return of HMOP_is_tool_valid, early ones included. The checker and the cutter
  // position have no delete of their own because they are built on the pool, which goes last.
  ~Shapes()
  {
    for (TOOL_s* s : shape)
      TOOL_delete(s);
    TOOL_delete(holder);
    if (pool)
      CMEM_private_delete_pool(pool);
  }
};

// Positions the tool shape from 1000 above the top down the axis against the list; the tip's
// signed distance below the top.
bool position(Shapes& shapes, TOOL_s* tool, const Point3& top, const Vector3& axis,
              RING_header_s* list, double* below, tag_t* touched = nullptr)
{
  if (!tool || !list || CAMGEOM_ask_list_entities(list).empty())
    return false;
  TPC_set_tool(shapes.checker, tool);
  // With the top at z = 0 and the axis along +z, the tool starts at z = 1000 and moves along -z. A
  // tip that stops at z = -25 gives below = 25; one held up at z = 5 gives -5, so a negative value
  // means the tool stopped above the top.
  const Point3  start = top + axis * 1000.0;
  const Vector3 down  = -axis;
  if (!CPOS_set(shapes.cutter, start.Data(), axis.Data(), down.Data()) ||
      !TPC_position_cutter(shapes.checker, shapes.cutter, list))
    return false;
  Point3 tip;
  CPOS_ask_point(shapes.cutter, tip.Data());
  *below = Vorn::Math::Dot(top - tip, axis);
  if (touched)
    *touched = CPOS_ask_contact_entity(shapes.cutter);
  return true;
}

// Measures the depth from top that the flutes must cover. A hole with faces is probed by lowering
// the tool onto its geometry; manual holes, holes without faces and depth by distance use a
// computed point instead. Where no depth can be found the result is 0.0, which a flute length
// above zero satisfies.
double neededDepth(HMOP* operation, NCFEAT* feature, Shapes& shapes, const Point3& top,
                   bool ipwUsed)
{
  Vector3 axis;
  if (!HMOP_ask_hole_axis(operation, feature, &axis))
    return 0.0;
  const double   shoulder = HmopDetail::Shoulder(operation);
  FBM_geom_data* data     = HMOP_ask_fbm_geom_data(operation);
  int            faces    = 0;
  tag_t*         list     = nullptr;
  feature->ask_list_of_faces(&faces, &list);
  SM_free(list);
  bool byDistance = false;
  // The block ends the working feature's scope before the probing below; the distance branch sets
  // up its own.
  if (data)
  {
    HmopDetail::WorkingFeature working(data, feature->Tag());
    byDistance = HmopDetail::UsesDepthByDistance(operation);
  }
  if (!Vorn::HMOP_is_manual_hole(operation) && faces > 0 && !byDistance)
  {
    HmopDetail::FeatureList items(operation, feature, axis, true);
    double                  below   = 0.0;
    tag_t                   touched = NULL_TAG;
    // Without a contact, the depth is built from the feature's height. For a height of 20,
    // parameter 851 of 2 and a shoulder of 3 it is 25; if the in-process top lies 5 above the
    // hole's top, those 5 are added, giving 30, because depth is counted from the top passed in.
    if (!position(shapes, shapes.shape[1], top, axis, items.Ring(), &below, &touched))
    {
      bool         failed = false;
      const double height = NCFEAT_ask_feature_height(feature, &axis, &failed);
      if (failed)
        return 0.0;
      double depth = height + length(operation, 851) + shoulder;
      Point3 holeTop;
      if (ipwUsed && HMOP_ask_hole_top(operation, feature, &holeTop))
        depth += Vorn::Math::Dot(top - holeTop, axis);
      return depth;
    }
    if (touched == NULL_TAG)
      return 0.0;
    double         at  = 0.0;
    // The entity that stopped the first shape is put alone in a list and measured again with the
    // shape that was not resized; the delta is given to the item instead.
    RING_header_s* one = CAMGEOM_create_list();
    CAMGEOM_init_item(CAMGEOM_create_item(one), touched, HMOP_ask_delta(operation),
                      CAMGEOM_hole_none, MATERIAL_SIDE_none);
    const bool hit = position(shapes, shapes.shape[4], top, axis, one, &at);
    CAMGEOM_delete_list(one);
    // Parameter 852 shortens the depth, but never below zero: a stop at 12 with 15 to take off
    // gives 0.
    return hit ? std::max(0.0, at - length(operation, 852)) : 0.0;
  }
  if (!data)
    return 0.0;
  HmopDetail::WorkingFeature working(data, feature->Tag());
  Point3                     point;
  if (!HmopDetail::DepthByDistance(operation, feature, &point))
    return 0.0;
  return top.Distance(point) + shoulder;
}

// Starts from the cutting depth and raises it where the holder would hit part or check geometry.
// Without a hole axis the depth itself is returned.
double neededLength(HMOP* operation, NCFEAT* feature, Shapes& shapes, const Point3& top,
                    double depth)
{
  Vector3 axis;
  if (!HMOP_ask_hole_axis(operation, feature, &axis))
    return depth;
  const double tol    = EQ_ask_number_tolerance();
  double       needed = depth;
  for (RING_header_s* list : {HMOP_ask_part_geom(operation), HMOP_ask_check_geom(operation)})
  {
    double below = 0.0;
    // The tool is stopped before it reaches the depth, so no length can help; 1e19 is larger than
    // a real tool's height and makes the caller's comparison fail.
    if (position(shapes, shapes.shape[3], top, axis, list, &below) && below < depth - tol)
      return 1e19;
  }
  for (RING_header_s* list : {HMOP_ask_part_geom(operation), HMOP_ask_check_geom(operation)})
  {
    double below = 0.0;
    // Only a holder held up above the top adds length. With a depth of 30 and the holder stopped
    // 12 above the top, below is -12 and the tool needs 30 + 12 = 42.
    if (position(shapes, shapes.holder, top, axis, list, &below) && below < -tol)
      needed = std::max(needed, depth - below);
  }
  return needed;
}
} // namespace

bool HMOP_is_oversize_tool(HMOP* operation)
{
  return operation && isTrue(operation, 1822);
}

double HMOP_ask_resize_of_oversize_tool(HMOP* operation)
{
  if (!operation || !operation->ask_cutter() || !HMOP_is_oversize_tool(operation))
    return 0.0;
  double percent = 0.0;
  if (operation->ask_param_status(1823) == 2 || !operation->ask_double_value(1823, &percent))
    return 0.0;
  // Negative, because the checks use a smaller tool: 10 percent of a size of 20 gives -2.
  return -(percent / 100.0 * toolSize(operation->ask_cutter()));
}

bool HMOP_is_check_flute_length(HMOP* operation)
{
  return operation && isTrue(operation, 5220);
}

bool HMOP_is_check_tool_length(HMOP* operation)
{
  return operation && isTrue(operation, 5221);
}

// The order of the early answers counts: with no check requested, no operation or no holes there
// is nothing to fail, so a null tool is invalid only when holes are to be checked. One hole that
// fails decides the result.
bool HMOP_is_tool_valid(HMOP* operation, CUTTER* tool, bool checkFlutes, bool checkLength,
                        bool useIpwTop)
{
  if (!checkFlutes && !checkLength)
    return true;
  if (!operation)
    return true;
  const std::vector<tag_t> features = HMOP_ask_features(operation);
  if (features.empty())
    return true;
  if (!tool)
    return false;
  Shapes shapes;
  shapes.pool = CMEM_private_create_pool(1024, "HMOP_is_tool_valid");
  if (!shapes.pool)
    return false;
  const double delta = HMOP_ask_delta(operation);
  const double resize =
      HMOP_is_oversize_tool(operation) ? HMOP_ask_resize_of_oversize_tool(operation) : 0.0;
  // With an oversize change of -2 and a delta of 0.5, this shape is changed by -2.5, while shape 3
  // and the holder take only the delta, -0.5.
  shapes.shape[1] = resized(tool, resize - delta);
  shapes.shape[2] = resized(tool, resize - delta);
  shapes.shape[3] = resized(tool, -delta);
  shapes.shape[4] = resized(tool, 0.0);
  shapes.shape[5] = resized(tool, 0.0);
  shapes.holder   = CUTTER_create_holder_shape(tool, -delta);
  shapes.checker  = TPC_create(shapes.pool, shapes.shape[1]);
  shapes.cutter =
      shapes.checker ? CPOS_create(shapes.checker, DRPOS_create(shapes.checker)) : nullptr;
  // Shape 3 and the holder may be null: position() then returns false and neededLength skips that
  // test.
  if (!shapes.cutter || !shapes.shape[1] || !shapes.shape[2] || !shapes.shape[4])
    return false;
  for (const tag_t tag : features)
  {
    auto* feature = dynamic_cast<NCFEAT*>(TAG_ask_pointer_of_tag(tag));
    if (!feature)
      continue;
    Point3 top;
    // The in-process top is preferred; when it is not wanted or not found, the hole's own top is
    // used, and a hole with neither is skipped.
    bool   ipwUsed = useIpwTop && HMOP_ask_ipw_top(operation, feature, tool, &top);
    if (!ipwUsed && !HMOP_ask_hole_top(operation, feature, &top))
      continue;
    const double depth = neededDepth(operation, feature, shapes, top, ipwUsed);
    // The length must be strictly greater: flutes of 30 for a depth of 30 fail.
    if (checkFlutes && !(CUTTER_ask_flute_length(tool) > depth))
      return false;
    if (checkLength &&
        !(CUTTER_ask_maximum_height(tool) > neededLength(operation, feature, shapes, top, depth)))
      return false;
  }
  return true;
}

bool HMOP_is_holder_collide_with_geometry(HMOP* operation, NCFEAT* feature)
{
  if (!operation || !isTrue(operation, 5550))
    return false;
  CUTTER* tool = operation->ask_cutter();
  if (!tool)
    ERROR_internal(__FILE__, __LINE__, "Fail to get the tool -- NULL cutter ");
  Point3  clearance, depth;
  Vector3 axis;
  // Without the positions and the axis the motion cannot be checked, so the answer is a collision.
  if (!feature || !HMOP_ask_clr_pos(operation, feature, &clearance) ||
      !HMOP_ask_hole_axis(operation, feature, &axis) ||
      !HMOP_ask_cut_depth_point(operation, feature, &depth))
    return true;
  HMOP_geom_s* geom = HmopDetail::Record(operation);
  if (!geom->geom_model)
    geom->geom_model =
        IPW_MODEL_create(PART_ask_part_to_kernel_scale(PART_ask_part_of_object_p(operation)));
  // The model is kept in the operation's record and loaded once for later calls. The flag is set
  // last, so a load that fails part way is tried again next time.
  if (!geom->geom_model_loaded)
  {
    const std::vector<tag_t> part  = CAMGEOM_ask_list_entities(HMOP_ask_part_geom(operation));
    const std::vector<tag_t> check = CAMGEOM_ask_list_entities(HMOP_ask_check_geom(operation));
    if (IPW_MODEL_load_geom(geom->geom_model, part, check) != 0)
      return false;
    if (HMOP_is_use_IPW(operation) &&
        IPW_MODEL_load_prior_ipw(geom->geom_model, OPR_ask_prior_ipw(operation)) != 0)
      return false;
    geom->geom_cutter       = CUTTER_resize(tool, 0.0);
    geom->geom_holder       = CUTTER_create_holder_shape(tool, 0.0);
    geom->geom_model_loaded = true;
  }
  if (!geom->geom_cutter)
    return false;
  IPW_MODEL_motion_s motion;
  motion.kind        = HMOP_is_use_IPW(operation) ? 3 : 2;
  motion.tool.cutter = geom->geom_cutter->solid;
  motion.tool.holder = geom->geom_holder ? geom->geom_holder->solid : NULL_TAG;
  motion.flags       = 10;
  motion.settings[1] = length(operation, 5233);
  motion.code        = 108;
  motion.tolerance   = 1e-10;
  bool collides      = false;
  // The motion must be set before the collision query, and a failure of either counts as a
  // collision.
  if (IPW_MODEL_set_motion_info(geom->geom_model, motion) != 0 ||
      IPW_MODEL_holder_collision(geom->geom_model, clearance.Data(), depth.Data(), axis.Data(),
                                 &collides) != 0)
    return true;
  return collides;
}

// Compares plain feature heights along each hole's axis, without the shoulder or the allowances of
// neededDepth. Holes without an axis or a height are passed over; 0.0 when none remains.
double HMOP_ask_maximum_hole_depth(HMOP* operation)
{
  double deepest = 0.0;
  for (const tag_t tag : HMOP_ask_features(operation))
  {
    auto*   feature = dynamic_cast<NCFEAT*>(TAG_ask_pointer_of_tag(tag));
    Vector3 axis;
    if (!feature || !HMOP_ask_hole_axis(operation, feature, &axis))
      continue;
    bool         failed = false;
    const double height = NCFEAT_ask_feature_height(feature, &axis, &failed);
    if (!failed)
      deepest = std::max(deepest, height);
  }
  return deepest;
}
