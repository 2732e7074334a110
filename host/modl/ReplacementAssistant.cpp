/*
 * Pairs the faces an extract has now with the faces of its replacement bodies, and turns the pairs
 * into labels that the extract keeps when it is rebuilt. A table keyed by tag owns the builders,
 * and each builder owns its assistant. The replacement bodies must be set before PrepareMap, and
 * Refresh must follow it, because PrepareMap makes every old face considered again. Both matchers
 * share the matched and taken flags, so the one run second works on what the first left over.
 * ApplyMap then has to run before Commit, which passes the labels on and updates the part.
 */
#include "modl/ReplacementAssistant.h"

#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/CopyBody.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "part/DependentObjects.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "sys/Error.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

using namespace Vorn;

namespace
{
// Owns every live builder: a pointer from Create stays valid until its entry is erased.
std::map<tag_t, std::unique_ptr<ModlFeatureJA::ExtractFaceBuilder>>& builders()
{
  static std::map<tag_t, std::unique_ptr<ModlFeatureJA::ExtractFaceBuilder>> all;
  return all;
}

// Builders are no objects of a part: their tags come from a range of their own.
tag_t nextBuilderTag()
{
  static tag_t next = 0x70000000u;
  return ++next;
}

// The surface class stays 0 when the surface can't be asked. The box holds the three minimum
// coordinates, then the three maximum ones.
struct FaceShape
{
  int       surfaceClass = 0;
  QB_SURF_t surf         = QB_ENTITY_null;
  QB_BOX_t  box{};
};

FaceShape shapeOf(tag_t face)
{
  FaceShape shape;
  if (QB_FACE_ask_surf(face, &shape.surf) == 0 && shape.surf != QB_ENTITY_null)
    QB_ENTITY_ask_class(shape.surf, &shape.surfaceClass);
  QB_TOPOL_find_box(face, &shape.box);
  return shape;
}

double centre(const QB_BOX_t& box, int axis)
{
  return (box.coord[axis] + box.coord[axis + 3]) / 2;
}

// The boxes meet, allowing for the tolerance.
bool boxesMeet(const QB_BOX_t& a, const QB_BOX_t& b, double tolerance)
{
  // The boxes must overlap on all three axes. One ending at x = 1.0 and one starting at 1.05 meet
  // with a tolerance of 0.1 but not with 0.01.
  for (int i = 0; i < 3; ++i)
    if (a.coord[i] > b.coord[i + 3] + tolerance || b.coord[i] > a.coord[i + 3] + tolerance)
      return false;
  return true;
}

using Vec = std::array<double, 3>;
Vec  vec(const QB_VECTOR_t& v) { return {v.coord[0], v.coord[1], v.coord[2]}; }
Vec  minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec  cross(const Vec& a, const Vec& b)
{
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const Vec& a) { return std::sqrt(dot(a, a)); }

constexpr double kParallel = 1e-9; // directions that differ by less count as one

// How far a point is from the line through location along the unit axis.
double offAxis(const Vec& point, const Vec& location, const Vec& axis)
{
  // The cross product's length is the distance only while the axis has length 1.
  return length(cross(minus(point, location), axis));
}

// Points of the face on a 3 x 3 grid of its parameter box, those that lie on the face.
std::vector<QB_VECTOR_t> samplesOf(tag_t face)
{
  std::vector<QB_VECTOR_t> samples;
  QB_SURF_t                surf = QB_ENTITY_null;
  QB_UVBOX_t               uv{};
  if (QB_FACE_ask_surf(face, &surf) != 0 || QB_FACE_find_uvbox(face, &uv) != 0)
    return samples;
  double u[3], v[3];
  for (int i = 0; i < 3; ++i)
  {
    // The fractions are 1/6, 1/2 and 5/6, so no sample falls on the border of the parameter box: a
    // range of 0 to 6 is sampled at 1, 3 and 5.
    const double f = (1.0 + 2.0 * i) / 6.0;
    u[i]           = uv.param[0] + f * (uv.param[2] - uv.param[0]);
    v[i]           = uv.param[1] + f * (uv.param[3] - uv.param[1]);
  }
  QB_VECTOR_t grid[9];
  if (QB_SURF_eval_grid(surf, 3, u, 3, v, grid) != 0)
    return samples;
  logical onFace[9] = {};
  // If the containment test itself fails, all nine points are used.
  if (QB_FACE_contains_vectors(face, 9, grid, onFace) != 0)
    return std::vector<QB_VECTOR_t>(grid, grid + 9);
  for (int i = 0; i < 9; ++i)
    if (onFace[i])
      samples.push_back(grid[i]);
  return samples;
}

// Every point must be within the tolerance of the face. An empty list answers false, so a face
// that gave no samples matches nothing.
bool liesOn(const std::vector<QB_VECTOR_t>& points, tag_t face, double tolerance)
{
  for (const QB_VECTOR_t& p : points)
  {
    QB_TOPOL_range_vector_r_t range{};
    if (QB_TOPOL_range_vector(face, &p, &range) != 0 || range.distance > tolerance)
      return false;
  }
  return !points.empty();
}

// The two faces lie on the same surface within the tolerance: planes, cylinders and cones by
// their parameters (the faces may end differently where nothing depends on them), other
// surfaces by points of the old face on the new one.
bool alike(tag_t oldFace, const FaceShape& a, tag_t newFace, const FaceShape& b, double tolerance)
{
  // The cheap tests come first and spare most pairs the surface queries below.
  if (a.surfaceClass != b.surfaceClass || !boxesMeet(a.box, b.box, tolerance))
    return false;
  switch (a.surfaceClass)
  {
  case QB_CLASS_plane:
  {
    QB_PLANE_sf_t p{}, q{};
    if (QB_PLANE_ask(a.surf, &p) != 0 || QB_PLANE_ask(b.surf, &q) != 0)
      return false;
    const Vec n = vec(p.basis_set.axis);
    // The normals must point the same way; opposite ones give -1 and fail. The offset is measured
    // along the normal only: with normal Z, locations (0, 0, 5) and (3, 4, 5.02) are 0.02 apart.
    return dot(n, vec(q.basis_set.axis)) >= 1.0 - kParallel &&
           std::abs(dot(minus(vec(q.basis_set.location), vec(p.basis_set.location)), n)) <=
               tolerance;
  }
  case QB_CLASS_cyl:
  {
    QB_CYL_sf_t p{}, q{};
    if (QB_CYL_ask(a.surf, &p) != 0 || QB_CYL_ask(b.surf, &q) != 0)
      return false;
    const Vec axis = vec(p.basis_set.axis);
    // The cross product's length is the sine of the angle between the axes, so opposite axes count
    // as parallel too. The root of kParallel, about 3.2e-5, suits a sine, whereas the plane test
    // compares a cosine.
    return length(cross(axis, vec(q.basis_set.axis))) <= std::sqrt(kParallel) &&
           std::abs(p.radius - q.radius) <= tolerance &&
           offAxis(vec(q.basis_set.location), vec(p.basis_set.location), axis) <= tolerance;
  }
  default:
    // Only the old face is sampled, so a new face that extends further still matches.
    return liesOn(samplesOf(oldFace), newFace, tolerance);
  }
}

std::vector<tag_t> facesOfBodies(const std::vector<tag_t>& bodies)
{
  std::vector<tag_t> faces;
  for (tag_t body : bodies)
  {
    std::vector<tag_t> own;
    VK_body_ask_faces_sm(body, own);
    faces.insert(faces.end(), own.begin(), own.end());
  }
  return faces;
}
} // namespace

