/*
 * Turns hole and thread elements of product XML into feature records on a body, and searches again
 * when such a record is updated. Each factory method makes an empty record and runs one
 * initialiser, which checks the element's structure, resolves its faces, calls init_object and
 * then adds dimensions as attributes. That order matters, as the thread scale is read through the
 * record's body. Lengths from the XML are scaled to part units and angles turned from radians into
 * degrees. update does not read the XML: it runs the feature recognizer on the stored geometry.
 */
#include "ncfeat/NCFEAT_ferrowin.h"

#include "foundation/Cam_IFeatureRecognizer.h"
#include "interop/ProductXml.h"
#include "kernel/vk.h"
#include "ncfeat/ncfeat_axis_geometry.h"
#include "ncfeat/ncfeat_post_create.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/L10N.h"
#include "sys/StatusArea.h"
#include "sys/Vec3.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace Vorn
{
int NCFEAT_ferrowin::ThisClassId = 0;

namespace
{
using XmlObject = qorxml_api::Object;

constexpr double               kDegreesPerRadian = 57.29577951308235;
constexpr NCFEAT::SearchMethod kIdentified       = 0; // read from the product data

// Text and arrays handed out through this table are released with its own free, after the helpers
// below have copied them.
const KTQORXML_vtbl_t& xml()
{
  return *KTQORXML_ask_pvtbl();
}

std::string nameOf(const XmlObject* element)
{
  char*             text = xml().ask_name(element);
  const std::string name = text ? text : "";
  xml().free(text);
  return name;
}

// The pointer array is copied and freed, but the elements it points to are not; they still belong
// to the document.
std::vector<const XmlObject*> childrenOf(const XmlObject* element, const char* name)
{
  int         count    = 0;
  XmlObject** children = nullptr;
  xml().ask_children(element, name, &count, &children);
  std::vector<const XmlObject*> found(children, children + count);
  xml().free(children);
  return found;
}

// False for a missing attribute and also for an empty one. In the empty case value has already
// been cleared.
bool attributeText(const XmlObject* element, const char* name, std::string& value)
{
  char* text = xml().ask_attribute(element, name);
  if (!text)
    return false;
  value = text;
  xml().free(text);
  return !value.empty();
}

// A whole finite number in the C locale's form.
bool parseNumber(const std::string& text, double& value)
{
  if (text.empty())
    return false;
  std::size_t used = 0;
  double      number;
  try
  {
    // std::stod throws both for text that is no number and for one out of range; each becomes
    // false, with value untouched.
    number = std::stod(text, &used);
  }
  catch (const std::exception&)
  {
    return false;
  }
  // Trailing blanks are allowed but other leftovers are not: "12.5 " gives 12.5, while "12.5mm" is
  // refused. The finite test is needed because stod also accepts "inf" and "nan".
  while (used < text.size() && std::isspace(static_cast<unsigned char>(text[used])))
    ++used;
  if (used != text.size() || !std::isfinite(number))
    return false;
  value = number;
  return true;
}

bool attributeNumber(const XmlObject* element, const char* name, double& value)
{
  std::string text;
  return attributeText(element, name, text) && parseNumber(text, value);
}

// Null for a null element or one without parameters, so the two readers below need no check of
// their own for either.
const qorxml_api::ParameterObject* parametersOf(const XmlObject* element)
{
  return element ? xml().ask_parameters(element) : nullptr;
}

bool parameterNumber(const XmlObject* element, const char* name, double& value)
{
  const qorxml_api::ParameterObject* parameters = parametersOf(element);
  return parameters && parameters->AskDouble(name, value);
}

bool parameterText(const XmlObject* element, const char* name, std::string& value)
{
  const qorxml_api::ParameterObject* parameters = parametersOf(element);
  return parameters && parameters->AskText(name, value);
}

// The component elements of a hole's "sequence"; false when the hole has no such list. Entries
// that are not elements stay in the list as null, so they count as components of another kind.
bool componentsOf(const XmlObject* hole, std::vector<const XmlObject*>& components)
{
  int                    count   = 0;
  KTQORXML_list_entry_t* entries = nullptr;
  if (!hole || !xml().ask_list(hole, "sequence", &count, &entries))
    return false;
  // Keeping the null entries preserves the length and positions that the initialisers compare with
  // the expected sequence.
  for (int i = 0; i < count; ++i)
    components.push_back(entries[i].kind == KTQORXML_entry_element ? entries[i].object : nullptr);
  xml().free(entries);
  return true;
}

bool isElement(const XmlObject* element, const char* name)
{
  return element && nameOf(element) == name;
}

// The faces a component names: per "LocatorRef", the faces its reference resolves to that are the
// first of them or lie next to it.
std::vector<tag_t> facesOf(tag_t body, const XmlObject* component)
{
  std::vector<tag_t> faces;
  if (!component)
    return faces;
  for (const XmlObject* locator : childrenOf(component, "LocatorRef"))
  {
    std::string reference;
    if (!attributeText(locator, "locationRef", reference))
      continue;
    int    count    = 0;
    tag_t* entities = nullptr;
    // The body gives the reference its context. The returned array is copied at once, so it can be
    // freed before the faces are examined.
    TURVO_ask_pvtbl()->resolve_reference(body, reference.c_str(), &count, &entities);
    const std::vector<tag_t> resolved(entities, entities + count);
    xml().free(entities);
    if (resolved.empty())
      continue; // a reference that names no face adds none
    // A reference may resolve to faces elsewhere on the body. Example: it gives 10, 11 and 20, and
    // only 11 is next to 10; then 10 and 11 are kept and 20 is dropped.
    std::vector<tag_t> candidates{resolved.front()};
    if (resolved.size() > 1)
    {
      std::vector<tag_t> adjacent;
      VK_face_ask_adjacent_faces(resolved.front(), adjacent);
      candidates.insert(candidates.end(), adjacent.begin(), adjacent.end());
    }
    // Going through resolved, not candidates, keeps the order of the reference. The second search
    // prevents duplicates when several locators name the same face.
    for (const tag_t entity : resolved)
      if (std::find(candidates.begin(), candidates.end(), entity) != candidates.end() &&
          std::find(faces.begin(), faces.end(), entity) == faces.end())
        faces.push_back(entity);
  }
  return faces;
}

// The length of a cylindrical or conical face along its axis, in part units; 0 for other faces.
double axialLength(tag_t face)
{
  if (face == NULL_TAG)
    return 0.0;
  const int type = VK_face_ask_type(face);
  if (type != NcfeatGeometry::kCylinderClass && type != NcfeatGeometry::kConeClass)
    return 0.0;
  double point[3], axis[3];
  if (VK_face_ask_data(face, nullptr, point, axis, nullptr, nullptr, nullptr, nullptr) != 0)
    return 0.0;
  // The extreme point search takes three directions, so the axis is completed by a perpendicular
  // and by the cross product of the two.
  double a[3];
  if (VEC3_ask_perpendicular(axis, a) != 0)
    return 0.0;
  const double b[3]      = {axis[1] * a[2] - axis[2] * a[1], axis[2] * a[0] - axis[0] * a[2],
                            axis[0] * a[1] - axis[1] * a[0]};
  const double up[9]     = {axis[0], axis[1], axis[2], a[0], a[1], a[2], b[0], b[1], b[2]};
  // Only the leading direction is reversed; the first search finds the top end along the axis and
  // this one the bottom end.
  const double down[9]   = {-axis[0], -axis[1], -axis[2], a[0], a[1], a[2], b[0], b[1], b[2]};
  double       top[3]    = {0, 0, 0};
  double       bottom[3] = {0, 0, 0};
  if (VK_ask_extreme_point(face, up, top) != 0 || VK_ask_extreme_point(face, down, bottom) != 0)
    return 0.0;
  // Projecting the difference on the axis removes the sideways offset between the two points,
  // which may lie anywhere on their rims.
  const double along = (top[0] - bottom[0]) * axis[0] + (top[1] - bottom[1]) * axis[1] +
                       (top[2] - bottom[2]) * axis[2];
  // The points are in kernel units, so the result is divided by the part-to-kernel factor: with a
  // factor of 0.001, a kernel length of 0.025 becomes 25. Callers must not scale it again.
  return std::fabs(along) / NcfeatGeometry::PartToKernel(face);
}

// Twice the half-angle of a conical face in degrees; false for any other face.
bool coneAngle(tag_t face, double& degrees)
{
  int    type = 0;
  double half = 0.0;
  if (face == NULL_TAG ||
      VK_face_ask_data(face, &type, nullptr, nullptr, nullptr, nullptr, &half, nullptr) != 0 ||
      type != NcfeatGeometry::kConeClass)
    return false;
  // A half-angle of pi/4 gives 2 * 45 = 90 degrees.
  degrees = 2.0 * half * kDegreesPerRadian;
  return true;
}

// Looks for an edge of face that also bounds other. Two faces may share several edges; one that is
// not convex is enough, and a smooth edge counts as well.
bool meetsAlongConcaveEdge(tag_t face, tag_t other)
{
  std::vector<tag_t> edges;
  VK_face_ask_edges_sm(face, edges);
  for (const tag_t edge : edges)
  {
    std::vector<tag_t> sides;
    VK_edge_ask_faces_sm(edge, sides);
    if (std::find(sides.begin(), sides.end(), other) != sides.end() &&
        vkcnvx(edge) != VK_convexity_convex)
      return true;
  }
  return false;
}

// The floor of a finite counterdrilled hole: for the hole's faces in order, the first face next to
// one of them, other than excluded, that meets it along an edge that is not convex.
tag_t floorFace(const std::vector<tag_t>& holeFaces, tag_t excluded)
{
  for (const tag_t face : holeFaces)
  {
    std::vector<tag_t> adjacent;
    VK_face_ask_adjacent_faces(face, adjacent);
    for (const tag_t other : adjacent)
      if (other != excluded && meetsAlongConcaveEdge(face, other))
        return other;
  }
  return NULL_TAG;
}

// Keeps the order of first appearance. The initialisers rely on it, since they later pick faces by
// position.
void appendUnique(std::vector<tag_t>& faces, const std::vector<tag_t>& more)
{
  for (const tag_t face : more)
    if (std::find(faces.begin(), faces.end(), face) == faces.end())
      faces.push_back(face);
}

// The factor by which lengths from the product data are multiplied before they are stored.
double kernelToPart(tag_t owner)
{
  double toPart = 1.0, toKernel = 1.0;
  PART_ask_ov_scale_factors(owner, &toPart, &toKernel);
  return toPart;
}

// With threaded set, "SIMPLE_HOLE" becomes "THREADED_SIMPLE_HOLE". The same name later serves
// update as the type to search for.
UString typeName(const char* base, bool threaded)
{
  return UString(threaded ? (std::string("THREADED_") + base).c_str() : base);
}
} // namespace

namespace
{
// Every factory makes an empty record and lets the matching initialiser fill it.
template <typename Init, typename... Args> NCFEAT_ferrowin* makeRecord(Init init, Args... args)
{
  // The record is returned even when its initialiser stops early because the element does not fit;
  // it then has no faces or dimensions from that element.
  auto* record = Cam::Schema::NewObject<NCFEAT_ferrowin>();
  (record->*init)(args...);
  return record;
}
} // namespace

NCFEAT_ferrowin* NCFEAT_ferrowinFactory::SimpleHole(tag_t owner, tag_t body, const XmlObject* hole,
                                                    bool threaded)
{
  return makeRecord(&NCFEAT_ferrowin::InitSimpleHole, owner, body, hole, threaded);
}

NCFEAT_ferrowin* NCFEAT_ferrowinFactory::CounterBoreHole(tag_t owner, tag_t body,
                                                         const XmlObject* hole, bool threaded)
{
  return makeRecord(&NCFEAT_ferrowin::InitCounterBoreHole, owner, body, hole, threaded);
}

NCFEAT_ferrowin* NCFEAT_ferrowinFactory::CounterDrillHole(tag_t owner, tag_t body,
                                                          const XmlObject* hole, bool threaded)
{
  return makeRecord(&NCFEAT_ferrowin::InitCounterDrillHole, owner, body, hole, threaded);
}

NCFEAT_ferrowin* NCFEAT_ferrowinFactory::CounterSunkHole(tag_t owner, tag_t body,
                                                         const XmlObject* hole, bool threaded)
{
  return makeRecord(&NCFEAT_ferrowin::InitCounterSunkHole, owner, body, hole, threaded);
}

NCFEAT_ferrowin* NCFEAT_ferrowinFactory::SymbolicThread(tag_t owner, tag_t body,
                                                        const XmlObject* thread)
{
  return makeRecord(&NCFEAT_ferrowin::InitSymbolicThread, owner, body, thread);
}

UString NCFEAT_ferrowin::GetSourceType() const
{
  return UString("Ferrowin");
}

// Zero skips NCFEAT's version and goes straight to the base further up. The initialisers end with
// this call.
void NCFEAT_ferrowin::SetCsystem(unsigned csys)
{
  if (csys != 0)
    NCFEAT::SetCsystem(csys);
  else
    Cam::FeatureUserDefined::SetCsystem(0);
}

void NCFEAT_ferrowin::addDouble(const char* name, double value)
{
  AddAttributeDoubleValue(UString(name), false, value);
}

// Needs a record that init_object has already filled, as the scale comes from the part of its
// body. The faces must begin with the one that is threaded, because its length may stand in for
// the thread's.
void NCFEAT_ferrowin::addThreadAttributes(const XmlObject* element, const std::vector<tag_t>& faces,
                                          bool symbolic)
{
  const std::vector<const XmlObject*> threads = childrenOf(element, "Thread");
  // Several threads would be ambiguous, so anything but exactly one, with parameters, adds
  // nothing.
  if (threads.size() != 1 || !parametersOf(threads.front()))
    return;
  const XmlObject* thread = threads.front();
  const double     s      = kernelToPart(PART_ask_part_of_object(ask_feature_body_tag()));
  double           value  = 0.0;
  if (parameterNumber(thread, "taperAngle", value))
    addDouble("TAPER ANGLE", value * kDegreesPerRadian);
  if (parameterNumber(thread, "externalDiameter", value))
    addDouble("MINOR DIAMETER", value * s);
  if (parameterNumber(thread, "nominalDiameter", value))
    addDouble("MAJOR DIAMETER", value * s);
  if (parameterNumber(thread, "internalDiameter", value))
    addDouble("TAPPED DRILL SIZE", value * s);
  std::string extent;
  parameterText(thread, "extent", extent);
  // The stated length is used unless the thread runs to its extent or no length is given. A stated
  // length is scaled by s; a measured one is in part units already.
  if (extent != "toExtent" && parameterNumber(thread, "length", value))
    addDouble("LENGTH", value * s);
  else
  {
    // The thread runs the whole first face of what it is cut in.
    const double length =
        parametersOf(element) && !faces.empty() ? axialLength(faces.front()) : 0.0;
    addDouble("LENGTH", length);
    // For a hole the measured length is its depth too. A symbolic thread describes no hole, so it
    // gets none.
    if (!symbolic)
      addDouble("HOLE DEPTH", length);
  }
  std::string text;
  if (parameterText(thread, "type", text))
    AddAttributeStringValue(UString("FORM"), false, UString(text.c_str()));
  if (parameterText(thread, "designateDiameter", text))
    AddAttributeStringValue(UString("CALLOUT"), false, UString(text.c_str()));
  AddAttributeIntegerValue(UString("ROTATION"), false, 3);
}

// A parameter that is missing leaves out its attribute; no zero is stored in its place.
void NCFEAT_ferrowin::addBoreDimensions(const XmlObject* bore, double s)
{
  double value = 0.0;
  if (parameterNumber(bore, "diameter", value))
    addDouble("C-BORE DIAMETER", value * s);
  if (parameterNumber(bore, "length", value))
    addDouble("C-BORE DEPTH", value * s);
}

void NCFEAT_ferrowin::addSinkDimensions(const XmlObject* sink, double s)
{
  double value = 0.0;
  if (parameterNumber(sink, "diameter", value))
    addDouble("C-SINK DIAMETER", value * s);
  // The stored angle is the supplement of twice the given one: pi/6 is 30 degrees, so 180 - 60 =
  // 120.
  if (parameterNumber(sink, "angle", value))
    addDouble("C-SINK ANGLE", 180.0 - 2.0 * value * kDegreesPerRadian);
}

void NCFEAT_ferrowin::addHoleDimensions(const XmlObject* component, const std::vector<tag_t>& faces,
                                        double s)
{
  double value = 0.0;
  // The diameter is an XML attribute of the hole component, whereas bore and sink dimensions are
  // read from parameters.
  if (attributeNumber(component, "diameter", value))
    addDouble("HOLE DIAMETER", value * s);
  double depth = 0.0;
  // The depth is the sum over the faces passed in; flat ones add 0. A bore wall of 10, a shoulder
  // and a hole wall of 30 give 40.
  for (const tag_t face : faces)
    depth += axialLength(face);
  // A depth of practically zero means that no cylinder or cone was measured, so no depth is
  // stored.
  if (std::fabs(depth) > 1e-10)
    addDouble("HOLE DEPTH", depth);
}

// Passing NULL_TAG for the cone turns the fallback off, since coneAngle refuses it. Without either
// source no tip angle is stored.
void NCFEAT_ferrowin::addTipAngle(const XmlObject* component, tag_t cone)
{
  // The hole's own tip angle wins; else the cone it ends in, when it ends in one.
  double value = 0.0;
  if (attributeNumber(component, "blindHoleAngle", value))
    addDouble("TIP ANGLE", value * kDegreesPerRadian);
  else if (coneAngle(cone, value))
    addDouble("TIP ANGLE", value);
}

void NCFEAT_ferrowin::InitSimpleHole(tag_t owner, tag_t body, const XmlObject* hole, bool threaded)
{
  std::vector<const XmlObject*> components;
  if (!componentsOf(hole, components))
    return;
  // A single hole component is what makes the hole simple; longer sequences belong to the other
  // initialisers.
  if (components.size() != 1 || !isElement(components.front(), "HoleComponent"))
    return;
  const XmlObject*         component = components.front();
  const std::vector<tag_t> faces     = facesOf(body, component);
  // The test stands before init_object, so a hole whose references find nothing does not become a
  // record with an empty face list.
  if (faces.empty())
    return;
  init_object(owner, typeName("SIMPLE_HOLE", threaded), faces, body, kIdentified);
  const double s = kernelToPart(owner);
  if (threaded)
    addThreadAttributes(component, faces, false);
  double value = 0.0;
  if (parametersOf(component))
  {
    if (attributeNumber(component, "diameter", value))
      addDouble("DIAMETER", value * s);
    // Just the first face is measured here, unlike addHoleDimensions, which adds up the faces it
    // is given.
    addDouble("DEPTH", axialLength(faces.front()));
  }
  addTipAngle(component, NULL_TAG);
  SetCsystem(0);
}

void NCFEAT_ferrowin::InitCounterBoreHole(tag_t owner, tag_t body, const XmlObject* hole,
                                          bool threaded)
{
  std::vector<const XmlObject*> components;
  if (!componentsOf(hole, components))
    return;
  if (components.size() != 2 || !isElement(components[0], "CounterBore") ||
      !isElement(components[1], "HoleComponent"))
    return;
  const XmlObject*   bore      = components[0];
  const XmlObject*   component = components[1];
  std::vector<tag_t> faces     = facesOf(body, component);
  const auto         boreFaces = facesOf(body, bore);
  // Both parts must have a face, because the shoulder search below starts from the first one of
  // each.
  if (faces.empty() || boreFaces.empty())
    return;
  // The shoulder between counterbore and hole: the first face next to both.
  std::vector<tag_t> aroundBore, aroundHole;
  VK_face_ask_adjacent_faces(boreFaces.front(), aroundBore);
  VK_face_ask_adjacent_faces(faces.front(), aroundHole);
  // The search follows the order around the bore and stops at the first common neighbour. Without
  // one the record is still made, with no shoulder.
  for (const tag_t face : aroundBore)
    if (std::find(aroundHole.begin(), aroundHole.end(), face) != aroundHole.end())
    {
      appendUnique(faces, {face});
      break;
    }
  // The order becomes hole, shoulder, bore. The hole has to stay in front, since
  // addThreadAttributes measures the first face.
  appendUnique(faces, boreFaces);
  init_object(owner, typeName("COUNTER_BORE_HOLE", threaded), faces, body, kIdentified);
  const double s = kernelToPart(owner);
  if (threaded)
    addThreadAttributes(component, faces, false);
  addBoreDimensions(bore, s);
  addHoleDimensions(component, faces, s);
  addTipAngle(component, NULL_TAG);
  SetCsystem(0);
}

void NCFEAT_ferrowin::InitCounterDrillHole(tag_t owner, tag_t body, const XmlObject* hole,
                                           bool threaded)
{
  std::vector<const XmlObject*> components;
  if (!componentsOf(hole, components))
    return;
  // The order counts as well as the kinds: bore, then sink, then hole. A null entry fails
  // isElement and so refuses the whole sequence.
  if (components.size() != 3 || !isElement(components[0], "CounterBore") ||
      !isElement(components[1], "CounterSink") || !isElement(components[2], "HoleComponent"))
    return;
  const XmlObject*   bore      = components[0];
  const XmlObject*   sink      = components[1];
  const XmlObject*   component = components[2];
  const auto         holeFaces = facesOf(body, component);
  // Here the bore comes first, then sink and hole. A part without faces is tolerated as long as
  // another one has some.
  std::vector<tag_t> faces     = facesOf(body, bore);
  appendUnique(faces, facesOf(body, sink));
  appendUnique(faces, holeFaces);
  if (faces.empty())
    return;
  std::string extent;
  tag_t       floor = NULL_TAG;
  // A floor is sought for holes of finite extent alone. The second collected face is kept out of
  // the search; with a single bore face and a sink, that is the first sink face.
  if (parameterText(component, "extent", extent) && extent == "finite")
    floor = floorFace(holeFaces, faces.size() > 1 ? faces[1] : NULL_TAG);
  if (floor != NULL_TAG)
    appendUnique(faces, {floor});
  init_object(owner, typeName("COUNTER_DRILL_HOLE", threaded), faces, body, kIdentified);
  const double s = kernelToPart(owner);
  // holeFaces is passed and not faces, whose first entry is normally the bore wall; the thread
  // length would otherwise be measured there.
  if (threaded)
    addThreadAttributes(component, holeFaces, false);
  addBoreDimensions(bore, s);
  addSinkDimensions(sink, s);
  addHoleDimensions(component, faces, s);
  // If the component gives no angle, a conical floor supplies it; a flat floor or none supplies
  // nothing.
  addTipAngle(component, floor);
  SetCsystem(0);
}

void NCFEAT_ferrowin::InitCounterSunkHole(tag_t owner, tag_t body, const XmlObject* hole,
                                          bool threaded)
{
  std::vector<const XmlObject*> components;
  if (!componentsOf(hole, components))
    return;
  if (components.size() != 2 || !isElement(components[0], "CounterSink") ||
      !isElement(components[1], "HoleComponent"))
    return;
  const XmlObject*   sink      = components[0];
  const XmlObject*   component = components[1];
  const auto         holeFaces = facesOf(body, component);
  // The hole faces are put in front of the sink faces, and either group may be empty as long as
  // the other is not.
  std::vector<tag_t> faces     = holeFaces;
  appendUnique(faces, facesOf(body, sink));
  if (faces.empty())
    return;
  init_object(owner, typeName("COUNTER_SUNK_HOLE", threaded), faces, body, kIdentified);
  const double s = kernelToPart(owner);
  if (threaded)
    addThreadAttributes(component, holeFaces, false);
  addSinkDimensions(sink, s);
  addHoleDimensions(component, faces, s);
  addTipAngle(component, faces.back());
  SetCsystem(0);
}

void NCFEAT_ferrowin::InitSymbolicThread(tag_t owner, tag_t body, const XmlObject* thread)
{
  const std::vector<const XmlObject*> types = childrenOf(thread, "Type");
  if (types.empty())
    return;
  std::string value;
  // The first "Type" child decides. Another value leaves the record without faces and attributes,
  // though SetCsystem still runs.
  if (attributeText(types.front(), "value", value) && value == "Threaded")
  {
    const std::vector<tag_t> faces = facesOf(body, thread);
    if (!faces.empty())
    {
      init_object(owner, UString("SYMBOLIC_THREAD"), faces, body, kIdentified);
      addThreadAttributes(thread, faces, true);
    }
  }
  SetCsystem(0);
}

OM::UpdateResult NCFEAT_ferrowin::update()
{
  // Like every kind that searches for itself, the search waits for the end of the host's update.
  if (BlockUpdate())
    return OM::UpdateResult::Updated;
  // A record that is not valid stays so: no new search is made until something else changes its
  // status.
  if (GetStatus() == kNotValid)
  {
    SetStatus(kNotValid);
    Refresh();
    return OM::UpdateResult::Updated;
  }
  // Without a recognizer nothing can be compared, so the record is marked out of date and reported
  // as unchanged.
  Cam::IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  if (!recognizer)
  {
    SetStatus(kChangedOutOfDate);
    Refresh();
    return OM::UpdateResult::Unchanged;
  }
  OM::UpdateResult   result = OM::UpdateResult::Unchanged;
  // An exception is held back here so that the found features are discarded and the recognizer is
  // reset before it travels on.
  std::exception_ptr kept;
  std::vector<tag_t> found;
  try
  {
    const UString        type = GetName();
    std::vector<UString> identifiable;
    bool                 limited = false;
    recognizer->GetIdentificationFeatureTypes(true, identifiable, limited);
    // A type that the recognizer cannot identify counts as up to date, and the record keeps its
    // data. The result stays Unchanged.
    if (std::find(identifiable.begin(), identifiable.end(), type) == identifiable.end())
      SetStatus(kChangedAndUpdated);
    else if (const tag_t body = ask_feature_body_tag(); body != NULL_TAG)
    {
      recognizer->SetIgnoreExistingFeatures(true);
      // The Z axis is the starting value in case GetDirection leaves the vector as it is. These
      // settings last until Reset below.
      Math::Vector3 favourite(0.0, 0.0, 1.0);
      GetDirection(favourite);
      recognizer->SetFavoriteFeatureDirection(favourite);
      std::vector<tag_t> geometry;
      GetGeometry(geometry);
      // The search is limited to this record's body, type and present geometry.
      recognizer->IdentifyZqFeatures(1, &body, {type}, geometry, false, true, true, found);
      if (found.empty())
        SetStatus(kNotValid);
      else
      {
        // Runs before the comparison, so that the found features are compared, and perhaps copied,
        // in their finished state.
        MFM_apply_post_create(found);
        bool equal = false;
        for (const tag_t tag : found)
          if (const auto* record = OM::TagToTypedPointer<NCFEAT>(tag);
              record && IsEqual(static_cast<const Cam::IFeature*>(record)))
            equal = true;
        // One equal feature is enough to leave the record alone. If there is none, the last one
        // found is copied into it, which must happen before found is discarded.
        if (!equal)
          if (const auto* last = OM::TagToTypedPointer<NCFEAT>(found.back()))
          {
            Copy(static_cast<const Cam::TypedObject*>(last));
            SetStatus(kChangedAndUpdated);
          }
        mtStatusAreaImmediate(nat110("Feature successfully updated"));
        result = OM::UpdateResult::Updated;
      }
    }
  }
  catch (const Error::Exception& e)
  {
    // The error is built anew with this place as its origin; its code and message are kept.
    kept =
        std::make_exception_ptr(Error::Exception(e.code(), __FILE__, __LINE__, e.message(), true));
  }
  catch (...)
  {
    kept = std::current_exception();
  }
  // What the identification made only told the record what it stands on now.
  Discard(found);
  // Undoes the settings made above; the recognizer must not carry them into its next use. This
  // runs after a failure too.
  recognizer->Reset();
  Refresh();
  if (kept)
    std::rethrow_exception(kept);
  return result;
}
} // namespace Vorn
