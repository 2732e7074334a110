/*
 * Fits the bodies of a feature to the stock its operation still has to cut. CheckInput has to run
 * before the build, as it fetches the blank from which a working copy of the stock is made. The
 * bodies are moved by the inverse of the part's occurrence transform, cut to that copy one after
 * another, united, held back by the floor and wall stock, and moved out again. m_ipwCopy is shared
 * by these steps and loses the material of each fitted body, so of two overlapping bodies the
 * earlier one gets the common part.
 */
#include "volumes/Cam_VolumeCalculatorAdjust.h"

#include "cam/Opr.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/QBPlus.h"
#include "ncfeat/NCFEAT.h"
#include "part/Occurrence.h"
#include "sys/Error.h"
#include "sys/Tolerance.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <cmath>
#include <map>

namespace Vorn::Cam
{
namespace
{
constexpr int kFaceClass = 5004;
// Default distance to the stock, and how far open faces are pushed out (one and a half times it).
constexpr double kDefaultDistance = 333.33;
constexpr double kExtension       = 499.95000000000005;

std::vector<int> asInts(const std::vector<tag_t>& tags)
{
  return {tags.begin(), tags.end()};
}

std::vector<tag_t> asTags(const std::vector<int>& tags)
{
  return {tags.begin(), tags.end()};
}

// A null calculator gives the same empty list as one that produces nothing, so callers cannot tell
// the two apart.
std::vector<tag_t> run(VolumeCalculatorFactory::Calculator calculator, const char* label)
{
  if (!calculator)
    return {};
  calculator->SetResultLabel(UString(label));
  return asTags(calculator->CreateFeatureBodies());
}
} // namespace

VolumeCalculatorAdjustToSolidIPW::~VolumeCalculatorAdjustToSolidIPW()
{
  // The operation is not owned here: the pointer is dropped and nothing is deleted.
  m_operation = nullptr;
}

void VolumeCalculatorAdjustToSolidIPW::SetFeature(IFeature* feature)
{
  VolumeCalculatorBase::SetFeature(feature);
  // Any other kind of feature, or null, leaves m_operation as it was, and CheckInput raises if
  // that is null.
  if (auto* inProcess = dynamic_cast<IInProcessFeature*>(feature))
    m_operation = inProcess->GetOperation();
}

// Raises on the first input that is missing, so the only value returned is true. The blank is not
// demanded: without one, adjustBodiesToIpw passes the bodies on without cutting them to stock.
bool VolumeCalculatorAdjustToSolidIPW::CheckInput()
{
  if (!getFeature())
    ERROR_RAISE(3935040, "No feature selected");
  if (getBodies().empty())
    ERROR_RAISE(3935040, "No bodies available for selected feature");
  if (!m_operation)
    ERROR_RAISE(3935040, "No operation selected");
  if (getPartBody() == NULL_TAG)
    ERROR_RAISE(3935040, "No part body selected in workpiece");
  m_blankObject = getOperationBlank(m_operation);
  return true;
}

void VolumeCalculatorAdjustToSolidIPW::DeleteTemporaryEntities()
{
  VolumeCalculatorBase::DeleteTemporaryEntities();
  QBPlus::DeleteBrevikEntityList(m_ipwCopy);
}

// Faces without a kernel counterpart are left out. Both callers read an empty answer as having
// nothing to sort by, and then neither trim nor remove pieces.
std::vector<tag_t> VolumeCalculatorAdjustToSolidIPW::machiningFeatureKernelFaces() const
{
  std::vector<tag_t> faces;
  for (const tag_t face : m_machiningFeatureFaces)
    if (const tag_t kernel = IEntityInterrogator::GetQbTagFromZqTag(face); kernel != NULL_TAG)
      faces.push_back(kernel);
  return faces;
}

std::vector<int> VolumeCalculatorAdjustToSolidIPW::doCreateFeatureBodies()
{
  std::vector<tag_t> bodies  = getBodies();
  const tag_t        inverse = getInverseOccurrenceTransform(getPartBody());
  transformBodies(bodies, inverse);
  // The transform is a kernel entity of its own and has to be deleted once it has been applied.
  QBPlus::DeleteBrevikEntity(inverse);
  std::vector<tag_t> result = adjustBodiesToIpw(bodies);
  // Pieces away from the machining feature's faces go; without faces there is nothing to tell
  // them by, and every piece stays.
  if (const std::vector<tag_t> faces = machiningFeatureKernelFaces(); !faces.empty())
    result = removeDisconnectedBodies(faces, result);
  transformBodies(result, getTransform());
  return asInts(result);
}

std::vector<tag_t>
VolumeCalculatorAdjustToSolidIPW::adjustBodiesToIpw(const std::vector<tag_t>& bodies)
{
  const tag_t partBody = getPartBody();
  if (const tag_t workpiece = GetKernelBodyOfSolid(m_blankObject); workpiece != NULL_TAG)
  {
    // A copy is cut up so that the workpiece itself stays whole, and it is brought into the frame
    // of the bodies before the two meet.
    m_ipwCopy           = makeResultList(copyBody(workpiece));
    const tag_t inverse = getInverseOccurrenceTransform(partBody);
    transformBodies(m_ipwCopy, inverse);
    QBPlus::DeleteBrevikEntity(inverse);
  }
  std::vector<tag_t> collected;
  for (const tag_t body : bodies)
  {
    const std::vector<tag_t> pieces =
        m_blankObject != NULL_TAG ? adjustBodyToIpw(body) : makeResultList(body);
    for (const tag_t piece : pieces)
      addUnique(collected, piece);
  }
  // United before the floor and wall offsets, so that faces which vanish where two bodies join are
  // not moved as floors or walls.
  uniteBodies(collected);
  std::vector<tag_t> result;
  for (const tag_t body : collected)
    if (const tag_t offset = offsetFloorAndWalls(body); offset != NULL_TAG)
      result.push_back(offset);
  // What is left of the stock copy goes back to the place of the part's occurrence.
  const tag_t back = getOccurrenceTransform(partBody);
  transformBodies(m_ipwCopy, back);
  QBPlus::DeleteBrevikEntity(back);
  uniteBodies(result);
  return result;
}

// Cuts one body down to the material that has to go: its open faces are pushed out, the result is
// intersected with the stock copy, the part is taken away, and the rest is trimmed to the
// machining faces. An empty answer means that nothing is left to cut.
std::vector<tag_t> VolumeCalculatorAdjustToSolidIPW::adjustBodyToIpw(tag_t body)
{
  std::vector<tag_t> answer = {body};
  const tag_t        part   = getPartBodyOfFeature();

  // The open faces are pushed outwards, beyond the stock, so that the intersection below gives
  // the body all the material still there.
  std::vector<tag_t> open;
  for (const tag_t face : getBodyFaces(body))
  {
    bool isOpen = false;
    if (!isEntityOfClass(face, kFaceClass) || !getFaceOpen(face, isOpen) || !isOpen)
      continue;
    double distance = kDefaultDistance;
    if (getDistanceFromFace(face, part, distance))
      log("Limit offset to IPW due to part face at distance: %lf", distance);
    else
      log("Use default distance to blank: %lf", distance);
    open.push_back(face);
  }
  if (!open.empty())
  {
    std::map<tag_t, std::vector<tag_t>> groups;
    // Faces that join smoothly are moved in one call. Each group serves as its own filter, so none
    // of it is held back.
    groupSmoothFaces(open, groups);
    for (const auto& [first, faces] : groups)
      offsetFaces(faces, faces, kExtension,
                  "Extend to IPW (1.5 times measured distance gives better results)");
  }
  log("To do: define Radial Offset on in-process feature.");
  if (m_ipwCopy.empty())
    return answer;

  Math::Vector3 direction(0.0, 0.0, 1.0);
  getMachiningDirection(direction);

  const std::vector<tag_t> kept =
      run(VolumeCalculatorFactory::CreateIntersectBodyCalculator({static_cast<int>(body)},
                                                                 asInts(m_ipwCopy)),
          "Intersect body with IPW, so only keep material that still must be removed");
  // The stock copy has not been touched yet, so returning here leaves it whole for the next body.
  if (kept.empty())
  {
    log("The defined cut volume has already been machined. Perhaps another feature already "
        "included this cut volume, or the floor and wall offset values have been set to the same "
        "values as a prrvious operation.");
    return {};
  }
  // A piece may fall apart into several here, or vanish when it lies wholly inside the part.
  std::vector<tag_t> remaining;
  for (const tag_t piece : kept)
    for (const tag_t left :
         run(VolumeCalculatorFactory::CreateSubtractBodyCalculator(static_cast<int>(piece),
                                                                   static_cast<int>(part)),
             "Subtract part volume from feature body (necessary to avoid undercutting), only "
             "leaving material that must be cut"))
      remaining.push_back(left);
  if (const std::vector<tag_t> faces = machiningFeatureKernelFaces(); !faces.empty())
  {
    VolumeCalculatorFactory::Calculator trim =
        VolumeCalculatorFactory::CreateTrimFacesCalculator(asInts(remaining), faces);
    trim->SetPartBody(part);
    remaining = asTags(trim->CreateFeatureBodies());
  }

  // Each body leaves the working copy of the stock before the next one is fitted. A copy split
  // into pieces stays the workpiece as all its pieces: none of the stock is lost.
  for (const tag_t r : remaining)
  {
    std::vector<tag_t> pieces =
        run(VolumeCalculatorFactory::CreateSubtractBodyCalculator(asInts(m_ipwCopy),
                                                                  {static_cast<int>(r)}),
            "Subtract part feature from IPW body to update IPW per feature body (IPW is shown)");
    if (pieces.size() != 1)
      log("Subtracting the feature body from the blank resulted in multiple bodies. IPW is split "
          "in to several pieces. Note: InProcessWorkpieceParms => FMA_set_mbf=false => subtract "
          "in part navigator will fail");
    m_ipwCopy = pieces;
    // The faces are marked against the stock as it is once r has gone, so this has to follow the
    // update of m_ipwCopy.
    markFacesOpenClosed({r}, m_ipwCopy.empty() ? NULL_TAG : m_ipwCopy.front(), direction);
  }
  return remaining;
}

// Pulls the closed floors and walls back into the body by the stock to be left. The faces change
// in place, and the same body tag is answered.
tag_t VolumeCalculatorAdjustToSolidIPW::offsetFloorAndWalls(tag_t body)
{
  if (!getFeature())
    return body;
  Math::Vector3 direction(0.0, 0.0, 1.0);
  getMachiningDirection(direction);
  std::vector<tag_t> floors, walls, tops, closed;
  // A member filled anew for each body; without the clearing it could still hold faces of the one
  // before.
  m_openFaces.clear();
  // The faces are sorted once for both offsets, so the tags of the walls have to outlive the move
  // of the floors.
  classifyFaces(body, direction, getPartBodyOfFeature(), true, floors, walls, tops, m_openFaces,
                closed);
  // A positive distance pushes faces outwards, so the stock goes in negated: a floor stock of 0.5
  // moves the floor by -0.5 and leaves that much on the part. Faces that are not closed fail the
  // filter and stay put.
  offsetFaces(floors, closed, -getFloorStock(), "Floor");
  offsetFaces(walls, closed, -getWallStock(), "Wall");
  return body;
}

// Moves those of the faces that are also in filter. Nothing happens without face analysis, for a
// distance within the length tolerance, or when no face passes.
void VolumeCalculatorAdjustToSolidIPW::offsetFaces(const std::vector<tag_t>& faces,
                                                   const std::vector<tag_t>& filter,
                                                   double distance, const char* label)
{
  if (!getFaceAnalysis())
    return;
  if (!(std::fabs(distance) > EQ_ask_length_tolerance()))
  {
    log("Offset distance = 0.0, no need for an offset");
    return;
  }
  std::vector<tag_t> selected;
  for (const tag_t face : faces)
    if (contains(face, filter) && isEntityOfClass(face, kFaceClass))
      selected.push_back(face);
  if (selected.empty())
    return;
  const UString text = UString::Format("Offsetting %u %s faces over distance %lf",
                                       static_cast<unsigned>(selected.size()), label, distance);
  log("%s", text.utf8());
  VolumeCalculatorFactory::Calculator offset =
      VolumeCalculatorFactory::CreateOffsetFacesCalculator(selected, distance);
  offset->SetResultLabel(text);
  // The returned list is not needed, as callers go on using the body by the tag they have.
  offset->CreateFeatureBodies();
}

// Takes the feature record's direction, else the operation's tool axis, and raises when neither
// gives one, so the value a caller puts in beforehand does not serve as a fallback.
void VolumeCalculatorAdjustToSolidIPW::getMachiningDirection(Math::Vector3& direction) const
{
  log("VolumeCalculatorAdjustToSolidIPW::getMachiningDirection should return tool axis from "
      "operation");
  // The record's own direction: the calculator's feature, or the machining feature of the
  // in-process feature.
  IFeature* feature = getFeature();
  auto*     record  = dynamic_cast<NCFEAT*>(feature);
  if (!record)
    if (auto* inProcess = dynamic_cast<IInProcessFeature*>(feature))
      record = dynamic_cast<NCFEAT*>(inProcess->GetFeature());
  Math::Vector3 found(0.0, 0.0, 0.0);
  // A direction of almost no length cannot be brought to unit length and counts as not given.
  bool          known = record && record->GetDirection(found) && !found.IsZero(1e-12);
  // Else the tool axis the operation machines along.
  double axis[3] = {0.0, 0.0, 0.0};
  if (!known && m_operation && m_operation->ask_valid_tool_axis(axis))
  {
    found = Math::Vector3(axis[0], axis[1], axis[2]);
    known = true;
  }
  if (!known)
    ERROR_RAISE(3935017, "No machining direction defined");
  const tag_t       inverse = getInverseOccurrenceTransform(getPartBody());
  const QB_VECTOR_t moved =
      inverse != NULL_TAG ? transformPoint(QB_VECTOR_t{{found[0], found[1], found[2]}}, inverse)
                          : QB_VECTOR_t{{found[0], found[1], found[2]}};
  QBPlus::DeleteBrevikEntity(inverse);
  const Math::Vector3 turned(moved.coord[0], moved.coord[1], moved.coord[2]);
  const double        length = turned.Length();
  direction = Math::Vector3(turned[0] / length, turned[1] / length, turned[2] / length);
}

// A feature that is not in-process has a stock of 0.0, which offsetFaces takes as nothing to move.
double VolumeCalculatorAdjustToSolidIPW::getFloorStock() const
{
  auto* inProcess = dynamic_cast<IInProcessFeature*>(getFeature());
  return inProcess ? inProcess->GetFloorStock() : 0.0;
}

double VolumeCalculatorAdjustToSolidIPW::getWallStock() const
{
  auto* inProcess = dynamic_cast<IInProcessFeature*>(getFeature());
  return inProcess ? inProcess->GetWallStock() : 0.0;
}
} // namespace Vorn::Cam

namespace Vorn::Cam::VolumeCalculatorFactory
{
// Answers null for a null feature or one that is no IFeature. When the feature behind it has no
// geometry, no machining faces are set, and the pieces are then not sorted by them.
Calculator CreateAdjustToSolidIPWCalculator(IInProcessFeature* feature)
{
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  if (!asFeature)
    return nullptr;
  auto calculator = std::make_unique<VolumeCalculatorAdjustToSolidIPW>();
  calculator->SetFeature(asFeature);
  if (auto* geometry = dynamic_cast<IGeometry*>(feature->GetFeature()))
  {
    std::vector<tag_t> faces;
    geometry->GetFaces(faces);
    // Faces of an occurrence are replaced by their prototypes, because the fitting takes place in
    // the part's own frame and not in that of its occurrence.
    std::vector<tag_t> prototypes;
    for (const tag_t face : faces)
      prototypes.push_back(OCC_is_occurrence(face) ? OCC_ask_prototype_of_occ(face) : face);
    calculator->SetMachiningFeatureFaces(prototypes);
  }
  return calculator;
}
} // namespace Vorn::Cam::VolumeCalculatorFactory
