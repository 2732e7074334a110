/*
 * Creates points, arcs and ellipses as tagged objects and answers their type, position, centre and
 * orientation from the tag. The create functions check their input before asking the factory for
 * an object, so a raise leaves no half-filled curve behind. Arcs and ellipses go through one
 * shared template and differ in the frame their centre is stored in. Lookups cast the object
 * behind the tag: the point query raises on a wrong kind, while the curve queries return an error
 * code. The classes are registered during static initialisation, before creation reads their class
 * ids.
 */
#include "part/Curves.h"

#include "om/ClassRegistrant.h"
#include "om/Entity.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "part/ObjectErrors.h"
#include "sys/Error.h"
#include "sys/Mtx3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

namespace Vorn
{
namespace
{
class PT_point : public CSO
{
public:
  static constexpr const char*  kClassName  = "Vorn::PT_point";
  inline static int             ThisClassId = 0;
  inline static OM::AttributeId m_positionAttId;

  int ask_entity_type() const override { return ES_point_type; }

  std::array<double, 3> m_position{};
};

// What an arc and an ellipse share: the plane's orientation, the centre as the kind keeps it and
// two sizes (the radius twice for an arc, the semi-axes for an ellipse) and two angles.
class CurveEntity : public CSO
{
public:
  // Row by row: elements 0 to 2 are the plane's X axis, 3 to 5 its Y axis and 6 to 8 its normal.
  // The default is the identity.
  std::array<double, 9> m_matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<double, 3> m_centre{};
  std::array<double, 2> m_sizes{};
  std::array<double, 2> m_angles{};
};

class ARC_arc : public CurveEntity
{
public:
  static constexpr const char*  kClassName  = "Vorn::ARC_arc";
  inline static int             ThisClassId = 0;
  inline static OM::AttributeId m_matrixAttId, m_centreAttId, m_sizesAttId, m_anglesAttId;

  int ask_entity_type() const override { return ES_arc_type; }
};

class ELLIPSE_ellipse : public CurveEntity
{
public:
  static constexpr const char*  kClassName  = "Vorn::ELLIPSE_ellipse";
  inline static int             ThisClassId = 0;
  inline static OM::AttributeId m_matrixAttId, m_centreAttId, m_sizesAttId, m_anglesAttId;

