/*
 * Builds the volumes of floor and wall features from their faces. A floor becomes a sheet that is
 * extruded along its normal up to its walls; walls alone are cut into wires, closed to an outline,
 * made into a sheet and extruded over their height. The combined calculator owns one calculator
 * for each kind, subtracts the part from their bodies, drops bodies that are not connected to a
 * floor and marks the faces open or closed. Bodies have to be set before faces, and floors before
 * walls, since the inner calculators copy what is known at that moment. Sheets and wires made on
 * the way are deleted where they are used up.
 */
#include "volumes/Cam_VolumeCalculatorFloorWall.h"

#include "foundation/Cam_IFeature.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "part/Csystem.h"
#include "part/Toler.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/Tolerance.h"
#include "sys/Vec3.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"
#include "volumes/Cam_VolumeCalculatorWires.h"

#include <algorithm>
#include <cmath>

namespace Vorn::Cam
{
namespace
{
// No body gives an empty list and not a list holding a zero, so callers can tell from the size
// that nothing was built.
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

// A kernel failure gives the same empty list as a face without edges. The kernel's array is copied
// first and then freed, as the caller owns it.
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

// Unlike edgesOf, this leaves out the inner loops. The kernel writes the edges into a list entity,
// which has to be deleted whether the query worked or not.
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
    // A neighbour that shares two such edges with the face is listed twice. That does no harm to
    // highestAlong, which looks for a maximum.
    for (int i = 0; i < n; ++i)
      if (faces[i] != face)
        out.push_back(faces[i]);
    QB_MEMORY_free(faces);
  }
  // Edges that cannot be queried are skipped in the loop, and the error they leave behind is
  // cleared once here.
  QB_ERROR_clear_last();
  return out;
}

// The highest parameter of the faces along the unit direction from the origin; false when no
// face can be measured.
bool highestAlong(const std::vector<tag_t>& faces, const Math::Point3& origin,
                  const Math::Vector3& direction, double& high)
{
  // The box is measured in a frame that sits at the origin with its z axis along the direction, so
  // its upper z is the height above the origin. From an origin at z = 10 looking up, a face that
  // reaches z = 35 gives 25.
  QB_TOPOL_find_nabox_o_t options;
  options.frame.location = QB_VECTOR_t{{origin[0], origin[1], origin[2]}};
  options.frame.axis     = asVector(direction);
  QB_VECTOR_t across{};
  // The frame needs a second axis, but any perpendicular will do, as only the extent along the
  // first one is read.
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
    // The first face measured sets the value and later ones can only raise it. Starting from 0
    // would be wrong for faces below the origin: heights of -5 and -3 have to give -3.
    high  = found ? std::max(high, box.high[2]) : box.high[2];
    found = true;
  }
  return found;
}
} // namespace

// ---------------------------------------------------------------------------------------------

std::vector<int> VolumeCalculatorSheetFromFace::doCreateFeatureBodies()
{
  // Here the sheet comes from the outer loop alone, so openings inside the face are not carried
  // over.
  if (m_viaEdges)
    return resultOf(createSheetFromEdges(outerLoopEdges(m_face)));
  QB_FACE_make_sheet_bodies_o_t options;
  int                           n      = 0;
  QB_BODY_t*                    bodies = nullptr;
  QB_TRACK_r_t                  tracking{};
  if (QB_FACE_make_sheet_bodies(1, &m_face, &options, &n, &bodies, &tracking) != QB_ERROR_no_errors)
    return {};
  // The tracking record holds kernel memory of its own and is released apart from the array of
  // bodies.
  QB_TOPOL_track_r_f(&tracking);
  if (n > 1)
    log("More than one sheet body created, only using the first body");
  // The tag is read before the array is freed. Freeing the array does not delete the body it
  // names.
  const tag_t first = n > 0 ? bodies[0] : NULL_TAG;
  QB_MEMORY_free(bodies);
  return resultOf(first);
}

// ---------------------------------------------------------------------------------------------

void VolumeCalculatorFloorFeature::setFloorFaces(const std::vector<tag_t>& faces, bool option)
{
  // Each call replaces the earlier faces. Occurrences are turned into their prototypes, and
  // whatever is not a face is dropped without a message, so a selection without faces shows up in
  // CheckInput as having no floor.
  m_floorFaces.clear();
  for (const tag_t face : getPrototypes(faces))
    if (isFace(face))
      m_floorFaces.push_back(face);
  m_sheetOption = option;
}

