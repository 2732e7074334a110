#pragma once
// Vorn::Cam::FeatureGroupServices: what the rule-based feature process asks of the legacy feature
// groups (the feature geometry group and the feature process group). Those groups sit above the
// process generator, so they register their answers here when they are loaded; until they do,
// every question answers none: no object is a feature group, no group takes a feature, the tool
// axis is (0, 0, 1) for all axes of the MCS (29) and no group accepts a geometry parent.
#include "sys/Types.h"

#include <functional>

class PARAM;

namespace Vorn::Cam
{
class FeatureGeometry;
class IFeature;

class FeatureGroupServices
{
public:
  struct Services
  {
    // Whether the object is a legacy feature geometry group (a feature process group is one too).
    std::function<bool(const PARAM* object)> isFeatureGroup;
    // Whether the group is one of manually placed holes (never given new features).
    std::function<bool(const FeatureGeometry* group)> isManualHole;
    // Whether the feature is among the group's features.
    std::function<bool(const FeatureGeometry* group, const IFeature* feature)> isMember;
    // Whether the group can take the feature's record.
    std::function<bool(const FeatureGeometry* group, tag_t record)> canAcceptRecord;
    // Whether the feature process group accepts the geometry group as its parent (and takes it).
    std::function<bool(FeatureGeometry* group, PARAM* parent)> setGeometryParent;
    // The group's tool-axis type (0 MCS Z axis, 1 fixed axis, 29 all axes), the axis filled.
    std::function<int(const PARAM* group, double axis[3])> askToolAxis;
    // The group's post-process exit of the customer's rules.
    std::function<void(FeatureGeometry* group)> userExitPostProcess;
  };

  static bool IsFeatureGroup(const PARAM* object)
  {
    return object && get().isFeatureGroup && get().isFeatureGroup(object);
  }
  static bool IsManualHole(const FeatureGeometry* group)
  {
    return group && get().isManualHole && get().isManualHole(group);
  }
  static bool IsMember(const FeatureGeometry* group, const IFeature* feature)
  {
    return group && feature && get().isMember && get().isMember(group, feature);
  }
  static bool CanAcceptRecord(const FeatureGeometry* group, tag_t record)
  {
    return group && get().canAcceptRecord && get().canAcceptRecord(group, record);
  }
  static bool SetGeometryParent(FeatureGeometry* group, PARAM* parent)
  {
    return group && get().setGeometryParent && get().setGeometryParent(group, parent);
  }
  static int AskToolAxis(const PARAM* group, double axis[3])
  {
    axis[0] = 0.0;
    axis[1] = 0.0;
    axis[2] = 1.0;
    return group && get().askToolAxis ? get().askToolAxis(group, axis) : 29;
  }
  static void UserExitPostProcess(FeatureGeometry* group)
  {
    if (group && get().userExitPostProcess)
      get().userExitPostProcess(group);
  }

  static void Register(const Services& services) { get() = services; }
  static void Reset() { get() = Services{}; }

private:
  static Services& get()
  {
    static Services services;
    return services;
  }
};
} // namespace Vorn::Cam
