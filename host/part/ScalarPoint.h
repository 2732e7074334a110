#pragma once
// Scalars and points driven by expressions: the associative geometry that CAM objects keep where
// a value came from a rule or a user's formula (a start point, a clearance point).
//
// A scalar (SCALAR) is a smart object whose one parent is a number expression; its value is the
// expression's value in the part's default unit of the expression's measure (part units for a
// length). A point (SMART_POINT, entity type 2) is a smart object of three scalars, its
// coordinates in part units. Both re-evaluate when a parent changes (update options 1 and 2), are
// stored with the part and taken back by undo like any other object.
//
// The host's expression collection (the unjournalled automation interface
// "ZQOpen.ExpressionCollection", operation "CreateWithUnits": part, value text, unit name) records
// each call (part/Zor.h) and makes a number expression of a new name ("p1", "p2", ... the first
// free in the part) from the text. It answers NULL_TAG, making nothing, for a text that is no
// finite number, a unit of another measure than length or angle, or a null interface.
//
// Bad tags raise kErrorNotAnExp (UserAttribute.h) or kErrorNotASmartObject (ObjectErrors.h) and
// make nothing.

#include "part/SmartObject.h"
#include "sys/Point3.h"
#include "sys/UString.h"

#include <array>

namespace Vorn
{
namespace Part
{
class Unit;
}
namespace ZOR
{
class Interface;
}

class SCALAR : public SmartObject
{
public:
  static constexpr const char* kClassName = "Vorn::SCALAR";
  static int                   ThisClassId;
  static OM::AttributeId       m_valueAttId;

  void  Evaluate() override;
  tag_t CopyWithParents(const std::vector<tag_t>& parents, tag_t owner) const override;

  double m_value = 0.0;
};

class SMART_POINT : public SmartObject
{
public:
  static constexpr const char* kClassName = "Vorn::SMART_POINT";
  static int                   ThisClassId;
  static OM::AttributeId       m_coordinatesAttId;

  int   ask_entity_type() const override { return 2; }
  void  Evaluate() override;
  tag_t CopyWithParents(const std::vector<tag_t>& parents, tag_t owner) const override;

  std::array<double, 3> m_coordinates{};
};

void RegisterScalarPointClasses();
} // namespace Vorn

// The text an expression is given for a value: up to 15 significant digits ("25", "0.1",
// "-3.25e-07"); "0" for minus zero.
Vorn::UString EXP_format_value(double value);

tag_t ZOR_ExpressionCollection_CreateWithUnits(Vorn::ZOR::Interface* collection, tag_t part,
                                               const Vorn::UString&    value,
                                               const Vorn::Part::Unit* unit);

// A scalar of a number expression, in the expression's part. Raises kErrorNotAnExp for anything
// else, kErrorBadUpdateOption for an option outside 0 .. 2.
tag_t  SCALAR_create_exp(tag_t expression, int updateOption);
double SCALAR_ask_value(tag_t scalar); // raises kErrorNotASmartObject for anything else
// A point of three scalars, in the part of the first. Raises kErrorNotASmartObject when one is
// no scalar.
tag_t              POINT_create_three_scalars(tag_t x, tag_t y, tag_t z, int updateOption);
Vorn::Math::Point3 POINT_ask_coordinates(tag_t point); // part units
