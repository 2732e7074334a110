/*
 * Records a symbolic thread on a cylindrical face and draws it as two circles, leaving the solid
 * unchanged. THD_create_symb_thd stores the sizes and a reference to the face, and later calls
 * resolve that reference to the face as it is now. computeArcs works out where the thread starts
 * and ends; Build turns this into labelled wire bodies, while THD_ask_thread_arcs computes it
 * again and finds their edges by the same labels. Other queries go from a face to its threads, and
 * one of them is installed as the entity interrogator's thread query.
 */
#include "modl/SymbolicThread.h"

#include "kernel/EntityInterrogator.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/ToolBodies.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

using namespace Vorn;
using namespace Vorn::OM;

int         SYMB_THD_parms::ThisClassId = 0;
AttributeId SYMB_THD_parms::m_faceAttId, SYMB_THD_parms::m_formAttId, SYMB_THD_parms::m_methodAttId,
    SYMB_THD_parms::m_calloutAttId;

namespace
{
constexpr double kPi = 3.14159265358979323846;

void registerThread()
{
  using T                                   = SYMB_THD_parms;
  static const AttributeDescription kRows[] = {
      {&T::ThisClassId, &T::m_faceAttId, "m_face", nullptr, FACE_REFERENCE::kClassName, 3051,
       Member<&T::m_face>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
      {&T::ThisClassId, &T::m_formAttId, "m_form", nullptr, nullptr, 3052, Member<&T::m_form>(),
       kAttUString, TypeWord(kTypeUString), 0},
      {&T::ThisClassId, &T::m_methodAttId, "m_method", nullptr, nullptr, 3053,
       Member<&T::m_method>(), kAttUString, TypeWord(kTypeUString), 0},
      {&T::ThisClassId, &T::m_calloutAttId, "m_callout", nullptr, nullptr, 3054,
       Member<&T::m_callout>(), kAttUString, TypeWord(kTypeUString), 0},
  };
  static const auto registrant = std::make_unique<ClassRegistrant>(
      T::kClassName, 0, nullptr, &T::ThisClassId, 340, 0, nullptr,
      static_cast<int>(std::size(kRows)), kRows, FEATURE_PARMS::kClassName, "Vorn::Modl", 0,
      nullptr, 1, &CreateCallbackFor<T>, &SizeCallbackFor<T>, nullptr, 0);
}

[[maybe_unused]] const bool kRegistered = (registerThread(), true);

// The entity interrogator's thread query: the first thread on the face that is not suppressed.
bool                        threadOfFace(tag_t face, Cam::EntityThread& thread);
[[maybe_unused]] const bool kThreadQuery =
    (Cam::IEntityInterrogator::SetThreadQuery(&threadOfFace), true);

const SYMB_THD_parms* threadParms(tag_t frec)
{
  return dynamic_cast<const SYMB_THD_parms*>(FREC_ask_parms_of_frec(frec));
}

// Each kernel call runs only if the one before succeeded, so cyl is filled only for a surface of
// the cylinder class. A false result covers failed calls and other surfaces alike.
bool cylinderOf(tag_t face, QB_CYL_sf_t* cyl)
{
  tag_t surf = NULL_TAG;
  int   cls  = 0;
  return QB_FACE_ask_surf(face, &surf) == 0 && surf != NULL_TAG &&
         QB_ENTITY_ask_class(surf, &cls) == 0 && cls == QB_CLASS_cyl && QB_CYL_ask(surf, cyl) == 0;
}
// The start and end arcs of the thread on its face as it is now; none while the face does not
// exist.
int computeArcs(const SYMB_THD_parms* p, tag_t frec, std::vector<THD_arc_t>* arcs)
{
  // The list is emptied first and the return value is 0 on every path, so callers learn of a
  // missing face from an empty list.
  arcs->clear();
  const tag_t face = ASSO_ask_kt_eid_of_fref(p->m_face);
  QB_CYL_sf_t cyl{};
  if (face == NULL_TAG || !cylinderOf(face, &cyl))
    return 0;
  // Kernel lengths are divided by this to get part units, in which the record's values are kept;
  // directions need no scaling.
  const double scale = PART_ask_part_to_kernel_scale(PART_ask_part_of_object(frec));
  double       origin[3], axis[3];
  for (int i = 0; i < 3; ++i)
  {
    origin[i] = cyl.basis_set.location.coord[i] / scale;
    axis[i]   = cyl.basis_set.axis.coord[i];
  }
  // The face's extent along its axis, from its edges: the centres of its circles and the ends of
  // its other edges.
  std::vector<std::array<double, 3>> points;
  int                                nEdges = 0;
  tag_t*                             edges  = nullptr;
  QB_FACE_ask_edges(face, &nEdges, &edges);
  for (int k = 0; k < nEdges; ++k)
  {
    tag_t          curve = NULL_TAG;
    int            cls   = 0;
    QB_CIRCLE_sf_t circle{};
    if (QB_EDGE_ask_curve(edges[k], &curve) == 0 && curve != NULL_TAG &&
        QB_ENTITY_ask_class(curve, &cls) == 0 && cls == QB_CLASS_circle &&
        QB_CIRCLE_ask(curve, &circle) == 0)
      points.push_back({circle.basis_set.location.coord[0], circle.basis_set.location.coord[1],
                        circle.basis_set.location.coord[2]});
    // A closed circle may have no vertices, in which case the centre taken above is all it adds.
    // An arc adds its centre and both ends, which lie at the same height when it runs square to
    // the axis.
    QB_VERTEX_t ends[2] = {NULL_TAG, NULL_TAG};
    if (QB_EDGE_ask_vertices(edges[k], ends) != 0)
      continue;
    for (const tag_t v : ends)
    {
      tag_t         point = NULL_TAG;
      QB_POINT_sf_t sf{};
      if (v != NULL_TAG && QB_VERTEX_ask_point(v, &point) == 0 && QB_POINT_ask(point, &sf) == 0)
        points.push_back({sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]});
    }
  }
  QB_MEMORY_free(edges);
  // The start values are crossed, so with no points low stays above high and the test below
  // returns no arcs.
  double low = std::numeric_limits<double>::max(), high = -low;
  for (const auto& pt : points)
  {
    // The axis is a unit vector, so t is the height along it, measured from the cylinder's origin.
    double t = 0.0;
    for (int i = 0; i < 3; ++i)
      t += (pt[i] / scale - origin[i]) * axis[i];
    low  = std::min(low, t);
    high = std::max(high, t);
  }
  if (low > high)
    return 0;
  // The thread starts where its hole enters: the end nearer the hole's point.
  double direction = 1.0, start = low;
  if (const auto* hole =
          dynamic_cast<const HOLE_PARMS*>(FREC_ask_parms_of_frec(FREC_ask_parent(frec))))
  {
    double t = 0.0;
    for (int i = 0; i < 3; ++i)
      t += (hole->Value(HOLE_PARMS::kX + i) - origin[i]) * axis[i];
    // On a face from 0 to 20 with the hole's point at 20, the thread starts at 20 and runs down. A
    // tie, or a parent that is no hole, keeps the low end.
    if (std::abs(t - high) < std::abs(t - low))
      direction = -1.0, start = high;
  }
  // The thread cannot outrun its face. Starting at 20 and running down a face 20 long, length 12
  // gives arcs at 20 and 8, while length 30 is cut to 20 and gives 20 and 0.
  const double length = std::min(p->Value(SYMB_THD_parms::kLength), high - low);
  for (const double t : {start, start + direction * length})
  {
    THD_arc_t arc{};
    for (int i = 0; i < 3; ++i)
    {
      arc.centre[i] = origin[i] + t * axis[i];
      // Both arcs' axes point from the start into the thread, whichever way the cylinder's own
      // axis runs.
      arc.axis[i]   = direction * axis[i];
    }
    arc.radius = p->Value(SYMB_THD_parms::kMajorDiameter) / 2.0;
    arcs->push_back(arc);
  }
  return 0;
}

} // namespace

