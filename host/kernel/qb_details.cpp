// Hole details of a body, read off its face graph: each chain of hollow revolved faces about one
// axis that is open at one end or both is a hole. The classification turns a hole into the list of
// its face classes along the hole, with the axial place and the radius (half-angle, diameter) of
// each, from the opening it is read from.

#include "kernel/FaceGraph.h"
#include "kernel/Registry.h"
#include "kernel/qb.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace Vorn::Kernel
{
namespace
{
Registry& reg()
{
  return Registry::Get();
}

// Radii closer than this count as one when readHole decides whether a plane is a floor.
constexpr double     kLinear          = 1e-7;
// The same name serves to find the definition and to create it, so changing it would make versions
// already stored on bodies read as absent.
constexpr const char kVersionAttdef[] = "QB_BODY_creation_version";

bool isRevolved(const GraphFace& f)
{
  return f.kind == SurfaceKind::cylinder || f.kind == SurfaceKind::cone ||
         f.kind == SurfaceKind::torus;
}

// One surface of the hole (the faces of one surface in the chain) along the hole's axis.
struct Element
{
  SurfaceKind      kind = SurfaceKind::other;
  // Indices into FaceGraph::faces, not tags. They hold only for the graph they were read from.
  std::vector<int> faces;
  // Measured along the hole's axis from its location, with lo <= hi whichever way the surface's
  // own direction runs.
  double           lo = 0.0, hi = 0.0;   // axial extent
  double           rLo = 0.0, rHi = 0.0; // radius at lo and at hi
  double           semiAngle = 0.0;      // cone
  bool             disc      = false;    // plane: a floor with nothing inside its circle
  bool             concave   = false;    // torus: a blend inside a corner of the material
  double           normal    = 0.0;      // plane: its outward normal along the axis
  // The sort key that puts the elements in order along the axis.
  double           Middle() const { return 0.5 * (lo + hi); }
};

struct Hole
{
  std::vector<Element> elements; // along the axis
  // Whether the hole is open at the first element's low end and at the last element's high end.
  bool                 openLo = false, openHi = false;
  GraphVector          axis{};     // unit
  GraphVector          location{}; // on the axis
};

// Signed distance along the axis from the hole's location; it is a true length only because the
// axis is a unit vector. With location (0,0,2) and axis (0,0,1), a point at z = 7 gives 5.
double axial(const Hole& h, const GraphVector& p)
{
  return dot({p[0] - h.location[0], p[1] - h.location[1], p[2] - h.location[2]}, h.axis);
}

// The circles of a face about the axis: (axial place, radius) of each.
std::vector<std::pair<double, double>> circlesOf(const FaceGraph& g, int f, const Hole& h)
{
  std::vector<std::pair<double, double>> found;
  for (int ei : g.faces[f].edges)
  {
    const GraphEdge& e = g.edges[ei];
    // Taking the absolute value of the dot product accepts circles whose normal runs against the
    // axis as well. A limit of 1e-6 on the cosine allows a tilt of about 0.0014 radians.
    if (e.curve == CurveKind::circle && std::fabs(std::fabs(dot(e.normal, h.axis)) - 1.0) < 1e-6)
      found.emplace_back(axial(h, e.centre), e.radius);
  }
  return found;
}

// The hole of a chain; false for a chain that is none (a boss, a void, faces it cannot read).
bool readHole(const FaceGraph& g, const FaceChain& chain, Hole& hole)
{
  // The axis and location must be set before anything is measured, because axial() and circlesOf()
  // read them from the hole. On a false return the hole is left half filled and the caller has to
  // drop it.
  hole.axis                          = chain.direction;
  hole.location                      = chain.location;
  bool                   anyCylinder = false;
  // Keyed by surface group, so a cylinder split into two half faces becomes one element with two
  // faces.
  std::map<int, Element> byGroup;
  for (int f : chain.faces)
  {
    const GraphFace& gf = g.faces[f];
    // A single revolved face with material inside it makes the chain a boss, so the whole chain is
    // dropped.
    if (isRevolved(gf) && !gf.hollow)
      return false;
    if (!isRevolved(gf) && gf.kind != SurfaceKind::plane)
      return false;
    anyCylinder = anyCylinder || gf.kind == SurfaceKind::cylinder;
    Element& e  = byGroup[gf.group];
    e.kind      = gf.kind;
    e.faces.push_back(f);
  }
  // A chain of cones, blends and planes alone is not a hole. This test also means there is at
  // least one element below, which front() and back() rely on.
  if (!anyCylinder)
    return false;
  for (auto& [group, e] : byGroup)
  {
    // The faces of a group share one surface, so the first one supplies direction, location,
    // radius and half-angle for the element.
    const GraphFace& gf = g.faces[e.faces.front()];
    // An empty interval, so that the first face measured sets both ends.
    e.lo                = std::numeric_limits<double>::infinity();
    e.hi                = -e.lo;
    if (e.kind == SurfaceKind::plane)
    {
      e.lo = e.hi  = axial(hole, gf.location);
      e.normal     = dot(gf.direction, hole.axis);
      // The start values are chosen for min and max. A plane without a matching circle ends with
      // outer - inner at minus infinity and so also counts as a disc, with radius 0.
      double inner = std::numeric_limits<double>::infinity(), outer = 0.0;
      for (int f : e.faces)
        for (const auto& [t, r] : circlesOf(g, f, hole))
        {
          inner = std::min(inner, r);
          outer = std::max(outer, r);
        }
      // A floor: circles of one radius with no hollow wall rising inside them.
      e.disc = outer - inner < kLinear;
      // A shoulder keeps its inner circle, a floor its only radius. Circles of 5 and 8 give a
      // shoulder of radius 5; a single circle of 4 gives 4 - 4 = 0, a floor of radius 4.
      e.rLo = e.rHi = e.disc ? 0.0 : inner;
      if (e.disc)
        e.rLo = e.rHi = outer;
      continue;
    }
    // A face's axial limits run along its own direction, which may oppose the hole's axis, so they
    // are turned into the hole's measure here. With base 10, sign -1 and limits 0 and 4, the ends
    // are 10 and 6, hence lo = 6 and hi = 10.
    const double sign = dot(gf.direction, hole.axis) > 0 ? 1.0 : -1.0;
    const double base = axial(hole, gf.location);
    for (int f : e.faces)
    {
      const GraphFace& of = g.faces[f];
      const double     a = base + sign * of.axialLow, b = base + sign * of.axialHigh;
      e.lo = std::min({e.lo, a, b});
      e.hi = std::max({e.hi, a, b});
    }
    switch (e.kind)
    {
    case SurfaceKind::cylinder:
      e.rLo = e.rHi = gf.radius;
      break;
    case SurfaceKind::cone:
    {
      // The radius grows along the cone's own direction by tan of its half-angle.
      e.semiAngle    = gf.semiAngle;
      // The sign carries the cone's direction over to the hole's axis. For radius 5 at base 0, a
      // half-angle of 45 degrees and sign -1, k is -1, so lo = -2 has radius 7 and hi = 0 has
      // radius 5. The clamp to 0 below keeps an end past the apex from getting a negative radius.
      const double k = sign * std::tan(gf.semiAngle);
      e.rLo          = std::max(0.0, gf.radius + k * (e.lo - base));
      e.rHi          = std::max(0.0, gf.radius + k * (e.hi - base));
      break;
    }
    case SurfaceKind::torus:
    {
      // A blend is measured by the circles that bound it, which replace the extent found from the
      // axial limits above. A torus without such circles gives no radii at its ends, and the whole
      // chain is refused.
      std::vector<std::pair<double, double>> circles;
      for (int f : e.faces)
        for (const auto& c : circlesOf(g, f, hole))
          circles.push_back(c);
      if (circles.empty())
        return false;
      // Pairs sort by axial place first, so the front circle is the low end and the back circle
      // the high end.
      std::sort(circles.begin(), circles.end());
      e.lo  = circles.front().first;
      e.hi  = circles.back().first;
      e.rLo = circles.front().second;
      e.rHi = circles.back().second;
      // Inside a corner of the material the blend lies outside its tube's centre circle.
      e.concave = 0.5 * (e.rLo + e.rHi) > gf.radius;
      break;
    }
    // The kinds were filtered in the first loop, so this is reached only if isRevolved takes in a
    // kind that has no case here.
    default:
      return false;
    }
  }
  for (auto& [group, e] : byGroup)
    hole.elements.push_back(std::move(e));
  // The map yields the elements in group order, not in axial order. Sorting by the middle puts a
  // shoulder at 5 between a cylinder from 0 to 5 (middle 2.5) and one from 5 to 9 (middle 7).
  std::sort(hole.elements.begin(), hole.elements.end(),
            [](const Element& a, const Element& b) { return a.Middle() < b.Middle(); });
  // What shuts an end: a floor, or a cone that runs to its apex there, such as a drill point. The
  // apex test is relative: a cone of larger radius 5 closes when its radius at that end is below
  // 0.005. A cylinder or a blend leaves the end open.
  auto closed = [](const Element& e, bool atLo)
  {
    if (e.kind == SurfaceKind::plane)
      return e.disc;
    if (e.kind == SurfaceKind::cone)
      return (atLo ? e.rLo : e.rHi) < 1e-3 * std::max(e.rLo, e.rHi);
    return false;
  };
  hole.openLo = !closed(hole.elements.front(), true);
  hole.openHi = !closed(hole.elements.back(), false);
  // A chain shut at both ends is a void inside the body, not a hole.
  return hole.openLo || hole.openHi;
}

// The direction the hole is read in: from its opening; a through hole from the end its axis,
// made to point out of it with its largest component positive, leaves by.
bool readFromHigh(const Hole& h)
{
  // Just one end is open, so the reading starts there.
  if (h.openLo != h.openHi)
    return h.openHi;
  // The 1e-9 margin keeps rounding from switching between nearly equal components; on a tie the
  // earlier coordinate stays. The result does not depend on the sign of the stored axis: (0,0,1)
  // is read from its high end and (0,0,-1) from its low end, and both are the end at greater z.
  int largest = 0;
  for (int k = 1; k < 3; ++k)
    if (std::fabs(h.axis[k]) > std::fabs(h.axis[largest]) + 1e-9)
      largest = k;
  return h.axis[largest] > 0.0;
}

// The segments start with a lead entry, then one entry per face in the order of the faces list, so
// segments[k + 1] describes faces[k].
struct Reading
{
  std::vector<QB_detail_segment_s> segments;
  std::vector<QB_FACE_t>           faces;
  GraphVector                      axis{};
};

Reading classify(const FaceGraph& g, const Hole& h)
{
  Reading                     r;
  const bool                  fromHigh = readFromHigh(h);
  const double                s        = fromHigh ? -1.0 : 1.0; // along the reading
  // Pointers into the hole's elements, valid as long as the hole is. The reading itself takes only
  // values from them.
  std::vector<const Element*> order;
  for (const Element& e : h.elements)
    order.push_back(&e);
  if (fromHigh)
    std::reverse(order.begin(), order.end());
  // The axis handed out points out of the opening: reading from the high end gives s = -1 and the
  // hole's axis as it stands, reading from the low end gives its reverse.
  for (int k = 0; k < 3; ++k)
    r.axis[k] = -s * h.axis[k];
  // Depths count from the rim of the first element and are positive in both reading directions.
  // Read from a high end at 10, a step at 6 has depth 4.
  const double start = fromHigh ? order.front()->hi : order.front()->lo;
  auto         depth = [&](double t) { return std::fabs(t - start); };
  auto         near  = [&](const Element& e) { return fromHigh ? e.rHi : e.rLo; };
  auto         far   = [&](const Element& e) { return fromHigh ? e.rLo : e.rHi; };
  auto         farAt = [&](const Element& e) { return fromHigh ? e.lo : e.hi; };

  r.segments.push_back({QB_detail_kind_lead, 0.0, near(*order.front())});
  for (const Element* e : order)
  {
    // The place of a segment is the depth of its far end. The preset kind and radius are already
    // right for a cylinder, whose two radii are equal, so it needs no case below.
    QB_detail_segment_s seg{QB_detail_kind_cylinder, depth(farAt(*e)), e->rLo};
    // Seen from the opening: a cone going from radius 5 to 3 shrinks, and the same cone read from
    // its other end widens.
    const bool          shrinks = far(*e) < near(*e);
    switch (e->kind)
    {
    case SurfaceKind::cone:
      seg.kind   = shrinks ? 22671 : 22672;
      seg.second = e->semiAngle;
      break;
    case SurfaceKind::torus:
      seg.kind   = e->concave ? (shrinks ? 22673 : 22674) : (shrinks ? 22675 : 22676);
      // The diameter of the larger bounding circle: radii 3 and 4 give 8.
      seg.second = 2.0 * std::max(e->rLo, e->rHi);
      break;
    case SurfaceKind::plane:
      // A floor or a shoulder that faces back to the opening narrows the hole.
      seg.kind   = e->disc ? QB_detail_kind_end : (e->normal * s < 0 ? 22677 : 22678);
      seg.second = e->disc ? 0.0 : e->rLo;
      break;
    default:
      break;
    }
    // An element of several faces repeats its segment for each of them, which keeps segments and
    // faces in step.
    for (int f : e->faces)
    {
      r.segments.push_back(seg);
      r.faces.push_back(g.faces[f].tag);
    }
  }
  // A through hole gets a second lead at its far end. One cylinder face of radius 4 and length 10
  // reads as lead (0, 4), cylinder (10, 4), lead (10, 4); a blind hole ends with its last element
  // instead.
  if (fromHigh ? h.openLo : h.openHi)
    r.segments.push_back({QB_detail_kind_lead, depth(farAt(*order.back())), far(*order.back())});
  return r;
}

std::vector<Hole> holesOf(const FaceGraph& g)
{
  std::vector<Hole> holes;
  for (const FaceChain& chain : g.chains)
  {
    Hole h;
    if (readHole(g, chain, h))
      holes.push_back(std::move(h));
  }
  return holes;
}

// Asking for a version passes false, so that a mere query does not add the definition to the
// session; only setting a version creates it.
tag_t versionAttdef(bool create)
{
  tag_t def = QB_ENTITY_null;
  QB_ATTDEF_find(kVersionAttdef, &def);
  if (def != QB_ENTITY_null || !create)
    return def;
  const int      owners[] = {QB_CLASS_body};
  const int      fields[] = {QB_FIELD_type_int_c};
  QB_ATTDEF_sf_t sf{kVersionAttdef, QB_ATTDEF_class_01, 1, owners, 1, fields};
  QB_ATTDEF_create(&sf, &def);
  return def;
}

// A body that carries no version attribute counts as current.
int bodyVersion(tag_t body)
{
  const tag_t def    = versionAttdef(false);
  tag_t       attrib = QB_ENTITY_null;
  int         v      = QB_BODY_version_current;
  if (def != QB_ENTITY_null && QB_ENTITY_ask_first_attrib(body, def, &attrib) == 0 &&
      attrib != QB_ENTITY_null)
    QB_ATTRIB_ask_nth_int(attrib, 0, 0, &v);
  return v;
}

// For a version of 1 or more exactly one of the two modes answers: the older mode takes those
// below the current version, any other mode takes the current one and up.
bool answers(int version, const QB_BODY_identify_details_o_t& options)
{
  if (options.hole_mode == QB_detail_hole_mode_older)
    return version >= 1 && version < QB_BODY_version_current;
  return version >= QB_BODY_version_current;
}
} // namespace
} // namespace Vorn::Kernel

