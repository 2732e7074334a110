/*
 * Creates direction objects, copies them and reads their vector and origin back by tag. Creation
 * and copying share one function, so a copy passes the same checks as a new direction. Both
 * queries go through one lookup that raises when the tag is of another kind.
 */
#include "part/Dirr.h"

#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "part/ObjectErrors.h"
#include "sys/Error.h"
#include "sys/Tolerance.h"

#include <cmath>

namespace Vorn
{
int             DIRR::ThisClassId = 0;
OM::AttributeId DIRR::m_originAttId, DIRR::m_vectorAttId;

tag_t DIRR::CopyWithParents(const std::vector<tag_t>& parents, tag_t owner) const
{
  const tag_t copy = DIRR_create_doubles(owner, m_updateOption, Math::Point3(m_origin.data()),
                                         Math::Vector3(m_vector.data()));
  // Parents are set only when some are given; the update option, origin and vector have already
  // been carried over by the create call.
  if (!parents.empty())
    OM::TagToTypedPointer<DIRR>(copy)->SetParents(parents);
  return copy;
}

namespace
{
[[maybe_unused]] const bool kRegistered = (RegisterDirrClass(), true);

const DIRR* askDirr(tag_t direction)
{
  // Raises instead of returning null, so the ask functions can dereference the result directly.
  const auto* d = OM::TagToTypedPointer<DIRR>(direction);
  if (!d)
    ERROR_RAISE(PartObjects::kErrorNotADirection, "tag %u names no direction", direction);
  return d;
}
} // namespace

void RegisterDirrClass()
{
  using namespace OM;
  using D                                   = DIRR;
  static const AttributeDescription kRows[] = {
      {&D::ThisClassId, &D::m_originAttId, "m_origin", nullptr, nullptr, 401,
       Member<&D::m_origin>(), 0x0, TypeWord(kTypeDouble, 3), 0},
      {&D::ThisClassId, &D::m_vectorAttId, "m_vector", nullptr, nullptr, 402,
       Member<&D::m_vector>(), 0x0, TypeWord(kTypeDouble, 3), 0},
  };
  // Static, so repeated calls register once. SmartObject is named as the parent class, unlike the
  // plain curves, which name CSO.
  static const auto registrant = std::make_unique<ClassRegistrant>(
      D::kClassName, 0, nullptr, &D::ThisClassId, 5, 0x0, nullptr,
      static_cast<int>(std::size(kRows)), kRows, SmartObject::kClassName, "Vorn::SmartObject", 0,
      nullptr, 1, &CreateCallbackFor<D>, &SizeCallbackFor<D>, nullptr, 0x51A3E006u);
}
} // namespace Vorn

tag_t DIRR_create_doubles(tag_t owner, int updateOption, const Vorn::Math::Point3& origin,
                          const Vorn::Math::Vector3& direction)
{
  Vorn::CheckUpdateOption(updateOption);
  // Tested before the length, so a NaN or infinity gets its own error code.
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(origin[i]) || !std::isfinite(direction[i]))
      ERROR_RAISE(Vorn::PartObjects::kErrorNotFinite,
                  "direction (%g, %g, %g) at (%g, %g, %g) is not finite", direction.X(),
                  direction.Y(), direction.Z(), origin.X(), origin.Y(), origin.Z());
  // The length is compared with the system tolerance, and the vector is then stored unscaled: (0,
  // 0, 5) stays (0, 0, 5).
  if (direction.IsZero(EQ_ask_systol()))
    ERROR_RAISE(Vorn::PartObjects::kErrorDegenerateFrame, "direction (%g, %g, %g) is a zero vector",
                direction.X(), direction.Y(), direction.Z());
  // ThisClassId starts at 0 and registration is given its address, so registering has to come
  // before the id is read for CreateObject.
  Vorn::RegisterSmartObjectClasses();
  auto* d = static_cast<Vorn::DIRR*>(
      Vorn::OM::ObjectFactory::CreateObject(Vorn::DIRR::ThisClassId, 1, nullptr));
  d->init_object(owner);
  d->m_updateOption = updateOption;
  for (int i = 0; i < 3; ++i)
  {
    d->m_origin[i] = origin[i];
    d->m_vector[i] = direction[i];
  }
  return d->Tag();
}

Vorn::Math::Vector3 DIRR_ask_direction(tag_t direction)
{
  return Vorn::Math::Vector3(Vorn::askDirr(direction)->m_vector.data());
}

Vorn::Math::Point3 DIRR_ask_origin(tag_t direction)
{
  return Vorn::Math::Point3(Vorn::askDirr(direction)->m_origin.data());
}
