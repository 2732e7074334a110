// Hole features as sections along their axis: relations between holes, the merged extents of a
// hole's faces, and the typed sections (walls, spans, gaps) that hole-making operations drill
// through one by one.
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_axis_geometry.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "sys/Memory.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using Vorn::NCFEAT;
using Vorn::Math::Point3;
using Vorn::Math::Vector3;
namespace Geom = Vorn::NcfeatGeometry;

namespace
{
// Sections closer than this (part units) touch; an interval not longer than it is empty.
constexpr double kSectionTolerance = 1e-5;
constexpr double kUnitTolerance    = 1e-10;

// Interval kinds of the working records beyond the three handed back.
constexpr int kAbsorbed   = 0; // merged into an earlier interval of the same face
constexpr int kJoinedSpan = 4; // part of a span that a joined section stands for
constexpr int kJoinedWall = 5; // part of a wall that a joined section stands for
constexpr int kSpan       = NCFEAT__interrupt_span;
constexpr int kWall       = NCFEAT__interrupt_wall;
constexpr int kGap        = NCFEAT__interrupt_gap;

struct Interval
{
  Point3 top, bottom;
  int    type = kSpan;
};

// One face's intervals along the axis (face NULL_TAG for a section made between faces).
struct FaceSection
{
  tag_t                 face  = NULL_TAG;
  double                value = 0.0;
  std::vector<Interval> intervals;
};

struct HoleAxis
{
  Point3  point;
  Vector3 axis;
};

bool ahead(const Point3& a, const Point3& b, const Vector3& d)
{
  return NCFEAT_is_ahead(a, b, d);
}

bool longer(const Interval& i)
{
  return i.top.Distance(i.bottom) > kSectionTolerance;
}

// Axis point of the first cylindrical face among the entities.
bool holeAxisPoint(const std::vector<tag_t>& entities, Point3* point)
{
  const tag_t cylinder = Geom::FirstCylinder(entities);
  return cylinder != NULL_TAG && Geom::FaceAxis(cylinder, point, nullptr);
}

// ---- relations between holes ----

// Position of p along the unit direction u from origin o.
double along(const Point3& p, const Point3& o, const Vector3& u)
{
  return Dot(p - o, u);
}

// ---- interrupt points ----

// The interval of one loop: bounded by its edges' extreme points projected onto the axis.
bool loopInterval(const std::vector<tag_t>& edges, const HoleAxis& h, Interval* interval)
{
  bool found = false;
  for (tag_t edge : edges)
  {
    Point3 top, bottom;
    if (!Geom::ProjectedExtent(edge, h.point, h.axis, &top, &bottom))
      continue;
    if (!found || ahead(interval->top, top, h.axis))
      interval->top = top;
    if (!found || ahead(interval->bottom, bottom, -h.axis))
      interval->bottom = bottom;
    found = true;
  }
  interval->type = kWall;
  return found;
}

std::vector<tag_t> listItems(tag_t list)
{
  std::vector<tag_t> items;
  int                length = 0;
  if (QE_lenlst(list, &length) != 0)
    return items;
  for (int i = 0; i < length; ++i)
  {
    tag_t item = NULL_TAG;
    if (QE_gtinli(list, i, &item) == 0)
      items.push_back(item);
  }
  return items;
}

// The loops of a face, each as its edges, asked through a kernel list that is always deleted.
template <typename Ask> std::vector<std::vector<tag_t>> loopsOf(tag_t face, Ask ask, bool nested)
{
  std::vector<std::vector<tag_t>> loops;
  tag_t                           list = NULL_TAG;
  if (QE_crlist(QB_CLASS_list, &list) != 0)
    return loops;
  if (ask(face, list) == 0)
  {
    if (!nested)
      loops.push_back(listItems(list));
    else
      for (tag_t loop : listItems(list))
        loops.push_back(listItems(loop));
  }
  QE_delent(list);
  return loops;
}

// Merges the loop intervals of a cylinder that has no single periphery, and marks the spans
// between them.
void normaliseLoops(std::vector<Interval>& iv, const Vector3& axis)
{
  for (std::size_t i = 0; i < iv.size(); ++i)
    for (std::size_t j = i + 1; j < iv.size(); ++j)
      if (ahead(iv[i].top, iv[j].top, axis))
        std::swap(iv[i], iv[j]);
  for (std::size_t i = 0; i < iv.size(); ++i)
  {
    if (iv[i].type == kAbsorbed)
      continue;
    for (std::size_t j = i + 1; j < iv.size(); ++j)
      if (iv[j].type != kAbsorbed && ahead(iv[i].bottom, iv[j].top, axis))
      {
        iv[j].type = kAbsorbed;
        if (ahead(iv[j].bottom, iv[i].bottom, axis))
          iv[i].bottom = iv[j].bottom;
      }
  }
  std::erase_if(iv, [](const Interval& i) { return i.type == kAbsorbed; });
  if (iv.size() < 2)
    return;
  std::vector<Interval> rebuilt;
  for (std::size_t k = 0; k < iv.size(); ++k)
  {
    const bool last = k + 1 == iv.size();
    if (longer(iv[k]))
    {
      rebuilt.push_back(iv[k]);
      if (!last)
        rebuilt.push_back({iv[k].bottom, iv[k + 1].top, kSpan});
    }
    else if (k == 0)
      rebuilt.push_back({iv[k].top, iv[k + 1].top, kSpan});
    else if (!last)
      rebuilt.push_back(iv[k]);
  }
  iv = std::move(rebuilt);
}

FaceSection faceSection(tag_t face, const HoleAxis& h, double value)
{
  FaceSection section{face, value, {}};
  if (Geom::FaceClass(face) != Geom::kCylinderClass)
  {
    Interval interval;
    if (Geom::ProjectedExtent(face, h.point, h.axis, &interval.top, &interval.bottom))
      section.intervals.push_back(interval);
    return section;
  }
  const auto periphery = loopsOf(face, VK_face_ask_periph_edges, false);
  if (periphery.size() == 1 && !periphery.front().empty())
  {
    Interval interval;
    if (loopInterval(periphery.front(), h, &interval))
      section.intervals.push_back(interval);
    return section;
  }
  for (auto ask : {VK_face_ask_other_loops, VK_face_ask_hole_loops})
    for (const auto& loop : loopsOf(face, ask, true))
    {
      Interval interval;
      if (loopInterval(loop, h, &interval))
        section.intervals.push_back(interval);
    }
  normaliseLoops(section.intervals, h.axis);
  return section;
}

// Whether the interval lies within the span of a section, its ends up to the tolerance outside.
bool within(const Interval& i, const FaceSection& s, const HoleAxis& h)
{
  const Vector3 u    = h.axis / h.axis.Length();
  const double  high = along(s.intervals.front().top, h.point, u) + kSectionTolerance;
  const double  low  = along(s.intervals.back().bottom, h.point, u) - kSectionTolerance;
  const double  t = along(i.top, h.point, u), b = along(i.bottom, h.point, u);
  return t <= high && t >= low && b <= high && b >= low;
}

void dropCoveredSections(std::vector<FaceSection>& sections, const HoleAxis& h)
{
  std::vector<bool> dropped(sections.size(), false);
  for (std::size_t i = 0; i < sections.size(); ++i)
  {
    const auto& iv = sections[i].intervals;
    if (iv.size() >= 2)
      continue;
    bool drop = iv.empty() || !longer(iv.front());
    for (std::size_t j = 0; !drop && j < sections.size(); ++j)
      drop = j != i && !dropped[j] && !sections[j].intervals.empty() &&
             within(iv.front(), sections[j], h);
    dropped[i] = drop;
  }
  std::vector<FaceSection> kept;
  for (std::size_t i = 0; i < sections.size(); ++i)
    if (!dropped[i])
      kept.push_back(std::move(sections[i]));
  sections = std::move(kept);
}

// Joins neighbouring sections: touching walls and spans become one section, overlaps a wall and
// empty space between two sections a gap. The original neighbours are compared, so a span of
// several touching faces grows one joined section.
std::vector<FaceSection> joinSections(std::vector<FaceSection> sections, double value,
                                      const Vector3& axis)
{
  std::vector<FaceSection> out;
  std::size_t              lastInserted = 0;
  bool                     inserted     = false;
  auto                     insert       = [&](const Point3& top, const Point3& bottom, int type)
  {
    out.push_back({NULL_TAG, value, {{top, bottom, type}}});
    lastInserted = out.size() - 1;
    inserted     = true;
  };
  for (std::size_t k = 0; k < sections.size(); ++k)
  {
    out.push_back(sections[k]);
    const std::size_t aAt = out.size() - 1;
    if (k + 1 == sections.size())
      break;
    Interval& a = out[aAt].intervals.back();
    Interval& b = sections[k + 1].intervals.front();
    if (a.bottom.Distance(b.top) <= kSectionTolerance)
    {
      if (a.type == kWall && b.type == kWall)
      {
        const Point3 top = a.top, bottom = b.bottom;
        a.type = b.type = kJoinedWall;
        insert(top, bottom, kWall);
      }
      else if ((a.type == kSpan || a.type == kJoinedSpan) && b.type == kSpan)
      {
        const bool   extend = out[aAt].intervals.size() == 1 && a.type == kJoinedSpan && inserted;
        const Point3 top = a.top, bottom = b.bottom;
        a.type = b.type = kJoinedSpan;
        if (extend)
          out[lastInserted].intervals.front().bottom = bottom;
        else
          insert(top, bottom, kSpan);
      }
    }
    else if (ahead(a.bottom, b.top, axis))
    {
      const Point3 top = a.top, bottom = b.bottom;
      a.type = b.type = kJoinedWall;
      insert(top, bottom, kWall);
    }
    else
      insert(a.bottom, b.top, kGap);
  }
  return out;
}

template <typename T> void appendGrown(T** array, int count, const T& value)
{
  *array          = static_cast<T*>(SM_realloc_persistent(*array, (count + 1) * sizeof(T)));
  (*array)[count] = value;
}
} // namespace

