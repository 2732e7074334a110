/*
 * Builds, stores and expands the tool paths of operations. Generating collects the holes of the
 * in-process features and writes a small group of events for each into a new path; expanding walks
 * those events again and replaces a cycle motion with the moves of the cycle open at that point.
 * The path hangs on the operation by tag, next to a text stamp of the operation's other
 * parameters, and a path counts as available while a freshly built stamp equals the stored one.
 * RegisterToolPathClasses has to run before events are created, because creation goes by the class
 * ids it registers.
 */
#include "cam/ToolPath.h"

#include "cam/CamSchema.h"
#include "cam/CycleTable.h"
#include "cam/Hmop.h"
#include "cam/Opr.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

// These start at 0 and are passed by address to the registration below; create() hands their
// values to the object factory.
int                   PATH_motion::ThisClassId           = 0;
int                   CycleCannedStartEvent::ThisClassId = 0;
int                   CycleEndEvent::ThisClassId         = 0;
int                   PATH_opr_start::ThisClassId        = 0;
Vorn::OM::AttributeId PATH_opr_start::m_operationAttId;
Vorn::OM::AttributeId PATH_motion::m_motionTypeAttId, PATH_motion::m_valuesAttId,
    PATH_motion::m_kindAttId, CycleCannedStartEvent::m_depthAttId,
    CycleCannedStartEvent::m_clearanceAttId, CycleCannedStartEvent::m_stepAttId;

using namespace Vorn::CamHost;

namespace
{
constexpr int kParamStamp  = 7612;
// Four vectors of three numbers, then radius and turns: 4 * 3 + 2 = 14. The shape kind is an
// integer and is stored apart in m_kind.
constexpr int kRecordCount = 14;

// Keeps motions by value in the order added. A reference from AskMotion may dangle after the next
// AddMotion, since the vector can reallocate. An index out of range, negative ones included,
// throws std::out_of_range.
class BufferedPath final : public IMotionPath
{
public:
  void AddMotion(const PATH_motion_record_s& motion) override { m_motions.push_back(motion); }
  int  AskCount() const override { return static_cast<int>(m_motions.size()); }
  const PATH_motion_record_s& AskMotion(int index) const override { return m_motions.at(index); }

private:
  std::vector<PATH_motion_record_s> m_motions;
};

// A record with only end point and tool axis set; kind stays 0, which reads as a straight move,
// and the arc fields stay zero.
PATH_motion_record_s straight(const double at[3], const double axis[3])
{
  PATH_motion_record_s m;
  m.end      = {at[0], at[1], at[2]};
  m.toolAxis = {axis[0], axis[1], axis[2]};
  return m;
}

// Creates an object by class id and ties it to the part. Null when the factory gives nothing or an
// object that is not a T, so callers have to test the result before using it.
template <class T> T* create(int classId, tag_t part)
{
  auto* object = dynamic_cast<T*>(Vorn::OM::ObjectFactory::CreateObject(classId, 0, nullptr));
  if (object)
    object->init_object(part);
  return object;
}

PATH_motion* motion(tag_t part, int type, const PATH_motion_record_s& record)
{
  auto* m = create<PATH_motion>(PATH_motion::ThisClassId, part);
  if (!m)
    return nullptr;
  m->m_eventName  = "Motion";
  m->m_motionType = type;
  // The order written here is the layout ask_record reads back: 0-2 end, 3-5 tool axis, 6-8 arc
  // axis, 9-11 arc centre, 12 radius, 13 turns. Change both together, or saved paths will be
  // misread. The values are appended, which relies on the object being new.
  for (const auto* v : {&record.end, &record.toolAxis, &record.arcAxis, &record.arcCentre})
    m->m_values.insert(m->m_values.end(), v->begin(), v->end());
  m->m_values.push_back(record.radius);
  m->m_values.push_back(record.turns);
  m->m_kind = record.kind;
  return m;
}

// The operation's parameters as they stand, object and entity references by count only (their
// tags are not kept across sessions).
std::string stampOf(const OPR* operation)
{
  std::string stamp;
  char        buffer[64];
  for (const int index : operation->ask_indices())
  {
    // The path and the stamp itself stay out: storing either would otherwise alter the text it is
    // compared with, and no path would ever match its stamp.
    if (index == kParamToolPath || index == kParamStamp)
      continue;
    Vorn::CamHost::ParamValue value;
    // Index and status go in even when no value can be read, so a mere change of status also makes
    // the path unavailable. A parameter 1001 of status 1 holding the double 12.5 with unit 0 gives
    // "1001:1 d12.5 o0 e0 u0;".
    stamp += std::to_string(index) + ":" + std::to_string(operation->ask_param_status(index));
    if (!operation->ask_value(index, &value))
      continue;
    for (const int i : value.ints)
      stamp += " i" + std::to_string(i);
    for (const double d : value.doubles)
    {
      // 17 significant digits tell any two different doubles apart, so the smallest change of a
      // value shows in the stamp.
      std::snprintf(buffer, sizeof buffer, " d%.17g", d);
      stamp += buffer;
    }
    // The length before the text keeps strings that contain spaces or marks such as " s" from
    // running together with their neighbours.
    for (const Vorn::UString& s : value.strings)
      stamp += " s" + std::to_string(s.str().size()) + ":" + s.str();
    stamp += " o" + std::to_string(value.objects.size()) + " e" +
             std::to_string(value.entities.size()) + " u" + std::to_string(value.unit) + ";";
  }
  return stamp;
}

// Walks the events from the chosen end and stops at the first one that is a motion; cycle starts,
// cycle ends and operation starts are passed over. A cycle motion counts too, and then the
// position is the hole's top. Outputs are untouched on false.
bool firstOrLast(const PATH_entity* path, bool last, double position[3], double direction[3])
{
  if (!path)
    return false;
  const std::vector<PATH_event*> events = path->ask_events();
  for (std::size_t n = 0; n < events.size(); ++n)
  {
    // For last, n = 0 reads index size - 1, n = 1 reads size - 2 and so on; the loop condition
    // keeps the subtraction from wrapping on an empty list.
    PATH_motion_record_s m;
    if (PATH_entity_event_to_cevent(events[last ? events.size() - 1 - n : n], &m))
    {
      std::copy(m.end.begin(), m.end.end(), position);
      std::copy(m.toolAxis.begin(), m.toolAxis.end(), direction);
      return true;
    }
  }
  return false;
}
} // namespace

