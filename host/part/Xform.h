#pragma once
// Transforms (XFORM): the placement a coordinate system is built on, an origin, an ortho-normal
// right-handed orientation and a scale, in part units.
//
// A transform is a persistent smart object of the part (schema "Vorn::SmartObject"). Its frame is
// kept the way CSYS_set_xy_directions (sys/Csys.h) makes one: X keeps the direction it was given,
// Y is turned in the plane of x and y until it is perpendicular to X, Z = X x Y. So a frame read
// back from a transform equals the one the host's frame arithmetic computes from the same input.
//
// Every write logs the transform for undo, then reports it changed (kSmartObjectChangedFlags): the
// coordinate systems on it follow in the next update, or at once through
// SO_update_called_from_replace. Bad input raises (ObjectErrors.h) and changes nothing:
// kErrorNotATransform for a tag that names no transform, kErrorNotFinite for a NaN or infinite
// coordinate, kErrorDegenerateFrame for a zero X or Y or two parallel ones (within
// EQ_ask_angle_tolerance), kErrorBadScale for a scale not above zero.

#include "part/SmartObject.h"
#include "sys/Point3.h"
#include "sys/Vector3.h"

#include <array>

namespace Vorn
{
class XFORM : public SmartObject
{
public:
  static constexpr const char* kClassName = "Vorn::XFORM";
  static int                   ThisClassId;
  static OM::AttributeId       m_originAttId, m_matrixAttId, m_scaleAttId;

  tag_t CopyWithParents(const std::vector<tag_t>& parents, tag_t owner) const override;

  std::array<double, 3> m_origin{};
  std::array<double, 9> m_matrix{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0}; // rows X, Y, Z
  double                m_scale = 1.0;
};

XFORM* AskXform(tag_t xform); // raises kErrorNotATransform
void   RegisterXformClass();
} // namespace Vorn

// A new transform in the part of owner (the work part for NULL_TAG). Answers its tag.
tag_t XFORM_create_doubles(tag_t owner, int updateOption, const Vorn::Math::Point3& origin,
                           const Vorn::Math::Vector3& x, const Vorn::Math::Vector3& y,
                           double scale);

Vorn::Math::Point3  XFORM_ask_point(tag_t xform);
Vorn::Math::Vector3 XFORM_ask_x_direction(tag_t xform);
Vorn::Math::Vector3 XFORM_ask_y_direction(tag_t xform);
Vorn::Math::Vector3 XFORM_ask_z_direction(tag_t xform);
double              XFORM_ask_scale(tag_t xform);

void XFORM_set_point(tag_t xform, const Vorn::Math::Point3& origin);
// X and Y need be neither unit nor orthogonal; Z is derived (right-handed).
void XFORM_set_xy_directions(tag_t xform, const Vorn::Math::Vector3& x,
                             const Vorn::Math::Vector3& y);
