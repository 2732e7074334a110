#pragma once
// Small values the process generation reads while it makes operations: how strongly a face says
// what kind of feature it belongs to, which passes of a wire-EDM operation are offset, and the
// tool-dependent step-overs the rule engine computed for a list of objects.

#include "sys/Types.h"

#include <string>
#include <vector>

class OPR;

namespace Vorn::Cam
{
// 0 for an entity that is no face; for a face by its surface: cylinder 5, cone 4, torus 3,
// sphere 2, any other surface 1. Face lists are sorted by ascending rank.
int GetFaceTypeRank(tag_t face);

// One flag per entry of the operation's pass list (parameter 275): the first (rough passes - 1 +
// finish passes, at least 1) are 1, the rest 0. flags is emptied first; when the operation has
// fewer entries than that, the host's index error is raised and flags stays empty.
void GetWireEdmPassFlags(const OPR* operation, std::vector<int>& flags);

// For each name, in order, the "Stepover_Variable_Tool_Dependent_Values" of the rule engine's
// object of that name (kind 9); 0 where it cannot be read. Wrapper is the rule-engine wrapper (its
// GetDoubleParameter(kind, object, parameter, value)).
template <class Wrapper>
std::vector<double> GetStepoverToolDependentValues(Wrapper&                        wrapper,
                                                   const std::vector<std::string>& names)
{
  constexpr int       kToolDependentObject = 9;
  std::vector<double> values;
  values.reserve(names.size());
  for (const std::string& name : names)
  {
    double value = 0.0;
    if (!wrapper.GetDoubleParameter(kToolDependentObject, name.c_str(),
                                    "Stepover_Variable_Tool_Dependent_Values", value))
      value = 0.0;
    values.push_back(value);
  }
  return values;
}
} // namespace Vorn::Cam