PATH_motion_record_s PATH_motion::ask_record() const
{
  PATH_motion_record_s m;
  // The stored array has variable length, so its size is checked before fixed offsets are read.
  // Any other size yields the default record: end at the origin, tool axis +Z, straight.
  if (m_values.size() != kRecordCount)
    return m;
  std::copy_n(m_values.begin(), 3, m.end.begin());
  std::copy_n(m_values.begin() + 3, 3, m.toolAxis.begin());
  std::copy_n(m_values.begin() + 6, 3, m.arcAxis.begin());
  std::copy_n(m_values.begin() + 9, 3, m.arcCentre.begin());
  m.radius = m_values[12];
  m.turns  = m_values[13];
  m.kind   = m_kind;
  return m;
}

std::unique_ptr<IMotionPath> MotionPathFactory::MakeBufferedPath()
{
  return std::make_unique<BufferedPath>();
}

bool CycleCannedStartEvent::GetExpandedPath(const double position[3], const double direction[3],
                                            IMotionPath* out) const
{
  const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                  direction[2] * direction[2]);
  // Written as !(length > 0.0) so that a NaN length is refused along with zero; isfinite refuses
  // an overflowing one. Both are tested before anything is appended.
  if (!out || !(length > 0.0) || !std::isfinite(length))
    return false;
  // Scaling to unit length makes clearance and depth true distances, whatever the length of the
  // direction passed in.
  const double axis[3] = {direction[0] / length, direction[1] / length, direction[2] / length};
  auto         at      = [&](double height, double p[3])
  {
    for (int i = 0; i < 3; ++i)
      p[i] = position[i] + height * axis[i];
  };
  double clear[3], bottom[3];
  at(m_clearance, clear);
  at(-m_depth, bottom);
  out->AddMotion(straight(clear, axis));
  // Without a positive step the loop must not run, as it would never reach the depth. The strict
  // comparison leaves the full depth to the bottom move: step 3 and depth 10 peck at 3, 6 and 9,
  // then go to 10; depth 9 pecks at 3 and 6, then goes to 9. The first case appends 1 + 3 * 2 + 2
  // = 9 motions.
  if (m_step > 0.0)
    for (double reached = m_step; reached < m_depth; reached += m_step)
    {
      double peck[3];
      at(-reached, peck);
      out->AddMotion(straight(peck, axis));
      out->AddMotion(straight(clear, axis));
    }
  out->AddMotion(straight(bottom, axis));
  out->AddMotion(straight(clear, axis));
  return true;
}