// Answers for the first floor face only, which is enough because CheckInput refuses floors that
// point another way. False when there is no floor, no face analysis or no planar first face.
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
  // The first floor is the reference, so the loop starts at the second. Unit normals that differ
  // by a small angle lie about that angle apart, in radians, and opposite ones lie 2 apart, so a
  // floor facing the other way is refused as well.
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

// The tag is reset after the delete, so that a second call does not delete the block again and
// boundingBody builds a new one when it is next needed.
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
  // Works on the list itself, and what it leaves there is the result, so callers must not expect
  // one body for each floor face.
  uniteBodies(bodies);
  std::vector<int> out;
  for (const tag_t body : bodies)
    out.push_back(static_cast<int>(body));
  return out;
}

// Gives the volume above one floor face, or a null tag when its sheet or its extrusion fails.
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
  // The normal is brought to length 1 before the depth is applied, so the path is exactly as long
  // as the depth: a normal of (0, 0, 1) and a depth of 12 give (0, 0, 12). The limit keeps a zero
  // normal from being divided by its length.
  Math::Vector3 path  = (size > 1e-10 ? normal * (1.0 / size) : normal) * depth;
  auto          extrude =
      VolumeCalculatorFactory::CreateExtrudeSheetCalculator(static_cast<int>(sheet), path);
  extrude->SetLogProgress(getLogProgress());
  tag_t body = getSingleBody(extrude->CreateFeatureBodies());
  // The sheet was only the profile and goes whether or not the extrusion worked.
  QBPlus::DeleteBrevikEntity(sheet);
  // Comes last, because face, normal and depth were all taken before the transform.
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
  // A concave edge is where a wall rises from the floor. Faces that drop away across a convex edge
  // say nothing about the depth and are left out.
  const std::vector<tag_t> walls = facesAcross(face, QB_EDGE_convexity_concave);
  const double             size  = length(normal);
  const Math::Vector3      unit  = size > 1e-10 ? normal * (1.0 / size) : normal;
  double                   high  = 0.0;
  // The absolute value keeps the depth from being negative, so the extrusion runs along the normal
  // and not against it.
  if (!walls.empty() && highestAlong(walls, centre, unit, high))
    return std::fabs(high);
  const tag_t box = boundingBody();
  // The height is in kernel units, so the part tolerance is scaled before the two are compared. A
  // box that ends level with the floor gives a height near 0, which is refused because nothing
  // could be extruded over it.
  if (box != NULL_TAG && highestAlong({box}, centre, unit, high) &&
      std::fabs(high) > EQ_ask_length_tolerance() * vksfac())
    return std::fabs(high);
  log("No depth found for floor, use default value 5.0");
  // The default is 5 part units; with a factor of 0.001 that would be 0.005 in the kernel.
  return 5.0 * vksfac();
}

// Gives a block as large as the box of the blank, or of the part when there is no blank. It is
// built on first use and shared by all floors of this calculator until DeleteTemporaryEntities
// removes it.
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
  // The block is placed by the centre of its base, not by a corner. A box from (0, 0, 5) to (100,
  // 40, 25) gives the location (50, 20, 5) and the sizes 100, 40 and 20.
  QB_AXIS2_sf_t basis{};
  basis.location = QB_VECTOR_t{
      {(box.coord[0] + box.coord[3]) / 2, (box.coord[1] + box.coord[4]) / 2, box.coord[2]}};
  // Axis along z and reference along x, so that the three sizes match the axes in which the box
  // was measured.
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_create_solid_block(box.coord[3] - box.coord[0], box.coord[4] - box.coord[1],
                             box.coord[5] - box.coord[2], &basis, &m_boundingBody);
  QB_ERROR_clear_last();
  // Null when the block could not be made; the next call then tries again.
  return m_boundingBody;
}

// ---------------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------------

void VolumeCalculatorWallFeature::setWallFaces(const std::vector<tag_t>& faces)
{
  // Replaces the earlier walls, with the same filter as for floors: prototypes only, and only
  // faces.
  m_wallFaces.clear();
  for (const tag_t face : getPrototypes(faces))
    if (isFace(face))
      m_wallFaces.push_back(face);
}