  int ask_entity_type() const override { return ES_ellipse_type; }
};

// Attribute numbers are unique within the schema: each curve class has its own ten.
template <typename C> std::unique_ptr<OM::ClassRegistrant> registerCurve(std::uint32_t number)
{
  using namespace OM;
  // A static local of a template exists once per C, so arc and ellipse have separate tables, and
  // each outlives the call because the registrant is handed a pointer to it. Number 2 gives
  // attributes 521 to 524 and number 3 gives 531 to 534, clear of the point's 501.
  static const AttributeDescription kRows[] = {
      {&C::ThisClassId, &C::m_matrixAttId, "m_matrix", nullptr, nullptr, 500 + 10 * number + 1,
       Member<&C::m_matrix>(), 0x0, TypeWord(kTypeDouble, 9), 0},
      {&C::ThisClassId, &C::m_centreAttId, "m_centre", nullptr, nullptr, 500 + 10 * number + 2,
       Member<&C::m_centre>(), 0x0, TypeWord(kTypeDouble, 3), 0},
      {&C::ThisClassId, &C::m_sizesAttId, "m_sizes", nullptr, nullptr, 500 + 10 * number + 3,
       Member<&C::m_sizes>(), 0x0, TypeWord(kTypeDouble, 2), 0},
      {&C::ThisClassId, &C::m_anglesAttId, "m_angles", nullptr, nullptr, 500 + 10 * number + 4,
       Member<&C::m_angles>(), 0x0, TypeWord(kTypeDouble, 2), 0},
  };
  return std::make_unique<ClassRegistrant>(
      C::kClassName, 0, nullptr, &C::ThisClassId, number, 0x0, nullptr,
      static_cast<int>(std::size(kRows)), kRows, CSO::kClassName, "Vorn::Curves", 0, nullptr, 1,
      &CreateCallbackFor<C>, &SizeCallbackFor<C>, nullptr, 0xC0A5E002u + number);
}

void registerCurveClasses()
{
  using namespace OM;
  using P                                   = PT_point;
  static const AttributeDescription kRows[] = {
      {&P::ThisClassId, &P::m_positionAttId, "m_position", nullptr, nullptr, 501,
       Member<&P::m_position>(), 0x0, TypeWord(kTypeDouble, 3), 0},
  };
  // The static pointers keep the registrants alive until the program ends, and a second call would
  // not register again.
  static const auto point = std::make_unique<ClassRegistrant>(
      P::kClassName, 0, nullptr, &P::ThisClassId, 1, 0x0, nullptr,
      static_cast<int>(std::size(kRows)), kRows, CSO::kClassName, "Vorn::Curves", 0, nullptr, 1,
      &CreateCallbackFor<P>, &SizeCallbackFor<P>, nullptr, 0xC0A5E001u);
  static const auto arc     = registerCurve<ARC_arc>(2);
  static const auto ellipse = registerCurve<ELLIPSE_ellipse>(3);
}

// The comma expression runs the registration as part of initialising this constant. ThisClassId
// has its constant 0 before that, so the initial value cannot overwrite what registration stores.
[[maybe_unused]] const bool kRegistered = (registerCurveClasses(), true);

void checkFinite(const double* values, int n, const char* what)
{
  // Stops at the first bad value and reports its index. For "size or angle", indices 0 and 1 are
  // the sizes, 2 and 3 the angles.
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(values[i]))
      ERROR_RAISE(PartObjects::kErrorNotFinite, "%s value %d (%g) is not finite", what, i,
                  values[i]);
}

// Rows of unit length and at right angles, within the system tolerance.
void checkOrientation(const double m[9])
{
  // Comes first so that a NaN is reported as not finite and not as a frame that fails the
  // orthonormal test.
  checkFinite(m, 9, "orientation");
  if (!MTX3_is_ortho_normal(m))
    ERROR_RAISE(PartObjects::kErrorDegenerateFrame,
                "orientation (%g %g %g / %g %g %g / %g %g %g) is not orthonormal", m[0], m[1], m[2],
                m[3], m[4], m[5], m[6], m[7], m[8]);
}

// Shared path of ARC_create and ELLIPSE_create. C has to be the class registered under
// C::ThisClassId, because the static_cast of the new object is unchecked.
template <typename C>
tag_t createCurve(tag_t owner, const double matrix[9], const Math::Point3& centre, double a,
                  double b, double start, double end, bool ownCentre)
{
  checkOrientation(matrix);
  checkFinite(centre.Data(), 3, "centre");
  const double values[4] = {a, b, start, end};
  checkFinite(values, 4, "size or angle");
  // Zero is refused as well as negative sizes. The angles are only checked for being finite; their
  // order and range are stored as given.
  if (!(a > 0.0) || !(b > 0.0))
    ERROR_RAISE(PartObjects::kErrorBadScale, "curve size %g, %g is not above zero", a, b);
  auto* c = static_cast<C*>(OM::ObjectFactory::CreateObject(C::ThisClassId, 1, nullptr));
  c->init_object(owner);
  std::copy(matrix, matrix + 9, c->m_matrix.begin());
  // An arc's centre is turned into the curve's own coordinates. With rows (0,1,0), (-1,0,0),
  // (0,0,1), the absolute centre (5,2,0) is stored as (2,-5,0); h100 with the matrix from h110
  // gives (5,2,0) back.
  if (ownCentre)
    h100(centre.Data(), matrix, c->m_centre.data());
  else
    std::copy(centre.Data(), centre.Data() + 3, c->m_centre.begin());
  c->m_sizes  = {a, b};
  c->m_angles = {start, end};
  return c->Tag();
}

const CurveEntity* curveOf(tag_t curve)
{
  // Casting to the common base accepts both arcs and ellipses; a point or a null pointer gives
  // null, which callers must test.
  return dynamic_cast<const CurveEntity*>(TAG_ask_pointer_of_tag(curve));
}
} // namespace
} // namespace Vorn