PATH_motion* PATH_create_motion(tag_t part, int motionType, const PATH_motion_record_s& record)
{
  return motion(part, motionType, record);
}

CycleCannedStartEvent* PATH_create_cycle_start(tag_t part, const Vorn::UString& name, double depth,
                                               double clearance, double step)
{
  auto* start = create<CycleCannedStartEvent>(CycleCannedStartEvent::ThisClassId, part);
  if (!start)
    return nullptr;
  start->m_eventName = name;
  start->m_depth     = depth;
  start->m_clearance = clearance;
  start->m_step      = step;
  return start;
}

CycleEndEvent* PATH_create_cycle_end(tag_t part)
{
  auto* end = create<CycleEndEvent>(CycleEndEvent::ThisClassId, part);
  if (end)
    end->m_eventName = "Cycle End";
  return end;
}

// The operation is kept as a tag, not a pointer; a null operation is stored as NULL_TAG.
PATH_opr_start* PATH_create_opr_start(tag_t part, const OPR* operation)
{
  auto* start = create<PATH_opr_start>(PATH_opr_start::ThisClassId, part);
  if (start)
  {
    start->m_eventName = "Start of Operation";
    start->m_operation = operation ? operation->Tag() : NULL_TAG;
  }
  return start;
}

void PATH_visit_events(PATH_entity* path, IEventVisitor& visitor)
{
  // A null path is visited as an empty one. The value Visit returns is not read, so a visitor
  // cannot end the walk early.
  if (path)
    for (PATH_event* event : path->ask_events())
      visitor.Visit(event);
}

bool PATH_entity_event_to_cevent(const PATH_event* event, PATH_motion_record_s* motion)
{
  // The cast decides by class, not by event type number; null events fail it as well.
  const auto* m = dynamic_cast<const PATH_motion*>(event);
  if (!m || !motion)
    return false;
  *motion = m->ask_record();
  return true;
}

bool PATH_ask_first_position(const PATH_entity* path, double position[3], double direction[3])
{
  return firstOrLast(path, false, position, direction);
}
bool PATH_ask_last_position(const PATH_entity* path, double position[3], double direction[3])
{
  return firstOrLast(path, true, position, direction);
}

namespace
{
bool motionPathEnd(const IMotionPath* path, bool last, double position[3], double direction[3])
{
  // The count is tested first because AskMotion(0) on an empty buffered path would throw.
  if (!path || path->AskCount() < 1)
    return false;
  const PATH_motion_record_s& motion = path->AskMotion(last ? path->AskCount() - 1 : 0);
  std::copy(motion.end.begin(), motion.end.end(), position);
  std::copy(motion.toolAxis.begin(), motion.toolAxis.end(), direction);
  return true;
}
} // namespace

bool PATH_ask_motion_path_start(const IMotionPath* path, double position[3], double direction[3])
{
  return motionPathEnd(path, false, position, direction);
}

bool PATH_ask_motion_path_end(const IMotionPath* path, double position[3], double direction[3])
{
  return motionPathEnd(path, true, position, direction);
}

