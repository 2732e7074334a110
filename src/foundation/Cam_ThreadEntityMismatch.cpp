/*
 * Decides whether a thread feature and its linked model entity have drifted apart. The feature
 * needs a pitch value of its own and a linked entity; the entity's descriptor then either settles
 * the answer or leads to a comparison of both frames.
 */
#include "foundation/Cam_ThreadEntityMismatch.h"

#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IFeatureThread.h"
#include "foundation/Cam_LinkedEntity.h"
#include "foundation/schema/Schema.h"
#include "kernel/EntityInterrogator.h"
#include "part/Attribute.h"
#include "part/AttributeValue.h"
#include "sys/Tolerance.h"

#include <cmath>

namespace Vorn::Cam
{
namespace
{
constexpr int kThreadDescriptor = 4;

bool hasOwnDouble(const IAttribute* attribute)
{
  const auto* value =
      attribute ? dynamic_cast<const IValueDouble*>(attribute->GetValue()) : nullptr;
  return value && value->IsSet();
}
} // namespace

bool IsThreadEntityMismatch(const IFeatureThread* thread)
{
  if (!thread || !hasOwnDouble(thread->GetThreadPitch()))
    return false;
  // The interrogator is built from the IFeature side of the same object; without that interface
  // the answer is false.
  const auto* feature =
      Schema::GetInterface<IFeature>(const_cast<OM::Object*>(thread->GetBaseOMObject()));
  const std::unique_ptr<IEntityInterrogator> interrogator =
      feature ? CreateLinkedEntityInterrogator(feature) : nullptr;
  if (!interrogator)
    return false;
  EntityDescriptor descriptor;
  interrogator->GetDescriptor(descriptor);
  if (descriptor.kind != kThreadDescriptor)
    return !descriptor.flag1 && descriptor.flag2;
  // Here flag2 is the answer: set, with flag1 clear, means a mismatch; clear means none.
  if (!descriptor.flag1 || !descriptor.flag2)
    return descriptor.flag2;
  double        position[3] = {0, 0, 0}, axis[3] = {0, 0, 0};
  Math::Point3  origin;
  Math::Vector3 z;
  interrogator->GetPosition(position);
  interrogator->GetAxisZ(axis);
  feature->GetPosition(origin);
  feature->GetAxisZ(z);
  const double tol = EQ_ask_length_tolerance();
  // Components are compared one by one, so with a tolerance of 0.01 a shift of 0.02 along x alone
  // is a mismatch.
  for (int i = 0; i < 3; ++i)
    if (std::abs(position[i] - origin[i]) > tol || std::abs(axis[i] - z[i]) > tol)
      return true;
  return false;
}
} // namespace Vorn::Cam
