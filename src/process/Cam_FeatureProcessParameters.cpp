// Parameter values of created operations and geometry groups: the rule engine's object for the
// CAM object gives values by parameter name; each is written to the parameter of the same rule
// identifier according to the parameter's kind. Lengths are in part units, as the rule engine
// computed them (its option 8 names the part's unit).
#include "process/Cam_FeatureProcessGeneration.h"

#include "process/Cam_ProcessGeometryValues.h"

#include "cam/Kbe.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "foundation/Cam_IFeature.h"
#include "om/ObjectStore.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Vorn::Cam
{
namespace
{
using CamHost::ParamValue;

// Absolute tolerance, used by ValueEquals per number, or on the distance between two triples. It
// does not scale: above about 524288 neighbouring doubles lie further apart than 1e-10, so only
// identical values still match.
constexpr double kValueTolerance = 1e-10;
// Rule type code that splits the parameters between two passes: SetParamParameters skips it and
// SetListParameters takes nothing else, so both must test the same code.
constexpr int    kListRuleType   = 5;
// The one index at which a non-cutting parameter is handed to SetNonCuttingMoves.
constexpr int    kNonCuttingMovesIndex = 7024;

// Names the walk never writes: the object's name, its program and method parents, its geometry
// parent and its knowledge-language object are set by the steps that create the object.
bool isExcluded(const std::string& name)
{
  // The comparison is exact, upper and lower case included. The set is built once, on the first
  // call.
  static const std::set<std::string> kExcluded = {"name", "PROGRAM_ORDER_GROUP", "METHOD_GROUP",
                                                  "GeometryParent", "DQ"};
  return kExcluded.count(name) != 0;
}

// Kinds a rule value is written to: 0, 3, 4, 6 and 9 to 20.
bool isWritableType(int type)
{
  // Bit n stands for kind n: 0x59 gives 0, 3, 4 and 6, 0xFE00 gives 9 to 15 and 0x1F0000 gives 16
  // to 20. Kind 5, for example, finds a 0 bit and is refused. The range test has to come first,
  // because shifting by a negative count or by the full width is undefined.
  constexpr unsigned kMask = 0x1FFE59;
  return type >= 0 && type <= 20 && ((kMask >> type) & 1u) != 0;
}

bool isOperation(const PARAM* object)
{
  return dynamic_cast<const OPR*>(object) != nullptr;
}

// Gives -1 when the index cannot be read, which isWritableType then refuses through its range
// test.
int typeOf(const PARAM* object, int index)
{
  UString name;
  int     type = -1;
  return PARAM_ask_att_by_index(object, index, &name, &type) ? type : -1;
}

std::string objectName(const PARAM* object)
{
  return object ? object->GetName().to_locale() : std::string();
}

// The object's geometry parent and the first feature it machines: what two rule values in the
// working plane are read against.
ParameterContext contextOf(PARAM* object)
{
  // Parent and feature are read at the moment of the call, so whoever sets position, direction,
  // plane or turning angle values needs the object to be filed under its parent beforehand.
  ParameterContext context;
  context.object = object;
  if (!object)
    return context;
  context.group = object->GetParentOfClass(NCGEOM::ThisClassId);
  // Only an operation brings a feature. Tags that do not resolve to an IFeature are passed over
  // and the first that does ends the search; for a geometry group the feature keeps its default.
  if (const auto* operation = dynamic_cast<const OPR*>(object))
    for (const tag_t feature : operation->GetMachiningFeatures())
      if (auto* machining = dynamic_cast<IFeature*>(TAG_ask_pointer_of_tag(feature)))
      {
        context.feature = machining;
        break;
      }
  return context;
}
} // namespace

// Gives the lookup from rule identifier to parameter index that the three walks in this file
// share. Parameters of a kind no rule value is written to are left out, so a name found here has a
// writable kind. A null object gives an empty map.
FeatureProcessGeneration::ParamIndexMap
FeatureProcessGeneration::BuildParamIndexMap(const PARAM* object) const
{
  ParamIndexMap map;
  if (!object)
    return map;
  const std::vector<int> indices = object->ask_indices();
  for (const int index : indices)
  {
    UString name;
    int     type = -1;
    if (!PARAM_ask_att_by_index(object, index, &name, &type) || !isWritableType(type))
      continue;
    // The key is the host's name turned into a rule identifier, because the rule engine's names
    // are looked up in it unchanged. If two host names give the same identifier, the later index
    // replaces the earlier.
    map[ProcessGeneration::MakeIdentifier(name.to_locale().c_str())] = index;
  }
  return map;
}

// Returns false only if the rule engine cannot list the object's parameters. A single value that
// is missing, unknown or refused does not stop the walk or change the result; callers learn of it
// through the debug output or the group report.
bool FeatureProcessGeneration::SetParamParameters(int kind, PARAM* object,
                                                  const std::string& ruleId)
{
  ProcessGeneration::ParameterMap parameters;
  if (!m_processGeneration.ListOperationParameters(kind, ruleId.c_str(), parameters))
    return false;
  if (parameters.empty())
    return true;
  const ParamIndexMap indices = BuildParamIndexMap(object);
  FeatureProcessDebug::MonitorPerformance(&m_debug, 3, "RetrieveParamParameter", true);
  const std::string name = objectName(object);
  for (const auto& [parameter, code] : parameters)
  {
    // Lists are left to SetListParameters, which also collects their texts for its caller.
    if (code == kListRuleType || isExcluded(parameter))
      continue;
    const auto found = indices.find(parameter);
    if (found != indices.end())
      SetParameterValue(kind, object, ruleId, parameter, code, found->second);
    else
      FeatureProcessDebug::Print(&m_debug, 4, "Attribute %s not valid for %s", parameter.c_str(),
                                 name.c_str());
  }
  return true;
}

// Fetches one rule value in the form the host parameter's kind calls for and writes it; ruleType
// serves only the debug text. False has two meanings: a value the rule object does not give
// returns early and silently, while a failed write runs through to the end of the method and is
// added to the group report.
bool FeatureProcessGeneration::SetParameterValue(int kind, PARAM* object,
                                                 const std::string& ruleId,
                                                 const std::string& name, int ruleType, int index)
{
  if (!object || ruleId.empty() || name.empty())
    return false;
  // The kind is asked again rather than taken from the index map, which holds indices only, so the
  // method also holds for an index from elsewhere.
  const int type = typeOf(object, index);
  if (!isWritableType(type))
  {
    FeatureProcessDebug::Print(&m_debug, 5, "Type mapping for %s rec type %d to zq type %d not supported",
                               name.c_str(), ruleType, type);
    return false;
  }
  const char* id        = ruleId.c_str();
  const char* parameter = name.c_str();
  // Keeps a copy of what is being written, so that a refused write can be compared with what the
  // parameter holds.
  ParamValue  value;
  bool        set = false;
  switch (type)
  {
  case CamHost::kParamLogical:
  {
    bool logical = false;
    if (!m_processGeneration.GetBoolParameter(kind, id, parameter, logical))
      return false;
    // A logical is kept as 1 or 0 because ValueEquals compares logicals and integers through the
    // same list.
    value.ints = {logical ? 1 : 0};
    set        = object->set_logical_value(index, logical);
    break;
  }
  case CamHost::kParamInteger:
  {
    int integer = 0;
    if (!m_processGeneration.GetIntegerParameter(kind, id, parameter, integer))
      return false;
    value.ints = {integer};
    set        = object->set_int_value(index, integer);
    break;
  }
  case CamHost::kParamFeed:
  {
    double feed = 0.0;
    if (!m_processGeneration.GetDoubleParameter(kind, id, parameter, feed))
      return false;
    // The feed keeps its unit; the object's own feed value changes, never the template's.
    double current = 0.0;
    int    unit    = CamHost::kUnitNone;
    // Without a readable feed there is no unit to keep, so the value is taken as per minute.
    if (!object->ask_feed_value(index, &current, &unit))
      unit = CamHost::kUnitPerMinute;
    object->set_feed_value(index, feed, unit);
    set = true;
    break;
  }
  case CamHost::kParamDouble:
  case CamHost::kParamDoubleUnit:
  {
    std::string role;
    // Only the unitless double is asked for a role; a double with a unit is written as it comes.
    if (type == CamHost::kParamDouble &&
        m_processGeneration.GetParameterAttribute(kind, id, parameter, "Role", role) &&
        !role.empty())
    {
      if (role == "TurningAngle")
        set = TransformTurningAngle(kind, object, ruleId, name, index);
      else
        FeatureProcessDebug::Print(&m_debug, 5, "Role %s is not supported", role.c_str());
      // Leaves value.doubles empty on purpose of the test after the switch: an empty list marks
      // the value as not plain, so a failed role conversion is not compared with the current value
      // and goes to the report.
      break;
    }
    double number = 0.0;
    if (!m_processGeneration.GetDoubleParameter(kind, id, parameter, number))
      return false;
    value.doubles = {number};
    set           = type == CamHost::kParamDouble ? object->set_double_value(index, number)
                                                  : object->set_double_length(index, number);
    break;
  }
  case CamHost::kParamTag:
  {
    std::string typeName;
    // On an operation, a tag parameter with a type name in the rule is a cycle parameter and never
    // gets as far as the roles below.
    if (isOperation(object) &&
        m_processGeneration.GetParameterTypeName(kind, id, parameter, typeName, true))
    {
      set = setCycleParameter(kind, object, ruleId, name, index);
      break;
    }
    std::string role;
    m_processGeneration.GetParameterAttribute(kind, id, parameter, "Role", role);
    // A role parameter the rule object gives no value for leaves the template's, without remark.
    std::vector<double> values;
    double              distance = 0.0;
    if ((role == "Position" || role == "Direction") &&
        !m_processGeneration.GetDoubleArray(kind, id, parameter, -1, values))
      return false;
    if (role == "Plane" && !m_processGeneration.GetDoubleParameter(kind, id, parameter, distance))
      return false;
    // The numbers fetched above only proved that a value exists; the two create methods fetch them
    // again. From here on a failure does reach the group report.
    if (role == "Position" || role == "Direction")
      set = CreateParametricValue(kind, object, ruleId, name, role, index);
    else if (role == "Plane")
      set = CreatePlaneValue(kind, object, ruleId, name, role, index);
    else
    {
      if (!role.empty())
        FeatureProcessDebug::Print(&m_debug, 5, "Role %s is not supported", role.c_str());
      // Neither a cycle nor a known role: the method leaves here, so the parameter keeps its tag
      // and the group report gets no message.
      return false;
    }
    break;
  }
  case CamHost::kParamText:
  {
    std::string text;
    if (!m_processGeneration.GetStringParameter(kind, id, parameter, text))
      return false;
    value.strings = {UString(text)};
    set           = object->set_string_value(index, value.strings.front());
    break;
  }
  case CamHost::kParamTwoDoubles:
  case CamHost::kParamTwoDoublesU:
  case CamHost::kParamThreeDoubles:
  case CamHost::kParamThreeDoublesU:
  {
    const bool two = type == CamHost::kParamTwoDoubles || type == CamHost::kParamTwoDoublesU;
    // The host's kind decides whether 2 or 3 numbers are asked for. The list kinds below pass -1
    // instead and take their count from what comes back.
    if (!m_processGeneration.GetDoubleArray(kind, id, parameter, two ? 2 : 3, value.doubles))
      return false;
    // The kinds ending in U go through the length setters, the others through the plain value
    // setters; the numbers themselves are passed on unchanged.
    if (type == CamHost::kParamTwoDoubles)
      set = object->set_2d_value(index, value.doubles.data());
    else if (type == CamHost::kParamTwoDoublesU)
      set = object->set_2d_length(index, value.doubles.data());
    else if (type == CamHost::kParamThreeDoubles)
      set = object->set_3d_value(index, value.doubles.data());
    else
      set = object->set_3d_length(index, value.doubles.data());
    break;
  }
  case CamHost::kParamDoubleList:
  case CamHost::kParamDoubleListU:
  {
    if (!m_processGeneration.GetDoubleArray(kind, id, parameter, -1, value.doubles))
      return false;
    const int count = static_cast<int>(value.doubles.size());
    set = type == CamHost::kParamDoubleList
              ? object->set_double_vla(index, count, value.doubles.data())
              : object->set_double_vla_length(index, count, value.doubles.data());
    break;
  }
  case CamHost::kParamIntegerList:
  {
    if (!m_processGeneration.GetIntegerArray(kind, id, parameter, -1, value.ints))
      return false;
    set = object->set_int_vla(index, value.ints);
    break;
  }
  case CamHost::kParamNonCutting:
    // Only an operation's own move sets are set from its rule; any other such index is left.
    if (index == kNonCuttingMovesIndex)
      if (auto* operation = dynamic_cast<OPR*>(object))
        return SetNonCuttingMoves(operation, id);
    // An index or object left alone counts as done, so it raises no message. The result of
    // SetNonCuttingMoves above is likewise returned directly, past the report below.
    return true;
  case CamHost::kParamTextList:
  {
    ProcessGeneration::StringList texts;
    if (!m_processGeneration.GetStringArray(kind, id, parameter, -1, texts))
      return false;
    for (const std::string& text : texts)
      value.strings.push_back(UString(text));
    set = object->set_string_vla(index, static_cast<int>(value.strings.size()),
                                 value.strings.data());
    break;
  }
  default:
    return false;
  }
  // A refused write of what the parameter already holds changed nothing that matters.
  const bool plain = type != CamHost::kParamTag && type != CamHost::kParamFeed &&
                     !(type == CamHost::kParamDouble && value.doubles.empty());
  // If the host refuses 5.0 for a parameter that already holds 5.0, the wanted state is reached
  // and the call succeeds. Tags and feeds are kept out because their cases put nothing into value
  // to compare.
  if (!set && plain && ValueEquals(object, index, type, value))
    set = true;
  if (!set)
    m_groupReport.AddMessage(object, UString::Format("Failed to set %s.", parameter), 1);
  return set;
}

// Tells whether the parameter already holds the value, comparing by kind. A parameter that cannot
// be read counts as different, so the refused write stays a failure.
bool FeatureProcessGeneration::ValueEquals(const PARAM* object, int index, int type,
                                           const ParamValue& value)
{
  ParamValue current;
  if (!object || !object->ask_value(index, &current))
    return false;
  const auto near = [](double a, double b) { return std::abs(a - b) <= kValueTolerance; };
  switch (type)
  {
  case CamHost::kParamLogical:
  case CamHost::kParamInteger:
    return !current.ints.empty() && !value.ints.empty() && current.ints[0] == value.ints[0];
  case CamHost::kParamDouble:
  case CamHost::kParamDoubleUnit:
    return !current.doubles.empty() && !value.doubles.empty() &&
           near(current.doubles[0], value.doubles[0]);
  case CamHost::kParamText:
    return !current.strings.empty() && !value.strings.empty() &&
           current.strings[0] == value.strings[0];
  // Each coordinate is tested by itself here, unlike the triples below.
  case CamHost::kParamTwoDoubles:
  case CamHost::kParamTwoDoublesU:
    return current.doubles.size() >= 2 && value.doubles.size() >= 2 &&
           near(current.doubles[0], value.doubles[0]) &&
           near(current.doubles[1], value.doubles[1]);
  case CamHost::kParamThreeDoubles:
  case CamHost::kParamThreeDoublesU:
  {
    if (current.doubles.size() < 3 || value.doubles.size() < 3)
      return false;
    // Triples are compared by distance: offsets of 0.9e-10 on all three axes give about 1.56e-10
    // and fail, although each axis alone would pass.
    double squared = 0.0;
    for (int i = 0; i < 3; ++i)
      squared += (current.doubles[i] - value.doubles[i]) * (current.doubles[i] - value.doubles[i]);
    return std::sqrt(squared) <= kValueTolerance;
  }
  case CamHost::kParamDoubleList:
  case CamHost::kParamDoubleListU:
    // The lengths must agree before the loop indexes both lists. Two empty lists are equal.
    if (current.doubles.size() != value.doubles.size())
      return false;
    for (std::size_t i = 0; i < value.doubles.size(); ++i)
      if (!near(current.doubles[i], value.doubles[i]))
        return false;
    return true;
  case CamHost::kParamIntegerList:
    // Integers must match in order as well, unlike the texts below.
    return current.ints == value.ints;
  case CamHost::kParamTextList:
  {
    // Order does not matter, repetitions do: both lists must hold each text equally often, or
    // ["a", "a"] would pass for ["a", "b"] and a refused write would count as done.
    std::vector<UString> a = current.strings, b = value.strings;
    const auto           less = [](const UString& x, const UString& y) { return x.str() < y.str(); };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    return a == b;
  }
  // Kinds without a comparison count as equal. SetParameterValue therefore has to keep tags and
  // feeds away from this method, or their refused writes would pass as done.
  default:
    return true;
  }
}

// Last step of CreateParametricValue and CreatePlaneValue: stores the tag of the object they made
// in the parameter.
bool FeatureProcessGeneration::setTagValue(int /*kind*/, PARAM* object, int index, tag_t value)
{
  // The knowledge-language view of an exposed operation reads the parameter as it is now, so
  // nothing further is refreshed.
  return object->set_eid_value(index, value);
}

// Makes a point or a direction from the rule's numbers and stores its tag. Every role but
// "Position" is treated as a direction, so the caller must admit only the two, as
// SetParameterValue does.
bool FeatureProcessGeneration::CreateParametricValue(int kind, PARAM* object,
                                                     const std::string& ruleId,
                                                     const std::string& name,
                                                     const std::string& role, int index)
{
  std::vector<double> values;
  if (!m_processGeneration.GetDoubleArray(kind, ruleId.c_str(), name.c_str(), -1, values))
    return false;
  const ParameterContext context = contextOf(object);
  tag_t                  made    = NULL_TAG;
  const bool             created = role == "Position"
                                       ? FeatureProcessUtils::CreatePointFromValues(context, values, made)
                                       : FeatureProcessUtils::CreateDirectionFromValues(context, values, made);
  // The order matters: the parameter is touched only once an object with a real tag exists, so a
  // failed creation leaves the old tag in place.
  if (created && made != NULL_TAG && setTagValue(kind, object, index, made))
    return true;
  FeatureProcessDebug::Print(&m_debug, 5, "Failed to create parametrical data for %s",
                             name.c_str());
  return false;
}

// Makes a plane from a single distance, read against the object's geometry parent and feature, and
// stores its tag in the parameter.
bool FeatureProcessGeneration::CreatePlaneValue(int kind, PARAM* object, const std::string& ruleId,
                                                const std::string& name, const std::string& role,
                                                int index)
{
  if (role != "Plane")
    return false;
  double distance = 0.0;
  if (!m_processGeneration.GetDoubleParameter(kind, ruleId.c_str(), name.c_str(), distance))
    return false;
  tag_t plane = NULL_TAG;
  if (FeatureProcessUtils::CreatePlaneFromValues(contextOf(object), distance, plane) &&
      plane != NULL_TAG && setTagValue(kind, object, index, plane))
    return true;
  FeatureProcessDebug::Print(&m_debug, 5, "Failed to create plane object for %s", name.c_str());
  return false;
}

// Converts the rule's angle from degrees to radians in the object's context and writes it as a
// plain double.
bool FeatureProcessGeneration::TransformTurningAngle(int kind, PARAM* object,
                                                     const std::string& ruleId,
                                                     const std::string& name, int index)
{
  double degrees = 0.0;
  // No angle from the rule counts as success: the caller reports every false from here as a failed
  // write, and a missing value is not one.
  if (!m_processGeneration.GetDoubleParameter(kind, ruleId.c_str(), name.c_str(), degrees))
    return true;
  double radians = 0.0;
  if (FeatureProcessUtils::ConvertAngle(contextOf(object), degrees, radians) &&
      object->set_double_value(index, radians))
    return true;
  FeatureProcessDebug::Print(&m_debug, 5, "Failed to transform parametrical data for %s",
                             name.c_str());
  return false;
}

// Sets the units the rule names and always returns true. It belongs after SetParamParameters: a
// feed written later takes over the unit it finds, so under code 3 it would put a number back
// where this method had stored 0.
bool FeatureProcessGeneration::SetParamUnits(int kind, PARAM* object, const std::string& ruleId)
{
  std::map<std::string, int> units;
  if (!object || !m_processGeneration.GetUnitFieldValues(kind, ruleId.c_str(), units))
    return true;
  const ParamIndexMap indices = BuildParamIndexMap(object);
  for (const auto& [name, code] : units)
  {
    const auto found = indices.find(name);
    if (isExcluded(name) || found == indices.end())
      continue;
    const int index = found->second;
    // A feed's value and unit are written by one call, so the value is read first and handed back.
    // A feed of 250 stays 250 under the new unit; nothing is converted here.
    if (typeOf(object, index) == CamHost::kParamFeed)
    {
      double value = 0.0;
      int    unit  = CamHost::kUnitNone;
      if (!object->ask_feed_value(index, &value, &unit))
        continue;
      // A feed given as "none" (code 3) has no value of its own.
      object->set_feed_value(index, code == 3 ? 0.0 : value, code);
    }
    else
      object->set_unit(index, code);
  }
  return true;
}

// Writes the rule's list values, as texts, to parameters of the text list kind. The texts are
// appended to collected, which is never cleared here, so one vector can gather them over several
// calls.
bool FeatureProcessGeneration::SetListParameters(int kind, PARAM* object,
                                                 const std::string& ruleId,
                                                 std::vector<UString>& collected)
{
  ProcessGeneration::ParameterMap parameters;
  if (!m_processGeneration.ListOperationParameters(kind, ruleId.c_str(), parameters))
    return false;
  if (parameters.empty() || !object)
    return true;
  const ParamIndexMap indices = BuildParamIndexMap(object);
  for (const auto& [name, code] : parameters)
  {
    const auto found = indices.find(name);
    if (code != kListRuleType || found == indices.end())
      continue;
    ProcessGeneration::StringList texts;
    // A list without texts is skipped, which keeps the template's entries instead of emptying
    // them.
    if (!m_processGeneration.GetListAsText(kind, ruleId.c_str(), name.c_str(), texts) ||
        texts.empty() || typeOf(object, found->second) != CamHost::kParamTextList)
      continue;
    std::vector<UString> values;
    for (const std::string& text : texts)
    {
      values.push_back(UString(text));
      collected.push_back(values.back());
    }
    object->set_string_vla(found->second, static_cast<int>(values.size()), values.data());
  }
  return true;
}
} // namespace Vorn::Cam
