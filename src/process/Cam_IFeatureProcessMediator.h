#pragma once
// Vorn::Cam::IFeatureProcessMediator: the questions about geometry groups that need both the
// library's feature groups and the host's CAM classes: whether a geometry group may take an object
// as a child (and whether that decision is the mediator's at all), which ancestor or descendant of
// an object has a class, whether a group belongs to a wire-EDM process, and whether features share
// one start-hole position. The process generation and the feature process group ask it through
// FeatureProcessMediatorFactory::GetMediator.
//
// Every operation answers false, 0 or none for a missing group or object and raises nothing.

#include "sys/UString.h"

#include <set>
#include <vector>

class PARAM;

namespace Vorn
{
class FBM_geom;
}

namespace Vorn::Cam
{
class IFeature;

class IFeatureProcessMediator
{
public:
  // Whether the mediator's parenting rules decide whether the group takes the object.
  virtual bool IsParentingMediated(const PARAM* group, const PARAM* object) const = 0;
  // The mediator's decision; on refusal the reason may say why (it is always cleared first).
  virtual bool CanAcceptChild(const PARAM* group, const PARAM* object, UString& reason) const = 0;
  // A member that turns: a turning group, a lathe operation or another turning operation.
  virtual bool      HasTurningMember(const PARAM* object) const         = 0;
  virtual bool      HasMillingBoundaryMember(const PARAM* object) const = 0;
  virtual FBM_geom* FindFbmGeomAncestor(const PARAM* object) const      = 0;
  // Depth first over parents (members), nearest first; the class or a subclass of it.
  virtual PARAM* FindAncestorOfClass(const PARAM* object, int classId) const   = 0;
  virtual PARAM* FindDescendantOfClass(const PARAM* object, int classId) const = 0;
  // 4 when the group belongs to a wire-EDM process, else 0.
  virtual int GetProcessKind(const PARAM* group) const = 0;
  // Every object below, at any depth, of exactly the class.
  virtual void CollectDescendantsOfClass(const PARAM* object, int classId,
                                         std::set<PARAM*>& out) const = 0;
  // Whether every feature starts its wire at the reference's start hole, within the length
  // tolerance.
  virtual bool HaveSameStartHolePosition(const IFeature*               reference,
                                         const std::vector<IFeature*>& features) const = 0;

  virtual ~IFeatureProcessMediator() = default;
};
} // namespace Vorn::Cam