bool NCFEAT_has_coaxial_cylinders(NCFEAT* record)
{
  bool     found = false;
  HoleAxis reference;
  for (tag_t entity : Geom::EntitiesOf(record))
  {
    if (Geom::FaceClass(entity) != Geom::kCylinderClass)
      continue;
    HoleAxis axis;
    if (!Geom::FaceAxis(entity, &axis.point, &axis.axis))
      return false;
    if (!found)
      reference = axis;
    else if (!Geom::IsCoaxial(reference.point, reference.axis, axis.point, axis.axis))
      return false;
    found = true;
  }
  return found;
}

bool NCFEAT_is_collinear_holes(NCFEAT* a, NCFEAT* b)
{
  if (!a || !b || !NCFEAT_has_coaxial_cylinders(a) || !NCFEAT_has_coaxial_cylinders(b))
    return false;
  HoleAxis axisA, axisB;
  return NCFEAT_ask_hole_axis(a, &axisA.axis, &axisA.point) &&
         NCFEAT_ask_hole_axis(b, &axisB.axis, &axisB.point) &&
         Geom::IsCoaxial(axisA.point, axisA.axis, axisB.point, axisB.axis);
}

double NCFEAT_ask_hole_distance(NCFEAT* a, NCFEAT* b)
{
  if (!a || !b || !NCFEAT_is_collinear_holes(a, b))
    return 0.0;
  Vector3 axis;
  Point3  base;
  if (!NCFEAT_ask_hole_axis(a, &axis, &base))
    return 0.0;
  const Vector3 down = -axis;
  Point3        aHigh, aLow, bHigh, bLow;
  // Without a highest point on either hole there is nothing to measure between them.
  if (!NCFEAT_ask_max_point(a, &axis, &base, &aHigh) ||
      !NCFEAT_ask_max_point(a, &down, &base, &aLow) ||
      !NCFEAT_ask_max_point(b, &axis, &base, &bHigh) ||
      !NCFEAT_ask_max_point(b, &down, &base, &bLow))
    return 0.0;
  // Extents overlap (either within the other, or crossing): no gap. Comparing only b's ends with
  // a's extent would report a positive gap for a hole that encloses the other.
  const Vector3 u   = axis / axis.Length();
  const double  aHi = along(aHigh, base, u), aLo = along(aLow, base, u);
  const double  bHi = along(bHigh, base, u), bLo = along(bLow, base, u);
  const double  gap = std::max(aLo, bLo) - std::min(aHi, bHi);
  return gap > kUnitTolerance ? gap : 0.0;
}

