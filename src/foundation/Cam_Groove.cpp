/*
 * Implements the in-process feature that stands for a groove in a GrooveMilling operation. The
 * factory creates the object and initialises it from an owner or from a machining feature with its
 * operation; Clone goes through the same factory. Orientation is found by comparing the feature's
 * own Z axis with that of the underlying groove, read through a GrooveAdapter. Several methods
 * first check that the operation really is a GrooveMilling one.
 */
#include "foundation/Cam_Groove.h"

#include "cam/Opr.h"
#include "engine/DBC.h"
#include "foundation/Cam_GrooveAdapter.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <cmath>

namespace Vorn::Cam
{
int Groove::ThisClassId = 0;

namespace
{
bool isGrooveMilling(const OPR* operation)
{
  // A null operation gives a null cast, so a feature without an operation counts as not groove
  // milling.
  return dynamic_cast<const GrooveMilling*>(operation) != nullptr;
}
// Parts saved before release 52 may still hold grooves of other operations legitimately.
constexpr int kFirstReleaseWithRadialGrooves = 52;
} // namespace

void Groove::checkMigrated() const
{
  DBC_ASSERT(isGrooveMilling(GetOperation()), "Unmigrated radial groove?");
}

void Groove::InitCreateFeature(const IMachiningFeature* feature, const OPR* operation)
{
  DBC_ASSERT(isGrooveMilling(operation),
             "OM::DynamicCast<const GrooveMilling>(pOperation) != nullptr");
  GrooveFeature::InitCreateFeature(feature, operation, "ZQGROOVE");
}

bool Groove::IsRelevantParamIndex(int index) const
{
  if (!isGrooveMilling(GetOperation()))
  {
    // The release decides whether another operation type is reported: a part of release 51 is let
    // through, one of release 52 is checked. An object that belongs to no part is checked as well.
    const tag_t part = PART_ask_part_of_object_p(this);
    if (part == NULL_TAG || PART_ask_release_number_p(part) >= kFirstReleaseWithRadialGrooves)
      checkMigrated();
  }
  return index == 3018 || GrooveFeature::IsRelevantParamIndex(index);
}

void Groove::GetRotationOffset(double& angle) const
{
  checkMigrated();
  // Half a turn in radians, the same for every groove; the caller's value is overwritten.
  angle = 3.141592653589793;
}

void Groove::DoFlipDirection(bool keepReference, bool overrides)
{
  // The base class flips first, so the operation is told about the geometry change when the new
  // direction is in place. Without overrides, or for an operation that is not a PMOP, no
  // notification is sent from here.
  GrooveFeature::DoFlipDirection(keepReference, overrides);
  if (overrides)
    if (auto* planar = dynamic_cast<PMOP*>(GetOperation()))
      PMOP_notify_geom_change_of_type(planar, 1202);
}

IFeature* Groove::Clone(OM::TaggedObject*) const
{
  try
  {
    // Builds a new feature from the same machining feature and operation; the owner argument is
    // not used. A host error becomes a null result, which callers must expect, while other
    // exception types pass through.
    return GrooveFactory::CreateFeature(GetFeature(), GetOperation());
  }
  catch (const Error::Exception&)
  {
    return nullptr;
  }
}

void Groove::GetInterferingPredecessors(std::vector<IInProcessFeature*>& out) const
{
  std::vector<IInProcessFeature*> all;
  GetAllPredecessors(all);
  // Appends the predecessors that are grooves themselves, in the order the base query gave them.
  for (IInProcessFeature* f : all)
    if (f && dynamic_cast<Groove*>(f->GetBaseOMObject()))
      out.push_back(f);
}

Groove* GrooveFactory::CreateFeature(OM::TaggedObject* owner)
{
  Groove* feature = Schema::NewObject<Groove>();
  feature->InitCreateFeature(owner);
  return feature;
}

Groove* GrooveFactory::CreateFeature(const IMachiningFeature* machiningFeature,
                                     const OPR*               operation)
{
  Groove* feature = Schema::NewObject<Groove>();
  feature->InitCreateFeature(machiningFeature, operation);
  return feature;
}

namespace
{
constexpr double kAxisTolerance = 1e-6;

double dot(const Math::Vector3& a, const Math::Vector3& b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

IInProcessFeature::SenseStatus Groove::GetSenseFromAlignment() const
{
  Math::Vector3 own{}, groove{};
  if (!GetAxisZ(own))
    own = Math::Vector3{};
  auto adapter = GrooveAdapter::CreateAdapter(Schema::GetInterface<IFeature>(GetFeatureImpl()));
  DBC_ASSERT(adapter != nullptr, "spGrooveAdapter");
  // An axis that can't be read becomes the zero vector. Its dot product is 0, so the result is
  // undefined once the length checks below have reported it.
  if (!adapter || !adapter->GetAxisZ(groove))
    groove = Math::Vector3{};
  DBC_ASSERT(std::abs(std::sqrt(dot(own, own)) - 1.0) <= kAxisTolerance,
             "EQ_is_eq(axisZIPF.Length(), 1.0, MFGFTR_TOLERANCE_ANGLE)");
  DBC_ASSERT(std::abs(std::sqrt(dot(groove, groove)) - 1.0) <= kAxisTolerance,
             "EQ_is_eq(axisZGroove.Length(), 1.0, MFGFTR_TOLERANCE_ANGLE)");
  // For unit vectors this is the cosine of the angle between them: 1 is aligned, -1 is reversed,
  // and perpendicular axes give 0, which is undefined. The tolerance applies to the cosine, so it
  // allows an angle of about 0.0014 radians.
  const double d = dot(own, groove);
  if (std::abs(d - 1.0) <= kAxisTolerance)
    return SENSE_ALIGNED;
  if (std::abs(d + 1.0) <= kAxisTolerance)
    return SENSE_REVERSED;
  return SENSE_UNDEFINED;
}

bool Groove::IsReversed() const
{
  checkMigrated();
  auto adapter = GrooveAdapter::CreateAdapter(Schema::GetInterface<IFeature>(GetFeatureImpl()));
  Math::Vector3 own{}, groove{};
  if (!adapter || !GetAxisZ(own) || !adapter->GetAxisZ(groove))
    return false;
  // Looser than GetSenseFromAlignment: an angle clearly over 90 degrees is enough. A dot product
  // of -0.5 is reversed here but undefined there. A missing adapter or axis counts as not
  // reversed.
  return dot(own, groove) < -kAxisTolerance;
}
} // namespace Vorn::Cam