int SYMB_THD_parms::Build(MODL_build_context_t& context)
{
  std::vector<THD_arc_t> arcs;
  computeArcs(this, context.record, &arcs);
  if (arcs.empty())
  {
    context.message = "the thread's cylindrical face does not exist";
    return Modl::kErrorNoTarget;
  }
  const tag_t           part   = context.part;
  const FEATURE_RECORD* record = FREC_ask_frec(context.record);
  const double          scale  = context.partToKernel;
  for (std::size_t i = 0; i < arcs.size(); ++i)
  {
    const THD_arc_t& a = arcs[i];
    // Any direction across the axis serves as the circle's reference.
    double across[3]                          = {0, 0, 0};
    // World x is the first guess unless the axis leans close to it, then world y: axis (0, 0, 1)
    // takes x and axis (1, 0, 0) takes y. A guess almost along the axis would leave nearly nothing
    // to normalise once its axial part is subtracted.
    across[std::abs(a.axis[0]) < 0.9 ? 0 : 1] = 1.0;
    const double dot = across[0] * a.axis[0] + across[1] * a.axis[1] + across[2] * a.axis[2];
    for (int k = 0; k < 3; ++k)
      across[k] -= dot * a.axis[k];
    Modl::Normalise(across);
    QB_CIRCLE_sf_t sf{};
    for (int k = 0; k < 3; ++k)
    {
      sf.basis_set.location.coord[k]      = a.centre[k] * scale;
      sf.basis_set.axis.coord[k]          = a.axis[k];
      sf.basis_set.ref_direction.coord[k] = across[k];
    }
    sf.radius                  = a.radius * scale;
    tag_t               curve  = NULL_TAG;
    tag_t               wire   = NULL_TAG;
    const QB_INTERVAL_t bounds = {{0.0, 2.0 * kPi}};
    int                 code   = QB_CIRCLE_create(&sf, &curve);
    if (code == 0)
      code = QB_CURVE_make_wire_body_2(1, &curve, &bounds, 1e-8, &wire);
    if (code != 0)
    {
      context.message = "the thread arc could not be made: " + Modl::KernelMessage(code);
      return code;
    }
    // The arc is a wire body of the part, made by the thread: saved with the part, taken back
    // with the thread on a rollback and found again by its edge label after a rebuild.
    Kernel::SetBodyPart(wire, part);
    Modl::SetBodyTimestamp(wire, record->m_timestamp);
    std::vector<tag_t> edges;
    VK_body_ask_edges_sm(wire, edges);
    // One full circle makes one edge. Label 1 is the start and 2 the end; THD_ask_thread_arcs
    // looks the edges up by the same i + 1, so both places must agree with the order in which
    // computeArcs adds the arcs.
    if (!edges.empty())
      EREF_set_edge_label_of_edge(edges.front(), {context.record, static_cast<int>(i) + 1});
  }
  context.resultBody = context.targetBody;
  return 0;
}

