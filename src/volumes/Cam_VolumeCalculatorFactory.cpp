#include "volumes/Cam_VolumeCalculatorFactory.h"

#include "volumes/Cam_VolumeCalculatorBodies.h"
#include "volumes/Cam_VolumeCalculatorBoolean.h"

namespace Vorn::Cam::VolumeCalculatorFactory
{
namespace
{
tag_t asTag(int tag)
{
  return static_cast<tag_t>(tag);
}

std::vector<tag_t> asTags(const std::vector<int>& tags)
{
  return {tags.begin(), tags.end()};
}
} // namespace

Calculator CreateSubtractBodyCalculator(const std::vector<int>& targets,
                                        const std::vector<int>& tools)
{
  auto calculator = std::make_unique<VolumeCalculatorSubtractBody>();
  calculator->addTargets(asTags(targets));
  calculator->addTools(asTags(tools));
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

Calculator CreateIntersectBodyCalculator(const std::vector<int>& targets,
                                         const std::vector<int>& tools)
{
  auto calculator = std::make_unique<VolumeCalculatorIntersectBody>();
  calculator->addTargets(asTags(targets));
  calculator->addTools(asTags(tools));
  return calculator;
}
Calculator CreateCopyBodyCalculator(int body)
{
  auto calculator = std::make_unique<VolumeCalculatorCopyBody>();
  calculator->AddBody(asTag(body));
  return calculator;
}

Calculator CreateTransformBodyCalculator(int body, int transform)
{
  auto calculator = std::make_unique<VolumeCalculatorTransformBody>();
  calculator->AddBody(asTag(body));
  calculator->SetTransform(asTag(transform));
  return calculator;
}

Calculator CreateToolPathCalculator(const OPR*, IMotionPath*)
{
  return nullptr;
}

Calculator CreateFloorWallFeatureCalculator(NCFEAT*, unsigned, bool)
{
  return nullptr;
}
} // namespace Vorn::Cam::VolumeCalculatorFactory
