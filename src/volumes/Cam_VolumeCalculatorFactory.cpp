#include "volumes/Cam_VolumeCalculatorFactory.h"

#include "volumes/Cam_VolumeCalculatorBodies.h"
#include "volumes/Cam_VolumeCalculatorBoolean.h"
#include "volumes/Cam_VolumeCalculatorFloorWall.h"

#include "kernel/GeometryFactory.h"
#include "ncfeat/NCFEAT.h"
#include "sys/Assert.h"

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

Calculator CreateSheetFromFaceCalculator(int face, bool viaEdges)
{
  return std::make_unique<VolumeCalculatorSheetFromFace>(asTag(face), viaEdges);
}

Calculator CreateFloorFeatureCalculator(const std::vector<tag_t>& floors, unsigned partBody,
                                        unsigned blankBody, bool option)
{
  auto calculator = std::make_unique<VolumeCalculatorFloorFeature>();
  calculator->SetPartBody(partBody);
  calculator->SetBlankBody(blankBody);
  calculator->setFloorFaces(floors, option);
  return calculator;
}

Calculator CreateFloorWallFeatureCalculator(const std::vector<tag_t>& floors, unsigned partBody,
                                            unsigned blankBody, bool option)
{
  auto calculator = std::make_unique<VolumeCalculatorFloorWallFeature>();
  calculator->SetPartBody(partBody);
  calculator->SetBlankBody(blankBody);
  calculator->setFloorFaces(floors, option);
  return calculator;
}

Calculator CreateFloorWallFeatureCalculator(NCFEAT* record, unsigned blankBody, bool floor)
{
  if (!record && System::Assert::IsChecking())
    System::Assert::Failed(__FILE__, __LINE__, "pFeat");
  auto calculator = std::make_unique<VolumeCalculatorFloorWallFeature>();
  if (!record)
    return calculator;
  Math::Vector3 direction(0.0, 0.0, 0.0);
  record->GetDirection(direction);
  std::vector<tag_t> floors;
  record->AskFloorFaces(floors, direction);
  calculator->SetFeature(record);
  if (Memory::SharedPtr<Geometry::IBody> body = record->GetPartBody())
    calculator->SetPartBody(body->GetTag());
  calculator->SetBlankBody(blankBody);
  calculator->setFloorFaces(floors, floor);
  return calculator;
}
} // namespace Vorn::Cam::VolumeCalculatorFactory