namespace ModlUtilsJA
{
ReplAsstBuilder::ReplAsstBuilder(tag_t extract) : m_extract(extract) {}
ReplAsstBuilder::~ReplAsstBuilder() = default;

void ReplAsstBuilder::SetReplacementBodies(const std::vector<tag_t>& bodies)
{
  m_replacementBodies = bodies;
}

void ReplAsstBuilder::PrepareMap()
{
  // Takes the extract's faces as they are now, so it must run before the extract is rebuilt. Nodes
  // and considered flags share the index of m_oldFaces, and m_newTaken that of m_newFaces.
  m_oldFaces = facesOfBodies(FREC_ask_body_eids(m_extract));
  m_newFaces = facesOfBodies(m_replacementBodies);
  m_newTaken.assign(m_newFaces.size(), false);
  m_considered.assign(m_oldFaces.size(), true);
  // Destroys the earlier nodes, so pointers the matchers or GetMapNodes gave out before are no
  // longer valid.
  m_nodes.clear();
  for (tag_t face : m_oldFaces)
  {
    auto node = std::make_unique<PemMapNode>();
    // Nodes keep face tags as int; ApplyMap casts them back.
    node->m_sources.push_back(static_cast<int>(face));
    m_nodes.push_back(std::move(node));
  }
  m_labelMap.clear();
  m_applied = false;
}

void ReplAsstBuilder::Refresh()
{
  m_considered.assign(m_oldFaces.size(), true);
  if (!m_onlyWithDependents)
    return;
  for (std::size_t i = 0; i < m_oldFaces.size(); ++i)
  {
    std::vector<tag_t>   objects;
    std::vector<UString> names;
    // Only the answer counts here; the reported objects and names are dropped.
    m_considered[i] = PEM_ReportDependentObjects(m_oldFaces[i], objects, names);
  }
}

bool ReplAsstBuilder::Considered(std::size_t oldIndex) const
{
  return oldIndex < m_considered.size() && m_considered[oldIndex];
}

std::vector<PemMapNode*> ReplAsstBuilder::MatchGeometryBased()
{
  std::vector<PemMapNode*> answered;
  const double scale = PART_ask_part_to_kernel_scale(PART_ask_part_of_object(m_extract));
  double       precision = 0.0;
  QB_SESSION_ask_precision(&precision);
  // Converts the tolerance from part units to kernel units, counting a negative one as zero. With
  // a scale of 0.001, a tolerance of 0.01 becomes 0.00001 plus the session precision.
  const double tolerance = std::max(m_tolerance, 0.0) * scale + precision;
  // The index: new faces by the x of their boxes' centres, with the widest half-width, so the
  // faces whose boxes can meet an old face's are a range of it.
  std::vector<FaceShape> shapes;
  shapes.reserve(m_newFaces.size());
  double widest = 0.0;
  for (tag_t face : m_newFaces)
  {
    shapes.push_back(shapeOf(face));
    widest = std::max(widest, (shapes.back().box.coord[3] - shapes.back().box.coord[0]) / 2);
  }
  std::vector<std::size_t> byX(m_newFaces.size());
  for (std::size_t i = 0; i < byX.size(); ++i)
    byX[i] = i;
  std::sort(byX.begin(), byX.end(), [&](std::size_t a, std::size_t b)
            { return centre(shapes[a].box, 0) < centre(shapes[b].box, 0); });
  for (std::size_t k = 0; k < m_oldFaces.size(); ++k)
  {
    PemMapNode* node = m_nodes[k].get();
    if (!Considered(k) || node->m_matched)
      continue;
    // Added before the search, so that a face left unmatched is answered too.
    answered.push_back(node);
    const FaceShape old   = shapeOf(m_oldFaces[k]);
    // Boxes whose centres are further apart in x than this can't meet. An old box from 0 to 10
    // with a widest half-width of 8 and a tolerance of 0.1 gives 13.1, so only centres from -8.1
    // to 18.1 are tried.
    const double    reach = (old.box.coord[3] - old.box.coord[0]) / 2 + widest + tolerance;
    const double    x     = centre(old.box, 0);
    auto it = std::lower_bound(byX.begin(), byX.end(), x - reach, [&](std::size_t i, double value)
                               { return centre(shapes[i].box, 0) < value; });
    // Of the faces on the same surface, the one whose box lies nearest.
    std::size_t best = m_newFaces.size();
    double      nearest = 0.0;
    for (; it != byX.end() && centre(shapes[*it].box, 0) <= x + reach; ++it)
    {
      const std::size_t i = *it;
      if (m_newTaken[i] || !alike(m_oldFaces[k], old, m_newFaces[i], shapes[i], tolerance))
        continue;
      double distance = 0.0;
      for (int axis = 0; axis < 3; ++axis)
        distance += std::pow(centre(shapes[i].box, axis) - centre(old.box, axis), 2);
      // A best equal to the number of new faces means none found yet. Squared distances are enough
      // for comparing, and on a tie the face tried first stays.
      if (best == m_newFaces.size() || distance < nearest)
      {
        best    = i;
        nearest = distance;
      }
    }
    if (best == m_newFaces.size())
      continue;
    // Taken at once, so old faces choose in their own order and a later one can't claim this face,
    // even if it lies nearer.
    m_newTaken[best] = true;
    node->m_matched  = true;
    node->m_targets  = {static_cast<int>(m_newFaces[best])};
  }
  return answered;
}

// The face's own name wins. Otherwise the copy's face map leads back to the source face and its
// name is used; the result is empty when neither gives one.
UString ReplAsstBuilder::NameOfFace(tag_t face)
{
  UString name = Attr::UserName::Get(face);
  if (!name.empty())
    return name;
  const tag_t copy = COPY_BODY_ask_frec_of_object(face);
  std::vector<std::pair<tag_t, tag_t>> map;
  if (copy == NULL_TAG || COPY_BODY_ask_face_map(copy, &map) != 0)
    return name;
  for (const auto& [source, copied] : map)
    if (copied == face && source != NULL_TAG)
      return Attr::UserName::Get(source);
  return name;
}

std::vector<PemMapNode*> ReplAsstBuilder::MatchNameBased()
{
  std::vector<PemMapNode*>                     answered;
  std::multimap<UString, std::size_t>          newByName;
  // Taken faces and faces without a name stay out of the index.
  for (std::size_t i = 0; i < m_newFaces.size(); ++i)
    if (!m_newTaken[i])
      if (UString name = NameOfFace(m_newFaces[i]); !name.empty())
        newByName.emplace(name, i);
  for (std::size_t k = 0; k < m_oldFaces.size(); ++k)
  {
    PemMapNode* node = m_nodes[k].get();
    if (!Considered(k) || node->m_matched)
      continue;
    answered.push_back(node);
    const UString name = NameOfFace(m_oldFaces[k]);
    if (name.empty())
      continue;
    // Equal names are handed out in the order of the new faces: with two old faces and three new
    // ones of the same name, the first two new ones are used.
    for (auto [it, end] = newByName.equal_range(name); it != end; ++it)
      if (!m_newTaken[it->second])
      {
        m_newTaken[it->second] = true;
        node->m_matched        = true;
        node->m_targets        = {static_cast<int>(m_newFaces[it->second])};
        break;
      }
  }
  return answered;
}

std::vector<PemMapNode*> ReplAsstBuilder::GetMapNodes() const
{
  std::vector<PemMapNode*> nodes;
  for (const auto& node : m_nodes)
    nodes.push_back(node.get());
  return nodes;
}

void ReplAsstBuilder::ApplyMap()
{
  m_labelMap.clear();
  const tag_t part = PART_ask_part_of_object(m_extract);
  for (const auto& node : m_nodes)
  {
    if (!node->m_matched || node->m_sources.empty() || node->m_targets.empty())
      continue;
    FREF_face_label_s_t oldLabel, newLabel;
    // A pair counts only if the old label was made by the extract itself and the new label's
    // record is in the extract's part; other pairs are passed over, though their nodes stay
    // matched.
    if (!FREF_ask_face_label_of_face(static_cast<tag_t>(node->m_sources.front()), &oldLabel) ||
        oldLabel.frec != m_extract ||
        !FREF_ask_face_label_of_face(static_cast<tag_t>(node->m_targets.front()), &newLabel))
      continue;
    const FEATURE_RECORD* source = FREC_ask_frec(newLabel.frec);
    if (!source || PART_ask_part_of_object(source->Tag()) != part)
      continue;
    // Three numbers per pair: a new face labelled 7 by the record with timestamp 40, matched to an
    // old face labelled 3, adds 40, 7, 3.
    m_labelMap.insert(m_labelMap.end(), {source->m_timestamp, newLabel.label, oldLabel.label});
  }
  // Set even when no pair qualified, so Commit then hands over an empty map.
  m_applied = true;
}
} // namespace ModlUtilsJA