const char* SYMB_THD_parms::ParameterName(int index) const
{
  static const char* const kNames[] = {"MAJOR_DIAMETER", "MINOR_DIAMETER", "PITCH",   "ANGLE",
                                       "LENGTH",         "STARTS",         "ROTATION"};
  return index >= 0 && index < kCount ? kNames[index] : "";
}

// The checks run before MODL_create_feature, so a refused call creates no thread record. The
// record that made the face is passed on as the new one's parent, which is how computeArcs can
// reach the hole.
tag_t THD_create_symb_thd(tag_t face, const std::vector<double>& values, const char* form,
                          const char* method, const char* callout)
{
  QB_CYL_sf_t cyl{};
  if (!cylinderOf(face, &cyl))
    ERROR_RAISE(Modl::kErrorBadParameter, "face %u is not cylindrical",
                static_cast<unsigned>(face));
  const tag_t fref = FREF_ask_fref_of_face(face);
  if (fref == NULL_TAG)
    ERROR_RAISE(Modl::kErrorBadParameter, "face %u was made by no record",
                static_cast<unsigned>(face));
  if (values.size() != SYMB_THD_parms::kCount)
    ERROR_RAISE(Modl::kErrorBadParameter, "a thread takes %d parameters, not %zu",
                int(SYMB_THD_parms::kCount), values.size());
  // The comparisons are negated so that NaN fails them too. Major 10 with minor 8.5 passes; minor
  // 10 does not.
  if (!(values[SYMB_THD_parms::kMajorDiameter] > 0) || !(values[SYMB_THD_parms::kLength] > 0) ||
      !(values[SYMB_THD_parms::kPitch] > 0) ||
      !(values[SYMB_THD_parms::kMinorDiameter] > 0 &&
        values[SYMB_THD_parms::kMinorDiameter] < values[SYMB_THD_parms::kMajorDiameter]))
    ERROR_RAISE(Modl::kErrorBadParameter,
                "a thread needs a positive length and pitch, and a minor diameter below the major");
  if (values[SYMB_THD_parms::kRotation] != 1.0 && values[SYMB_THD_parms::kRotation] != 2.0)
    ERROR_RAISE(Modl::kErrorBadParameter, "the thread rotation must be 1 (right) or 2 (left)");
  FREF_face_label_s_t label;
  FREF_ask_label_of_fref(fref, &label);
  const tag_t part = PART_ask_part_of_object(label.frec);
  const tag_t frec = MODL_create_feature(part, SYMB_THD_parms::ThisClassId, values, label.frec);
  auto*       p    = static_cast<SYMB_THD_parms*>(FREC_ask_parms_of_frec(frec));
  // The record exists before it has its face; until this link is set computeArcs has nothing to
  // resolve.
  SetReferencedObject(p, SYMB_THD_parms::m_faceAttId, fref);
  p->m_form    = UString::FromUtf8(form ? form : "");
  p->m_method  = UString::FromUtf8(method ? method : "");
  p->m_callout = UString::FromUtf8(callout ? callout : "");
  return frec;
}

bool THD_is_symb_thd_frec(tag_t frec)
{
  return threadParms(frec) != nullptr;
}

