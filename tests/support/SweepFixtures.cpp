/*
 * Builds a milled block and its two sweep bodies from plain boxes, and finds faces on the result
 * by normal and position. MakePocketSweeps creates the part, cuts the block, makes the sweeps,
 * assigns all three bodies to the part, labels the sweep faces if asked and then looks up the two
 * block faces. Failed build steps become exceptions through check.
 */
#include "support/SweepFixtures.h"

#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/ToolBodies.h"
#include "part/Part.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Vorn::Test
{
namespace
{
// Kernel units per millimetre: 20 mm is 0.02 in the kernel. FaceWithNormal divides by it to return
// to part units.
constexpr double kFactor = 0.001;

void check(int code, const std::string& what, const std::string& message)
{
  if (code != 0)
    throw std::runtime_error(what + ": " + message);
}

tag_t block(const Modl::Axis& axis, const double xDir[3], double x, double y, double z)
{
  tag_t       body = NULL_TAG;
  std::string message;
  check(Modl::MakeBlock(kFactor, axis, xDir, x, y, z, &body, message), "block", message);
  return body;
}

void writeAxis(tag_t body)
{
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);
  tag_t def = QB_ENTITY_null;
  QB_ATTDEF_find("Tool axis of motion", &def);
  // Created only when the look-up by name finds none, so the second sweep uses the definition made
  // for the first.
  if (def == QB_ENTITY_null)
  {
    const int      owners[] = {QB_CLASS_face};
    const int      fields[] = {QB_FIELD_type_vector_c};
    QB_ATTDEF_sf_t sf{"Tool axis of motion", QB_ATTDEF_class_07, 1, owners, 1, fields};
    check(QB_ATTDEF_create(&sf, &def), "attribute definition", "");
  }
  for (tag_t face : faces)
  {
    tag_t             attrib = QB_ENTITY_null;
    // The chamfer sweep gets +z too, though its block leans at 45 degrees: this is the tool's
    // axis, not the body's.
    const QB_VECTOR_t axis{{0.0, 0.0, 1.0}};
    check(QB_ATTRIB_create_empty(face, def, &attrib), "tool axis", "");
    check(QB_ATTRIB_set_vectors(attrib, 0, 1, &axis), "tool axis", "");
  }
}
} // namespace

tag_t FaceWithNormal(tag_t body, const double normal[3], const double near[3])
{
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);
  tag_t  best = NULL_TAG;
  double far  = std::numeric_limits<double>::infinity();
  for (tag_t face : faces)
  {
    double n[3] = {}, box[6] = {};
    if (VK_get_planar_face_normal(face, n) == 0 ||
        VK_face_ask_data(face, nullptr, nullptr, nullptr, box, nullptr, nullptr, nullptr) != 0)
      continue;
    if (std::fabs(n[0] - normal[0]) + std::fabs(n[1] - normal[1]) + std::fabs(n[2] - normal[2]) >
        1e-6)
      continue;
    double d = 0.0;
    for (int i = 0; i < 3; ++i)
      d += std::pow(0.5 * (box[i] + box[i + 3]) / kFactor - near[i], 2);
    // For the pocket floor, asked near (0, 0, 10), the floor's box centre gives d = 0. The top
    // also faces up, but its box runs from x -50 to 40, so its centre (-5, 0, 20) gives d = 25 +
    // 100 = 125. On a tie the face met first stays.
    if (d < far)
    {
      far  = d;
      best = face;
    }
  }
  return best;
}

PocketSweeps MakePocketSweeps(const char* partName, bool writeToolAxis)
{
  PocketSweeps s;
  s.part                = PART_create_part(partName, PART_millimetres);
  const double x[3]     = {1.0, 0.0, 0.0};
  const double r        = std::sqrt(0.5);
  const double slant[3] = {r, 0.0, -r};
  s.block               = block({{0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}}, x, 100.0, 80.0, 20.0);
  const Modl::Axis chamferAxis{{45.0, 0.0, 15.0}, {r, 0.0, r}};
  std::string      message;
  // The pocket cutter is 20 high, z 10 to 30, so it passes the top at z 20 instead of ending on
  // it; the sweep made below is only 15 high.
  check(Modl::Combine(s.block,
                      {block({{0.0, 0.0, 10.0}, {0.0, 0.0, 1.0}}, x, 40.0, 30.0, 20.0),
                       block(chamferAxis, slant, 30.0, 100.0, 30.0)},
                      QB_boolean_subtract, message),
        "pocket", message);
  s.pocket  = block({{0.0, 0.0, 10.0}, {0.0, 0.0, 1.0}}, x, 40.0, 30.0, 15.0);
  s.chamfer = block(chamferAxis, slant, 30.0, 100.0, 30.0);
  for (tag_t body : {s.block, s.pocket, s.chamfer})
    Kernel::SetBodyPart(body, s.part);
  if (writeToolAxis)
  {
    writeAxis(s.pocket);
    writeAxis(s.chamfer);
  }
  const double up[3] = {0.0, 0.0, 1.0}, floorAt[3] = {0.0, 0.0, 10.0};
  const double out[3] = {r, 0.0, r}, chamferAt[3] = {45.0, 0.0, 15.0};
  s.pocketFloor = FaceWithNormal(s.block, up, floorAt);
  s.chamferFace = FaceWithNormal(s.block, out, chamferAt);
  if (s.pocketFloor == NULL_TAG || s.chamferFace == NULL_TAG)
    throw std::runtime_error("the pocket block has no floor or chamfer face");
  return s;
}
} // namespace Vorn::Test
