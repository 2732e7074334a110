#pragma once
// What a standard feature reads from the model entity it is linked to (its first link, usually a
// kernel face): an interrogator of that entity, and the sense the entity gives the feature.
//
// Used by the conversion of standard features stored before the sense was kept, and by the
// thread features to test their entity. Lengths are in part units; positions and directions are
// compared within the host's length tolerance.

#include "foundation/Cam_IFeatureStandard.h"

#include <memory>

namespace Vorn::Cam
{
class IEntityInterrogator;
class IFeature;

// An interrogator of the feature's first link, or null when it has no link, the link is null or
// the host has no interrogator for it. A thread feature is read in thread mode (3), others in
// mode 1; a feature with a standard sense orients the entity's axis by it.
std::unique_ptr<IEntityInterrogator> CreateLinkedEntityInterrogator(const IFeature* feature);

// The sense that the linked entity gives the feature: when the entity's position and axis are the
// feature's origin and Z axis, forward for a positive signed value (a boss) and backward
// otherwise (a hole). False, with sense none, when there is no coordinate system, no interrogator,
// a planar entity or no match.
bool InferSenseFromLinkedEntity(const IFeature* feature, IFeatureStandard::SenseType& sense);
} // namespace Vorn::Cam