// Values are found by position: ints holds starts, 0, 0, rotation, and texts holds form, method,
// callout. threadOfFace reads ints[0], ints[3], texts[0] and texts[2], so a change of order here
// must be made there too. For a record that is no thread, parms is left as it was.
int THD_get_symb_thd_parms(tag_t frec, THD_symb_thd_parms_t* parms)
{
  const SYMB_THD_parms* p = threadParms(frec);
  if (!p)
    return Modl::kErrorNotARecord;
  *parms           = THD_symb_thd_parms_t{};
  // This is the tag of the face reference; the live face goes into entries.
  parms->cyl_face  = p->m_face;
  parms->texts     = {p->m_form, p->m_method, p->m_callout};
  parms->ints      = {static_cast<int>(p->Value(SYMB_THD_parms::kStarts)), 0, 0,
                      static_cast<int>(p->Value(SYMB_THD_parms::kRotation))};
  parms->major_dia = p->Value(SYMB_THD_parms::kMajorDiameter);
  parms->minor_dia = p->Value(SYMB_THD_parms::kMinorDiameter);
  parms->pitch     = p->Value(SYMB_THD_parms::kPitch);
  parms->angle     = p->Value(SYMB_THD_parms::kAngle);
  parms->length    = p->Value(SYMB_THD_parms::kLength);
  // One list is added either way: it holds the live face, or nothing while the face does not
  // exist.
  std::vector<tag_t> live;
  if (const tag_t face = ASSO_ask_kt_eid_of_fref(p->m_face); face != NULL_TAG)
    live.push_back(face);
  parms->entries.push_back(live);
  return 0;
}

int FEAT_ask_cyl_face_of_thread(tag_t frec, tag_t* face)
{
  const SYMB_THD_parms* p = threadParms(frec);
  if (!p)
    return Modl::kErrorNotARecord;
  *face = ASSO_ask_kt_eid_of_fref(p->m_face);
  return 0;
}

// Positions are computed anew from the face, while the edges are those Build labelled. With no
// face the list comes back empty and the result is still 0.
int THD_ask_thread_arcs(tag_t frec, std::vector<THD_arc_t>* arcs)
{
  const SYMB_THD_parms* p = threadParms(frec);
  if (!p)
    return Modl::kErrorNotARecord;
  computeArcs(p, frec, arcs);
  for (std::size_t i = 0; i < arcs->size(); ++i)
    (*arcs)[i].edge =
        EREF_ask_kt_eid_of_eref(EREF_find_eref_of_edge_label({frec, static_cast<int>(i) + 1}));
  return 0;
}

// Threads are matched by face reference, so the face is first turned into its own; a face that has
// none gives an empty list. Suppressed threads are left out, and the rest keep the order of the
// part's records.
std::vector<tag_t> THD_ask_threads_on_face(tag_t face)
{
  std::vector<tag_t> result;
  const tag_t        fref = FREF_ask_fref_of_face(face);
  if (fref == NULL_TAG)
    return result;
  FREF_face_label_s_t label;
  FREF_ask_label_of_fref(fref, &label);
  for (tag_t r : FREC_ask_frecs_of_part(PART_ask_part_of_object(label.frec)))
    if (const SYMB_THD_parms* p = threadParms(r))
      if (p->m_face == fref && !SUP_is_feature_suppressed(r))
        result.push_back(r);
  return result;
}

tag_t THD_ask_thread_data_for_face(tag_t face)
{
  const std::vector<tag_t> threads = THD_ask_threads_on_face(face);
  return threads.empty() ? NULL_TAG : threads.front();
}

namespace
{
// The output is written only once a thread has been found. Rotation 2 means left-handed and
// anything else right-handed; lists that are too short fall back to one start, right-handed and
// empty texts.
bool threadOfFace(tag_t face, Cam::EntityThread& thread)
{
  THD_symb_thd_parms_t parms;
  const tag_t          frec = THD_ask_thread_data_for_face(face);
  if (frec == NULL_TAG || THD_get_symb_thd_parms(frec, &parms) != 0)
    return false;
  thread               = Cam::EntityThread{};
  thread.majorDiameter = parms.major_dia;
  thread.minorDiameter = parms.minor_dia;
  thread.pitch         = parms.pitch;
  thread.length        = parms.length;
  thread.starts        = parms.ints.empty() ? 1 : parms.ints[0];
  thread.rightHanded   = parms.ints.size() < 4 || parms.ints[3] != 2;
  thread.tapered       = false; // a symbolic thread is straight
  thread.form          = parms.texts.empty() ? UString() : parms.texts[0];
  thread.callOut       = parms.texts.size() > 2 ? parms.texts[2] : UString();
  return true;
}
} // namespace

int SYMB_THD_ask_geom(tag_t frec, SYMB_THD_geom* geom)
{
  // Set before the record is checked, so it holds frec even when the call returns
  // kErrorNotARecord.
  geom->thread = frec;
  return THD_ask_thread_arcs(frec, &geom->arcs);
}