// A direction that is already set wins. Otherwise it is taken from the first two walls whose
// normals are not parallel, since the cross product of their normals runs along both walls, and it
// is kept for later calls. False when no such pair exists.
bool VolumeCalculatorWallFeature::getFloorDirection(Math::Vector3& direction)
{
  const double tolerance = EQ_ask_length_tolerance();
  if (length(m_floorDirection) > tolerance)
  {
    direction = m_floorDirection;
    return true;
  }
  for (std::size_t i = 0; i < m_wallFaces.size(); ++i)
  {
    Math::Point3  point;
    Math::Vector3 ni;
    if (!getFaceCentre(m_wallFaces[i], NULL_TAG, point, ni))
      continue;
    for (std::size_t j = i + 1; j < m_wallFaces.size(); ++j)
    {
      Math::Vector3 nj;
      // Walls with equal normals say nothing about the floor. Opposite normals pass this test, but
      // their cross product is zero and the length test below stops them.
      if (!getFaceCentre(m_wallFaces[j], NULL_TAG, point, nj) || length(ni - nj) <= tolerance)
        continue;
      // Normals (1, 0, 0) and (0, 1, 0) give (0, 0, 1). The length is the sine of the angle
      // between them, about 0.707 for 45 degrees, so users of the direction have to scale it;
      // swapping the walls would turn its sign.
      const Math::Vector3 d(ni[1] * nj[2] - ni[2] * nj[1], ni[2] * nj[0] - ni[0] * nj[2],
                            ni[0] * nj[1] - ni[1] * nj[0]);
      const double        a[3] = {d[0], d[1], d[2]}, b[3] = {ni[0], ni[1], ni[2]};
      if (VEC3_is_perpendicular(a, b, tolerance) && length(d) > tolerance)
      {
        m_floorDirection = d;
        direction        = d;
        return true;
      }
    }
  }
  return false;
}

// False when no floor direction can be found, so from here on the direction has a length to divide
// by.
bool VolumeCalculatorWallFeature::CheckInput()
{
  Math::Vector3 direction;
  if (!getFloorDirection(direction))
    return false;
  // Normals are unit vectors; a direction found across two walls need not be.
  direction = direction * (1.0 / length(direction));
  for (const tag_t wall : m_wallFaces)
  {
    Math::Point3  point;
    Math::Vector3 normal;
    // A wall whose normal runs along the floor direction lies parallel to the floor and has no
    // height to extrude over. Both signs are tested, as the normal may point up or down; a wall
    // whose centre cannot be found is let through.
    if (getFaceCentre(wall, NULL_TAG, point, normal) &&
        (length(normal - direction) <= 1e-10 || length(normal + direction) <= 1e-10))
      ERROR_RAISE(3935032, "Walls may not be parallel to the floor");
  }
  return true;
}

std::vector<int> VolumeCalculatorWallFeature::doCreateFeatureBodies()
{
  return resultOf(wallBody());
}

namespace
{
// A wire body whose every vertex joins two of its edges, or a single ring edge: what can bound a
// planar sheet. Sheets with edges pass too.
bool isClosedOutline(tag_t body)
{
  if (VolumeCalculatorBase::isSheetWithPlainVertices(body))
    return true;
  int type = 0;
  // Only wire bodies are left to consider here; a failed query counts as not closed.
  if (QB_BODY_ask_type(body, &type) != QB_ERROR_no_errors || type != QB_BODY_type_wire)
  {
    QB_ERROR_clear_last();
    return false;
  }
  int        n     = 0;
  QB_EDGE_t* edges = nullptr;
  if (QB_BODY_ask_edges(body, &n, &edges) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return false;
  }
  const std::vector<tag_t> list(edges, edges + n);
  QB_MEMORY_free(edges);
  return isClosedLoop(list);
}
} // namespace