PATH_entity* OPR_ask_tool_path(const OPR* operation)
{
  tag_t path = NULL_TAG;
  // IsIndexDefined comes first, so the value is asked only of an operation whose class has the
  // parameter.
  if (!operation || !operation->IsIndexDefined(kParamToolPath) ||
      !operation->ask_eid_value(kParamToolPath, &path))
    return nullptr;
  return Vorn::OM::TagToTypedPointer<PATH_entity>(path);
}

bool OPR_ask_tool_path_available(const OPR* operation)
{
  Vorn::UString stamp;
  // Needs a path, a stored stamp and equality with a stamp built now. The whole parameter set is
  // read again on each call, so keep the result rather than asking in a loop.
  return OPR_ask_tool_path(operation) && operation->ask_string_value(kParamStamp, &stamp) &&
         stamp.str() == stampOf(operation);
}

bool OPR_set_tool_path(OPR* operation, PATH_entity* path)
{
  if (!operation || !path)
    return false;
  PATH_entity* old = OPR_ask_tool_path(operation);
  // Giving the same path again must not reach the deletion below, which would destroy it. Renewing
  // the stamp makes the path available again under the present parameters.
  if (old == path)
    return operation->set_string_value(kParamStamp, Vorn::UString(stampOf(operation)));
  // The parameter is pointed at the new path before the old one is deleted, so it does not refer
  // to a deleted object in between.
  operation->set_eid_value(kParamToolPath, path->Tag());
  if (old)
    OM_delete_object(old);
  // The stamp is taken last: setting the path is no change of the parameters it was made with.
  return operation->set_string_value(kParamStamp, Vorn::UString(stampOf(operation)));
}

namespace
{
// How deep the operation drills a hole: its own Cut Depth (1001) when it holds one above zero (a
// spot drilling's few millimetres, a drilling to its drill point as its rule computed it),
// otherwise the depth of the hole itself.
double drilledDepth(const OPR* operation, double holeDepth)
{
  double cut = 0.0;
  // A value counts only with status 1 and above zero. For a hole 30 deep, a Cut Depth of 4 gives
  // 4, while 0 falls through to 30.
  if (operation->ask_param_status(kParamCutDepth) == 1 &&
      operation->ask_double_value(kParamCutDepth, &cut) && cut > 0.0)
    return cut;
  return holeDepth;
}
} // namespace

bool PATH_write_hole_cycle(PATH_entity* path, const OPR* operation, const double top[3],
                           const double axis[3], double depth, double above[3])
{
  if (!path || !operation)
    return false;
  const tag_t                         part      = PART_ask_part_of_object_p(path);
  const double                        clearance = operation->ask_double_value(kParamClearance);
  const Vorn::Cam::CycleAttributeSet* cycle = Vorn::Cam::HoleDrillingGetCycleAttributes(operation);
  // Stays 0, meaning no pecks, when there is no cycle, no "step" attribute or one whose value is
  // not a double.
  double                              step  = 0.0;
  if (const auto* a = cycle ? cycle->GetAttributeByName("step") : nullptr)
    if (const auto* v = dynamic_cast<const Vorn::Cam::IValueDouble*>(a->GetValue()))
      step = v->GetValue();
  // The axis is used as it is, without scaling, so it should have unit length; otherwise this
  // point and the clearance point of the expanded cycle differ. With the top at Z 0, axis +Z and
  // clearance 5, above is Z 5.
  for (int i = 0; i < 3; ++i)
    above[i] = top[i] + clearance * axis[i];
  auto* start        = create<CycleCannedStartEvent>(CycleCannedStartEvent::ThisClassId, part);
  start->m_eventName = cycle ? cycle->AskCycleName() : Vorn::UString("Drill");
  start->m_clearance = clearance;
  start->m_depth     = drilledDepth(operation, depth);
  start->m_step      = step;
  // The order of the four events matters: OPR_expand_path expands a cycle motion only while a
  // start is open, so the motion must lie between start and end.
  path->add_event(start);
  path->add_event(motion(part, 1, straight(above, axis)));
  path->add_event(motion(part, 14, straight(top, axis)));
  auto* end        = create<CycleEndEvent>(CycleEndEvent::ThisClassId, part);
  end->m_eventName = "Cycle End";
  path->add_event(end);
  return true;
}

