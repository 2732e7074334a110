#pragma once
// Kernel tool bodies of the modelling records: cylinders, cones and blocks placed on an axis, the
// boolean that applies them to a record's target body, and the kernel's last error as text.
//
// Positions and lengths are given in part units and scaled by the factor handed in; directions are
// unit vectors. Every call answers 0 or the kernel's QB_ERROR code, with message set to the
// kernel's last error on failure.

#include "sys/Types.h"

#include <string>
#include <vector>

namespace Vorn::Modl
{
struct Axis
{
  double point[3];
  double dir[3];
};

int MakeCylinder(double factor, const Axis& axis, double radius, double height, tag_t* body,
                 std::string& message);
// Radius at the axis point, widening along the axis by semiAngle (radians) over height.
int MakeCone(double factor, const Axis& axis, double radius, double height, double semiAngle,
             tag_t* body, std::string& message);
// A block standing on the axis point, centred on it across, xDir its length direction.
int MakeBlock(double factor, const Axis& axis, const double xDir[3], double x, double y, double z,
              tag_t* body, std::string& message);
// Subtracts or unites the tools with the target in one operation; the result must be one body.
int Combine(tag_t target, const std::vector<tag_t>& tools, int function, std::string& message);
// How far the body reaches along dir from point (part units; negative when it lies behind).
double ReachAlong(double factor, tag_t body, const Axis& axis);
// Deletes bodies, ignoring dead tags.
void DeleteBodies(const std::vector<tag_t>& bodies);

std::string KernelMessage(int code);
void        Normalise(double v[3]);
} // namespace Vorn::Modl