using Vorn::CurveEntity;

tag_t PT_create(tag_t owner, const Vorn::Math::Point3& position)
{
  Vorn::checkFinite(position.Data(), 3, "point");
  auto* p = static_cast<Vorn::PT_point*>(
      Vorn::OM::ObjectFactory::CreateObject(Vorn::PT_point::ThisClassId, 1, nullptr));
  p->init_object(owner);
  for (int i = 0; i < 3; ++i)
    p->m_position[i] = position[i];
  return p->Tag();
}

Vorn::Math::Point3 PT_ask_position(tag_t point)
{
  const auto* p = dynamic_cast<const Vorn::PT_point*>(TAG_ask_pointer_of_tag(point));
  // Points share the error code of the curves, so the message is what tells the two apart.
  if (!p)
    ERROR_RAISE(Vorn::PartObjects::kErrorNotACurve, "tag %u names no point", point);
  return Vorn::Math::Point3(p->m_position.data());
}

tag_t ARC_create(tag_t owner, const double matrix[9], const Vorn::Math::Point3& centre,
                 double radius, double start, double end)
{
  // The radius fills both sizes, and the last argument asks for the centre in the arc's own
  // coordinates.
  return Vorn::createCurve<Vorn::ARC_arc>(owner, matrix, centre, radius, radius, start, end, true);
}

tag_t ELLIPSE_create(tag_t owner, const double matrix[9], const Vorn::Math::Point3& centre,
                     double major, double minor)
{
  // A full turn from 0 to 2 pi, with the centre left in absolute coordinates.
  return Vorn::createCurve<Vorn::ELLIPSE_ellipse>(owner, matrix, centre, major, minor, 0.0,
                                                  2.0 * std::numbers::pi, false);
}

int ES_ask_entity_type(tag_t entity)
{
  const auto* e = dynamic_cast<const RM_entity*>(TAG_ask_pointer_of_tag(entity));
  // Casts to RM_entity, a wider base than CurveEntity, so points and other entities answer through
  // their own override.
  return e ? e->ask_entity_type() : 0;
}

int ES_ask_centre_of_arc(tag_t curve, double centre[3])
{
  const CurveEntity* c = Vorn::curveOf(curve);
  // A null output pointer gives the same code as a wrong tag, and both are tested before anything
  // is written.
  if (!c || !centre)
    return Vorn::PartObjects::kErrorNotACurve;
  std::copy(c->m_centre.begin(), c->m_centre.end(), centre);
  return 0;
}

int ES_ask_matrix_values_of_entity(tag_t curve, double matrix[9])
{
  const CurveEntity* c = Vorn::curveOf(curve);
  if (!c || !matrix)
    return Vorn::PartObjects::kErrorNotACurve;
  std::copy(c->m_matrix.begin(), c->m_matrix.end(), matrix);
  return 0;
}

void h110(const double matrix[9], double derived[9])
{
  // The local copy lets derived be matrix itself: element 1 moves to 3 and 3 to 1, so writing in
  // place would lose one of them. The transpose undoes the mapping only because orientations are
  // orthonormal.
  double t[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      t[3 * j + i] = matrix[3 * i + j];
  std::copy(t, t + 9, derived);
}

void h100(const double v[3], const double matrix[9], double out[3])
{
  // Each row needs the whole of v, so results wait in r; writing out[0] directly would spoil v[0]
  // for the next rows when out is v.
  double r[3];
  for (int i = 0; i < 3; ++i)
    r[i] = matrix[3 * i] * v[0] + matrix[3 * i + 1] * v[1] + matrix[3 * i + 2] * v[2];
  std::copy(r, r + 3, out);
}
