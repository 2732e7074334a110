/*
 * Makes, reads and edits persistent transform objects, which callers hold by tag. Creation and
 * copying both pass through XFORM_create_doubles, so a copy meets the same checks as new input.
 * The readers and setters turn the tag into a pointer with AskXform, which raises instead of
 * answering null. Writers finish all checking before they touch an object, so a raised error
 * leaves no half-written transform.
 */
#include "part/Xform.h"

#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/ObjectErrors.h"
#include "sys/Csys.h"
#include "sys/Error.h"

#include <cmath>

namespace Vorn
{
int             XFORM::ThisClassId = 0;
OM::AttributeId XFORM::m_originAttId, XFORM::m_matrixAttId, XFORM::m_scaleAttId;

XFORM* AskXform(tag_t xform)
{
  auto* x = OM::TagToTypedPointer<XFORM>(xform);
  if (!x)
    ERROR_RAISE(PartObjects::kErrorNotATransform, "tag %u names no transform", xform);
  return x;
}

namespace
{
bool finite3(const double* v)
{
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void checkFinite(const double* v, const char* what)
{
  if (!finite3(v))
    ERROR_RAISE(PartObjects::kErrorNotFinite, "transform %s (%g, %g, %g) is not finite", what, v[0],
                v[1], v[2]);
}

// The frame of x and y, or the error raised for input that gives none.
CSYS_s frameOf(const Math::Vector3& x, const Math::Vector3& y)
{
  // Tested before the frame is made, so that a NaN is reported as not finite rather than as a
  // degenerate frame.
  checkFinite(x.Data(), "X direction");
  checkFinite(y.Data(), "Y direction");
  CSYS_s csys;
  // A nonzero answer means no frame. For example, x (2, 0, 0) and y (1, 1, 0) give rows (1, 0, 0),
  // (0, 1, 0) and (0, 0, 1).
  if (CSYS_set_xy_directions(csys, x, y) != 0)
    ERROR_RAISE(PartObjects::kErrorDegenerateFrame,
                "X direction (%g, %g, %g) and Y direction (%g, %g, %g) give no frame: a zero "
                "vector or parallel directions",
                x.X(), x.Y(), x.Z(), y.X(), y.Y(), y.Z());
  return csys;
}

Math::Vector3 row(const XFORM* x, int r)
{
  // The matrix is stored row after row, so r must be 0 to 2; r = 1 reads elements 3, 4 and 5.
  return Math::Vector3(x->m_matrix.data() + 3 * r);
}
} // namespace

// The parents are ignored, since a transform is built from its own numbers alone. Only rows X and
// Y are handed on; Z is derived again from them.
tag_t XFORM::CopyWithParents(const std::vector<tag_t>&, tag_t owner) const
{
  return XFORM_create_doubles(owner, m_updateOption, Math::Point3(m_origin.data()), row(this, 0),
                              row(this, 1), m_scale);
}

namespace
{
// Registers the class during static initialisation; the comma expression only supplies a value for
// the constant.
[[maybe_unused]] const bool kRegistered = (RegisterXformClass(), true);
}

void RegisterXformClass()
{
  using namespace OM;
  using X                                   = XFORM;
  // The counts 3 and 9 must match the array sizes of the members, and a new persistent member
  // needs a row here.
  static const AttributeDescription kRows[] = {
      {&X::ThisClassId, &X::m_originAttId, "m_origin", nullptr, nullptr, 101,
       Member<&X::m_origin>(), 0x0, TypeWord(kTypeDouble, 3), 0},
      {&X::ThisClassId, &X::m_matrixAttId, "m_matrix", nullptr, nullptr, 102,
       Member<&X::m_matrix>(), 0x0, TypeWord(kTypeDouble, 9), 0},
      {&X::ThisClassId, &X::m_scaleAttId, "m_scale", nullptr, nullptr, 103, Member<&X::m_scale>(),
       0x0, TypeWord(kTypeDouble), 0},
  };
  // Being a function-local static, the registrant is built once, however often this function is
  // called.
  static const auto registrant = std::make_unique<ClassRegistrant>(
      X::kClassName, 0, nullptr, &X::ThisClassId, 2, 0x0, nullptr,
      static_cast<int>(std::size(kRows)), kRows, SmartObject::kClassName, "Vorn::SmartObject", 0,
      nullptr, 1, &CreateCallbackFor<X>, &SizeCallbackFor<X>, nullptr, 0x51A3E002u);
}
} // namespace Vorn

using Vorn::AskXform;

tag_t XFORM_create_doubles(tag_t owner, int updateOption, const Vorn::Math::Point3& origin,
                           const Vorn::Math::Vector3& x, const Vorn::Math::Vector3& y, double scale)
{
  Vorn::CheckUpdateOption(updateOption);
  Vorn::checkFinite(origin.Data(), "origin");
  const CSYS_s frame = Vorn::frameOf(x, y);
  // The finite test is needed for NaN, because NaN <= 0.0 is false and would slip through the
  // second test.
  if (!std::isfinite(scale) || scale <= 0.0)
    ERROR_RAISE(Vorn::PartObjects::kErrorBadScale, "transform scale %g is not above zero", scale);
  // Comes before CreateObject, which needs the class id that registration is given to fill.
  Vorn::RegisterSmartObjectClasses();
  auto* xform = static_cast<Vorn::XFORM*>(
      Vorn::OM::ObjectFactory::CreateObject(Vorn::XFORM::ThisClassId, 1, nullptr));
  xform->init_object(owner);
  xform->m_updateOption = updateOption;
  for (int i = 0; i < 3; ++i)
    xform->m_origin[i] = origin[i];
  for (int i = 0; i < 9; ++i)
    xform->m_matrix[i] = frame.matrix[i];
  xform->m_scale = scale;
  return xform->Tag();
}

Vorn::Math::Point3 XFORM_ask_point(tag_t xform)
{
  return Vorn::Math::Point3(AskXform(xform)->m_origin.data());
}

Vorn::Math::Vector3 XFORM_ask_x_direction(tag_t xform)
{
  return Vorn::row(AskXform(xform), 0);
}

Vorn::Math::Vector3 XFORM_ask_y_direction(tag_t xform)
{
  return Vorn::row(AskXform(xform), 1);
}

Vorn::Math::Vector3 XFORM_ask_z_direction(tag_t xform)
{
  return Vorn::row(AskXform(xform), 2);
}

double XFORM_ask_scale(tag_t xform)
{
  return AskXform(xform)->m_scale;
}

void XFORM_set_point(tag_t xform, const Vorn::Math::Point3& origin)
{
  Vorn::XFORM* x = AskXform(xform);
  Vorn::checkFinite(origin.Data(), "origin");
  // Logged after the checks but before the first write, so that undo gets the old origin.
  OM__log(x);
  for (int i = 0; i < 3; ++i)
    x->m_origin[i] = origin[i];
  UPDATE_log_object_changed(x, Vorn::kSmartObjectChangedFlags);
}

void XFORM_set_xy_directions(tag_t xform, const Vorn::Math::Vector3& x,
                             const Vorn::Math::Vector3& y)
{
  Vorn::XFORM* object = AskXform(xform);
  // Made in a local first: if the directions give no frame, this raises while the stored matrix is
  // still whole. Origin and scale stay as they are.
  const CSYS_s frame  = Vorn::frameOf(x, y);
  OM__log(object);
  for (int i = 0; i < 9; ++i)
    object->m_matrix[i] = frame.matrix[i];
  UPDATE_log_object_changed(object, Vorn::kSmartObjectChangedFlags);
}
