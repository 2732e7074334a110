#pragma once
// Vorn::Cam::FilterFeatureGeometry: passes the features that lie on the part geometry (the bodies)
// of a geometry group, and optionally only those whose direction the group's machine coordinate
// system reaches.
//
// A feature passes when its geometry contains one of the parent's bodies and, with a direction
// test set, when the test allows its Z axis at its position; a feature that gives no position or
// axis is not judged by direction. With try-alternative on, a feature whose axis is not allowed
// still passes when it offers an alternative direction (a through hole machined from its other
// end) that is allowed. Without part geometry nothing passes. Made by FilterFactory::MakeFilter
// with kind 4, named "FeatureGeometryFilter".

#include "engine/Cam_IFilterGeometryParent.h"
#include "fbm/Filter.h"
#include "sys/SharedPtr.h"
#include "sys/Types.h"

#include <vector>

namespace Vorn::Cam
{
class MachAccessDirection;

class FilterFeatureGeometry : public Mfg::Core::Filter, public IFilterGeometryParent
{
public:
  FilterFeatureGeometry();
  ~FilterFeatureGeometry() override;

  void SetGeometryParent(PARAM* parent) override;
  void SetGeometryParentByName(const UString& name) override;
  void SetAccessDirection(bool use, double tolerance, bool tryAlternative) override;

protected:
  using Filter::DoEvaluation;
  bool DoEvaluation(OM::Object* object) override;

private:
  PARAM*                                 m_parent = nullptr;
  std::vector<tag_t>                     m_entities;
  Memory::SharedPtr<MachAccessDirection> m_accessDirection;
  bool                                   m_tryAlternative = false;
};
} // namespace Vorn::Cam
