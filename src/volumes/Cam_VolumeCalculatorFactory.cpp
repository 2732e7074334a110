/*
 * Makes the calculators that other code runs to build volumes: a function here picks one concrete
 * class, hands it its inputs and returns it as a Calculator, so callers see nothing but the
 * interface. No volume is built at this point; the bodies come later, when the caller asks the
 * calculator for them. Most functions pass their input on unchecked, while the trim, the feature
 * record and the bounding rectangle forms filter or test it first. In the floor and wall functions
 * the order of the setters matters, because the combined calculator copies its bodies into inner
 * calculators as soon as it gets faces.
 */
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include "engine/DBC.h"
#include "kernel/qb.h"
#include "volumes/Cam_VolumeCalculatorBodies.h"
#include "volumes/Cam_VolumeCalculatorBoolean.h"
#include "volumes/Cam_VolumeCalculatorFloorWall.h"
#include "volumes/Cam_VolumeCalculatorSweeps.h"
#include "volumes/Cam_VolumeCalculatorTp.h"
#include "volumes/Cam_VolumeCalculatorWires.h"

#include "kernel/GeometryFactory.h"
#include "ncfeat/NCFEAT.h"
#include "sys/Assert.h"
#include "volumes/Cam_VolumeCalculatorBoundingRectangle.h"
#include "volumes/Cam_VolumeCalculatorBoundingBox.h"
#include "volumes/Cam_VolumeCalculatorColorFeatureBody.h"

