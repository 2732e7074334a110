#pragma once
// Vorn::Cam::FeatureProcessMediator: the one mediator of the process, stateless; and its factory,
// which holds the instance that the library makes while it loads.
//
// Class tests are subclass tests of the host object model unless a rule says exactly. The wire-EDM
// classes that make a group part of a wire-EDM process are known by exact class: WEDM_orient,
// WEDM_ext, WEDM_int, WEDM_open, WEDM_nocore, WEMCOP, UDWOP, WEOP and WEDM_feature. Object
// graphs are walked once per object, so a damaged member or parent list that loops ends the walk.

#include "process/Cam_IFeatureProcessMediator.h"

namespace Vorn::Cam
{
class FeatureProcessMediator : public IFeatureProcessMediator
{
public:
  bool      IsParentingMediated(const PARAM* group, const PARAM* object) const override;
  bool      CanAcceptChild(const PARAM* group, const PARAM* object, UString& reason) const override;
  bool      HasTurningMember(const PARAM* object) const override;
  bool      HasMillingBoundaryMember(const PARAM* object) const override;
  FBM_geom* FindFbmGeomAncestor(const PARAM* object) const override;
  PARAM*    FindAncestorOfClass(const PARAM* object, int classId) const override;
  PARAM*    FindDescendantOfClass(const PARAM* object, int classId) const override;
  int       GetProcessKind(const PARAM* group) const override;
  void      CollectDescendantsOfClass(const PARAM* object, int classId,
                                      std::set<PARAM*>& out) const override;
  bool      HaveSameStartHolePosition(const IFeature*               reference,
                                      const std::vector<IFeature*>& features) const override;

private:
  bool IsInsideFeatureProcess(const PARAM* group) const;
  // The wire-EDM group's start holes: true without features, else all at the first one's.
  bool StartHolesAgree(const PARAM* group) const;
};

class FeatureProcessMediatorFactory
{
public:
  // The instance made at load; contract check when there is none.
  static IFeatureProcessMediator* GetMediator();

  FeatureProcessMediatorFactory();
  ~FeatureProcessMediatorFactory();
  FeatureProcessMediatorFactory(const FeatureProcessMediatorFactory&)            = delete;
  FeatureProcessMediatorFactory& operator=(const FeatureProcessMediatorFactory&) = delete;

private:
  static IFeatureProcessMediator* m_pInstance;
};
} // namespace Vorn::Cam
