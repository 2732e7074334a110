#pragma once
// The solid IPW's answers to the modelling service's question "what depends on this face?".
//
// While the library is loaded one reporter is registered: SolidIpw::IsRelevantForSolidIpw, which
// names the subtractions of the IPW part whose relevant tool faces hold the face. While one group's
// tool sweep is replaced, a RestrictedDependentsScope puts a narrower reporter in its place that
// answers true (listing nothing) only for the faces of a given set, so the replacement assistant's
// name matching looks at those faces alone. The scope ends with its object, also when an error
// passes; the general reporter answers again after it.

#include "sys/Types.h"
#include "sys/UString.h"

#include <set>
#include <vector>

namespace Vorn::Cam
{
// Registers SolidIpw::IsRelevantForSolidIpw with the modelling service; true.
bool RegisterSolidIpwCallback();
// True when the entity is in the restricted face set (the lists are left alone).
bool IsInRestrictedFaceSet(tag_t entity, std::vector<tag_t>& dependents,
                           std::vector<UString>& names);

class RestrictedDependentsScope
{
public:
  explicit RestrictedDependentsScope(const std::set<tag_t>& faces);
  ~RestrictedDependentsScope();
  RestrictedDependentsScope(const RestrictedDependentsScope&)            = delete;
  RestrictedDependentsScope& operator=(const RestrictedDependentsScope&) = delete;
};
} // namespace Vorn::Cam
