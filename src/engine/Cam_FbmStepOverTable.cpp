/*
 * Translates step-over methods between host parameter values and engine class names through one
 * constant table, searched from the top in both directions. ToHost looks for the class name in
 * every family and returns the family's parameter with the listed value. ToEngine first picks the
 * family by its abstract class and then the value within it; the overload taking a PARAM reads the
 * value and hands it to the other one. Nothing is changed after static initialisation, and row
 * order decides which class a repeated value gives.
 */
#include "engine/Cam_FbmStepOverTable.h"

#include "cam/Param.h"

namespace Vorn::Cam::StepOver
{
namespace
{
constexpr int kParamMultipleSurfaceContour = 1690;

// A value means something only within its family: 3 is PercentageAxialStepover under
// AxialStepoverCylinderMill but MultipleStepoverCavityMill under RadialStepoverCavityMill.
// Reordering the kinds of a family that repeats a value changes what ToEngine returns.
const std::vector<Family> kTable = {
    {"AxialStepoverCylinderMill",
     7236,
     {{6, "ConstantAxialCylinderMill"},
      {7, "MultipleAxialCylinderMill"},
      {8, "ExactAxialCylinderMill"},
      {2, "PassesAxialStepover"},
      {3, "PercentageAxialStepover"}}},
    {"AxialStepoverGrooveMill",
     7236,
     {{6, "ConstantAxialGrooveMill"},
      {2, "PassesAxialStepoverGrooveMill"},
      {3, "PercentageAxialStepoverGrooveMill"}}},
    {"AxialStepoverThreadMill",
     7236,
     {{1, "NumberOfTeeth"},
      {2, "PassesAxialStepoverTM"},
      {3, "PercentageFluteLength"},
      {4, "PercentageThreadLength"}}},
    {"DepthIncrementDrilling",
     7462,
     {{6, "ConstantIncrDrilling"},
      {7, "MultipleIncrHoleDrilling"},
      {8, "ExactIncrDrilling"},
      {9, "UserDefinedIncrHoleDrilling"},
      {10, "DegressionIncrDrilling"},
      {11, "PercentDegressionIncrDrilling"}}},
    {"RadialStepoverCavityMill",
     270,
     {{1, "ConstantStepoverCavityMill"},
      {3, "MultipleStepoverCavityMill"},
      {4, "PercentageToolFlatCavityMill"},
      {2, "ScallopStepoverCavityMill"},
      {7, "VariableAverageCavityMill"}}},
    {"RadialStepoverCylinderMill",
     270,
     {{1, "ConstantStepoverCylinderMill"}, {3, "MultipleStepoverCylinderMill"}}},
    {"RadialStepoverGrooveMill",
     270,
     {{1, "ConstantStepoverGrooveMill"}, {5, "PassesStepoverGrooveMill"}}},
    {"RadialStepoverPlanarMill",
     270,
     {{3, "MultipleStepoverPlanarMill"},
      {5, "PassesStepoverVolumeMill"},
      {4, "PercentageToolFlatPlanarMill"},
      {2, "ScallopStepoverPlanarMill"},
      {7, "VariableAverageVolumeMill"},
      {1, "ConstantStepoverPlanarMill"},
      {9, "ExactStepoverVolumeMill"}}},
    {"RadialStepoverThreadMill",
     270,
     {{1, "ConstantStepoverThreadMill"},
      {3, "MultipleStepoverThreadMill"},
      {8, "PercentageRemainingStepover"}}},
    {"StepoverSurfaceContour",
     270,
     {{3, "VariableAverageSurfaceContour"},
      {3, "MultipleSurfaceContour"},
      {5, "NumberSurfaceContour"},
      {4, "PercentageToolSurfaceContour"},
      {2, "ScallopSurfaceContour"},
      {1, "ConstantSurfaceContour"}}},
    {"StepoverTurningFinish",
     2931,
     {{0, "ConstantDepthTurningFinish"},
      {2, "IndividualTurningFinish"},
      {0, "NoneTurningFinish"},
      {1, "NumberofPassesTurningFinish"}}},
    {"StepoverTurningRough",
     2810,
     {{0, "ConstantStepoverTurningRough"},
      {4, "MultipleStepoverTurningRough"},
      {3, "NumberofLevelsTurningRough"},
      {2, "VariableAverageTurningRough"},
      {1, "VariableMaximumTurningRough"}}},
    {"CutDepthTurningThread",
     3334,
     {{0, "ConstantTurningThread"},
      {2, "PercentageRemainingTurningThread"},
      {1, "IndividualTurningThread"}}},
    {"StepoverWireEDM",
     270,
     {{1, "ConstantStepoverWireEDM"},
      {3, "MultipleStepoverWireEDM"},
      {4, "PercentageStepoverWireEDM"},
      {5, "StockPerPassStepoverWireEDM"}}},
};

const std::vector<std::string> kMemberNames = {"Stepover", "Axial_Stepover", "Depth_per_Cut",
                                               "Depth_Increments", "Rough_Stepover"};

// The match is exact and case-sensitive. The pointer leads into kTable, so callers neither own nor
// release it; null means the family is unknown.
const Family* family(const std::string& stepOverClass)
{
  for (const Family& entry : kTable)
    if (entry.stepOverClass == stepOverClass)
      return &entry;
  return nullptr;
}
} // namespace

const std::vector<Family>& Table()
{
  return kTable;
}

const std::vector<std::string>& MemberNames()
{
  return kMemberNames;
}

std::optional<std::pair<int, int>> ToHost(const std::string& className)
{
  // Each class name is listed once, so the first match is the only one. Two classes can still
  // share a pair: ConstantDepthTurningFinish and NoneTurningFinish both give {2931, 0}, and that
  // pair comes back as the former.
  for (const Family& entry : kTable)
    for (const Kind& kind : entry.kinds)
      if (kind.className == className)
        return std::make_pair(entry.paramIndex, kind.type);
  return std::nullopt;
}

std::optional<std::string> ToEngine(const std::string& stepOverClass, int value, bool hasParam1690)
{
  const Family* entry = family(stepOverClass);
  if (!entry)
    return std::nullopt;
  // For StepoverSurfaceContour, 3 stops at VariableAverageSurfaceContour, and hasParam1690 turns
  // that into MultipleSurfaceContour. The second row for 3 is not reached here, but ToHost needs
  // it.
  for (const Kind& kind : entry->kinds)
    if (kind.type == value)
      return kind.className == "VariableAverageSurfaceContour" && hasParam1690
                 ? std::string("MultipleSurfaceContour")
                 : kind.className;
  return std::nullopt;
}

std::optional<std::string> ToEngine(const std::string& stepOverClass, const PARAM* operation)
{
  const Family* entry = family(stepOverClass);
  int           value = 0;
  // A failed read must end here: otherwise the initial 0 would pass for a real value, which
  // StepoverTurningRough lists as ConstantStepoverTurningRough.
  if (!entry || !operation || !operation->ask_int_value(entry->paramIndex, &value))
    return std::nullopt;
  // Only the presence of parameter 1690 counts; its value is not read.
  return ToEngine(stepOverClass, value, operation->HasIndex(kParamMultipleSurfaceContour));
}
} // namespace Vorn::Cam::StepOver
