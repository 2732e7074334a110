// Cycles of created operations. A drilling operation keeps its cycle as an attribute set made from
// the drilling cycle tables (canned cycles first, then the cycles the path expands); the rule
// object the operation refers to gives the cycle (its class "package.Name") and the values and
// on/off states of its attributes. Nothing here raises: a host error while a cycle is set is
// written to the listing and the cycle stays as it was.
#include "process/Cam_FeatureProcessGeneration.h"

#include "cam/CycleTable.h"
#include "cam/CamSession.h"
#include "cam/Opr.h"
#include "cam/PathEntity.h"
#include "part/Part.h"
#include "cam/Ncgrp.h"
#include "foundation/Cam_AttributeValues.h"
#include "process/Cam_ProcessGeometryValues.h"
#include "engine/Cam_FbmEngine.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "om/ObjectStore.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/L10N.h"

#include <sstream>

namespace Vorn::Cam
{
namespace
{
constexpr int         kCycleObjectKind   = 11;
constexpr int         kCycleOutputMode   = 7458;
constexpr int         kCycleAttributeSet = 7460;
constexpr const char* kToggleSuffix      = "__Toggle";
constexpr const char* kOptimizedCreate   = "MfgCore_OptimizedCreateFeatureProcess";
constexpr const char* kMessageContext    = "Manufacturing: Create Feature Process -> Rule Based";

// These names are passed over in the parameter loops, so they are neither set nor reported as
// unknown attributes.
bool isExcludedName(const std::string& name)
{
  return name == "name" || name == "PROGRAM_ORDER_GROUP" || name == "METHOD_GROUP" ||
         name == "GeometryParent" || name == "DQ";
}

// The cycle of a class name: the text after its first '.'.
std::string cycleNameOf(const std::string& className)
{
  // "Package.Drill" gives "Drill" and "a.b.c" gives "b.c"; a name without a dot is used whole.
  const std::size_t dot = className.find('.');
  return dot == std::string::npos ? className : className.substr(dot + 1);
}

// The attribute a rule parameter speaks of, and whether it gives the attribute's on/off state.
std::string attributeNameOf(const std::string& parameter, bool& toggle)
{
  // "Feed__Toggle" gives "Feed" with toggle true, while "Feed" comes back unchanged with toggle
  // false. The flag is written in both cases, so callers need not reset it.
  const std::size_t at = parameter.rfind(kToggleSuffix);
  toggle               = at != std::string::npos;
  return toggle ? parameter.substr(0, at) : parameter;
}

// The callers copy the result into a static std::string, so each message is looked up once and
// kept for later calls.
const char* localized(const char* key, const char* text)
{
  return System::L10N::Localize(kMessageContext, key, text, nullptr, nullptr);
}

// A default value text of the table as the attribute's kind reads it (its first token).
bool setFromDefault(IAttribute* attribute, const UString& text)
{
  std::istringstream in(text.str());
  switch (attribute->GetValueType())
  {
  // A string attribute takes the whole default text, blanks included; only the kinds below go
  // through the stream.
  case IValue::VT_USTRING:
    return SetUStringAttributeValue(attribute, text);
  case IValue::VT_INTEGER:
  {
    // An integer stops at the first character that does not fit, so "12.5" gives 12. A text that
    // does not begin with a number returns false and leaves the attribute alone.
    int value = 0;
    return static_cast<bool>(in >> value) && SetIntegerAttributeValue(attribute, value);
  }
  case IValue::VT_DOUBLE:
  {
    double value = 0.0;
    return static_cast<bool>(in >> value) && SetDoubleAttributeValue(attribute, value);
  }
  case IValue::VT_BOOL:
  {
    // Booleans are read as numbers: "0" is off and any other integer is on, while a word such as
    // "true" fails to parse.
    int value = 0;
    return static_cast<bool>(in >> value) && SetBoolAttributeValue(attribute, value != 0);
  }
  default:
    return false;
  }
}
} // namespace

// Sorts a rule parameter by its type name: user-defined events go to the exchanger, and cycles go
// to the attribute set of a drilling operation or to a path event on other operations. False means
// that nothing was set here.
bool FeatureProcessGeneration::setCycleParameter(int /*kind*/, PARAM* object,
                                                 const std::string& ruleId,
                                                 const std::string& name, int index)
{
  // Null when the object is not an operation; the methods called below check for that themselves.
  auto*       operation = dynamic_cast<OPR*>(object);
  std::string typeName;
  m_processGeneration.GetParameterTypeName(4, ruleId.c_str(), name.c_str(), typeName, true);
  // Tested before the optimised-creation flag, so user-defined events are handled here whichever
  // way that flag is set.
  if (typeName == "UDEBase")
    return SetUserDefinedEvents(operation, ruleId);
  if (typeName != "Cycle" && typeName != "HoleDrillingCycle" && typeName != "HoleMakingCycle")
    return false;
  // With the optimised creation the cycle goes out with the operation's events.
  if (RDEBUG_ask_flag(kOptimizedCreate, 1) != 0)
    return false;
  // Stays false when a host error interrupts the call, because the assignment is then never
  // reached.
  bool done = false;
  try
  {
    if (dynamic_cast<HoleDrilling*>(operation))
      done = SetHoleDrillingCycle(operation, ruleId, name);
    else
      done = SetEventCycle(operation, ruleId, name, index);
  }
  catch (const Error::Exception& error)
  {
    // The decoded text may be null, and passing null for %s is undefined, so an empty text takes
    // its place.
    const char* text = ERROR_decode(error.code());
    LogLine(0, "Create operation %s failed : %s", name.c_str(), text ? text : "");
    error.Acknowledge();
  }
  return done;
}

// Builds a new attribute set for the cycle, fills it, and only then swaps it in for the
// operation's current one.
bool FeatureProcessGeneration::SetHoleDrillingCycle(OPR* operation, const std::string& ruleId,
                                                    const std::string& name)
{
  ProcessGeneration::StringList ids, classes;
  // The first reference is the one used; front() below relies on a true result meaning that the
  // lists are not empty.
  if (!operation || !m_processGeneration.GetReferences(ruleId.c_str(), name.c_str(), ids, classes))
    return false;
  const UString          cycle(cycleNameOf(classes.front()));
  // Fetched before the new set is attached, since afterwards the operation no longer leads to the
  // old one.
  CycleAttributeSet*     previous = HoleDrillingGetCycleAttributes(operation);
  const IDrillingTable*  table    = CycleTableFactory::GetCycleTable(HoleDrilling::ThisClassId, 0);
  // Table 1 is tried only when table 0 is missing or does not know the cycle, so a cycle known to
  // both comes from table 0.
  if (!table || !table->IsCycleKnown(cycle))
    table = CycleTableFactory::GetCycleTable(HoleDrilling::ThisClassId, 1);
  if (!table || !table->IsCycleKnown(cycle))
  {
    FeatureProcessDebug::Print(&m_debug, 4, "Create operation %s failed : can not set %s to operation %s.",
                               name.c_str(), classes.front().c_str(),
                               operation->GetName().to_locale().c_str());
    return false;
  }
  // Follows the table that was found: 1 when its type is 1, otherwise 0.
  operation->set_int_value(kCycleOutputMode, table->AskType() == 1 ? 1 : 0);
  CycleAttributeSet* set = CycleAttributeSetFactory::CreateCycleAttributeSet(table, operation, cycle);
  if (!set)
    return false;
  // The order decides which value wins. Old values are carried over first, then the cycle type is
  // set to the new cycle, and last the rule's values are written over whatever was taken over.
  if (previous)
    set->TakeOverValues(previous);
  if (Attribute* type = set->GetAttributeByName(UString("cycle_type")))
    SetUStringAttributeValue(type, cycle);
  SetCycleAttributes(set, ids.front(), table, cycle);
  // The operation is pointed at the new set before the old one's usage is asked, so its own
  // reference no longer counts.
  operation->set_eid_value(kCycleAttributeSet, set->Tag());
  // The old set goes only when nothing else uses it and it is not the set just attached. It is
  // logged for the update to delete, not destroyed on the spot.
  if (previous && previous != set && previous->AskUsage() == 0)
    UPDATE_log_object_to_delete(previous);
  return true;
}

// Matches each rule parameter to an attribute of the set by name. A parameter without a match is
// reported and skipped, so one unknown name does not stop the rest.
bool FeatureProcessGeneration::SetCycleAttributes(CycleAttributeSet* set, const std::string& cycleId,
                                                  const ICycleTable* table, const UString& cycle)
{
  ProcessGeneration::ParameterMap parameters;
  if (!set || !m_processGeneration.ListParameters(kCycleObjectKind, cycleId.c_str(), parameters))
    return false;
  static const std::string notFound =
      localized("CAMFeatureProcessCycleAttributeMsg", "Cycle attribute %s not found for the %s cycle");
  for (const auto& [parameter, code] : parameters)
  {
    if (isExcludedName(parameter))
      continue;
    bool              toggle    = false;
    // The suffix is cut off before the lookup, so a value and its toggle parameter lead to the
    // same attribute.
    const std::string attribute = attributeNameOf(parameter, toggle);
    Attribute*        found     = set->GetAttributeByName(UString(attribute));
    if (!found)
    {
      FeatureProcessDebug::Print(&m_debug, 1, notFound.c_str(), parameter.c_str(),
                                 cycle.to_locale().c_str());
      continue;
    }
    if (toggle)
      SetCycleToggle(set, found, cycleId, parameter, table, cycle);
    else
      SetCycleAttributeValue(found, cycleId, parameter, cycle);
  }
  return true;
}

// Returns false when the attribute has no toggle or the rule's state can't be read;
// SetCycleAttributes carries on either way.
bool FeatureProcessGeneration::SetCycleToggle(CycleAttributeSet* set, Attribute* attribute,
                                              const std::string& cycleId,
                                              const std::string& parameter,
                                              const ICycleTable* table, const UString& cycle)
{
  ERROR_ASSERT(attribute != nullptr && table != nullptr);
  if (!attribute || !table || !set->HasToggle(attribute))
    return false;
  bool on = false;
  if (!m_processGeneration.GetBoolParameter(kCycleObjectKind, cycleId.c_str(), parameter.c_str(), on))
    return false;
  // Switching off changes the state alone; the attribute's value is not touched here.
  if (!on)
  {
    if (set->IsToggleOn(attribute))
      set->SetToggle(attribute, false);
    return true;
  }
  // An attribute that is already on keeps its value, so a value carried over from the previous set
  // is not replaced by the table's default.
  if (set->IsToggleOn(attribute))
    return true;
  // Switched on: the attribute takes the table's default where the table has one.
  int     flags = 0;
  UString value;
  const UString name = attribute->GetName();
  // The checks build on each other: the flags mean something only after the first call succeeds,
  // and the default is asked for only when the flags announce one.
  if (table->AskAttributeFlags(cycle, name, &flags) && (flags & kCycleFlagDefault) &&
      table->AskAttributeDefault(cycle, name, &value))
  {
    setFromDefault(attribute, value);
    set->SetToggle(attribute, true);
  }
  return true;
}

// The attribute's own value type, not the type in the rule, decides which reader is used, so the
// rule's value has to be readable as that type.
bool FeatureProcessGeneration::SetCycleAttributeValue(Attribute* attribute, const std::string& cycleId,
                                                      const std::string& parameter,
                                                      const UString& cycle)
{
  ERROR_ASSERT(attribute != nullptr);
  if (!attribute)
    return false;
  const char* id   = cycleId.c_str();
  const char* name = parameter.c_str();
  // Kept apart to tell two outcomes from each other: a value that can't be read is passed over
  // silently, while one that was read but refused by the attribute is reported.
  bool        read = false, set = false;
  switch (attribute->GetValueType())
  {
  case IValue::VT_INTEGER:
  {
    int value = 0;
    read      = m_processGeneration.GetIntegerParameter(kCycleObjectKind, id, name, value);
    set       = read && SetIntegerAttributeValue(attribute, value);
    break;
  }
  case IValue::VT_DOUBLE:
  {
    double value = 0.0;
    read         = m_processGeneration.GetDoubleParameter(kCycleObjectKind, id, name, value);
    set          = read && SetDoubleAttributeValue(attribute, value);
    break;
  }
  case IValue::VT_USTRING:
  {
    std::string value;
    read = m_processGeneration.GetStringParameter(kCycleObjectKind, id, name, value);
    set  = read && SetUStringAttributeValue(attribute, UString(value));
    break;
  }
  case IValue::VT_BOOL:
  {
    bool value = false;
    read       = m_processGeneration.GetBoolParameter(kCycleObjectKind, id, name, value);
    set        = read && SetBoolAttributeValue(attribute, value);
    break;
  }
  default:
  {
    static const std::string unsupported =
        localized("CAMFeatureProcessCycleAttributeUnsupportedMsg",
                  "Attribute %s has not supported type for the %s cycle");
    FeatureProcessDebug::Print(&m_debug, 1, unsupported.c_str(), name, cycle.to_locale().c_str());
    return false;
  }
  }
  // Only a refused value gets here with read true and set false, for example an integer that was
  // read but that SetIntegerAttributeValue turned down.
  if (read && !set)
    FeatureProcessDebug::Print(&m_debug, 3, "Attribute %s not valid for the %s cycle", name,
                               cycle.to_locale().c_str());
  // True also when no value was read or the attribute refused it; false is kept for a null
  // attribute and an unsupported type.
  return true;
}

// Keeps the cycle as an event in a path container whose tag the operation stores under the
// parameter index. The container is reused on later calls.
bool FeatureProcessGeneration::SetEventCycle(OPR* operation, const std::string& ruleId,
                                             const std::string& name, int index)
{
  ProcessGeneration::StringList ids, classes;
  if (!operation || !CAM_session_ask_current() ||
      !m_processGeneration.GetReferences(ruleId.c_str(), name.c_str(), ids, classes))
    return false;
  const UString cycle(cycleNameOf(classes.front()));
  tag_t         held = NULL_TAG;
  operation->ask_eid_value(index, &held);
  // A stored object of another class gives null here and is handled as if there were no container.
  auto* container = dynamic_cast<PATH_entity*>(TAG_ask_pointer_of_tag(held));
  if (!container)
  {
    // The new container's tag is stored at once, so the next call with this index finds it and
    // does not make a second one.
    container = PATH_ud_entityFactory::object(PART_ask_part_of_object_p(operation), 1, false);
    if (container)
      operation->set_eid_value(index, container->Tag());
  }
  else if (PATH_event* first = container->ask_event(0))
  {
    // An event of this cycle is brought up to date in place; one of another cycle goes.
    auto* event = dynamic_cast<PATH_ude*>(first);
    // With the same cycle the event object stays and only its parameters are set again, so those
    // the rule doesn't name keep their values.
    if (event && event->ask_event_name() == cycle)
      return SetEventAttributes(kCycleObjectKind, operation, event, ids.front(), name, index);
    // Only the first event is looked at and removed; further events in the container stay.
    container->remove_event(first);
  }
  if (!container)
  {
    FeatureProcessDebug::Print(&m_debug, 4, "Create operation %s failed : can not set %s to operation %s.",
                               name.c_str(), classes.front().c_str(),
                               operation->GetName().to_locale().c_str());
    return false;
  }
  // The new event starts from its definition, so parameters the rule doesn't name keep what that
  // gives them.
  PATH_ude* event = PATH_udcFactory::cycle_from_def_file(container, cycle);
  if (!event)
    return false;
  // The event is filled before it joins the container. The result is not checked, so the event is
  // added even when its parameters could not be listed.
  SetEventAttributes(kCycleObjectKind, operation, event, ids.front(), name, index);
  container->add_event(event);
  return true;
}

bool FeatureProcessGeneration::SetEventAttributes(int kind, OPR* operation, PATH_ude* event,
                                                  const std::string& cycleId,
                                                  const std::string& name, int /*index*/)
{
  ProcessGeneration::ParameterMap parameters;
  if (!m_processGeneration.ListParameters(kind, cycleId.c_str(), parameters))
    return false;
  std::map<std::string, int> indices;
  // Event names are turned into identifiers to compare them with the rule's parameter names. If
  // two names give the same identifier, the later index replaces the earlier one.
  for (int i = 0; event && i < event->ask_num_parms(); ++i)
    indices[ProcessGeneration::MakeIdentifier(event->ask_parm_name(i).to_locale().c_str())] = i;
  for (const auto& [parameter, code] : parameters)
  {
    if (isExcludedName(parameter))
      continue;
    const auto found = indices.find(parameter);
    // A name found among the event's parameters is a value; anything else is tried as a toggle.
    // "Feed__Toggle" is not in the map, so SetEventToggle strips the suffix and looks up "Feed".
    const bool done  = found != indices.end()
                           ? SetEventParameterValue(kind, operation, event, cycleId, parameter,
                                                    code, found->second)
                           : SetEventToggle(kind, event, cycleId, parameter, indices);
    if (!done)
      FeatureProcessDebug::Print(&m_debug, 4, "Attribute %s not valid for the %s object",
                                 parameter.c_str(), name.c_str());
  }
  return true;
}

// The event's type letter picks both the reader for the rule value and the setter. Each read comes
// before its set, so a failed read leaves the event unchanged.
bool FeatureProcessGeneration::SetEventParameterValue(int kind, OPR* operation, PATH_ude* event,
                                                      const std::string& cycleId,
                                                      const std::string& name, int ruleType,
                                                      int index)
{
  if (!event || cycleId.empty() || name.empty())
    return false;
  const char* id   = cycleId.c_str();
  const char* text = name.c_str();
  const char  type = event->ask_parm_type(index);
  switch (type)
  {
  case 'b':
  {
    bool value = false;
    if (!m_processGeneration.GetBoolParameter(kind, id, text, value))
      return false;
    // Booleans share the integer slot of the event, as 1 or 0.
    event->set_int(index, value ? 1 : 0);
    return true;
  }
  case 'i':
  {
    int value = 0;
    if (!m_processGeneration.GetIntegerParameter(kind, id, text, value))
      return false;
    event->set_int(index, value);
    return true;
  }
  case 'd':
  {
    double value = 0.0;
    if (!m_processGeneration.GetDoubleParameter(kind, id, text, value))
      return false;
    event->set_double(index, value);
    return true;
  }
  case 'o':
  case 's':
  {
    std::string value;
    if (!m_processGeneration.GetStringParameter(kind, id, text, value))
      return false;
    event->set_text(index, UString(value));
    return true;
  }
  // Points and directions are not stored as numbers: an object is created from the values and the
  // event holds its tag.
  case 'p':
  case 'v':
  {
    std::vector<double> values;
    if (!m_processGeneration.GetDoubleArray(kind, id, text, -1, values))
      return false;
    ParameterContext context;
    context.object = operation;
    // The parent geometry group goes into the context along with the operation; it is null when
    // there is no operation.
    context.group  = operation ? operation->GetParentOfClass(NCGEOM::ThisClassId) : nullptr;
    tag_t made     = NULL_TAG;
    // The creation has to report success and also deliver a tag, so the event never gets a null
    // one from here.
    if (!(type == 'p' ? FeatureProcessUtils::CreatePointFromValues(context, values, made)
                      : FeatureProcessUtils::CreateDirectionFromValues(context, values, made)) ||
        made == NULL_TAG)
      return false;
    event->set_tag(index, made);
    return true;
  }
  default:
    // The rule's type code serves this message only; it has no say in the conversion.
    FeatureProcessDebug::Print(&m_debug, 5, "Type mapping for %s rec type %d to zq type %d not supported",
                               text, ruleType, static_cast<int>(type));
    return false;
  }
}

bool FeatureProcessGeneration::SetEventToggle(int kind, PATH_ude* event, const std::string& cycleId,
                                              const std::string& name,
                                              const std::map<std::string, int>& indices)
{
  bool              toggle    = false;
  const std::string attribute = attributeNameOf(name, toggle);
  const auto        found     = indices.find(attribute);
  // A name without the suffix, or one whose attribute the event lacks, returns false, which makes
  // SetEventAttributes report it as not valid.
  if (!event || cycleId.empty() || !toggle || found == indices.end())
    return false;
  bool on = false;
  // A state that can't be read, or a parameter that can't be switched, changes nothing and still
  // counts as done, so no message follows.
  if (m_processGeneration.GetBoolParameter(kind, cycleId.c_str(), name.c_str(), on) &&
      event->is_switchable(found->second))
    event->set_on(found->second, on);
  return true;
}
// The operation's user-defined events go out through the engine's exchangers, once per rule
// object however many of its parameters name them.
bool FeatureProcessGeneration::SetUserDefinedEvents(OPR* operation, const std::string& ruleId)
{
  if (!operation)
    return false;
  FbmEngine* engine = m_processGeneration.GetFbmEngine();
  if (!engine || !engine->getRecObjectExchanger())
    return false;
  // Only the last id is remembered, so repeats are caught when they follow each other: A, A, B
  // exports twice, whereas A, B, A exports three times.
  if (ruleId == m_lastTransferredId)
    return true;
  // Noted before the export runs, so a failed export is not tried again for the next parameter of
  // the same object.
  m_lastTransferredId = ruleId;
  return ExportOperationAddOns(operation, ruleId, 2);
}
} // namespace Vorn::Cam
