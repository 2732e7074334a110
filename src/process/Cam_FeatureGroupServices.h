#pragma once
// Vorn::Cam::FeatureGroupServices: what the rule-based feature process asks of the legacy feature
// groups (the feature geometry group and the feature process group). Those groups sit above the
// process generator, so they register their answers here when they are loaded; until they do,
// every question answers none: no object is a feature group, no group takes a feature, the tool
// axis is (0, 0, 1) for all axes of the MCS (29) and no group accepts a geometry parent; a new
// feature group is adopted by no knowledge environment, runs no exit, keeps no feature type name
// or knowledge library, no template group is copied and no group has representative features.
#include "sys/Types.h"
#include "sys/UString.h"

#include <functional>
#include <string>
#include <vector>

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
    // Adoption of a new feature group by the knowledge environment, from the run's template
    // group (false when the template is not adopted) or without one; each runs the boot exit.
    std::function<bool(FeatureGeometry* group, PARAM* templateGroup)> adoptWithTemplate;
    std::function<void(FeatureGeometry* group)>                       adoptWithoutTemplate;
    // The post-create exit of the group's template (it may add operations to the group).
    std::function<void(FeatureGeometry* group)> userExitPostCreate;
    // The feature type the group is named after, and the knowledge library of its process.
    std::function<void(FeatureGeometry* group, const UString& type)>     setFeatureName;
    std::function<void(FeatureGeometry* group, const std::string& path)> setKnowledgeLibrary;
    // A new feature process group in the work part copied from the template group, named.
    std::function<FeatureGeometry*(const PARAM* templateGroup, const char* name)> duplicateGroup;
    // The representative features of the group (one per list of equal features), appended.
    std::function<void(const FeatureGeometry* group, std::vector<tag_t>& features)>
        askRepFeatures;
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

  static bool AdoptWithTemplate(FeatureGeometry* group, PARAM* templateGroup)
  {
    return group && templateGroup && get().adoptWithTemplate &&
           get().adoptWithTemplate(group, templateGroup);
  }
  static void AdoptWithoutTemplate(FeatureGeometry* group)
  {
    if (group && get().adoptWithoutTemplate)
      get().adoptWithoutTemplate(group);
  }
  static void UserExitPostCreate(FeatureGeometry* group)
  {
    if (group && get().userExitPostCreate)
      get().userExitPostCreate(group);
  }
  static void SetFeatureName(FeatureGeometry* group, const UString& type)
  {
    if (group && get().setFeatureName)
      get().setFeatureName(group, type);
  }
  static void SetKnowledgeLibrary(FeatureGeometry* group, const std::string& path)
  {
    if (group && get().setKnowledgeLibrary)
      get().setKnowledgeLibrary(group, path);
  }
  static FeatureGeometry* DuplicateGroup(const PARAM* templateGroup, const char* name)
  {
    return templateGroup && get().duplicateGroup ? get().duplicateGroup(templateGroup, name)
                                                 : nullptr;
  }
  static void AskRepFeatures(const FeatureGeometry* group, std::vector<tag_t>& features)
  {
    if (group && get().askRepFeatures)
      get().askRepFeatures(group, features);
  }

  // The current answers, to extend one entry and register them again.
  static Services Get() { return get(); }
  static void     Register(const Services& services) { get() = services; }
  static void Reset() { get() = Services{}; }

private:
  static Services& get()
  {
    static Services services;
    return services;
  }
};
} // namespace Vorn::Cam
