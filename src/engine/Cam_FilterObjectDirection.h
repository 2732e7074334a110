#pragma once
// Vorn::Cam::FilterObjectDirection: passes the objects (operations, in-process features) whose
// machining directions all match a direction of the reference objects, so that operations can be
// grouped with those that machine from the same side.
//
// The directions of an object: an in-process feature gives its Z axis (the machining feature's,
// turned over for a reversed sense, while its cut volume is not generated); an operation gives
// those of its in-process features once each, or its tool axis when it has none. Each direction
// is taken out of the part occurrence that holds the operation's part geometry, so operations
// in different components of an assembly compare in their components' own coordinates. While
// collecting, the part of the object is made the root and work part; the caller's context is put
// back on every way out, and a host error raised meanwhile is reported and raised again.
//
// Directions match when parallel or anti-parallel within 1e-6 degree. References that give no
// direction let every object pass; otherwise an object without directions fails. The references'
// directions are computed when they are set; later changes of the references do not reach the
// filter. Made by FilterFactory::MakeFilter with kind 6, named "ObjectDirectionFilter".

#include "fbm/Filter.h"
#include "fbm/IFilterReference.h"
#include "sys/SharedPtr.h"
#include "sys/Vector3.h"

#include <vector>

class OPR;

namespace Vorn::Cam
{
class MachAccessDirection;
class IInProcessFeature;

class FilterObjectDirection : public Mfg::Core::Filter, public Mfg::Core::IFilterReference
{
public:
  FilterObjectDirection();
  ~FilterObjectDirection() override;

  void SetReferences(const std::vector<OM::Object*>& references) override;

protected:
  using Filter::DoEvaluation;
  bool DoEvaluation(OM::Object* object) override;

private:
  bool collectDirections(OM::Object* object, std::vector<Math::Vector3>& directions) const;
  bool operationDirections(OPR* operation, std::vector<Math::Vector3>& directions) const;
  bool inProcessFeatureDirection(IInProcessFeature* feature, Math::Vector3& direction) const;

  Memory::SharedPtr<MachAccessDirection> m_referenceDirections;
  double                                 m_tolerance = 1e-6;
};
} // namespace Vorn::Cam
