/*
 * Passes objects that share at least one solid body with a chosen geometry parent and, if asked,
 * can be reached along an allowed direction. Setting the parent collects its bodies once, and
 * DoEvaluation tests against that stored list. The access direction is built from the parent held
 * at that moment, so the parent has to be set before SetAccessDirection.
 */
#include "engine/Cam_FilterFeatureGeometry.h"

#include "cam/Ncgrp.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "engine/Cam_FilterInterfaces.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_McsDirection.h"

#include <algorithm>

namespace Vorn::Cam
{
namespace
{
// The part geometry of a group: its solid bodies.
constexpr int kPartGeometryIndex = 3000;
constexpr int kSolidEntityType   = 70;
constexpr int kSolidBodySubtype  = 0;
} // namespace

FilterFeatureGeometry::FilterFeatureGeometry() : Filter("FeatureGeometryFilter") {}

FilterFeatureGeometry::~FilterFeatureGeometry() = default;

void FilterFeatureGeometry::SetGeometryParent(PARAM* parent)
{
  m_entities.clear();
  m_parent = parent;
  // The list is a snapshot: bodies added to the parent later are not seen until the parent is set
  // again. A null parent leaves it empty, and then every object fails.
  if (parent)
    m_entities = parent->GetGeometry(kPartGeometryIndex, kSolidEntityType, kSolidBodySubtype);
}

void FilterFeatureGeometry::SetGeometryParentByName(const UString& name)
{
  m_entities.clear();
  if (name.empty())
    return;
  const NCGRP* root = SETUP_ask_geom_root();
  if (!root)
    return;
  // If the lookup yields null, the parent becomes null and the list stays empty.
  SetGeometryParent(root->ask_object_of_name(name.utf8()));
}

void FilterFeatureGeometry::SetAccessDirection(bool use, double tolerance, bool tryAlternative)
{
  if (use)
    m_accessDirection =
        Memory::SharedPtr<MachAccessDirection>(new McsDirection(m_parent, tolerance));
  else
    m_accessDirection.reset();
  m_tryAlternative = tryAlternative;
}

bool FilterFeatureGeometry::DoEvaluation(OM::Object* object)
{
  const IGeometry* geometry = FilterInterfaces::Of<IGeometry>(object);
  if (!geometry || m_entities.empty())
    return false;
  // One common body is enough: with three bodies in the parent, a feature that contains only the
  // second goes on to the direction test.
  if (std::none_of(m_entities.begin(), m_entities.end(),
                   [geometry](tag_t entity) { return geometry->Contains(entity); }))
    return false;

  if (!m_accessDirection)
    return true;
  const IFeature* feature = FilterInterfaces::Of<IFeature>(object);
  Math::Point3    position;
  Math::Vector3   axis;
  // Without a position or axis there is no direction to test, so the geometry match alone decides.
  if (!feature || !feature->GetPosition(position) || !feature->GetAxisZ(axis))
    return true;
  if (m_accessDirection->IsDirectionAllowed(position, axis))
    return true;

  // The alternative direction is consulted only after the main one was refused, and only for
  // objects that are of the Feature class.
  if (!m_tryAlternative)
    return false;
  auto* machiningFeature = dynamic_cast<Feature*>(object);
  if (!machiningFeature || !machiningFeature->HasAlternativeDirection())
    return false;
  Math::Point3  alternativePosition = position;
  Math::Vector3 alternativeAxis     = axis;
  if (!machiningFeature->GetAlternativePositionDirection(alternativePosition, alternativeAxis))
    return false;
  return m_accessDirection->IsDirectionAllowed(alternativePosition, alternativeAxis);
}
} // namespace Vorn::Cam
