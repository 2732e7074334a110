/*
 * Turns a flat list of numbers into a sketch's wire body and answers which curves belong to which
 * sketch. Build reads nine frame values, then six per segment, maps each segment into kernel space
 * and joins the curves into one wire. FREC_collect_all_dcurve reads that wire back through the
 * labels on its edges. Curves drawn beside the profile do not enter the wire:
 * SKETCH_add_member_curves keeps them in a holder object in the part, and
 * SKETCH_ask_sketches_of_member looks in both places. The classes register themselves during
 * static initialisation.
 */
#include "modl/SketchParms.h"

#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/ToolBodies.h"
#include "om/ClassRegistrant.h"
#include "om/Entity.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "part/Curves.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <algorithm>
#include <cmath>
#include <string>

int SKETCH_PARMS::ThisClassId = 0;

namespace
{
constexpr double kPi = 3.14159265358979323846;

[[maybe_unused]] const bool kRegistered =
    (Vorn::Modl::RegisterParmsClass(
         SKETCH_PARMS::kClassName, FEATURE_PARMS::kClassName, &SKETCH_PARMS::ThisClassId, 50, false,
         &Vorn::OM::CreateCallbackFor<SKETCH_PARMS>, &Vorn::OM::SizeCallbackFor<SKETCH_PARMS>),
     true);
} // namespace

// Frame values have names of their own, while the six segment names repeat for each segment. Index
// 6 gives NORMAL_X, index 9 SEGMENT_TYPE, and index 16, being (16 - 9) % 6 = 1, SEGMENT_A of the
// second segment.
const char* SKETCH_PARMS::ParameterName(int index) const
{
  static const char* const kNames[] = {"ORIGIN_X", "ORIGIN_Y", "ORIGIN_Z", "X_DIR_X", "X_DIR_Y",
                                       "X_DIR_Z",  "NORMAL_X", "NORMAL_Y", "NORMAL_Z"};
  static const char* const kItems[] = {"SEGMENT_TYPE", "SEGMENT_A", "SEGMENT_B",
                                       "SEGMENT_C",    "SEGMENT_D", "SEGMENT_E"};
  if (index < 0 || index >= ParameterCount())
    return "";
  return index < kFrameCount ? kNames[index] : kItems[(index - kFrameCount) % kSegmentSize];
}

// Integer division drops an incomplete trailing segment: 21 values give (21 - 9) / 6 = 2, and so
// do 25. Build refuses such a list before it counts.
int SKETCH_PARMS::SegmentCount() const
{
  return (ParameterCount() - kFrameCount) / kSegmentSize;
}

void SKETCH_PARMS::AskNormal(double normal[3]) const
{
  for (int i = 0; i < 3; ++i)
    normal[i] = Value(kNormalX + i);
  Vorn::Modl::Normalise(normal);
}