namespace ModlFeatureJA
{
ExtractFaceBuilder* ExtractFaceBuilderFactory::Create(tag_t part, tag_t extract)
{
  if (!EXTRBDY_is_extracted_frec(extract) || PART_ask_part_of_object(extract) != part)
    ERROR_RAISE(Modl::kErrorNotARecord, "tag %u is no extract of the part",
                static_cast<unsigned>(extract));
  auto builder         = std::unique_ptr<ExtractFaceBuilder>(new ExtractFaceBuilder());
  builder->m_tag       = nextBuilderTag();
  builder->m_extract   = extract;
  builder->m_assistant = std::make_unique<ModlUtilsJA::ReplAsstBuilder>(extract);
  // The plain pointer is taken before the move, which leaves builder empty.
  ExtractFaceBuilder* made = builder.get();
  builders().emplace(made->m_tag, std::move(builder));
  return made;
}

void ExtractFaceBuilder::Commit()
{
  // Looked up again because the extract may have changed since Create.
  auto* parms = dynamic_cast<EXTRBDY_feature_parms*>(FREC_ask_parms_of_frec(m_extract));
  if (!parms)
    ERROR_RAISE(Modl::kErrorNotARecord, "the builder's extract is gone");
  // The labels must be handed over before the update, which is what rebuilds the extract.
  if (m_assistant && m_assistant->IsApplied())
    parms->KeepLabels(m_assistant->LabelMap());
  std::vector<MODL_update_failure_t> failures;
  MODL_update_part(PART_ask_part_of_object(m_extract), &failures);
  // The update covers the whole part, but only the extract's own failure raises. A failure with
  // code 0 is raised as kErrorBuildFailed.
  for (const MODL_update_failure_t& failure : failures)
    if (failure.frec == m_extract)
      ERROR_RAISE(failure.code != 0 ? failure.code : Modl::kErrorBuildFailed, "%s: %s",
                  failure.name.c_str(), failure.message.c_str());
}
} // namespace ModlFeatureJA

void BUILDER_destroy(tag_t builder)
{
  // Erasing the entry also destroys the assistant and its map nodes.
  builders().erase(builder);
}

bool BUILDER_is_alive(tag_t builder)
{
  return builders().count(builder) != 0;
}

int BUILDER_ask_alive_count()
{
  return static_cast<int>(builders().size());
}