void NCFEAT_ask_hole_tops_and_bottoms(NCFEAT* record, const Vector3* axis, Point3** tops,
                                      Point3** bottoms, int* count)
{
  if (tops)
    *tops = nullptr;
  if (bottoms)
    *bottoms = nullptr;
  if (count)
    *count = 0;
  if (!record || !axis || !tops || !bottoms || !count || !(axis->Length() > kSectionTolerance))
    return;
  std::vector<tag_t> faces;
  record->GetFaces(faces);
  Point3 origin;
  if (!holeAxisPoint(faces, &origin))
    return;
  struct Extent
  {
    Point3 top, bottom, middle;
  };
  std::vector<Extent> extents;
  for (tag_t entity : faces)
  {
    Extent e;
    if (Geom::SolidSubtype(entity) < 0 ||
        !Geom::ProjectedExtent(entity, origin, *axis, &e.top, &e.bottom))
      continue;
    e.middle = e.top + (e.bottom - e.top) * 0.5;
    extents.push_back(e);
  }
  const Vector3 down = -*axis;
  for (bool swapped = true; swapped;)
  {
    swapped = false;
    for (std::size_t i = 0; i + 1 < extents.size(); ++i)
      if (!ahead(extents[i].middle, extents[i + 1].middle, down))
      {
        std::swap(extents[i], extents[i + 1]);
        swapped = true;
      }
  }
  std::vector<Point3> walk;
  for (const Extent& e : extents)
  {
    walk.push_back(e.top);
    walk.push_back(e.bottom);
  }
  // Neighbouring points that do not step down the axis merge two sections or drop an empty one.
  // The last face's own pair is kept while nothing was removed; the walk stays within the
  // sequence as it shortens.
  const std::size_t lastPair = extents.empty() ? 0 : 2 * extents.size() - 2;
  for (std::size_t i = 0; i + 1 < walk.size();)
  {
    const bool steps =
        ahead(walk[i], walk[i + 1], down) && walk[i].Distance(walk[i + 1]) > kSectionTolerance;
    if (steps || i >= lastPair)
      ++i;
    else
      walk.erase(walk.begin() + static_cast<std::ptrdiff_t>(i),
                 walk.begin() + static_cast<std::ptrdiff_t>(i + 2));
  }
  const int n = static_cast<int>(walk.size() / 2);
  if (n == 0)
    return;
  *tops    = static_cast<Point3*>(SM_alloc(n * sizeof(Point3)));
  *bottoms = static_cast<Point3*>(SM_alloc(n * sizeof(Point3)));
  for (int i = 0; i < n; ++i)
  {
    (*tops)[i]    = walk[2 * i];
    (*bottoms)[i] = walk[2 * i + 1];
  }
  *count = n;
}

