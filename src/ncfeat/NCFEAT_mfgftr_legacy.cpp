// Recognised records made by the older recogniser from a match of a feature definition: the hole
// attributes come from the kernel's description of the hole, in the part's units.

#include "ncfeat/NCFEAT_mfgftr.h"

#include "engine/DBC.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/SymbolicThread.h"
#include "ncfeat/ncfeat_entities.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "recognition/FTR_DEF_atom.h"
#include "recognition/FTR_DEF_set.h"
#include "sys/Memory.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace Vorn
{
namespace
{
constexpr NCFEAT::SearchMethod kOlderRecogniser = 2;

// Type and atom names are compared without regard to letter case.
bool sameText(const UString& a, const char* b)
{
  return a.equal_i(UString(b));
}

// The segments of the description, read with bounds: a segment a table names that the
// description does not have gives no value.
class Segments
{
public:
  // Borrows the description, which must outlive this object. A null one is allowed: it counts no
  // segments and each read gives no value. The scale goes onto lengths only, never onto angles.
  Segments(const QB_detail_def_s* detail, double scale) : m_detail(detail), m_scale(scale) {}

  int                count() const { return m_detail ? m_detail->n_segments : 0; }
  std::optional<int> kind(int i) const
  {
    if (!valid(i))
      return std::nullopt;
    return m_detail->segments[i].kind;
  }
  std::optional<double> axial(int i) const
  {
    if (!valid(i))
      return std::nullopt;
    return m_scale * m_detail->segments[i].axial;
  }
  // The field second means different things by segment kind: a radius here, a half angle in
  // angle(), and for some kinds a full diameter. Nothing here checks the kind; the caller has to
  // pick the right reader.
  std::optional<double> radius(int i) const
  {
    if (!valid(i))
      return std::nullopt;
    return m_scale * m_detail->segments[i].second;
  }
  // The full angle of a half-angle segment, degrees.
  std::optional<double> angle(int i) const
  {
    // The half angle is stored in radians, so 360 over pi both doubles it and turns it into
    // degrees: pi/4 gives 90.
    if (!valid(i))
      return std::nullopt;
    return m_detail->segments[i].second * 360.0 / std::numbers::pi;
  }

private:
  // Callers work out indices freely, such as n - 1 with no segments or reversed positions, and
  // rely on this check to turn -1 or n into no value.
  bool valid(int i) const { return m_detail && i >= 0 && i < m_detail->n_segments; }

  const QB_detail_def_s* m_detail;
  double                 m_scale;
};

std::optional<double> twice(std::optional<double> v)
{
  return v ? std::optional<double>(2.0 * *v) : std::nullopt;
}

// A missing operand makes the result missing. Together with twice() this carries a bad index
// through to write(), which then adds nothing.
std::optional<double> difference(std::optional<double> a, std::optional<double> b)
{
  return a && b ? std::optional<double>(*a - *b) : std::nullopt;
}

// No value means no attribute rather than a zero. The sign is dropped, so a difference of -3 is
// written as 3.
void write(NCFEAT_mfgftr& record, const std::string& name, std::optional<double> value)
{
  if (value)
    record.AddAttributeDoubleValue(UString(name), false, std::fabs(*value));
}

// CONE_OUT is left out on purpose of the tip angle search: such an atom is counted as a cone only
// in the general branch further down.
bool isConeAtom(const FTR_DEF_atom* atom)
{
  const UString name(atom->ask_name());
  return sameText(name, "CONE") || sameText(name, "CONE_IN");
}

// Twice the largest radius of the face's circular edges when the face is a cone, else 0; part
// units.
double majorDiameter(tag_t face, double scale)
{
  if (VK_face_ask_type(face) != 4003)
    return 0.0;
  std::vector<tag_t> edges;
  VK_face_ask_edges_sm(face, edges);
  double largest = 0.0;
  for (const tag_t edge : edges)
  {
    // Edges that are not circular or whose radius cannot be read are passed over. A cone with edge
    // radii 3 and 5 gives 10 at scale 1; one without a circular edge gives 0.
    double r = 0.0;
    if (VK_edge_ask_type(edge) == 3002 && VK_curve_ask_radius(edge, &r) == 0)
      largest = std::max(largest, r);
  }
  return 2.0 * scale * largest;
}

struct AtomParameters
{
  std::vector<std::string> keywords, values;
};

// The atom hands out allocated arrays of allocated strings. They are copied first, then each
// string is freed, then the two arrays, so the result owns all it holds.
AtomParameters parametersOf(const FTR_DEF_atom* atom)
{
  AtomParameters parameters;
  char**         keywords = nullptr;
  char**         values   = nullptr;
  const int      count    = atom->ask_parms_of_atom(&keywords, &values);
  for (int i = 0; i < count; ++i)
  {
    parameters.keywords.emplace_back(keywords[i]);
    parameters.values.emplace_back(values[i]);
    SM_free(keywords[i]);
    SM_free(values[i]);
  }
  SM_free(keywords);
  SM_free(values);
  return parameters;
}
} // namespace

// Collects faces and thread edges, creates the record from them, and only then adds attributes.
// The type picks one of three fixed hole layouts or the general branch, which goes by the atoms'
// own parameters. atoms and faces must both hold numFaces entries.
void NCFEAT_mfgftr::InitCreateLegacyFeature(FTR_DEF_atom** atoms, tag_t owner, const UString& type,
                                            int numFaces, const FTR_DEF_face_list_s* faces,
                                            const QB_detail_def_s* detail, bool reversed)
{
  DBC_ASSERT(numFaces > 0, "num_elements > 0");
  std::vector<tag_t> entities;
  std::vector<tag_t> threads;
  for (int k = 0; k < numFaces; ++k)
  {
    entities.push_back(faces[k].face);
    // The first face that carries threads settles it; later faces are not asked.
    if (threads.empty() && VK_face_ask_type(faces[k].face) != VK_face_type_none)
      threads = THD_ask_threads_on_face(faces[k].face);
  }
  const tag_t firstFace = numFaces > 0 ? faces[0].face : NULL_TAG;
  const tag_t body      = firstFace != NULL_TAG ? ES_solid_ask_body(firstFace) : NULL_TAG;

  UString recordType = type;
  if (!threads.empty())
  {
    // Only the record's type gets the prefix. The branches below test the plain type, so a
    // threaded SIMPLE_HOLE still gets the simple hole's attributes, followed by the thread's.
    recordType                 = UString("THREADED_") + type;
    const tag_t partOccurrence = OCC_is_occurrence(body) ? OCC_ask_part_occurrence(body) : NULL_TAG;
    for (const tag_t thread : threads)
    {
      std::vector<THD_arc_t> arcs;
      THD_ask_thread_arcs(thread, &arcs);
      for (const THD_arc_t& arc : arcs)
      {
        // Thread arcs are brought into the component of the body when it has one, and an edge
        // without an occurrence there is left out of the links.
        const tag_t occurrence = partOccurrence != NULL_TAG
                                     ? NCFEAT_ask_occurrence_of_entity(arc.edge, partOccurrence)
                                     : arc.edge;
        if (occurrence != NULL_TAG)
          entities.push_back(occurrence);
      }
    }
  }
  init_object(owner, recordType, entities, body, kOlderRecogniser);
  SetCsystem(NULL_TAG);
  if (firstFace == NULL_TAG)
    return;

  double kernelToPart = 1.0, partToKernel = 1.0;
  PART_ask_ov_scale_factors(firstFace, &kernelToPart, &partToKernel);
  const Segments seg(detail, kernelToPart);
  const int      n     = seg.count();
  // Together with last this leaves out the segments at the ends that belong to no face. With a
  // lead, three faces and an end, n is 5 and first and last are 1: face 0 is segment 1, or segment
  // 3 (5 - 1 - 0 - 1) when reversed. Without segments both are 0, since an empty kind equals
  // nothing.
  const int      first = seg.kind(0) == QB_detail_kind_lead ? 1 : 0;
  const int      last =
      (seg.kind(n - 1) == QB_detail_kind_lead || seg.kind(n - 1) == QB_detail_kind_end) ? 1 : 0;
  int  cone    = -1; // the last cone atom
  // Tells a tip cone from a countersink: the sink is face 0, so only a cone at index 1 or later
  // lets the countersunk hole have a tip angle.
  bool coneAt1 = false;
  for (int k = 0; k < numFaces; ++k)
    if (isConeAtom(atoms[k]))
    {
      cone    = k;
      coneAt1 = coneAt1 || k >= 1;
    }

  if (sameText(type, "SIMPLE_HOLE"))
  {
    // The first cylinder gives diameter and depth; segment 0 is used when there is none.
    int j = 0;
    for (int i = 0; i < n; ++i)
      if (seg.kind(i) == QB_detail_kind_cylinder)
      {
        j = i;
        break;
      }
    write(*this, "DIAMETER", twice(seg.radius(j)));
    write(*this, "DEPTH", seg.axial(j));
    if (cone >= 0)
    {
      // Face number cone normally lies at segment first + cone. When that segment is not a tip
      // cone, the one before it is read: with first 1 and cone 1, segment 2 is tried and segment 1
      // is the fallback.
      const std::optional<int> tipKind = seg.kind(first + cone);
      const bool               tip =
          tipKind == QB_detail_kind_tip_cone || tipKind == QB_detail_kind_tip_cone_flat;
      write(*this, "TIP ANGLE", seg.angle(tip ? first + cone : first + cone - 1));
    }
  }
  else if (sameText(type, "COUNTER_BORE_HOLE"))
  {
    // Segment first is the bore and first + 2 the hole, while reversed segments use the fixed
    // places 3 and 1. Axial values add up along the hole, so a reversed bore depth is a
    // difference: 20 at segment 1 and 30 at segment 3 give a bore of 10, and the hole depth is the
    // full 30.
    write(*this, "C-BORE DIAMETER", twice(seg.radius(reversed ? 3 : first)));
    write(*this, "C-BORE DEPTH",
          reversed ? difference(seg.axial(3), seg.axial(1)) : seg.axial(first));
    write(*this, "HOLE DIAMETER", twice(seg.radius(reversed ? 1 : first + 2)));
    write(*this, "HOLE DEPTH", seg.axial(reversed ? 3 : first + 2));
    if (cone >= 0)
      write(*this, "TIP ANGLE", seg.angle(first + cone));
  }
  else if (sameText(type, "COUNTER_SUNK_HOLE"))
  {
    // The countersink's top diameter: the hole's radius widened by the cone over its length.
    const int                   sink = reversed ? 2 : first;
    const std::optional<double> length =
        reversed ? difference(seg.axial(2), seg.axial(1)) : seg.axial(first);
    const std::optional<double> hole = seg.radius(reversed ? 1 : first + 1);
    // The half angle is read directly from the description, past the checks in Segments, hence the
    // tests on detail and sink. Length 2, half angle pi/4 and hole radius 3 give 2 * (2 * 1 + 3) =
    // 10.
    if (length && hole && detail && sink < n)
      write(*this, "C-SINK DIAMETER",
            2.0 * (std::fabs(*length) * std::tan(detail->segments[sink].second) + *hole));
    write(*this, "C-SINK ANGLE", seg.angle(sink));
    write(*this, "HOLE DIAMETER", twice(hole));
    write(*this, "HOLE DEPTH", seg.axial(reversed ? 2 : first + 1));
    if (coneAt1)
      write(*this, "TIP ANGLE", seg.angle(first + cone));
  }
  else
  {
    // Each kind of face is counted on its own and the count ends the attribute's name: a cylinder,
    // a cone and a cylinder get the suffixes 1, 1 and 2.
    int cylinders = 0, cones = 0, tori = 0, counter = 0;
    for (int k = 0; k < numFaces; ++k)
    {
      const AtomParameters parameters = parametersOf(atoms[k]);
      // An atom without parameters is passed over before the counting, so it uses up no number.
      if (parameters.keywords.empty())
        continue;
      const UString faceType(atoms[k]->ask_name());
      if (sameText(faceType, "CYL"))
        counter = ++cylinders;
      else if (sameText(faceType, "CONE") || sameText(faceType, "CONE_IN") ||
               sameText(faceType, "CONE_OUT"))
        counter = ++cones;
      else if (sameText(faceType, "TORUS") || sameText(faceType, "TORUS_CONVEX_IN") ||
               sameText(faceType, "TORUS_CONVEX_OUT") || sameText(faceType, "TORUS_CONCAVE_IN") ||
               sameText(faceType, "TORUS_CONCAVE_OUT"))
        counter = ++tori;
      // The segment of face k, counted from the other end when the segments run against the
      // faces.
      const int i = reversed ? n - last - k - 1 : first + k;
      // The keyword says what to measure, and the atom's value is the name to store it under: DIA
      // with the value BORE on the second cylinder writes BORE_2.
      for (std::size_t p = 0; p < parameters.keywords.size(); ++p)
      {
        const std::string& keyword = parameters.keywords[p];
        const std::string  name    = parameters.values[p] + "_" + std::to_string(counter);
        if (keyword == "MAJDIA")
        {
          // The face of this segment: the mirror of k when reversed.
          const int face = reversed ? numFaces - 1 - k : k;
          write(*this, name, majorDiameter(faces[face].face, kernelToPart));
        }
        else if (keyword == "DIA")
        {
          // Kinds in the diameter range already hold a full diameter, and doubling those would
          // give twice the size.
          const std::optional<int> kind = seg.kind(i);
          const bool               isDiameter =
              kind && *kind >= QB_detail_kind_diameter_low && *kind <= QB_detail_kind_diameter_high;
          write(*this, name, isDiameter ? seg.radius(i) : twice(seg.radius(i)));
        }
        else if (keyword == "DEPTH")
        {
          // Axial values add up from the entry, so the entry face takes its own and the others
          // subtract the segment before: 10 and then 30 give depths 10 and 20. When reversed, the
          // last face is the entry.
          const bool atEntry = reversed ? k == numFaces - 1 : k == 0;
          write(*this, name, atEntry ? seg.axial(i) : difference(seg.axial(i), seg.axial(i - 1)));
        }
        else if (keyword == "ANGLE")
          write(*this, name, seg.angle(i));
      }
    }
  }

  if (!threads.empty())
  {
    THD_symb_thd_parms_t thread;
    // The first thread speaks for all of them; if its parameters cannot be read, the record gets
    // no thread attributes.
    if (THD_get_symb_thd_parms(threads.front(), &thread) == 0)
    {
      // Brings the thread's lengths to those of the record. The angle is passed on unscaled.
      const double scale = NCFEAT_get_length_scale(threads.front(), Tag());
      AddAttributeDoubleValue(UString("MAJOR DIAMETER"), false, scale * thread.major_dia);
      AddAttributeDoubleValue(UString("MINOR DIAMETER"), false, scale * thread.minor_dia);
      AddAttributeDoubleValue(UString("TAPPED DRILL SIZE"), false, scale * thread.minor_dia);
      AddAttributeDoubleValue(UString("LENGTH"), false, scale * thread.length);
      AddAttributeDoubleValue(UString("PITCH"), false, scale * thread.pitch);
      AddAttributeDoubleValue(UString("ANGLE"), false, thread.angle);
      // Texts and integers may be fewer than expected, so each index is checked against the size
      // before it is read.
      if (!thread.texts.empty())
        AddAttributeStringValue(UString("FORM"), false, thread.texts[0]);
      if (thread.texts.size() > 2)
        AddAttributeStringValue(UString("CALLOUT"), false, thread.texts[2]);
      // A fourth integer of 2 is stored as 4; any other value, or none at all, is stored as 3.
      const int rotation = thread.ints.size() > 3 ? thread.ints[3] : 0;
      AddAttributeIntegerValue(UString("ROTATION"), false, rotation == 2 ? 4 : 3);
    }
  }
}

// Creates an empty record and has InitCreateLegacyFeature fill it, which this struct can call as a
// friend of the class.
NCFEAT_mfgftr* NCFEAT_mfgftrFactory::CreateLegacyFeature(
    FTR_DEF_set* /*set*/, FTR_DEF_atom** atoms, tag_t owner, const UString& type, int numFaces,
    const FTR_DEF_face_list_s* faces, const QB_detail_def_s* detail, bool reversed)
{
  auto* record = Cam::Schema::NewObject<NCFEAT_mfgftr>();
  record->InitCreateLegacyFeature(atoms, owner, type, numFaces, faces, detail, reversed);
  return record;
}
} // namespace Vorn
