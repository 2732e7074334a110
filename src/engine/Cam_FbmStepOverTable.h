#pragma once
// How host operations and the engine name step-over methods. A host operation selects the method
// of a step-over family (radial, axial, depth increments, ...) with the integer value of one
// parameter; the engine has one class per method below the family's abstract class. The table
// translates between the two; the member names list the members of an engine operation that hold
// step-over objects, in the order the step-over exchanger visits them.
//
// Two families list a value twice ("StepoverSurfaceContour" 3, "StepoverTurningFinish" 0): from
// the host the first listed class wins.

#include <optional>
#include <string>
#include <utility>
#include <vector>

class PARAM;

namespace Vorn::Cam::StepOver
{
struct Kind
{
  int         type;
  std::string className;
};

struct Family
{
  std::string       stepOverClass;
  int               paramIndex;
  std::vector<Kind> kinds;
};

const std::vector<Family>&      Table();
const std::vector<std::string>& MemberNames();

// The parameter and its value that stand for the engine class; none for a class of no family.
std::optional<std::pair<int, int>> ToHost(const std::string& className);
// The engine class of the family for the parameter's value; hasParam1690 turns
// "VariableAverageSurfaceContour" into "MultipleSurfaceContour". None when the family does not
// list the value.
std::optional<std::string> ToEngine(const std::string& stepOverClass, int value, bool hasParam1690);
// The same, reading the family's parameter of the operation; none when it has no such value.
std::optional<std::string> ToEngine(const std::string& stepOverClass, const PARAM* operation);
} // namespace Vorn::Cam::StepOver
