#pragma once
// What the recogniser asks of the feature manager (the subsystem that owns the machine coordinate
// system filter, the modelling-feature geometry and the customer's rule-language exits). That
// subsystem registers its services here when it is built; until then every service answers none:
// no face belongs to a modelling feature, no coordinate system gives a tool axis and no exit
// function is defined.

#include "sys/Types.h"
#include "sys/Vector3.h"

#include <functional>
#include <string>
#include <vector>

namespace Vorn::Cam::FeatureManagerHooks
{
struct Services
{
  // The faces of the bodies that already belong to modelling features and the edges that carry a
  // CAM feature name, appended.
  std::function<void(const std::vector<tag_t>& bodies, std::vector<tag_t>& faces,
                     std::vector<tag_t>& edges)>
      askFeatureEntitiesOfBodies;
  // The tool axis of a machine coordinate system group; false when it gives none.
  std::function<bool(tag_t mcsGroup, Math::Vector3& axis)> askMcsToolAxis;
  // Whether the customer's rule-language exit function of that name is defined, and its
  // evaluation on an object.
  std::function<bool(const std::string& name)>               isDqFunction;
  std::function<void(tag_t object, const std::string& call)> executeDqExit;
};

// Installs the services (empty ones: none); answers those it replaces.
Services        Register(Services services);
const Services& Get();
} // namespace Vorn::Cam::FeatureManagerHooks