// Takes the walls through four steps: cut them into wires, close the wires, make a sheet of the
// first closed one and extrude it over the height of the walls. The steps leave bodies of their
// own behind, so every wire and sheet is gathered and deleted before the end, also when a later
// step fails.
tag_t VolumeCalculatorWallFeature::wallBody()
{
  if (m_wallFaces.empty())
    return NULL_TAG;
  Math::Vector3 direction;
  getFloorDirection(direction);
  VolumeCalculatorWiresFromWalls wires;
  wires.SetLogProgress(getLogProgress());
  wires.setWalls(m_wallFaces, direction);
  const std::vector<int>   raw    = wires.CreateFeatureBodies();
  // Filled while the wires are made, so it can be read only after CreateFeatureBodies.
  const std::map<int, int> senses = wires.getWireSenseEdges();
  // The closer is given only this map, so a wire without an entry would be lost to it and would
  // never be deleted.
  ERROR_ASSERT(raw.size() == senses.size());
  if (raw.empty())
    return NULL_TAG;
  auto closer = VolumeCalculatorFactory::CreateClosedWireFromWiresCalculator(senses, direction);
  closer->SetLogProgress(getLogProgress());
  std::vector<int> closed = closer->CreateFeatureBodies();
  if (closed.size() > 1)
    log("More than one wire body created, only using the first valid body");
  tag_t              wire = NULL_TAG;
  std::vector<tag_t> unused;
  for (const int candidate : closed)
  {
    // Keeps the first outline that can bound a sheet. With an open wire 7 and closed wires 8 and
    // 9, wire 7 is logged and dropped, 8 is kept, and 9 is dropped without this message.
    if (wire == NULL_TAG && isClosedOutline(static_cast<tag_t>(candidate)))
      wire = static_cast<tag_t>(candidate);
    else
    {
      if (wire == NULL_TAG)
        log("Couldn't close derived open wire from wall, wire will be ignored");
      unused.push_back(static_cast<tag_t>(candidate));
    }
  }
  // The closer hands back the raw wires themselves when they were closed already.
  for (const auto& [rawWire, sense] : senses)
    if (static_cast<tag_t>(rawWire) != wire && !contains(static_cast<tag_t>(rawWire), unused))
      unused.push_back(static_cast<tag_t>(rawWire));
  // Done before the test below, so that the wires also go when none of them was closed.
  QBPlus::DeleteBrevikEntityList(unused);
  if (wire == NULL_TAG)
    return NULL_TAG;
  auto sheets = VolumeCalculatorFactory::CreateSheetFromWireCalculator(static_cast<int>(wire));
  sheets->SetLogProgress(getLogProgress());
  std::vector<int> made  = sheets->CreateFeatureBodies();
  // Null when no sheet came out. The list itself is kept, because it is needed for the clean-up at
  // the end.
  const tag_t      sheet = getSingleBody(made);
  tag_t            body  = NULL_TAG;
  double           range = 0.0;
  Math::Point3     low, high;
  // The range is the extent of the walls along the floor direction and becomes the length of the
  // extrusion.
  if (sheet != NULL_TAG && getFloorDirection(direction) &&
      getFacesRange(m_wallFaces, direction, range, low, high))
  {
    // Only the direction counts, not its length: with (0, 0, 2) and a range of 15 the path is (0,
    // 0, 15).
    const double size = length(direction);
    const auto   path = (size > 1e-10 ? direction * (1.0 / size) : direction) * range;
    auto         extrude =
        VolumeCalculatorFactory::CreateExtrudeSheetCalculator(static_cast<int>(sheet), path);
    extrude->SetLogProgress(getLogProgress());
    body = getSingleBody(extrude->CreateFeatureBodies());
    if (body != NULL_TAG && getTransform() != NULL_TAG)
      transformBody(body, getTransform());
  }
  // The sheet may be the wire itself, turned into a sheet in place: each tag goes once.
  std::vector<tag_t> sheetsMade;
  for (const int made1 : made)
    addUnique(sheetsMade, static_cast<tag_t>(made1));
  addUnique(sheetsMade, wire);
  // Runs after the extrusion, which needs the sheet as its profile, and also when no body came
  // out.
  QBPlus::DeleteBrevikEntityList(sheetsMade);
  return body;
}

// ---------------------------------------------------------------------------------------------

void VolumeCalculatorFloorWallFeature::setFloorFaces(const std::vector<tag_t>& faces, bool option)
{
  // An empty list is ignored and does not clear a floor calculator made earlier.
  if (faces.empty())
    return;
  m_floorCalculator = std::make_unique<VolumeCalculatorFloorFeature>();
  // Copied once, here. A part or blank body set on this object later does not reach the floor
  // calculator.
  m_floorCalculator->SetPartBody(getPartBody());
  m_floorCalculator->SetBlankBody(getBlankBody());
  m_floorCalculator->setFloorFaces(faces, option);
}

void VolumeCalculatorFloorWallFeature::setWallFaces(const std::vector<tag_t>& faces)
{
  if (faces.empty())
    return;
  m_wallCalculator = std::make_unique<VolumeCalculatorWallFeature>();
  m_wallCalculator->SetPartBody(getPartBody());
  m_wallCalculator->setWallFaces(faces);
  Math::Vector3 direction(0.0, 0.0, 0.0);
  // The floor's own normal is the first choice. Without it the z axis of the feature's coordinate
  // system is used, and with neither the wall calculator works the direction out from its walls.
  if (m_floorCalculator && m_floorCalculator->getFloorNormal(direction))
    m_wallCalculator->setFloorDirection(direction);
  else if (const CSYSTEM* csys = getFeature() ? getFeature()->GetCoordinateSystem() : nullptr)
  {
    double rows[9];
    csys->GetMatrix(rows);
    // The matrix is stored row by row, so entries 6 to 8 are its third row, the z axis.
    QB_VECTOR_t z{{rows[6], rows[7], rows[8]}};
    // The walls are prototypes, so for a part placed as an occurrence the axis is taken back
    // through the inverse of that placement.
    if (const tag_t inverse = getInverseOccurrenceTransform(getPartBody()); inverse != NULL_TAG)
      z = transformPoint(z, inverse);
    m_wallCalculator->setFloorDirection(Math::Vector3(z.coord[0], z.coord[1], z.coord[2]));
  }
}