bool PATH_write_rapid(PATH_entity* path, const double position[3], const double axis[3])
{
  return path && path->add_event(motion(PART_ask_part_of_object_p(path), 1, straight(position, axis)));
}

bool OPR_generate_tool_path(OPR* operation)
{
  // Older hole making generates through the path services the library gives it.
  if (operation && operation->IsOfClass(HMOP::ThisClassId))
    return HMOP_generate_tool_path(operation);
  if (!operation || !operation->IsOfClass(Vorn::Cam::HoleDrilling::ThisClassId))
    return false;
  struct Hole
  {
    double top[3], axis[3], depth;
  };
  // All holes are gathered before a path is created, so when none is found the operation keeps its
  // present path and stamp.
  std::vector<Hole> holes;
  for (Vorn::OM::Object* feature : operation->GetInProcessFeatures())
  {
    // static_cast checks nothing at run time, so the interface named in typeid and the type cast
    // to must stay the same. Features that do not answer it, or have no hole now, are skipped.
    auto* source = static_cast<IHoleGeometrySource*>(
        feature->GetInterfaceByTypeInfo(typeid(IHoleGeometrySource)));
    Hole hole{};
    if (source && source->GenerateHoleGeometry(hole.top, hole.axis, &hole.depth))
      holes.push_back(hole);
  }
  if (holes.empty())
    return false;
  const tag_t  part     = PART_ask_part_of_object_p(operation);
  PATH_entity* path     = PATH_ud_entityFactory::object(part, 2, false);
  // Overwritten for each hole, so after the loop it holds the clearance point of the last one,
  // which the closing rapid uses. Two holes give 2 * 4 + 1 = 9 events.
  double       above[3] = {};
  // Each hole is a cycle of its own depth: the rapid to its clearance point, then the cycle motion
  // at its top, which the cycle expands into the drilling moves.
  for (const Hole& hole : holes)
    PATH_write_hole_cycle(path, operation, hole.top, hole.axis, hole.depth, above);
  // The tool leaves the last hole at its clearance point.
  PATH_write_rapid(path, above, holes.back().axis);
  return OPR_set_tool_path(operation, path);
}

std::unique_ptr<IMotionPath> OPR_expand_path(const OPR* operation)
{
  // Also guards the loop below: an available path is never null.
  if (!OPR_ask_tool_path_available(operation))
    return nullptr;
  std::unique_ptr<IMotionPath> out   = MotionPathFactory::MakeBufferedPath();
  // The open cycle, if there is one. A start replaces it, an end clears it, and the pointer
  // belongs to the path.
  const CycleCannedStartEvent* cycle = nullptr;
  for (PATH_event* event : OPR_ask_tool_path(operation)->ask_events())
  {
    if (auto* start = dynamic_cast<const CycleCannedStartEvent*>(event))
      cycle = start;
    else if (event->ask_event_type() == 628)
      cycle = nullptr;
    else if (auto* m = dynamic_cast<const PATH_motion*>(event))
    {
      // A cycle motion adds the cycle's moves instead of itself, and nothing when no cycle is
      // open. One hole with top Z 0, depth 10, clearance 5 and no step expands to Z 5 (rapid), 5,
      // -10, 5 (cycle), 5 (closing rapid). The records carry no motion type, so rapid and feed are
      // not told apart in the result.
      const PATH_motion_record_s record = m->ask_record();
      if (m->ask_motion_type() == 14 && cycle)
        cycle->GetExpandedPath(record.end.data(), record.toolAxis.data(), out.get());
      else if (m->ask_motion_type() != 14)
        out->AddMotion(record);
    }
  }
  return out;
}

