#include "volumes/Cam_VolumeCalculatorFactory.h"

#include "volumes/Cam_VolumeCalculatorBoolean.h"

namespace Vorn::Cam::VolumeCalculatorFactory
{
namespace
{
tag_t asTag(int tag)
{
  return static_cast<tag_t>(tag);
}
} // namespace

Calculator CreateSubtractBodyCalculator(const std::vector<tag_t>& targets,
                                        const std::vector<tag_t>& tools)
{
  auto calculator = std::make_unique<VolumeCalculatorSubtractBody>();
  calculator->addTargets(targets);
  calculator->addTools(tools);
  return calculator;
}

Calculator CreateSubtractBodyCalculator(int target, int tool)
{
  auto calculator = std::make_unique<VolumeCalculatorSubtractBody>();
  calculator->addTarget(asTag(target));
  calculator->addTool(asTag(tool));
  return calculator;
}

Calculator CreateSheetSubtractBodyCalculator(int target, int tool, int option)
{
  auto calculator = std::make_unique<VolumeCalculatorSubtractBody>();
  calculator->addTarget(asTag(target));
  calculator->addTool(asTag(tool));
  calculator->setBooleanOption(option);
  return calculator;
}

Calculator CreateUniteBodyCalculator(int target, int tool)
{
  auto calculator = std::make_unique<VolumeCalculatorUniteBody>();
  calculator->addTarget(asTag(target));
  calculator->addTool(asTag(tool));
  return calculator;
}

Calculator CreateIntersectBodyCalculator(const std::vector<tag_t>& targets,
                                         const std::vector<tag_t>& tools)
{
  auto calculator = std::make_unique<VolumeCalculatorIntersectBody>();
  calculator->addTargets(targets);
  calculator->addTools(tools);
  return calculator;
}
} // namespace Vorn::Cam::VolumeCalculatorFactory