namespace Vorn::Cam::VolumeCalculatorFactory
{
namespace
{
// Bodies and faces reach this interface partly as int, while the calculators take tag_t. The value
// is not checked, so a zero goes through as it is and a function that must skip empty entries
// tests for it before the cast.
tag_t asTag(int tag)
{
  return static_cast<tag_t>(tag);
}

std::vector<tag_t> asTags(const std::vector<int>& tags)
{
  // The braces take the iterator pair as a range, so every int is converted in turn. Order and
  // duplicates are kept, and an empty list gives an empty list.
  return {tags.begin(), tags.end()};
}
} // namespace

// Both lists go on whole, with zeros and repeats left in, so a caller with optional bodies has to
// leave them out itself.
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

// Same set-up as the pair form of the subtract, plus the option token, which is passed on without
// a check and so has to be one the kernel knows.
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

Calculator CreateToolPathCalculator(const OPR* operation, IMotionPath* motionPath)
{
  auto calculator = std::make_unique<VolumeCalculatorTp>(operation);
  calculator->SetMotionPath(motionPath);
  return calculator;
}

// With viaEdges the calculator builds the sheet from the edges of the face's outer loop alone, so
// inner loops play no part in it; otherwise the kernel makes the sheet from the face itself.
Calculator CreateSheetFromFaceCalculator(int face, bool viaEdges)
{
  return std::make_unique<VolumeCalculatorSheetFromFace>(asTag(face), viaEdges);
}

Calculator CreateSweepFacesCalculator(const std::vector<tag_t>& faces, const Math::Vector3& sweep)
{
  return std::make_unique<VolumeCalculatorSweepFaces>(faces, sweep);
}

Calculator CreateOffsetFacesCalculator(const std::vector<tag_t>& faces, double distance)
{
  return std::make_unique<VolumeCalculatorOffsetFaces>(faces, distance);
}

// The trimming faces are fixed at construction, and the bodies are added one at a time. A zero
// stands for no body and is skipped, so {12, 0, 15} adds 12 and 15; if nothing is left, the
// calculator is still returned, without bodies.
Calculator CreateTrimFacesCalculator(const std::vector<int>&   bodies,
                                     const std::vector<tag_t>& faces)
{
  auto calculator = std::make_unique<VolumeCalculatorTrimFaces>(faces);
  for (const int body : bodies)
    if (body != 0)
      calculator->AddBody(asTag(body));
  return calculator;
}

Calculator CreateSheetFromEdgesCalculator(const std::vector<tag_t>& edges)
{
  return std::make_unique<VolumeCalculatorSheetFromEdges>(edges);
}

Calculator CreateSheetFromWireCalculator(int wire)
{
  return std::make_unique<VolumeCalculatorSheetFromWire>(asTag(wire));
}

// The option ends up as the viaEdges switch of the sheet made from each floor face. The two bodies
// matter for the depth: when no wall rises from a floor, the box of the blank, or of the part if
// there is no blank, sets the height.
Calculator CreateFloorFeatureCalculator(const std::vector<tag_t>& floors, unsigned partBody,
                                        unsigned blankBody, bool option)
{
  auto calculator = std::make_unique<VolumeCalculatorFloorFeature>();
  calculator->SetPartBody(partBody);
  calculator->SetBlankBody(blankBody);
  calculator->setFloorFaces(floors, option);
  return calculator;
}

Calculator CreateFloorWallFeatureCalculator(const std::vector<tag_t>& floors,
                                            const std::vector<tag_t>& walls, unsigned partBody,
                                            unsigned blankBody, bool option)
{
  auto calculator = std::make_unique<VolumeCalculatorFloorWallFeature>();
  // The bodies have to be set before the faces. setFloorFaces and setWallFaces create the inner
  // calculators at once and copy the part body into both and the blank body into the floor one; a
  // body set afterwards would not reach them.
  calculator->SetPartBody(partBody);
  calculator->SetBlankBody(blankBody);
  calculator->setFloorFaces(floors, option);
  // Walls come after floors, because setWallFaces asks the floor calculator made just before for
  // its normal and uses that as the floor direction.
  calculator->setWallFaces(walls);
  return calculator;
}

// No floor direction is given here, so the calculator derives one from the walls. That takes at
// least two walls whose normals are not parallel; with a single flat wall its input check fails.
Calculator CreateWallFeatureCalculator(const std::vector<tag_t>& walls, unsigned partBody)
{
  auto calculator = std::make_unique<VolumeCalculatorWallFeature>();
  calculator->SetPartBody(partBody);
  calculator->setWallFaces(walls);
  return calculator;
}

Calculator CreateWiresFromWallsCalculator(const std::vector<int>& walls,
                                          const Math::Vector3&    direction)
{
  auto               calculator = std::make_unique<VolumeCalculatorWiresFromWalls>();
  std::vector<tag_t> faces;
  for (const int wall : walls)
    faces.push_back(asTag(wall));
  calculator->setWalls(faces, direction);
  return calculator;
}

// The map has the form that getWireSenseEdges returns, so the wires cut from walls can be passed
// straight on. Being a map, it names each wire once.
Calculator CreateClosedWireFromWiresCalculator(const std::map<int, int>& wires,
                                               const Math::Vector3&      direction)
{
  auto calculator = std::make_unique<VolumeCalculatorClosedWireFromWires>();
  calculator->setWires(wires, direction);
  return calculator;
}

Calculator CreateFloorWallFeatureCalculator(NCFEAT* record, unsigned blankBody, bool floor)
{
  // The assertion reports a null record only while checking is switched on, so the null case is
  // handled again below. The empty calculator returned there has no inner calculators, and its
  // CheckInput logs that and returns false.
  if (!record && System::Assert::IsChecking())
    System::Assert::Failed(__FILE__, __LINE__, "pFeat");
  auto calculator = std::make_unique<VolumeCalculatorFloorWallFeature>();
  if (!record)
    return calculator;
  // The record fills in its direction first, as both face queries below are asked with it.
  Math::Vector3 direction(0.0, 0.0, 0.0);
  record->GetDirection(direction);
  std::vector<tag_t> floors, walls;
  record->AskFloorFaces(floors, direction);
  record->AskWallFaces(walls, direction);
  // The feature has to be known before setWallFaces: when there is no usable floor normal, the
  // floor direction is read from the feature's coordinate system. The part body is needed by then
  // too, for its occurrence transform.
  calculator->SetFeature(record);
  if (Memory::SharedPtr<Geometry::IBody> body = record->GetPartBody())
    calculator->SetPartBody(body->GetTag());
  calculator->SetBlankBody(blankBody);
  // An empty list makes this call and the next return at once, so a record with only floors or
  // only walls gets just the one inner calculator.
  calculator->setFloorFaces(floors, floor);
  calculator->setWallFaces(walls);
  return calculator;
}

Calculator CreateBoundingRectangleCalculator(int faceOrPlane, int body, double offset,
                                             double enlargement)
{
  auto        calculator = std::make_unique<VolumeCalculatorBoundingRectangle>();
  const tag_t entity     = asTag(faceOrPlane);
  // Stays 0 for a null tag, which is never asked for its class, so the contract check below turns
  // it down like any other wrong entity.
  int         cls        = 0;
  // A failed query is cleared here, so that its error is not found later by code that had nothing
  // to do with it.
  if (entity != NULL_TAG && QB_ENTITY_ask_class(entity, &cls) != QB_ERROR_no_errors)
    QB_ERROR_clear_last();
  DBC_REQUIRE(cls == QB_CLASS_face || cls == QB_CLASS_plane);
  // The work below does not count on the contract check stopping the function: for a wrong entity
  // neither branch runs, no plane is set, and the calculator is still returned.
  if (cls == QB_CLASS_face)
  {
    QB_SURF_t surface     = NULL_TAG;
    // A face can run against its surface, so the sense goes along with the surface to tell which
    // way the sheet faces. A plane given directly has no face to reverse it and is passed as true.
    logical   orientation = 1;
    if (QB_FACE_ask_oriented_surf(entity, &surface, &orientation) == QB_ERROR_no_errors)
      calculator->SetPlane(surface, orientation != 0);
    else
      QB_ERROR_clear_last();
  }
  else if (cls == QB_CLASS_plane)
    calculator->SetPlane(entity, true);
  calculator->SetBody(asTag(body), offset, enlargement);
  return calculator;
}

Calculator CreateBoundingBoxCalculator(const std::vector<tag_t>& entities)
{
  auto calculator = std::make_unique<VolumeCalculatorBoundingBox>();
  calculator->setEntities(entities);
  return calculator;
}

Calculator CreateBoundingBoxFeatureCalculator(const std::vector<tag_t>& faces, unsigned partBody,
                                              const Math::Vector3& direction)
{
  auto calculator = std::make_unique<VolumeCalculatorBoundingBoxFeature>();
  calculator->SetPartBody(partBody);
  calculator->setFaces(faces);
  calculator->setDirection(direction);
  return calculator;
}

Calculator CreateColorFeatureBodyCalculator(const Math::Vector3&            direction,
                                            const std::vector<OM::Object*>& objects)
{
  auto calculator = std::make_unique<VolumeCalculatorColorFeatureBody>();
  calculator->setDirection(direction);
  calculator->setObjects(objects);
  return calculator;
}
} // namespace Vorn::Cam::VolumeCalculatorFactory
