// The update of the oldest manufacturing-feature records: the hole attributes measured again from
// the faces as the model now has them.
#include "recognition/MFGFTR.h"

#include "cam/Cobj.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Occurrence.h"
#include "part/Part.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace Vorn
{
namespace
{
// An absolute tolerance, applied alike to lengths in part units and angles in degrees. A stored
// 5.0 measured as 5.00000000005 is kept, so rounding noise does not create new value objects.
constexpr double kChange = 1e-10;

// These numbers are compared with the base attributes held by the items, so renumbering them would
// change the meaning of attributes already stored.
enum Code : int
{
  kConeDiameter     = 0,
  kCylinderDiameter = 1,
  kLength           = 2,
  kConeAngle        = 3,
};

// The solid-model face behind a face tag (its prototype for an occurrence); null when there is
// none.
tag_t solidFace(tag_t face)
{
  if (face == NULL_TAG)
    return NULL_TAG;
  const tag_t proto = OCC_is_occurrence(face) ? OCC_ask_prototype_of_occ(face) : face;
  int         type = 0, subtype = 0;
  if (proto == NULL_TAG || !ES_solid_ask_type_and_subtype(proto, &type, &subtype) || type != 70 ||
      subtype != 2)
    return NULL_TAG;
  return proto;
}

// A face tag whose object is there but whose kernel face is gone.
bool lostItsKernelFace(tag_t face)
{
  // A null tag does not count as lost: such an item merely yields no measurement, whereas a lost
  // kernel face stops the update of the whole record.
  if (face == NULL_TAG)
    return false;
  const tag_t proto = OCC_is_occurrence(face) ? OCC_ask_prototype_of_occ(face) : face;
  return proto != NULL_TAG && TAG_ask_pointer_of_tag(proto) != nullptr &&
         !QBPlus::EntityIsAlive(proto);
}

// Lengths here are in kernel units and are scaled only when a measurement is returned. semiAngle
// is in radians and stays 0 for a cylinder. face is the prototype face, not the occurrence the
// item may hold.
struct Surface
{
  int           kind = 0; // QB_CLASS_cyl or QB_CLASS_cone
  tag_t         face = NULL_TAG;
  QB_AXIS2_sf_t basis{};
  double        radius    = 0.0;
  double        semiAngle = 0.0;
};

// Planes and other surface classes give nothing, as does any failing kernel query, so callers need
// to handle just cylinders and cones.
std::optional<Surface> surfaceOf(tag_t faceTag)
{
  const tag_t face = solidFace(faceTag);
  QB_SURF_t   surf = NULL_TAG;
  int         kind = 0;
  if (face == NULL_TAG || QB_FACE_ask_surf(face, &surf) != QB_ERROR_no_errors ||
      QB_ENTITY_ask_class(surf, &kind) != QB_ERROR_no_errors)
    return std::nullopt;
  Surface s;
  s.kind = kind;
  s.face = face;
  if (kind == QB_CLASS_cyl)
  {
    QB_CYL_sf_t cyl{};
    if (QB_CYL_ask(surf, &cyl) != QB_ERROR_no_errors)
      return std::nullopt;
    s.basis  = cyl.basis_set;
    s.radius = cyl.radius;
    return s;
  }
  if (kind == QB_CLASS_cone)
  {
    QB_CONE_sf_t cone{};
    if (QB_CONE_ask(surf, &cone) != QB_ERROR_no_errors)
      return std::nullopt;
    s.basis     = cone.basis_set;
    s.radius    = cone.radius;
    s.semiAngle = cone.semi_angle;
    return s;
  }
  return std::nullopt;
}

std::optional<Surface> surfaceOf(tag_t faceTag, int kind)
{
  std::optional<Surface> s = surfaceOf(faceTag);
  return s && s->kind == kind ? s : std::nullopt;
}

// The length of a cone or cylinder face along its axis: between its extreme points along the axis
// and against it, ties settled by the reference direction, then by the axis across it. Measured
// along the axis, so that a cone's length is the depth it spans.
std::optional<double> lengthOf(const Surface& s, double kernelToPart)
{
  const double* a     = s.basis.axis.coord;
  const double* r     = s.basis.ref_direction.coord;
  const auto    cross = [](const double* u, const double* v, double* out)
  {
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
  };
  // Three directions in a row: the main one, then two for ties. For axis (0,0,1) and reference
  // (1,0,0) this becomes 0,0,1, 1,0,0, 0,1,0, and the opposite set 0,0,-1, 1,0,0, 0,-1,0.
  double along[9] = {a[0], a[1], a[2], r[0], r[1], r[2]};
  cross(a, r, along + 6);
  double against[9] = {-a[0], -a[1], -a[2], r[0], r[1], r[2]};
  cross(against, r, against + 6);
  double top[3], bottom[3];
  if (VK_ask_extreme_point(s.face, along, top) != 0 ||
      VK_ask_extreme_point(s.face, against, bottom) != 0)
    return std::nullopt;
  // Projecting on the axis drops the sideways offset between the two points. With axis z, top
  // (5,0,10) and bottom (-5,0,2) give 8, not the 12.8 between the points themselves.
  const double d =
      (top[0] - bottom[0]) * a[0] + (top[1] - bottom[1]) * a[1] + (top[2] - bottom[2]) * a[2];
  return std::fabs(d) * kernelToPart;
}

// Diameters and the angle demand a matching surface kind, while a length is taken from either. An
// empty result means "leave the stored value alone" to both update methods.
std::optional<double> measure(tag_t faceTag, int code, double kernelToPart)
{
  switch (code)
  {
  case kCylinderDiameter:
    if (const auto s = surfaceOf(faceTag, QB_CLASS_cyl))
      return 2.0 * s->radius * kernelToPart;
    return std::nullopt;
  case kConeDiameter:
    if (const auto s = surfaceOf(faceTag, QB_CLASS_cone))
      return 2.0 * s->radius * kernelToPart;
    return std::nullopt;
  case kConeAngle:
    // Turns the half angle in radians into the full angle in degrees: pi/4 gives 90. No unit scale
    // applies to an angle.
    if (const auto s = surfaceOf(faceTag, QB_CLASS_cone))
      return s->semiAngle * 360.0 / std::numbers::pi;
    return std::nullopt;
  case kLength:
    if (const auto s = surfaceOf(faceTag))
      return lengthOf(*s, kernelToPart);
    return std::nullopt;
  default:
    return std::nullopt;
  }
}

// One missing part makes the whole sum empty, so a depth is never written from only half of its
// faces.
std::optional<double> sum(std::optional<double> a, std::optional<double> b)
{
  return a && b ? std::optional<double>(*a + *b) : std::nullopt;
}

// An attribute that cannot be read as a double counts as different, which makes the caller write
// it.
bool differs(const MFGFTR_item& item, const UString& name, double measured)
{
  double stored = 0.0;
  return !item.ask_attribute_double_value(name, &stored) || std::fabs(measured - stored) > kChange;
}
} // namespace

OM::UpdateResult MFGFTR::update()
{
  if (UPDATE_is_object_logged_to_delete(this) || IsSuppressed())
    return OM::UpdateResult::Updated;
  const std::string name = GetName().str();
  if (items.empty())
    return OM::UpdateResult::Updated;
  // Faces are reattached first, because the check and the measuring below both read the items'
  // face tags.
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (MFGFTR_item* it = item(i))
      it->followRebuiltFace();
  // One lost kernel face leaves all values of the record as they were, instead of mixing new
  // measurements with old ones.
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (const MFGFTR_item* it = item(i); it && lostItsKernelFace(it->ask_face_tag()))
      return OM::UpdateResult::Updated;
  // The comparison is exact and case-sensitive; any other name is updated through the attribute
  // codes.
  if (name == "SIMPLE_HOLE" || name == "COUNTER_BORE_HOLE" || name == "COUNTER_SUNK_HOLE")
    updateNamedHole(name);
  else
    updateByCodes();
  return OM::UpdateResult::Updated;
}

// Measures by attribute name and by the position of the items, which must stay in order: a
// counterbore has its large cylinder in item 0 and the hole in item 2, a countersink its cone in
// item 0 and the hole in item 1. Whatever face is measured, the results are written to item 0.
void MFGFTR::updateNamedHole(const std::string& name)
{
  // Which items hold the faces: a record with fewer items than its kind needs has nothing to
  // measure and stays as it is.
  const int needed = name == "SIMPLE_HOLE" ? 1 : name == "COUNTER_BORE_HOLE" ? 3 : 2;
  if (static_cast<int>(items.size()) < needed)
    return;
  MFGFTR_item* first = item(0);
  if (!first)
    return;
  const auto face = [this](int i)
  {
    const MFGFTR_item* it = item(i);
    return it ? it->ask_face_tag() : NULL_TAG;
  };
  double kernelToPart = 1.0, partToKernel = 1.0;
  PART_ask_ov_scale_factors(Tag(), &kernelToPart, &partToKernel);
  const auto m = [&](int i, int code) { return measure(face(i), code, kernelToPart); };

  // Names are compared without regard to case, and an attribute not listed for the kind of hole is
  // passed over with its value untouched.
  for (const UString& attribute : ask_attribute_names())
  {
    std::optional<double> value;
    int                   code = kLength;
    const auto            is   = [&](const char* text) { return attribute.equal_i(UString(text)); };
    if (name == "SIMPLE_HOLE")
    {
      // The assignment inside the argument also records which code was measured, for the
      // set_attribute call at the end of the loop.
      if (is("DIAMETER"))
        value = m(0, code = kCylinderDiameter);
      else if (is("DEPTH"))
        value = m(0, code = kLength);
      else
        continue;
    }
    else if (name == "COUNTER_BORE_HOLE")
    {
      if (is("C-BORE DIAMETER"))
        value = m(0, code = kCylinderDiameter);
      else if (is("C-BORE DEPTH"))
        value = m(0, code = kLength);
      else if (is("HOLE DIAMETER"))
        value = m(2, code = kCylinderDiameter);
      else if (is("HOLE DEPTH"))
        value = sum(m(0, code = kLength), m(2, kLength));
      else
        continue;
    }
    else
    {
      if (is("C-SINK DIAMETER"))
        value = m(0, code = kConeDiameter);
      else if (is("C-SINK ANGLE"))
        value = m(0, code = kConeAngle);
      else if (is("HOLE DIAMETER"))
        value = m(1, code = kCylinderDiameter);
      else if (is("HOLE DEPTH"))
        value = sum(m(0, code = kLength), m(1, kLength));
      else
        continue;
    }
    // A failed measurement keeps the old value. Otherwise set_attribute takes over the new object
    // and deletes the one it replaces.
    if (value && differs(*first, attribute, *value))
      first->set_attribute(attribute, code, Cam::IValue::VT_DOUBLE,
                           COBJ_doubleFactory::object(Tag(), *value));
  }
}

// Here each item is measured on its own face and keeps its own results, and the stored base
// attribute, not the name, tells what to measure.
void MFGFTR::updateByCodes()
{
  double kernelToPart = 1.0, partToKernel = 1.0;
  PART_ask_ov_scale_factors(Tag(), &kernelToPart, &partToKernel);
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
  {
    MFGFTR_item* it = item(i);
    if (!it)
      continue;
    // Asked once per item to skip faces that are neither cylinder nor cone before looking at any
    // attribute.
    const std::optional<Surface> surface = surfaceOf(it->ask_face_tag());
    if (!surface)
      continue;
    for (int k = 0; k < it->ask_num_attributes(); ++k)
    {
      // Only values held as doubles are measured again; attributes of other types keep what they
      // have.
      const auto* held   = dynamic_cast<const COBJ_double*>(it->ask_value(k));
      const int   code   = it->ask_base_attribute(k);
      // The code has to suit the surface: code 1 on a cone is passed over, while code 2 is
      // accepted on both. The -1 for a missing base attribute matches neither list.
      const bool  usable = surface->kind == QB_CLASS_cone
                               ? code == kConeDiameter || code == kLength || code == kConeAngle
                               : code == kCylinderDiameter || code == kLength;
      if (!held || !usable)
        continue;
      const std::optional<double> value = measure(it->ask_face_tag(), code, kernelToPart);
      // Swaps just the value at index k, so the attribute's name, type and base attribute stay and
      // the loop's indices remain valid.
      if (value && std::fabs(*value - held->m_value) > kChange)
        it->replace_value(k, COBJ_doubleFactory::object(Tag(), *value));
    }
  }
}
} // namespace Vorn
