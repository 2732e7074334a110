/*
 * Turns placements and sizes in part units into kernel solids and applies them to a target body.
 * The make calls share one path: basisOf builds the scaled coordinate frame, the kernel creates
 * the body, and finish turns a failing code into text. Combine then runs the boolean with those
 * bodies as tools and accepts the outcome only when exactly one body results. No state is kept
 * here between calls; the error text comes from the kernel's own last error.
 */
#include "modl/ToolBodies.h"

#include "kernel/QBPlus.h"
#include "kernel/qb.h"

#include <algorithm>
#include <cmath>

namespace Vorn::Modl
{
namespace
{
// Needs axis.dir as a unit vector. Without xDir it starts from X, or from Y when the axis is
// within 0.9 of X, so that the projection below leaves a usable length. For the axis (0.6, 0,
// 0.8), along is 0.6, the remainder is (0.64, 0, -0.48), and normalising gives (0.8, 0, -0.6). An
// xDir parallel to the axis would leave a zero vector.
QB_AXIS2_sf_t basisOf(double factor, const Axis& axis, const double* xDir)
{
  QB_AXIS2_sf_t basis{};
  double        x[3] = {1.0, 0.0, 0.0};
  if (xDir)
    std::copy(xDir, xDir + 3, x);
  else if (std::fabs(axis.dir[0]) > 0.9)
    x[0] = 0.0, x[1] = 1.0;
  // Make the reference direction exactly perpendicular to the axis.
  const double along = x[0] * axis.dir[0] + x[1] * axis.dir[1] + x[2] * axis.dir[2];
  for (int i = 0; i < 3; ++i)
  {
    basis.location.coord[i] = axis.point[i] * factor;
    basis.axis.coord[i]     = axis.dir[i];
    x[i] -= along * axis.dir[i];
  }
  Normalise(x);
  std::copy(x, x + 3, basis.ref_direction.coord);
  return basis;
}

int finish(int code, std::string& message)
{
  if (code != 0)
    message = KernelMessage(code);
  return code;
}
} // namespace

// A zero vector stays as it is, which avoids a division by zero.
void Normalise(double v[3])
{
  const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (n > 0.0)
    for (int i = 0; i < 3; ++i)
      v[i] /= n;
}

std::string KernelMessage(int code)
{
  QB_ERROR_sf_t error{};
  QB_ERROR_ask_last(&error);
  std::string text = "kernel error " + std::to_string(code);
  if (error.message[0] != '\0')
    text += std::string(": ") + error.message;
  return text;
}

int MakeCylinder(double factor, const Axis& axis, double radius, double height, tag_t* body,
                 std::string& message)
{
  const QB_AXIS2_sf_t basis = basisOf(factor, axis, nullptr);
  return finish(QB_BODY_create_solid_cyl(radius * factor, height * factor, &basis, body), message);
}

int MakeCone(double factor, const Axis& axis, double radius, double height, double semiAngle,
             tag_t* body, std::string& message)
{
  // The half angle is passed on unscaled: scaling radius and height alike keeps the cone's shape.
  const QB_AXIS2_sf_t basis = basisOf(factor, axis, nullptr);
  return finish(
      QB_BODY_create_solid_cone(radius * factor, height * factor, semiAngle, &basis, body),
      message);
}

int MakeBlock(double factor, const Axis& axis, const double xDir[3], double x, double y, double z,
              tag_t* body, std::string& message)
{
  const QB_AXIS2_sf_t basis = basisOf(factor, axis, xDir);
  return finish(QB_BODY_create_solid_block(x * factor, y * factor, z * factor, &basis, body),
                message);
}

int Combine(tag_t target, const std::vector<tag_t>& tools, int function, std::string& message)
{
  QB_BODY_boolean_o_t options;
  options.function = function;
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  const int code = QB_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options,
                                     &tracking, &results);
  QB_TOPOL_track_r_f(&tracking);
  // The outcome is copied out first because the reports array belongs to results, which is
  // released before the checks below.
  const int        nBodies = results.n_bodies;
  const int        result  = results.result;
  std::vector<int> reports;
  for (int i = 0; i < results.n_reports; ++i)
    reports.push_back(results.reports[i].type);
  if (code == 0)
    QB_boolean_r_f(&results);
  if (code != 0)
  {
    DeleteBodies(tools);
    return finish(code, message);
  }
  if (result != QB_boolean_result_success)
  {
    // A refusal changes nothing: the input is at fault, not the amount of material.
    message = "the kernel refused the operation";
    // Reports 3 and 7 append " (report 3, 7)".
    for (std::size_t i = 0; i < reports.size(); ++i)
      message += (i == 0 ? " (report " : ", ") + std::to_string(reports[i]);
    if (!reports.empty())
      message += ")";
    return QB_ERROR_modelling_failed;
  }
  if (nBodies != 1)
  {
    message = nBodies == 0
                  ? "the operation leaves no material"
                  : "the operation splits the body into " + std::to_string(nBodies) + " pieces";
    return QB_ERROR_modelling_failed;
  }
  return 0;
}

double ReachAlong(double factor, tag_t body, const Axis& axis)
{
  QB_BOX_t box{};
  if (QB_TOPOL_find_box(body, &box) != 0)
    return 0.0;
  double reach = -1e300;
  // Bit i of corner picks the upper or lower box bound on coordinate i: corner 5 (binary 101)
  // takes upper x, lower y and upper z. The box encloses the body, so the answer can exceed its
  // true reach.
  for (int corner = 0; corner < 8; ++corner)
  {
    double d = 0.0;
    for (int i = 0; i < 3; ++i)
    {
      const double c = ((corner >> i) & 1) ? box.coord[3 + i] : box.coord[i];
      d += (c / factor - axis.point[i]) * axis.dir[i];
    }
    reach = std::max(reach, d);
  }
  return reach;
}

void DeleteBodies(const std::vector<tag_t>& bodies)
{
  for (tag_t b : bodies)
  {
    logical alive = false;
    if (b != NULL_TAG && QB_ENTITY_is(b, &alive) == 0 && alive)
      QB_ENTITY_delete(1, &b);
  }
}
} // namespace Vorn::Modl
