#include "volumes/Cam_VolumeCalculatorFloorWall.h"

#include "foundation/Cam_IFeature.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "part/Toler.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/Tolerance.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <algorithm>
#include <cmath>

namespace Vorn::Cam
{
namespace
{
std::vector<int> resultOf(tag_t body)
{
  return body == NULL_TAG ? std::vector<int>() : std::vector<int>{static_cast<int>(body)};
}

double length(const Math::Vector3& v)
{
  return std::sqrt(Math::Dot(v, v));
}

QB_VECTOR_t asVector(const Math::Vector3& v)
{
  return QB_VECTOR_t{{v[0], v[1], v[2]}};
}

std::vector<tag_t> edgesOf(tag_t face)
{
  int        n     = 0;
  QB_EDGE_t* edges = nullptr;
  if (QB_FACE_ask_edges(face, &n, &edges) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return {};
  }
  std::vector<tag_t> out(edges, edges + n);
  QB_MEMORY_free(edges);
  return out;
}

std::vector<tag_t> outerLoopEdges(tag_t face)
{
  tag_t list = NULL_TAG;
  if (QE_crlist(QB_CLASS_list, &list) != QB_ERROR_no_errors)
    return {};
  std::vector<tag_t> out;
  if (VK_face_ask_periph_edges(face, list) == 0)
  {
    int n = 0;
    QE_lenlst(list, &n);
    for (int i = 0; i < n; ++i)
    {
      tag_t edge = NULL_TAG;
      if (QE_gtinli(list, i, &edge) == QB_ERROR_no_errors)
        out.push_back(edge);
    }
  }
  QE_delent(list);
  return out;
}

// The faces across the face's edges of the convexity, the face itself left out.
std::vector<tag_t> facesAcross(tag_t face, int convexity)
{
  std::vector<tag_t> out;
  for (const tag_t edge : edgesOf(face))
  {
    int value = 0;
    if (QB_EDGE_ask_convexity(edge, &value) != QB_ERROR_no_errors || value != convexity)
      continue;
    int        n     = 0;
    QB_FACE_t* faces = nullptr;
    if (QB_EDGE_ask_faces(edge, &n, &faces) != QB_ERROR_no_errors)
      continue;
    for (int i = 0; i < n; ++i)
      if (faces[i] != face)
        out.push_back(faces[i]);
    QB_MEMORY_free(faces);
  }
  QB_ERROR_clear_last();
  return out;
}

// The highest parameter of the faces along the unit direction from the origin; false when no
// face can be measured.
bool highestAlong(const std::vector<tag_t>& faces, const Math::Point3& origin,
                  const Math::Vector3& direction, double& high)
{
  QB_TOPOL_find_nabox_o_t options;
  options.frame.location = QB_VECTOR_t{{origin[0], origin[1], origin[2]}};
  options.frame.axis     = asVector(direction);
  QB_VECTOR_t across{};
  QB_VECTOR_perpendicular(&options.frame.axis, &across);
  options.frame.ref_direction = across;
  bool found                  = false;
  for (const tag_t face : faces)
  {
    QB_NABOX_r_t     box{};
    const QB_TOPOL_t topol = face;
    if (QB_TOPOL_find_nabox(1, &topol, &options, &box) != QB_ERROR_no_errors)
    {
      QB_ERROR_clear_last();
      continue;
    }
    high  = found ? std::max(high, box.high[2]) : box.high[2];
    found = true;
  }
  return found;
}
} // namespace

// ---------------------------------------------------------------------------------------------

std::vector<int> VolumeCalculatorSheetFromFace::doCreateFeatureBodies()
{
  if (m_viaEdges)
    return resultOf(createSheetFromEdges(outerLoopEdges(m_face)));
  QB_FACE_make_sheet_bodies_o_t options;
  int                           n      = 0;
  QB_BODY_t*                    bodies = nullptr;
  QB_TRACK_r_t                  tracking{};
  if (QB_FACE_make_sheet_bodies(1, &m_face, &options, &n, &bodies, &tracking) != QB_ERROR_no_errors)
    return {};
  QB_TOPOL_track_r_f(&tracking);
  if (n > 1)
    log("More than one sheet body created, only using the first body");
  const tag_t first = n > 0 ? bodies[0] : NULL_TAG;
  QB_MEMORY_free(bodies);
  return resultOf(first);
}

// ---------------------------------------------------------------------------------------------

void VolumeCalculatorFloorFeature::setFloorFaces(const std::vector<tag_t>& faces, bool option)
{
  m_floorFaces.clear();
  for (const tag_t face : getPrototypes(faces))
    if (isFace(face))
      m_floorFaces.push_back(face);
  m_sheetOption = option;
}

bool VolumeCalculatorFloorFeature::getFloorNormal(Math::Vector3& normal)
{
  Math::Point3 point;
  return !m_floorFaces.empty() && getFaceAnalysis() &&
         getFaceAnalysis()->IsPlanarFace(m_floorFaces.front()) &&
         getFaceAnalysis()->AskFaceMidPointAndNormal(m_floorFaces.front(), point, normal);
}

bool VolumeCalculatorFloorFeature::CheckInput()
{
  if (m_floorFaces.empty())
  {
    log("How to handle implicit floor when only walls are selected");
    return false;
  }
  Math::Vector3 first;
  if (!getFloorNormal(first))
    ERROR_RAISE(3935034, "Floor must be a planar face");
  for (std::size_t i = 1; i < m_floorFaces.size(); ++i)
  {
    Math::Point3  point;
    Math::Vector3 normal;
    if (!getFaceAnalysis()->IsPlanarFace(m_floorFaces[i]) ||
        !getFaceAnalysis()->AskFaceMidPointAndNormal(m_floorFaces[i], point, normal) ||
        length(normal - first) > EQ_ask_length_tolerance())
      ERROR_RAISE(3935031, "All floors must have the same normal direction");
  }
  return true;
}

void VolumeCalculatorFloorFeature::DeleteTemporaryEntities()
{
  VolumeCalculatorBase::DeleteTemporaryEntities();
  if (m_boundingBody != NULL_TAG)
    QBPlus::DeleteBrevikEntity(m_boundingBody);
  m_boundingBody = NULL_TAG;
}

std::vector<int> VolumeCalculatorFloorFeature::doCreateFeatureBodies()
{
  std::vector<tag_t> bodies;
  for (const tag_t face : m_floorFaces)
    bodies.push_back(floorBody(face));
  uniteBodies(bodies);
  std::vector<int> out;
  for (const tag_t body : bodies)
    out.push_back(static_cast<int>(body));
  return out;
}

tag_t VolumeCalculatorFloorFeature::floorBody(tag_t face)
{
  ERROR_ASSERT(checkEntity(face, false));
  auto sheets =
      VolumeCalculatorFactory::CreateSheetFromFaceCalculator(static_cast<int>(face), m_sheetOption);
  sheets->SetLogProgress(getLogProgress());
  const tag_t sheet = getSingleBody(sheets->CreateFeatureBodies());
  if (sheet == NULL_TAG)
    return NULL_TAG;
  Math::Vector3 normal;
  getFloorNormal(normal);
  const double  depth = floorDepth(face, normal);
  const double  size  = length(normal);
  Math::Vector3 path  = (size > 1e-10 ? normal * (1.0 / size) : normal) * depth;
  auto          extrude =
      VolumeCalculatorFactory::CreateExtrudeSheetCalculator(static_cast<int>(sheet), path);
  extrude->SetLogProgress(getLogProgress());
  tag_t body = getSingleBody(extrude->CreateFeatureBodies());
  QBPlus::DeleteBrevikEntity(sheet);
  if (body != NULL_TAG && getTransform() != NULL_TAG)
    transformBody(body, getTransform());
  return body;
}

// The floor's depth in kernel units: up to the highest point of the walls that meet the floor in
// concave edges, along the floor's normal; without such walls, up to the box of the blank or part.
double VolumeCalculatorFloorFeature::floorDepth(tag_t face, const Math::Vector3& normal)
{
  Math::Point3  centre;
  Math::Vector3 unused;
  getFaceAnalysis()->AskFaceMidPointAndNormal(face, centre, unused);
  const std::vector<tag_t> walls = facesAcross(face, QB_EDGE_convexity_concave);
  const double             size  = length(normal);
  const Math::Vector3      unit  = size > 1e-10 ? normal * (1.0 / size) : normal;
  double                   high  = 0.0;
  if (!walls.empty() && highestAlong(walls, centre, unit, high))
    return std::fabs(high);
  const tag_t box = boundingBody();
  if (box != NULL_TAG && highestAlong({box}, centre, unit, high) &&
      std::fabs(high) > EQ_ask_length_tolerance() * vksfac())
    return std::fabs(high);
  log("No depth found for floor, use default value 5.0");
  return 5.0 * vksfac();
}

tag_t VolumeCalculatorFloorFeature::boundingBody()
{
  if (m_boundingBody != NULL_TAG)
    return m_boundingBody;
  const tag_t source = getBlankBody() != NULL_TAG ? getBlankBody() : getPartBody();
  QB_BOX_t    box{};
  if (source == NULL_TAG || QB_TOPOL_find_box(GetKernelBodyOfSolid(source), &box) != 0)
  {
    QB_ERROR_clear_last();
    return NULL_TAG;
  }
  QB_AXIS2_sf_t basis{};
  basis.location = QB_VECTOR_t{
      {(box.coord[0] + box.coord[3]) / 2, (box.coord[1] + box.coord[4]) / 2, box.coord[2]}};
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_create_solid_block(box.coord[3] - box.coord[0], box.coord[4] - box.coord[1],
                             box.coord[5] - box.coord[2], &basis, &m_boundingBody);
  QB_ERROR_clear_last();
  return m_boundingBody;
}

// ---------------------------------------------------------------------------------------------

void VolumeCalculatorFloorWallFeature::setFloorFaces(const std::vector<tag_t>& faces, bool option)
{
  if (faces.empty())
    return;
  m_floorCalculator = std::make_unique<VolumeCalculatorFloorFeature>();
  m_floorCalculator->SetPartBody(getPartBody());
  m_floorCalculator->SetBlankBody(getBlankBody());
  m_floorCalculator->setFloorFaces(faces, option);
}

bool VolumeCalculatorFloorWallFeature::CheckInput()
{
  if (m_floorCalculator)
    return true;
  log("No floors and no walls selected");
  return false;
}

std::vector<int> VolumeCalculatorFloorWallFeature::doCreateFeatureBodies()
{
  Math::Vector3 normal(0.0, 0.0, 1.0);
  m_floorCalculator->SetLogProgress(getLogProgress());
  const std::vector<int> made = m_floorCalculator->CreateFeatureBodies();
  m_floorCalculator->getFloorNormal(normal);
  const std::vector<tag_t> floors = m_floorCalculator->getFloorFaces();
  std::vector<tag_t>       bodies;
  for (const int body : made)
    if (body != 0)
      bodies.push_back(static_cast<tag_t>(body));

  const tag_t partBody  = GetKernelBodyOfSolid(getPartBody());
  const tag_t placement = getOccurrenceTransform(getPartBody());
  const tag_t inverse   = getInverseOccurrenceTransform(getPartBody());
  for (const tag_t body : bodies)
    transformBody(body, inverse);
  if (partBody != NULL_TAG)
    bodies = subtractFromBodies(partBody, bodies);
  bodies = removeDisconnectedBodies(floors, bodies);
  const Math::Vector3 direction =
      placement != NULL_TAG
          ? [&]
          {
              const QB_VECTOR_t turned = transformPoint(asVector(normal), placement);
              return Math::Vector3(turned.coord[0], turned.coord[1], turned.coord[2]);
            }()
          : normal;
  markFacesOpenClosed(bodies, partBody, direction);
  std::vector<int> out;
  for (const tag_t body : bodies)
  {
    transformBody(body, placement);
    out.push_back(static_cast<int>(body));
  }
  return out;
}
} // namespace Vorn::Cam