using namespace Vorn::Kernel;

QB_ERROR_code_t QB_BODY_identify_details(QB_BODY_t body, int n_types, const int* types,
                                         const QB_BODY_identify_details_o_t* options,
                                         QB_BODY_details_r_t*                details)
{
  return Guard("QB_BODY_identify_details",
               [&]
               {
                 CheckOut(details);
                 *details = QB_BODY_details_r_t{};
                 reg().Require(body, QB_CLASS_body);
                 // A null type list is accepted with a count of 0; the search below then runs over
                 // an empty range and finds nothing asked for.
                 if (n_types < 0 || (n_types > 0 && types == nullptr))
                   Fail(QB_ERROR_bad_argument, "detail types");
                 details->body = body;
                 const bool asked =
                     std::find(types, types + n_types, QB_detail_type_hole) != types + n_types;
                 const QB_BODY_identify_details_o_t o =
                     options ? *options : QB_BODY_identify_details_o_t{};
                 // This is a normal result, not an error: the caller gets the cleared structure
                 // with no details.
                 if (!asked || !answers(bodyVersion(body), o))
                   return;
                 std::shared_ptr<const FaceGraph> graph;
                 if (const int code = AskFaceGraph(body, graph); code != 0)
                   Fail(code, "the body's faces cannot be read", body);
                 const std::vector<Hole> holes = holesOf(*graph);
                 const int               n     = static_cast<int>(holes.size());
                 details->n_details            = n;
                 // One slot per hole in each of the three arrays, which the caller gives back
                 // through QB_BODY_details_r_f.
                 details->types                = AllocArray<int>(holes.size());
                 details->n_faces              = AllocArray<int>(holes.size());
                 details->faces                = AllocArray<QB_FACE_t*>(holes.size());
                 for (int i = 0; i < n; ++i)
                 {
                   std::vector<QB_FACE_t> faces;
                   for (const Element& e : holes[i].elements)
                     for (int f : e.faces)
                       faces.push_back(graph->faces[f].tag);
                   // The axial order is replaced by the graph's face order.
                   // QB_FACE_classify_details looks up the hole by the first face, and any face of
                   // the hole serves for that.
                   std::sort(faces.begin(), faces.end(),
                             [&](QB_FACE_t a, QB_FACE_t b)
                             { return graph->FaceIndex(a) < graph->FaceIndex(b); });
                   const bool through = holes[i].openLo && holes[i].openHi;
                   // A lone element must be a cylinder, since readHole demands one, and is
                   // therefore open at both ends. A cylinder with a floor has two elements and
                   // becomes blind steps; two half cylinders of one surface still make one
                   // element.
                   details->types[i]  = holes[i].elements.size() == 1 ? QB_detail_type_hole
                                        : through                     ? QB_detail_type_through_steps
                                                                      : QB_detail_type_blind_steps;
                   HandOut(faces, &details->n_faces[i], &details->faces[i]);
                 }
               });
}