void NCFEAT_ask_hole_interrupt_points(NCFEAT* record, const Vector3* axis, double value,
                                      Point3** tops, Point3** bottoms,
                                      NCFEAT__interrupt_type_e** types, int* count)
{
  if (tops)
    *tops = nullptr;
  if (bottoms)
    *bottoms = nullptr;
  if (types)
    *types = nullptr;
  if (count)
    *count = 0;
  if (!record || !axis || !tops || !bottoms || !types || !count ||
      !(axis->Length() > kUnitTolerance))
    return;
  HoleAxis                 h{{}, *axis};
  const std::vector<tag_t> entities = Geom::EntitiesOf(record);
  if (!holeAxisPoint(entities, &h.point))
    return;
  std::vector<FaceSection> sections;
  for (tag_t entity : entities)
    if (Geom::SolidSubtype(entity) == VK_solid_face_subtype)
      sections.push_back(faceSection(entity, h, value));
  dropCoveredSections(sections, h);
  if (sections.empty())
    return;
  for (std::size_t i = 0; i < sections.size(); ++i)
    for (std::size_t j = i + 1; j < sections.size(); ++j)
      if (ahead(sections[i].intervals.front().top, sections[j].intervals.front().top, h.axis))
        std::swap(sections[i], sections[j]);
  int n = 0;
  for (const FaceSection& s : joinSections(std::move(sections), value, h.axis))
    for (const Interval& i : s.intervals)
      if (i.type == kSpan || i.type == kWall || i.type == kGap)
      {
        appendGrown(tops, n, i.top);
        appendGrown(bottoms, n, i.bottom);
        appendGrown(types, n, static_cast<NCFEAT__interrupt_type_e>(i.type));
        ++n;
      }
  *count = n;
}
