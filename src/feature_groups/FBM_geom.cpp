#include "feature_groups/FBM_geom.h"

#include "cam/Opr.h"
#include "om/Undo.h"

#include <cstdio>

namespace Vorn
{
namespace
{
// The feature geometry groups are hole and boss groups to the host.
constexpr int kGeometryType = Cam::FeatureGeometry::kGeometryTypeCylindrical;
} // namespace

bool FBM_geom::can_accept_object(const PARAM* object, char* reason) const
{
  if (reason)
    reason[0] = '\0';
  const auto* operation = dynamic_cast<const OPR*>(object);
  if (!operation)
    return false;
  if (operation->IsGeomLinked())
    return false;
  // The host's hole-making operation, and every operation that machines features.
  return dynamic_cast<const Cam::HoleDrilling*>(object) != nullptr ||
         dynamic_cast<const Cam::FeatureOperation*>(object) != nullptr;
}

FBM_geom* FBM_geom::Create(tag_t owner)
{
  auto* group = Cam::Schema::NewObject<FBM_geom>();
  group->InitCreate(owner, kGeometryType);
  return group;
}

void FeatureProcessGeometry::SetKnowledgeLibrary(const char* library)
{
  OM::OM__log(this);
  m_knowledgeLibrary = UString(library ? library : "");
}

void FeatureProcessGeometry::SetProcessStatus(Status status)
{
  OM::OM__log(this);
  m_processStatus = status;
}

void FeatureProcessGeometry::init_object(tag_t owner)
{
  m_processStatus = kNotSuspected;
  InitCreate(owner, kGeometryType);
}

FeatureProcessGeometry* FeatureProcessGeometry::Create(tag_t owner)
{
  auto* group = Cam::Schema::NewObject<FeatureProcessGeometry>();
  group->init_object(owner);
  return group;
}

FeatureProcessGeometry* FeatureProcessGeometry::create_dup(const char* name) const
{
  FeatureProcessGeometry* copy = Create(NULL_TAG);
  if (name)
    copy->SetName(UString(name));
  return copy;
}
} // namespace Vorn