QB_ERROR_code_t QB_FACE_classify_details(const QB_BODY_details_r_t* details,
                                         const QB_FACE_classify_details_o_t* /*options*/,
                                         QB_FACE_details_r_t* classified)
{
  return Guard("QB_FACE_classify_details",
               [&]
               {
                 CheckOut(details);
                 CheckOut(classified);
                 *classified = QB_FACE_details_r_t{};
                 if (details->n_details == 0)
                   return;
                 // The holes are read again from the body, because the details carry only tags and
                 // types. They are matched by face tag, not by position in the list.
                 std::shared_ptr<const FaceGraph> graph;
                 if (const int code = AskFaceGraph(details->body, graph); code != 0)
                   Fail(code, "the body's faces cannot be read", details->body);
                 const std::vector<Hole> holes = holesOf(*graph);
                 const auto              n     = static_cast<std::size_t>(details->n_details);
                 classified->n_details         = details->n_details;
                 classified->details           = AllocArray<QB_detail_def_s>(n);
                 for (std::size_t i = 0; i < n; ++i)
                 {
                   QB_detail_def_s& d = classified->details[i];
                   d                  = QB_detail_def_s{};
                   // The hole the detail's first face belongs to.
                   const Hole* hole = nullptr;
                   if (details->n_faces[i] > 0)
                     for (const Hole& h : holes)
                       for (const Element& e : h.elements)
                         for (int f : e.faces)
                           if (graph->faces[f].tag == details->faces[i][0])
                             hole = &h;
                   // Stepped details, and those whose first face is in no hole, keep their empty
                   // entry, so that classified->details[i] still answers details->types[i].
                   if (details->types[i] != QB_detail_type_hole || hole == nullptr)
                     continue;
                   const Reading r               = classify(*graph, *hole);
                   d.kind                        = QB_detail_class_hole;
                   // The count serves both lists in turn, so n_segments has to be stored before
                   // the second HandOut overwrites it.
                   int                  count    = 0;
                   QB_detail_segment_s* segments = nullptr;
                   HandOut(r.segments, &count, &segments);
                   d.n_segments     = count;
                   d.segments       = segments;
                   QB_FACE_t* faces = nullptr;
                   HandOut(r.faces, &count, &faces);
                   d.n_faces = count;
                   d.faces   = faces;
                   for (int k = 0; k < 3; ++k)
                     d.axis[k] = r.axis[k];
                 }
               });
}