namespace Vorn::CamHost
{
namespace
{
using OM::AttributeDescription;
using OM::Member;
using OM::TypeWord;

// Registers a class as derived from PATH_event with the attribute rows that describe its stored
// members.
void reg(const char* name, int* classId, std::uint32_t number,
         const std::vector<AttributeDescription>& rows, OM::CreateCallback create,
         OM::SizeCallback size)
{
  RegisterCamClass(name, classId, number, 0, rows, "PATH_event", create, size);
}
} // namespace

void RegisterToolPathClasses()
{
  using M = PATH_motion;
  using C = CycleCannedStartEvent;
  // Each row ties an attribute id to a member and its type. m_values is declared with variable
  // dimension, which is why ask_record checks its size.
  reg(M::kClassName, &M::ThisClassId, 240,
      {{&M::ThisClassId, &M::m_motionTypeAttId, "m_motionType", nullptr, nullptr, 2401,
        Member<&M::m_motionType>(), 0, TypeWord(OM::kTypeInteger), 0},
       {&M::ThisClassId, &M::m_valuesAttId, "m_values", nullptr, nullptr, 2402,
        Member<&M::m_values>(), 0x200, TypeWord(OM::kTypeDouble, OM::kDimensionVariable), 0},
       {&M::ThisClassId, &M::m_kindAttId, "m_kind", nullptr, nullptr, 2403, Member<&M::m_kind>(), 0,
        TypeWord(OM::kTypeInteger), 0}},
      &OM::CreateCallbackFor<M>, &OM::SizeCallbackFor<M>);
  reg(C::kClassName, &C::ThisClassId, 241,
      {{&C::ThisClassId, &C::m_depthAttId, "m_depth", nullptr, nullptr, 2411, Member<&C::m_depth>(),
        0, TypeWord(OM::kTypeDouble), 0},
       {&C::ThisClassId, &C::m_clearanceAttId, "m_clearance", nullptr, nullptr, 2412,
        Member<&C::m_clearance>(), 0, TypeWord(OM::kTypeDouble), 0},
       {&C::ThisClassId, &C::m_stepAttId, "m_step", nullptr, nullptr, 2413, Member<&C::m_step>(), 0,
        TypeWord(OM::kTypeDouble), 0}},
      &OM::CreateCallbackFor<C>, &OM::SizeCallbackFor<C>);
  // No rows, since the class adds no members of its own; its class alone marks the end of a cycle.
  reg(CycleEndEvent::kClassName, &CycleEndEvent::ThisClassId, 242, {},
      &OM::CreateCallbackFor<CycleEndEvent>, &OM::SizeCallbackFor<CycleEndEvent>);
  using S = PATH_opr_start;
  reg(S::kClassName, &S::ThisClassId, 246,
      {{&S::ThisClassId, &S::m_operationAttId, "m_operation", nullptr, nullptr, 2461,
        Member<&S::m_operation>(), 0, TypeWord(OM::kTypeTag), 0}},
      &OM::CreateCallbackFor<S>, &OM::SizeCallbackFor<S>);
}

// The parameters are defined on OPR itself, using its class id as it stands at this call, so OPR
// must be registered before.
void DefineToolPathParameters()
{
  ParamDescriptor path;
  path.index = kParamToolPath;
  path.name  = "Tool Path";
  path.type  = kParamTag;
  ParamDescriptor clearance;
  clearance.index                = kParamClearance;
  clearance.name                 = "Clearance Distance";
  clearance.type                 = kParamDoubleUnit;
  // An operation that sets no clearance of its own gets 5.0 from here.
  clearance.hasDefault           = true;
  clearance.defaultValue.doubles = {5.0};
  ParamDescriptor stamp;
  stamp.index   = kParamStamp;
  stamp.name    = "Tool Path Parameters";
  stamp.type    = kParamText;
  // Internal bookkeeping written by OPR_set_tool_path, so it is marked not visible.
  stamp.visible = false;
  PARAM_define_class_params(OPR::ThisClassId, {path, clearance, stamp});
}
} // namespace Vorn::CamHost