int SKETCH_PARMS::Build(MODL_build_context_t& context)
{
  // At least one whole segment is needed, so the accepted counts are 15, 21, 27 and so on.
  if (ParameterCount() < kFrameCount + kSegmentSize ||
      (ParameterCount() - kFrameCount) % kSegmentSize != 0)
  {
    context.message = "the sketch has no complete segments";
    return Vorn::Modl::kErrorBadParameter;
  }
  const double f = context.partToKernel;
  double       o[3], x[3], n[3], y[3];
  for (int i = 0; i < 3; ++i)
  {
    o[i] = Value(kOriginX + i);
    x[i] = Value(kXDirX + i);
  }
  Vorn::Modl::Normalise(x);
  AskNormal(n);
  // Normal (0, 0, 1) and x (1, 0, 0) give y (0, 1, 0). The result has unit length only when the
  // two are perpendicular, so the stored x direction must lie in the plane.
  y[0]    = n[1] * x[2] - n[2] * x[1];
  y[1]    = n[2] * x[0] - n[0] * x[2];
  y[2]    = n[0] * x[1] - n[1] * x[0];
  auto at = [&](double u, double v, QB_VECTOR_t& p)
  {
    for (int i = 0; i < 3; ++i)
      p.coord[i] = (o[i] + u * x[i] + v * y[i]) * f;
  };
  std::vector<tag_t>         curves;
  // Runs parallel to curves: entry s holds the parameter range of curve s, and the wire call below
  // reads both arrays by position.
  std::vector<QB_INTERVAL_t> bounds;
  for (int s = 0; s < SegmentCount(); ++s)
  {
    const int base  = kFrameCount + s * kSegmentSize;
    const int type  = static_cast<int>(Value(base));
    tag_t     curve = NULL_TAG;
    int       code  = 0;
    if (type == kLine)
    {
      QB_LINE_sf_t line{};
      QB_VECTOR_t  end{};
      at(Value(base + 1), Value(base + 2), line.basis_set.location);
      at(Value(base + 3), Value(base + 4), end);
      double length = 0.0;
      for (int i = 0; i < 3; ++i)
      {
        line.basis_set.axis.coord[i] = end.coord[i] - line.basis_set.location.coord[i];
        length += line.basis_set.axis.coord[i] * line.basis_set.axis.coord[i];
      }
      length = std::sqrt(length);
      // Coincident ends leave no direction to normalise. The message counts from 1, so s = 0 is
      // reported as segment 1.
      if (length <= 0.0)
      {
        context.message = "sketch segment " + std::to_string(s + 1) + " has no length";
        return Vorn::Modl::kErrorBadParameter;
      }
      Vorn::Modl::Normalise(line.basis_set.axis.coord);
      code = QB_LINE_create(&line, &curve);
      // The axis is now a unit vector, so the line's parameter is the distance from its start. The
      // length is already in kernel units because both ends went through at.
      bounds.push_back({{0.0, length}});
    }
    else if (type == kArc)
    {
      QB_CIRCLE_sf_t circle{};
      at(Value(base + 1), Value(base + 2), circle.basis_set.location);
      for (int i = 0; i < 3; ++i)
      {
        circle.basis_set.axis.coord[i]          = n[i];
        circle.basis_set.ref_direction.coord[i] = x[i];
      }
      circle.radius = Value(base + 3) * f;
      double a1     = Value(base + 4) * kPi / 180.0;
      double a2     = Value(base + 5) * kPi / 180.0;
      // Brings the end past the start so that the arc runs counter-clockwise. From 270 to 90
      // degrees becomes 270 to 450, a half turn through 0; equal angles become a full circle.
      while (a2 <= a1)
        a2 += 2.0 * kPi;
      code = QB_CIRCLE_create(&circle, &curve);
      bounds.push_back({{a1, a2}});
    }
    else
    {
      context.message = "sketch segment " + std::to_string(s + 1) + " is neither line nor arc";
      return Vorn::Modl::kErrorBadParameter;
    }
    if (code != 0)
    {
      context.message = Vorn::Modl::KernelMessage(code);
      return code;
    }
    curves.push_back(curve);
  }
  const int code = QB_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(),
                                             bounds.data(), 1e-8, &context.resultBody);
  if (code != 0)
    context.message = "the sketch's segments do not join: " + Vorn::Modl::KernelMessage(code);
  return code;
}

std::vector<tag_t> FREC_collect_all_dcurve(tag_t frec)
{
  std::vector<tag_t> curves;
  if (frec == NULL_TAG || !dynamic_cast<SKETCH_PARMS*>(FREC_ask_parms_of_frec(frec)))
    return curves;
  const tag_t body = FREC_ask_body_of_frec(frec);
  if (body == NULL_TAG)
    return curves;
  std::vector<std::pair<int, tag_t>> labelled;
  std::vector<tag_t>                 edges;
  VK_body_ask_edges_sm(body, edges);
  // An edge counts only when its label names this record; the label number becomes the sort key.
  for (const tag_t edge : edges)
    if (EREF_edge_label_s_t label; EREF_ask_edge_label_of_edge(edge, &label) && label.frec == frec)
      labelled.emplace_back(label.label, edge);
  // Stable, so edges that share a segment number keep the order in which the body listed them.
  std::stable_sort(labelled.begin(), labelled.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [number, edge] : labelled)
    curves.push_back(edge);
  return curves;
}

namespace Vorn
{
namespace
{
// The wireframe curves drawn in one sketch, an object of the sketch's part.
class SKETCH_member_curves : public CSO
{
public:
  static constexpr const char*  kClassName  = "Vorn::SKETCH_member_curves";
  inline static int             ThisClassId = 0;
  inline static OM::AttributeId m_sketchAttId, m_curvesAttId;