// One kind of face is enough. The inner calculators check their own faces when they are run.
bool VolumeCalculatorFloorWallFeature::CheckInput()
{
  if (m_floorCalculator || m_wallCalculator)
    return true;
  log("No floors and no walls selected");
  return false;
}

// Builds the raw volumes from the floors, or from the walls when there are no floors, and then
// cuts them to what lies outside the part. Subtraction, connection test and face marks all take
// place between the inverse transform and the placement.
std::vector<int> VolumeCalculatorFloorWallFeature::doCreateFeatureBodies()
{
  // Stays at z when there are walls only; it serves just to mark the faces further down.
  Math::Vector3      normal(0.0, 0.0, 1.0);
  std::vector<int>   made;
  std::vector<tag_t> floors;
  if (m_floorCalculator)
  {
    m_floorCalculator->SetLogProgress(getLogProgress());
    made = m_floorCalculator->CreateFeatureBodies();
    m_floorCalculator->getFloorNormal(normal);
    // Kept for the connection test below, which needs the faces and not the bodies made from them.
    floors = m_floorCalculator->getFloorFaces();
  }
  if (m_wallCalculator)
  {
    if (m_floorCalculator)
    {
      // The trim keeps what lies behind each wall, on its material side, which for a pocket's
      // walls is outside the pocket: it runs on copies, so that its cuts and face offsets never
      // reach the floor volumes, and the floor volumes go on as the floor calculator made them.
      std::vector<tag_t> live;
      for (const int body : made)
        if (body != 0)
          live.push_back(static_cast<tag_t>(body));
      std::vector<int> copies;
      for (const tag_t copy : copyBodies(live))
        copies.push_back(static_cast<int>(copy));
      m_trimCalculator =
          VolumeCalculatorFactory::CreateTrimFacesCalculator(copies, m_wallCalculator->getFaces());
      m_trimCalculator->SetPartBody(getPartBody());
      m_trimCalculator->SetLogProgress(getLogProgress());
      std::vector<tag_t> trimmed;
      for (const int body : m_trimCalculator->CreateFeatureBodies())
        trimmed.push_back(static_cast<tag_t>(body));
      // Copies that the trim did not hand back are added to the list. The class test leaves out
      // those it has used up, whose tags no longer name a body, and the other test keeps a tag
      // from being deleted twice.
      for (const int copy : copies)
        if (!contains(static_cast<tag_t>(copy), trimmed) &&
            isEntityOfClass(static_cast<tag_t>(copy), QB_CLASS_body))
          trimmed.push_back(static_cast<tag_t>(copy));
      QBPlus::DeleteBrevikEntityList(trimmed);
    }
    else
    {
      // Walls alone: their closed outline extruded over their height is the volume.
      m_wallCalculator->SetLogProgress(getLogProgress());
      made = m_wallCalculator->CreateFeatureBodies();
    }
  }
  std::vector<tag_t> bodies;
  // A floor that gave no volume can leave a zero in the list, and the kernel steps below need real
  // bodies.
  for (const int body : made)
    if (body != 0)
      bodies.push_back(static_cast<tag_t>(body));

  const tag_t partBody  = GetKernelBodyOfSolid(getPartBody());
  const tag_t placement = getOccurrenceTransform(getPartBody());
  const tag_t inverse   = getInverseOccurrenceTransform(getPartBody());
  // Has to come before the subtraction, and the last loop applies the placement again; the two
  // moves belong together.
  for (const tag_t body : bodies)
    transformBody(body, inverse);
  if (partBody != NULL_TAG)
    bodies = subtractFromBodies(partBody, bodies);
  // Subtracting the part can split a volume, and pieces that are not connected to a floor are
  // dropped. With walls alone there is no floor to test against and all pieces stay.
  if (!floors.empty())
    bodies = removeDisconnectedBodies(floors, bodies);
  // The normal was taken from a prototype face, so for a placed part it is turned by the placement
  // before the faces are marked with it.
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
    // Comes after the marking, which compares the bodies with the part body and so needs both in
    // the same place.
    transformBody(body, placement);
    out.push_back(static_cast<int>(body));
  }
  return out;
}
} // namespace Vorn::Cam