void QB_BODY_details_r_f(QB_BODY_details_r_t* details)
{
  if (details == nullptr)
    return;
  // The count is set before the arrays are allocated, so it does not prove that faces exists. The
  // inner arrays have to go before the array that points to them.
  for (int i = 0; i < details->n_details; ++i)
    if (details->faces)
      std::free(details->faces[i]);
  std::free(details->types);
  std::free(details->n_faces);
  std::free(details->faces);
  *details = QB_BODY_details_r_t{};
}

void QB_FACE_details_r_f(QB_FACE_details_r_t* classified)
{
  if (classified == nullptr)
    return;
  for (int i = 0; i < classified->n_details; ++i)
  {
    // The members point to const data, which std::free does not take, hence the casts.
    std::free(const_cast<QB_detail_segment_s*>(classified->details[i].segments));
    std::free(const_cast<QB_FACE_t*>(classified->details[i].faces));
  }
  std::free(classified->details);
  *classified = QB_FACE_details_r_t{};
}

QB_ERROR_code_t QB_BODY_ask_version(QB_BODY_t body, int* version)
{
  return Guard("QB_BODY_ask_version",
               [&]
               {
                 CheckOut(version);
                 reg().Require(body, QB_CLASS_body);
                 *version = bodyVersion(body);
               });
}

QB_ERROR_code_t QB_BODY_set_version(QB_BODY_t body, int version)
{
  return Guard("QB_BODY_set_version",
               [&]
               {
                 reg().Require(body, QB_CLASS_body);
                 // Versions below 1 would be answered by neither hole mode in answers().
                 if (version < 1)
                   Fail(QB_ERROR_bad_argument, "a creation version is 1 or more", body);
                 const tag_t def     = versionAttdef(true);
                 int         deleted = 0;
                 // Old values go first, because bodyVersion reads only the first attribute of this
                 // definition on the body.
                 QB_ENTITY_delete_attribs(body, def, &deleted);
                 tag_t attrib = QB_ENTITY_null;
                 if (QB_ATTRIB_create_empty(body, def, &attrib) == 0)
                   QB_ATTRIB_set_ints(attrib, 0, 1, &version);
               });
}
