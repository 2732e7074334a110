// Parameter values of host CAM objects for the engine's editors: the carried kinds of PARAM
// parameters as engine values, by the database form of the parameter names.
#include "fbm/FbmExchanger.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/QivValues.h"

#include "cam/Param.h"
#include "om/ObjectStore.h"

#include <map>
#include <optional>
#include <string>

namespace Vorn::Mfg::Core
{
namespace
{
using Vorn::CamHost::ParamDescriptor;

// The value kinds that cross between host and engine. Adding one means extending carriedKind,
// askValue, fits and writeValue together.
enum class Carried
{
  Logical,
  Integer,
  Double,
  Text
};

// No value means the parameter is not carried, so carriedParams leaves it out and its name counts
// as unknown. Doubles with and without a unit share one kind, and the unit itself is not passed
// on.
std::optional<Carried> carriedKind(int type)
{
  using namespace Vorn::CamHost;
  switch (type)
  {
  case kParamLogical:
    return Carried::Logical;
  case kParamInteger:
    return Carried::Integer;
  case kParamDouble:
  case kParamDoubleUnit:
    return Carried::Double;
  case kParamText:
    return Carried::Text;
  default:
    return std::nullopt;
  }
}

// Where a database name leads: the index for the host's ask and set calls, and the kind that
// selects which of them to use.
struct CarriedParam
{
  int     index = 0;
  Carried kind  = Carried::Integer;
};

// The carried parameters of the object's class by database name; of two rows with one database
// name the lower index wins, so a name always means the same parameter.
std::map<std::string, CarriedParam> carriedParams(const PARAM& object)
{
  std::map<std::string, CarriedParam> params;
  for (const int index : object.ask_indices())
  {
    const ParamDescriptor* row = object.ask_descriptor(index);
    // Rows that are hidden or have no name cannot be addressed by the engine's editors.
    if (!row || !row->visible || row->name.empty())
      continue;
    // emplace keeps the first entry, so the lower index wins only while ask_indices lists indices
    // in ascending order. A row of a kind that is not carried does not claim the name, so a later
    // carried row can still take it.
    if (const std::optional<Carried> kind = carriedKind(row->type))
      params.emplace(FbmObjectModel::mapName2DbName(row->name), CarriedParam{index, *kind});
  }
  return params;
}

// A new engine value of the parameter's current value; null when it has none.
QivObject* askValue(const PARAM& object, const CarriedParam& param)
{
  // The host's ask calls answer false for a parameter without a value, which becomes null here.
  // Otherwise the caller receives a new object and has to link it.
  switch (param.kind)
  {
  case Carried::Logical:
    if (bool value = false; object.ask_logical_value(param.index, &value))
      return new QivBoolean(value);
    return nullptr;
  case Carried::Integer:
    if (int value = 0; object.ask_int_value(param.index, &value))
      return new QivInteger(value);
    return nullptr;
  case Carried::Double:
    if (double value = 0.0; object.ask_double_value(param.index, &value))
      return new QivDouble(value);
    return nullptr;
  case Carried::Text:
    if (UString value; object.ask_string_value(param.index, &value))
      return new QivString(QivUcString(value.str()));
    return nullptr;
  }
  return nullptr;
}

// Whether the engine value fits the parameter's kind; an integer fits a double.
bool fits(const QivObject* value, Carried kind)
{
  // A null value fails each cast and so fits no kind; a map holding one is refused before anything
  // is written.
  switch (kind)
  {
  case Carried::Logical:
    return dynamic_cast<const QivBoolean*>(value) != nullptr;
  case Carried::Integer:
    return dynamic_cast<const QivInteger*>(value) != nullptr;
  case Carried::Double:
    return dynamic_cast<const QivDouble*>(value) != nullptr ||
           dynamic_cast<const QivInteger*>(value) != nullptr;
  case Carried::Text:
    return dynamic_cast<const QivString*>(value) != nullptr;
  }
  return false;
}

// Call only after fits has accepted the value for this kind: the static casts below rely on it and
// do not check again.
bool writeValue(PARAM& object, const CarriedParam& param, const QivObject* value)
{
  switch (param.kind)
  {
  case Carried::Logical:
    return object.set_logical_value(param.index, static_cast<const QivBoolean*>(value)->getValue());
  case Carried::Integer:
    return object.set_int_value(
        param.index, static_cast<int>(static_cast<const QivInteger*>(value)->getValue()));
  case Carried::Double:
    // Integers are tested first because fits lets them through for doubles, and the cast to
    // QivDouble below would be wrong for them. An integer 3 is written as 3.0.
    if (const auto* integer = dynamic_cast<const QivInteger*>(value))
      return object.set_double_value(param.index, static_cast<double>(integer->getValue()));
    return object.set_double_value(param.index, static_cast<const QivDouble*>(value)->getValue());
  case Carried::Text:
    return object.set_string_value(param.index,
                                   UString(static_cast<const QivString*>(value)->getValue().str()));
  }
  return false;
}
} // namespace

bool FbmObjectExchanger::getObjectParameterValues(const tag_t& object, QivObjectMap* values) const
{
  // The cast gives null for a tag whose object is not a PARAM, which ends the call before the map
  // is touched.
  const auto* param = dynamic_cast<const PARAM*>(OM_ask_object_of_tag(object));
  if (!param || !values)
    return false;
  const std::map<std::string, CarriedParam> params = carriedParams(*param);
  // Values are gathered here first, so a name that fails halfway leaves the caller's map as it
  // was.
  std::map<std::string, QivLinked>          read;
  if (values->getValues().empty())
  {
    // With no names asked for, parameters without a value are simply skipped; in the branch below
    // they make the call fail.
    for (const auto& [name, carried] : params)
      if (QivObject* value = askValue(*param, carried))
        read.try_emplace(name, value);
  }
  else
  {
    for (const auto& [name, ignored] : values->getValues())
    {
      const auto found = params.find(name);
      QivObject* value = found == params.end() ? nullptr : askValue(*param, found->second);
      if (!value)
        return false;
      read.try_emplace(name, value);
    }
  }
  for (const auto& [name, value] : read)
    values->setValue(name, value.get());
  return true;
}

bool FbmObjectExchanger::setObjectParameterValues(const tag_t&        object,
                                                  const QivObjectMap* values) const
{
  auto* param = dynamic_cast<PARAM*>(OM_ask_object_of_tag(object));
  if (!param || !values)
    return false;
  const std::map<std::string, CarriedParam> params = carriedParams(*param);
  // First pass: checks only. It also guarantees that params.at in the second pass finds each name.
  for (const auto& [name, value] : values->getValues())
  {
    const auto found = params.find(name);
    if (found == params.end() || !fits(value, found->second.kind))
      return false;
  }
  // The write comes before "&& written", so a refused write does not stop the ones after it; the
  // result is false if at least one was refused. An empty map writes nothing and gives true.
  bool written = true;
  for (const auto& [name, value] : values->getValues())
    written = writeValue(*param, params.at(name), value) && written;
  return written;
}
} // namespace Vorn::Mfg::Core