  tag_t              m_sketch = NULL_TAG;
  std::vector<tag_t> m_curves;
};

void registerMemberCurves()
{
  using namespace OM;
  using M                                   = SKETCH_member_curves;
  static const AttributeDescription kRows[] = {
      {&M::ThisClassId, &M::m_sketchAttId, "m_sketch", nullptr, FEATURE_RECORD::kClassName, 3091,
       Member<&M::m_sketch>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
      {&M::ThisClassId, &M::m_curvesAttId, "m_curves", nullptr, CSO::kClassName, 3092,
       Member<&M::m_curves>(), 0x200, TypeWord(kTypeReference, kDimensionVariable),
       kRefWordReference},
  };
  static const auto registrant = std::make_unique<ClassRegistrant>(
      M::kClassName, 0, nullptr, &M::ThisClassId, 390, 0, nullptr,
      static_cast<int>(std::size(kRows)), kRows, CSO::kClassName, "Vorn::Modl", 0, nullptr, 1,
      &CreateCallbackFor<M>, &SizeCallbackFor<M>, nullptr, 0);
}

[[maybe_unused]] const bool kMembersRegistered = (registerMemberCurves(), true);

bool isSketch(tag_t frec)
{
  return dynamic_cast<const SKETCH_PARMS*>(FREC_ask_parms_of_frec(frec)) != nullptr;
}
} // namespace
} // namespace Vorn

void SKETCH_add_member_curves(tag_t sketch, const std::vector<tag_t>& curves)
{
  using Vorn::SKETCH_member_curves;
  if (!Vorn::isSketch(sketch))
    ERROR_RAISE(Vorn::Modl::kErrorBadParameter, "tag %u is no sketch record",
                static_cast<unsigned>(sketch));
  const tag_t part = PART_ask_part_of_object(sketch);
  // Every curve is checked before anything is written, so one bad curve leaves the membership as
  // it was.
  for (const tag_t curve : curves)
  {
    const int type = ES_ask_entity_type(curve);
    if (type != ES_arc_type && type != ES_ellipse_type)
      ERROR_RAISE(Vorn::Modl::kErrorBadParameter, "tag %u is no arc or ellipse",
                  static_cast<unsigned>(curve));
    if (PART_ask_part_of_object(curve) != part)
      ERROR_RAISE(Vorn::Modl::kErrorWrongPart, "the curve belongs to another part");
  }
  SKETCH_member_curves* members = nullptr;
  // Looks for the holder that an earlier call made for this sketch; one is created below only when
  // none is found.
  for (const tag_t t : PART_cycle_objects(part, SKETCH_member_curves::ThisClassId))
    if (auto* m = dynamic_cast<SKETCH_member_curves*>(OM_ask_object_of_tag(t));
        m && m->m_sketch == sketch)
      members = m;
  if (!members)
  {
    members = static_cast<SKETCH_member_curves*>(
        Vorn::OM::ObjectFactory::CreateObject(SKETCH_member_curves::ThisClassId, 1, nullptr));
    members->init_object(part);
    Vorn::OM::SetReferencedObject(members, SKETCH_member_curves::m_sketchAttId, sketch);
  }
  // New curves go in after those already held, and the index moves only when one is stored. With
  // two held, a list of one known and two new curves fills slots 2 and 3. The member list is
  // searched afresh for each curve, so a repeat within the same call is stored once.
  int index = static_cast<int>(members->m_curves.size());
  for (const tag_t curve : curves)
    if (std::find(members->m_curves.begin(), members->m_curves.end(), curve) ==
        members->m_curves.end())
      Vorn::OM::TagVla::SetTwoWayTagValue(members, SKETCH_member_curves::m_curvesAttId, index++,
                                          curve);
}

std::vector<tag_t> SKETCH_ask_sketches_of_member(tag_t entity)
{
  using Vorn::SKETCH_member_curves;
  std::vector<tag_t> sketches;
  if (entity == NULL_TAG)
    return sketches;
  if (const tag_t sketch = ES_find_sketch_of_member(entity); sketch != NULL_TAG)
    sketches.push_back(sketch);
  const int type = ES_ask_entity_type(entity);
  if (type != ES_arc_type && type != ES_ellipse_type)
    return sketches;
  // A holder counts only while its sketch tag still resolves to a record, and a sketch already
  // found is not added twice.
  for (const tag_t t :
       PART_cycle_objects(PART_ask_part_of_object(entity), SKETCH_member_curves::ThisClassId))
    if (const auto* m = dynamic_cast<const SKETCH_member_curves*>(OM_ask_object_of_tag(t));
        m && FREC_ask_frec(m->m_sketch) &&
        std::find(m->m_curves.begin(), m->m_curves.end(), entity) != m->m_curves.end() &&
        std::find(sketches.begin(), sketches.end(), m->m_sketch) == sketches.end())
      sketches.push_back(m->m_sketch);
  // Holders come in the order the part lists its objects, so the records' own comparison puts the
  // result in history order.
  std::sort(sketches.begin(), sketches.end(),
            [](tag_t a, tag_t b) { return FREC_sort_frecs(a, b) < 0; });
  return sketches;
}
