/*
 * Turns modelling records into machining features, gathers them in one cylindrical geometry group
 * and offers that group to each receiver through the distribution manager. The work part is set
 * before anything is created, and the group is filled completely before the first receiver sees
 * it. Records that give no feature and receivers that cannot be served are passed over, so the job
 * goes on with the rest.
 */
#include "feature_sets/Cam_DistributionJob.h"

#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/Cam_GeometryDistribution.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/schema/Schema.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/SlotParms.h"
#include "ncfeat/NCFEAT_standard.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "part/Xform.h"
#include "sys/Error.h"

#include <cmath>
#include <vector>

namespace Vorn::Cam
{
namespace
{
// The record's start point and its direction into the material (part units); false for a kind
// that has none.
bool placementOf(const FEATURE_PARMS* parms, Math::Point3& origin, Math::Vector3& into,
                 Math::Vector3& along)
{
  // Other kinds leave before any value is read, because the indices used below are known to hold a
  // start point and a direction only for slots and holes.
  if (!dynamic_cast<const SLOT_PARMS*>(parms) && !dynamic_cast<const HOLE_PARMS*>(parms))
    return false;
  origin = Math::Point3(parms->Value(0), parms->Value(1), parms->Value(2));
  into   = Math::Vector3(parms->Value(3), parms->Value(4), parms->Value(5));
  if (const auto* slot = dynamic_cast<const SLOT_PARMS*>(parms))
    along =
        Math::Vector3(slot->Value(SLOT_PARMS::kLengthDirX), slot->Value(SLOT_PARMS::kLengthDirY),
                      slot->Value(SLOT_PARMS::kLengthDirZ));
  else
    along = std::fabs(into.Z()) < 0.9 ? Math::Vector3(0, 0, 1) : Math::Vector3(1, 0, 0);
  // A zero direction answers false, which keeps the caller from dividing by its length; the
  // feature is then still made, but gets no coordinate system.
  return into.Length() > 0.0;
}

} // namespace

IFeature* MakeFramedFeatureRecord(tag_t part, tag_t frec)
{
  FEATURE_RECORD* record = FREC_ask_frec(frec);
  tag_t           body   = NULL_TAG;
  if (!record || FREC_ask_body_eid(frec, &body) != 0 || body == NULL_TAG)
    return nullptr;
  NCFEAT_standard* feature =
      NCFEAT_standardFactory::object(part, UString(record->Parms()->KindName()), frec, body, {});
  if (!feature)
    return nullptr;
  // Named after its modelling record, so that the listing tells the features apart.
  feature->CheckedSetUserObjectName(FREC_ask_proper_name(frec));
  Math::Point3  origin;
  Math::Vector3 into, along;
  if (placementOf(record->Parms(), origin, into, along))
  {
    // Z out of the material; X along the record's length, made square to Z.
    const Math::Vector3 z = into * (-1.0 / into.Length());
    // Takes away the part of along that runs along z. With along (1,0,1) and z (0,0,1) the product
    // is 1, leaving (1,0,0).
    Math::Vector3       x = along - z * (along.X() * z.X() + along.Y() * z.Y() + along.Z() * z.Z());
    if (x.Length() < 1e-9)
      x = std::fabs(z.Z()) < 0.9 ? Math::Vector3(0, 0, 1) : Math::Vector3(1, 0, 0);
    x = x * (1.0 / x.Length());
    // The cross product of z and x gives a right-handed frame: z (0,0,1) and x (1,0,0) give y
    // (0,1,0).
    const Math::Vector3 y(z.Y() * x.Z() - z.Z() * x.Y(), z.Z() * x.X() - z.X() * x.Z(),
                          z.X() * x.Y() - z.Y() * x.X());
    feature->SetCsystem(
        CSYSTEM_xform_create(NULL_TAG, 1, XFORM_create_doubles(NULL_TAG, 1, origin, x, y, 1.0)));
  }
  return Schema::GetInterface<IFeature>(feature);
}
} // namespace Vorn::Cam

extern "C" int MF_distribute_feature_geometry(unsigned part, const unsigned* records,
                                              int recordCount, const unsigned* receivers,
                                              int receiverCount)
{
  using namespace Vorn;
  // No exception may leave through the C entry, so both handlers report and answer -1. That value
  // does not tell how many receivers had already taken geometry.
  try
  {
    Part::Context::SetWorkPart(part);
    Cam::CylindricalGeometry* group = Cam::CylindricalGeometryFactory::Create(part);
    for (int i = 0; i < recordCount; ++i)
      if (Cam::IFeature* feature = Cam::MakeFramedFeatureRecord(part, records[i]))
        group->InsertFeature(feature);
    Cam::GeometryDistributionManager* manager = Cam::GeometryDistributionManager::GetInstance();
    int                               served  = 0;
    for (int i = 0; i < receiverCount; ++i)
    {
      // The cast gives null for an object that is not a PARAM, and CanHandle is asked before
      // Distribute, so a receiver without a handler is never handed the group.
      auto* receiver = dynamic_cast<PARAM*>(OM_ask_object_of_tag(receivers[i]));
      if (receiver && manager->CanHandle(receiver) && manager->Distribute(group, receiver))
        ++served;
    }
    return served;
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    return -1;
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    return -1;
  }
}
