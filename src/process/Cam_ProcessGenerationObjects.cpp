// Objects and parameters of the rule engine: features, tools, machine and material put in, typed
// parameters read and written, parameter lists, units and tolerances.
#include "process/Cam_ProcessGeneration.h"

#include "rules/IRecAPI.h"
#include "sys/Tolerance.h"

#include <cstdio>

namespace Vorn::Cam
{
namespace
{
// Names that ListOperationParameters takes out of an operation's list, so that operations
// differing only in these parameters still compare as equal.
constexpr const char* kPlacement[] = {
    "TimeCompensation", "X_ORIENTATION_D", "X_ORIENTATION_L", "X_POSITION",      "Y_ORIENTATION_D",
    "Y_ORIENTATION_L",  "Y_POSITION",      "Z_ORIENTATION_D", "Z_ORIENTATION_L", "Z_POSITION"};
// The order X, Y, Z matters here and in the two arrays below: the index of a name is also the
// index of the coordinate in the point or vector.
constexpr const char* kPosition[]     = {"X_POSITION", "Y_POSITION", "Z_POSITION"};
constexpr const char* kOrientationD[] = {"X_ORIENTATION_D", "Y_ORIENTATION_D", "Z_ORIENTATION_D"};
constexpr const char* kOrientationL[] = {"X_ORIENTATION_L", "Y_ORIENTATION_L", "Z_ORIENTATION_L"};
// The one entry that takes the place of all the non-cutting references ListOperationParameters
// removes.
constexpr const char* kNonCuttingList = "Non_Cutting_Subop_List";
constexpr int         kReference      = 6;
// Factor from the library's length tolerance to the coarser one used for parameters: a length
// tolerance of 1e-8, for example, becomes 1e-4.
constexpr double      kUnitScale      = 10000.0;
} // namespace

// Builds the text that goes with an error, for example "DRILL - DIAMETER (T1) :". It asks the
// engine for the class without testing the pointer, so callers must have tested it first.
std::string ProcessGeneration::contextOf(int kind, const char* object, const char* parameter)
{
  std::string cls;
  m_pRecAPI->recGetObjectClass(object, ToRecObjectType(kind), cls);
  return cls + " - " + (parameter ? parameter : "") + " (" + (object ? object : "") + ") :";
}

// Tries the class name as given and, if the engine refuses it, once more in the form
// MakeIdentifier produces. The first refusal goes through reportError even when the second attempt
// succeeds.
bool ProcessGeneration::CreateObject(int kind, const char* object, const UString& className,
                                     const char* description)
{
  if (!m_pRecAPI)
    return false;
  const int         type = ToRecObjectType(kind);
  const std::string cls  = className.to_locale();
  const std::string name = object ? object : "";
  if (!reportError(m_pRecAPI->recAddObject(object, type, cls.c_str(), description),
                   cls + " (" + name + ") :"))
    return true;
  const std::string identifier = MakeIdentifier(cls.c_str());
  return !reportError(m_pRecAPI->recAddObject(object, type, identifier.c_str(), description),
                      identifier + " (" + name + ") :");
}

// Uses the object's name as its description as well.
bool ProcessGeneration::CreateObject(int kind, const char* object, const UString& className)
{
  return CreateObject(kind, object, className, object);
}

// Finds out by asking for the object's class. The result code is tested directly and not passed to
// reportError, because a missing object is a normal answer here.
bool ProcessGeneration::ObjectExists(int kind, const char* object)
{
  std::string cls;
  return m_pRecAPI && m_pRecAPI->recGetObjectClass(object, ToRecObjectType(kind), cls) == 0;
}

// className is emptied first, so no earlier class is left in it when there is no engine.
bool ProcessGeneration::GetObjectClass(int kind, const char* object, std::string& className)
{
  className.clear();
  return m_pRecAPI &&
         !reportError(m_pRecAPI->recGetObjectClass(object, ToRecObjectType(kind), className));
}

// Attributes belong to classes, so the object is first resolved to its class. GetObjectClass
// returns false without an engine, which is why the pointer needs no test before the second call.
bool ProcessGeneration::GetClassAttribute(int kind, const char* object, const char* attribute,
                                          std::string& value)
{
  std::string cls;
  if (!GetObjectClass(kind, object, cls))
    return false;
  return m_pRecAPI->recGetClassAttribute(ToRecObjectType(kind), cls.c_str(), attribute, value) == 0;
}

// The attribute is looked up on the class, so all objects of one class get the same answer. A
// parameter without the attribute gives false and no error report; GetParameterTolerance uses that
// to fall back to a default.
bool ProcessGeneration::GetParameterAttribute(int kind, const char* object, const char* parameter,
                                              const char* attribute, std::string& value)
{
  std::string cls;
  if (!GetObjectClass(kind, object, cls))
    return false;
  return m_pRecAPI->recGetParameterAttribute(ToRecObjectType(kind), cls.c_str(), parameter,
                                             attribute, value) == 0;
}

bool ProcessGeneration::GetParameterUnitField(int kind, const char* object, const char* parameter,
                                              std::string& value)
{
  return GetParameterAttribute(kind, object, parameter, "UnitField", value);
}

// True only when the call succeeds and the engine says the parameter is set, which tells a stored
// 0 from no value at all. GetDoubleParameter follows the same rule.
bool ProcessGeneration::GetIntegerParameter(int kind, const char* object, const char* parameter,
                                            int& value)
{
  value = 0;
  if (!m_pRecAPI)
    return false;
  const std::string context = contextOf(kind, object, parameter);
  bool              isSet   = false;
  const std::string id      = MakeIdentifier(parameter);
  return !reportError(m_pRecAPI->recGetIntegerParameter(object, ToRecObjectType(kind), id.c_str(),
                                                        value, isSet),
                      context) &&
         isSet;
}

bool ProcessGeneration::GetDoubleParameter(int kind, const char* object, const char* parameter,
                                           double& value)
{
  value = 0.0;
  if (!m_pRecAPI)
    return false;
  const std::string context = contextOf(kind, object, parameter);
  bool              isSet   = false;
  const std::string id      = MakeIdentifier(parameter);
  return !reportError(m_pRecAPI->recGetDoubleParameter(object, ToRecObjectType(kind), id.c_str(),
                                                       value, isSet),
                      context) &&
         isSet;
}

// The engine call for texts has no set flag, so an empty text counts as not set and gives false.
bool ProcessGeneration::GetStringParameter(int kind, const char* object, const char* parameter,
                                           std::string& value)
{
  value.clear();
  if (!m_pRecAPI)
    return false;
  const std::string context = contextOf(kind, object, parameter);
  const std::string id      = MakeIdentifier(parameter);
  return !reportError(
             m_pRecAPI->recGetStringParameter(object, ToRecObjectType(kind), id.c_str(), value),
             context) &&
         !value.empty();
}

// Booleans are kept as integers, and any number but 0 reads as true. value is written even when
// the read fails, so only the return value tells a stored false from no value.
bool ProcessGeneration::GetBoolParameter(int kind, const char* object, const char* parameter,
                                         bool& value)
{
  int        number = 0;
  const bool ok     = GetIntegerParameter(kind, object, parameter, number);
  value             = number != 0;
  return ok;
}

// The setters for single values give reportError just the identifier, so unlike the getters they
// need no extra engine call for the class.
bool ProcessGeneration::SetDoubleParameter(int kind, const char* object, const char* parameter,
                                           double value)
{
  if (!m_pRecAPI)
    return false;
  const std::string id = MakeIdentifier(parameter);
  return !reportError(
      m_pRecAPI->recSetDoubleParameter(object, ToRecObjectType(kind), id.c_str(), value), id);
}

bool ProcessGeneration::SetIntegerParameter(int kind, const char* object, const char* parameter,
                                            int value)
{
  if (!m_pRecAPI)
    return false;
  const std::string id = MakeIdentifier(parameter);
  return !reportError(
      m_pRecAPI->recSetIntegerParameter(object, ToRecObjectType(kind), id.c_str(), value), id);
}

// Stores 1 or 0, the form GetBoolParameter reads. The conditional yields an int and so selects the
// int overload; passing value itself would call this function again without end.
bool ProcessGeneration::SetIntegerParameter(int kind, const char* object, const char* parameter,
                                            bool value)
{
  return SetIntegerParameter(kind, object, parameter, value ? 1 : 0);
}

bool ProcessGeneration::SetStringParameter(int kind, const char* object, const char* parameter,
                                           const char* value)
{
  if (!m_pRecAPI)
    return false;
  const std::string id = MakeIdentifier(parameter);
  return !reportError(
      m_pRecAPI->recSetStringParameter(object, ToRecObjectType(kind), id.c_str(), value), id);
}

bool ProcessGeneration::SetIntegerListParameter(int kind, const char* object, const char* parameter,
                                                const std::vector<int>& values)
{
  if (!m_pRecAPI)
    return false;
  const std::string id = MakeIdentifier(parameter);
  return !reportError(
      m_pRecAPI->recSetIntegerListParameter(object, ToRecObjectType(kind), id.c_str(), values));
}

bool ProcessGeneration::SetStringListParameter(int kind, const char* object, const char* parameter,
                                               const StringList& values)
{
  if (!m_pRecAPI)
    return false;
  const std::string id = MakeIdentifier(parameter);
  return !reportError(
      m_pRecAPI->recSetStringListParameter(object, ToRecObjectType(kind), id.c_str(), values));
}

// Failure is not reported, since compareParameter uses it as the test for whether a parameter is
// an array.
bool ProcessGeneration::GetArraySize(int kind, const char* object, const char* parameter, int& size)
{
  const std::string id = MakeIdentifier(parameter);
  return m_pRecAPI &&
         m_pRecAPI->recGetArraySize(object, ToRecObjectType(kind), id.c_str(), size) == 0;
}

// index counts from 0 here but from 1 in the engine, so index 0 asks for element 1. The next two
// functions do the same, while GetReference passes its index on unchanged.
bool ProcessGeneration::GetIntegerArrayElement(int kind, const char* object, const char* parameter,
                                               int index, int& value)
{
  if (!m_pRecAPI)
    return false;
  const std::string id    = MakeIdentifier(parameter);
  bool              isSet = false;
  return !reportError(m_pRecAPI->recGetIntegerArrayElement(object, ToRecObjectType(kind),
                                                           id.c_str(), index + 1, value, isSet)) &&
         isSet;
}

bool ProcessGeneration::GetDoubleArrayElement(int kind, const char* object, const char* parameter,
                                              int index, double& value)
{
  if (!m_pRecAPI)
    return false;
  const std::string id    = MakeIdentifier(parameter);
  bool              isSet = false;
  return !reportError(m_pRecAPI->recGetDoubleArrayElement(object, ToRecObjectType(kind), id.c_str(),
                                                          index + 1, value, isSet)) &&
         isSet;
}

// An empty element counts as not set, so readArray ends a string array at its first empty text.
bool ProcessGeneration::GetStringArrayElement(int kind, const char* object, const char* parameter,
                                              int index, std::string& value)
{
  value.clear();
  if (!m_pRecAPI)
    return false;
  const std::string id = MakeIdentifier(parameter);
  return !reportError(m_pRecAPI->recGetStringArrayElement(object, ToRecObjectType(kind), id.c_str(),
                                                          index + 1, value)) &&
         !value.empty();
}

// Common loop of the three typed array getters below, each of which passes its element reader as
// read. The engine's size drives the loop; expected goes only to CheckVectorSize, which decides
// the result. As the template is defined in this source file, other sources should go through
// those getters.
template <class T, class Read>
bool ProcessGeneration::readArray(int kind, const char* object, const char* parameter, int expected,
                                  std::vector<T>& values, Read&& read)
{
  values.clear();
  if (!m_pRecAPI)
    return false;
  int size = -1;
  if (GetArraySize(kind, object, parameter, size) && size > 0)
    for (int i = 0; i < size; ++i)
    {
      T value{};
      // Stops instead of skipping, so that positions in values stay the positions in the array:
      // with five elements and the third one unset, values holds the first two.
      if (!read(i, value))
        break;
      values.push_back(value);
    }
  return CheckVectorSize(parameter, expected, static_cast<int>(values.size()));
}

bool ProcessGeneration::GetIntegerArray(int kind, const char* object, const char* parameter,
                                        int expected, std::vector<int>& values)
{
  return readArray(kind, object, parameter, expected, values,
                   [&](int i, int& v)
                   { return GetIntegerArrayElement(kind, object, parameter, i, v); });
}

bool ProcessGeneration::GetDoubleArray(int kind, const char* object, const char* parameter,
                                       int expected, std::vector<double>& values)
{
  return readArray(kind, object, parameter, expected, values,
                   [&](int i, double& v)
                   { return GetDoubleArrayElement(kind, object, parameter, i, v); });
}

bool ProcessGeneration::GetStringArray(int kind, const char* object, const char* parameter,
                                       int expected, StringList& values)
{
  return readArray(kind, object, parameter, expected, values,
                   [&](int i, std::string& v)
                   { return GetStringArrayElement(kind, object, parameter, i, v); });
}

// Fetches the whole list in one call, where GetStringArray goes element by element. values is
// handed to the engine as it is; GetListAsText empties it beforehand.
bool ProcessGeneration::GetStringList(int kind, const char* object, const char* parameter,
                                      StringList& values)
{
  if (!m_pRecAPI)
    return false;
  const std::string id = MakeIdentifier(parameter);
  return !reportError(
      m_pRecAPI->recGetStringListParameter(object, ToRecObjectType(kind), id.c_str(), values));
}

bool ProcessGeneration::GetReferenceCount(int kind, const char* object, const char* parameter,
                                          int& count)
{
  count = 0;
  if (!m_pRecAPI)
    return false;
  const std::string id = MakeIdentifier(parameter);
  return !reportError(
      m_pRecAPI->recGetReferenceCount(object, ToRecObjectType(kind), id.c_str(), count));
}

// A reference is a pair of texts. Both are read into locals, so first and second keep their old
// contents when the call fails.
bool ProcessGeneration::GetReference(int kind, const char* object, const char* parameter, int index,
                                     std::string& first, std::string& second)
{
  if (!m_pRecAPI)
    return false;
  const std::string id = MakeIdentifier(parameter);
  std::string       a, b;
  if (reportError(
          m_pRecAPI->recGetReference(object, ToRecObjectType(kind), id.c_str(), index, a, b)))
    return false;
  first  = a;
  second = b;
  return true;
}

// Collects the references of an operation; the kind is fixed at 4. It appends without clearing, so
// callers pass empty lists. True then means at least one pair, which compareReferencePair and
// GetFirstReference rely on when they take the first entry.
bool ProcessGeneration::GetReferences(const char* object, const char* parameter, StringList& firsts,
                                      StringList& seconds)
{
  int count = 0;
  if (!GetReferenceCount(4, object, parameter, count) || count <= 0)
    return false;
  for (int i = 0; i < count; ++i)
  {
    std::string first, second;
    // An unreadable reference is left out of both lists, which keeps them paired but moves later
    // entries up: if the second of three cannot be read, the third ends up at index 1.
    if (!GetReference(4, object, parameter, i, first, second))
      continue;
    firsts.push_back(first);
    seconds.push_back(second);
  }
  return !firsts.empty() && firsts.size() == seconds.size();
}

// Gives the first reference that can be read, which need not be the engine's index 0.
bool ProcessGeneration::GetFirstReference(const char* object, const char* parameter,
                                          std::string& first, std::string& second)
{
  StringList firsts, seconds;
  if (!GetReferences(object, parameter, firsts, seconds))
    return false;
  first  = firsts.front();
  second = seconds.front();
  return true;
}

// single is read as well as written: its value goes to the engine call as the starting value, and
// both outputs change only on success. Callers therefore set it before the call, to true
// throughout these sources.
bool ProcessGeneration::GetReferenceInfo(int kind, const char* object, const char* parameter,
                                         std::string& typeName, bool& single)
{
  if (!m_pRecAPI)
    return false;
  const std::string id = MakeIdentifier(parameter);
  std::string       type;
  bool              one = single;
  if (m_pRecAPI->recGetReferenceInfo(object, ToRecObjectType(kind), id.c_str(), type, one) != 0)
    return false;
  typeName = type;
  single   = one;
  return true;
}

// Reads straight into point, so a failure at Y leaves X already replaced. Use point only when this
// returns true.
bool ProcessGeneration::GetPosition(int kind, const char* object, Math::Point3& point)
{
  for (int i = 0; i < 3; ++i)
    if (!GetDoubleParameter(kind, object, kPosition[i], point[i]))
      return false;
  return true;
}

// Writes one coordinate at a time and stops at the first failure; coordinates written before it
// stay in the engine.
bool ProcessGeneration::SetPosition(int kind, const char* object, const Math::Point3& point)
{
  for (int i = 0; i < 3; ++i)
    if (!SetDoubleParameter(kind, object, kPosition[i], point[i]))
      return false;
  return true;
}

// The vector is returned as stored, with no change of sign, unlike GetOrientationD.
bool ProcessGeneration::GetOrientationL(int kind, const char* object, Math::Vector3& vector)
{
  for (int i = 0; i < 3; ++i)
    if (!GetDoubleParameter(kind, object, kOrientationL[i], vector[i]))
      return false;
  return true;
}

bool ProcessGeneration::GetOrientationD(int kind, const char* object, Math::Vector3& vector)
{
  // The engine keeps the direction from the feature into the tool; the library works with the
  // tool axis pointing the other way.
  Math::Vector3 stored;
  // Collected in a local first, so vector stays untouched unless all three components can be read.
  for (int i = 0; i < 3; ++i)
    if (!GetDoubleParameter(kind, object, kOrientationD[i], stored[i]))
      return false;
  vector = Math::Vector3(-stored.X(), -stored.Y(), -stored.Z());
  return true;
}

// Reverses the sign just as GetOrientationD does, so a direction comes back as it was written: (0,
// 0, 1) is stored as (0, 0, -1). The two must change together, and DirectionFilter depends on the
// same sign.
bool ProcessGeneration::SetOrientationD(int kind, const char* object, const Math::Vector3& vector)
{
  for (int i = 0; i < 3; ++i)
    if (!SetDoubleParameter(kind, object, kOrientationD[i], -vector[i]))
      return false;
  return true;
}

// The key is the prefix, a dot and the name; only the name goes through MakeIdentifier. A refusal
// by the engine comes back as false without a report. SetMaterial works the same way.
bool ProcessGeneration::SetMachine(const UString& prefix, const UString& name)
{
  const std::string key = prefix.to_locale() + "." + MakeIdentifier(name.to_locale().c_str());
  return m_pRecAPI && m_pRecAPI->recSetMachine(key.c_str()) == 0;
}

bool ProcessGeneration::SetMaterial(const UString& prefix, const UString& name)
{
  const std::string key = prefix.to_locale() + "." + MakeIdentifier(name.to_locale().c_str());
  return m_pRecAPI && m_pRecAPI->recSetMaterial(key.c_str()) == 0;
}

bool ProcessGeneration::SetToolUsageCount(const char* tool, int count)
{
  return m_pRecAPI && m_pRecAPI->recSetToolUsageCount(tool, count) == 0;
}

bool ProcessGeneration::LinkObjects(const char* first, const char* second)
{
  return m_pRecAPI && !reportError(m_pRecAPI->recLinkObjects(first, second));
}

// type is the engine's own type number and is not converted by ToRecObjectType: 2 fills the
// feature classes, any other number the tool classes. Needs the engine pointer to be set.
bool ProcessGeneration::fillClassCache(int type)
{
  StringList names;
  if (reportError(m_pRecAPI->recGetClassNames(type, names)))
    return false;
  for (const std::string& name : names)
    if (type == 2)
      m_featureClasses.insert(name);
    else
      m_toolClasses.insert(name);
  return true;
}

// The names are fetched on first use and kept. The engine is asked again only while the set is
// empty, so a failed fetch is retried on the next call. A class is known under its name as given
// or as an identifier, the two forms CreateObject tries.
bool ProcessGeneration::IsFeatureClassKnown(const UString& className)
{
  if (m_featureClasses.empty())
    fillClassCache(2);
  const std::string cls = className.to_locale();
  return m_featureClasses.count(cls) != 0 || m_featureClasses.count(MakeIdentifier(cls.c_str()));
}

// Same scheme with engine type 5 and its own set; a null name is looked up as an empty text.
bool ProcessGeneration::IsToolClassKnown(const char* className)
{
  if (m_toolClasses.empty())
    fillClassCache(5);
  const std::string cls = className ? className : "";
  return m_toolClasses.count(cls) != 0 || m_toolClasses.count(MakeIdentifier(cls.c_str()));
}

// Maps parameter names to value type codes, the basis for the comparisons and the text functions.
// Entries are added without clearing the map. A parameter whose information cannot be read is left
// out and the result is still true; only a missing engine or a failed count gives false.
bool ProcessGeneration::ListParameters(int kind, const char* object, ParameterMap& parameters)
{
  if (!m_pRecAPI)
    return false;
  const int type  = ToRecObjectType(kind);
  int       count = 0;
  if (reportError(m_pRecAPI->recGetParameterCount(object, type, count)))
    return false;
  for (int i = 0; i < count; ++i)
  {
    std::string name;
    int         access = -1, valueType = 0;
    if (reportError(m_pRecAPI->recGetParameterInfo(object, type, i, name, access, valueType)))
      continue;
    // Access level 2 and above are the engine's own book-keeping (the set an operation is in).
    if (valueType != 0 && access < 2 && name != "comment")
      parameters[name] = ToParameterValueType(valueType);
  }
  return true;
}

// Other kinds get the list of ListParameters unchanged. For operations (kind 4) the placement
// parameters are taken out and the non-cutting references are merged into one entry, so
// CompareOperations does not compare them one by one.
bool ProcessGeneration::ListOperationParameters(int kind, const char* object,
                                                ParameterMap& parameters)
{
  const bool listed = ListParameters(kind, object, parameters);
  if (!listed || kind != 4)
    return listed;
  for (const char* name : kPlacement)
    parameters.erase(name);
  bool nonCutting = false;
  for (auto it = parameters.begin(); it != parameters.end();)
  {
    // Only references are asked for their type name. "Ncm" has to match the whole name, while the
    // other three may occur anywhere in it.
    std::string type;
    bool        single = true;
    if (it->second == kReference && GetReferenceInfo(4, object, it->first.c_str(), type, single) &&
        (type == "Ncm" || type.find("EngRetData") != std::string::npos ||
         type.find("AppDepData") != std::string::npos ||
         type.find("TravData") != std::string::npos))
    {
      // erase returns the entry after the removed one, so the iterator must not be advanced again
      // in this branch.
      it         = parameters.erase(it);
      nonCutting = true;
    }
    else
      ++it;
  }
  // Added after the loop so that the walk does not visit it. Whether one reference was removed or
  // ten, a single entry results, typed as a reference so that walkParameters hands it to
  // compareReferencePair.
  if (nonCutting)
    parameters[kNonCuttingList] = kReference;
  return true;
}

// Keys the integer value of each parameter by its UnitField attribute. Parameters without a field
// or a set value are passed over; when two share a field, the one visited later wins. False when
// nothing was collected.
bool ProcessGeneration::GetUnitFieldValues(int kind, const char* object,
                                           std::map<std::string, int>& values)
{
  ParameterMap parameters;
  if (!ListOperationParameters(kind, object, parameters))
    return false;
  for (const auto& [name, type] : parameters)
  {
    std::string field;
    int         value = 0;
    if (GetParameterUnitField(kind, object, name.c_str(), field) && !field.empty() &&
        GetIntegerParameter(kind, object, name.c_str(), value))
      values[field] = value;
  }
  return !values.empty();
}

// Chooses the tolerance by the parameter's Unit attribute. With a length tolerance of 1e-8,
// lengths and angles get 1e-4 and units not named here 1e-8. Without the attribute, operations
// (kind 4) get the scaled value and other kinds the plain one.
double ProcessGeneration::GetParameterTolerance(int kind, const char* object, const char* parameter)
{
  const double length = EQ_ask_length_tolerance();
  std::string  unit;
  if (GetParameterAttribute(kind, object, parameter, "Unit", unit))
  {
    if (unit == "Qiv.Length" || unit == "Qiv.Angle")
      return length * kUnitScale;
    // An area grows with the square of a length, so the factor is applied twice: a squared
    // tolerance of 1e-16 becomes 1e-8, which is the square of 1e-4.
    if (unit == "Qiv.Area")
      return EQ_ask_length_squared_tolerance() * kUnitScale * kUnitScale;
    return length;
  }
  return kind == 4 ? length * kUnitScale : length;
}

// Without base the result is the type name the engine gives for the reference parameter itself;
// with base the first object it refers to decides. On failure typeName is left empty.
bool ProcessGeneration::GetParameterTypeName(int kind, const char* object, const char* parameter,
                                             std::string& typeName, bool base)
{
  typeName.clear();
  bool        single = true;
  std::string type;
  if (!GetReferenceInfo(kind, object, parameter, type, single) || type.empty())
    return false;
  if (base)
  {
    // What kind of object the parameter holds (a cycle, a user-defined event, ...): the class the
    // class of the object it refers to derives from.
    std::string object1, cls, value;
    // The second text of the reference serves as the class name. The pointer needs no test here,
    // because GetReferenceInfo has returned true and does so only with an engine.
    if (!GetReference(kind, object, parameter, 0, object1, cls) ||
        m_pRecAPI->recGetClassAttribute(9, cls.c_str(), "Base", value) != 0 || value.empty())
      return false;
    type = value;
  }
  typeName = type;
  return true;
}

// Lists the parameters first to learn the value type, searching under the MakeIdentifier form of
// the name. Types other than integer, double and string give false, and so does a parameter that
// is not set.
bool ProcessGeneration::GetValueText(int kind, const char* object, const char* parameter,
                                     std::string& text)
{
  text.clear();
  ParameterMap parameters;
  if (!ListParameters(kind, object, parameters))
    return false;
  const auto it = parameters.find(MakeIdentifier(parameter));
  if (it == parameters.end())
    return false;
  switch (it->second)
  {
  case 1:
  {
    int value = 0;
    if (!GetIntegerParameter(kind, object, parameter, value))
      return false;
    text = std::to_string(value);
    return true;
  }
  case 2:
  {
    double value = 0.0;
    if (!GetDoubleParameter(kind, object, parameter, value))
      return false;
    char buffer[32];
    // Seventeen significant digits are enough to read back exactly the same double, so 0.1 becomes
    // 0.10000000000000001. The longest such text has 24 characters and fits the buffer with its
    // end mark.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    text = buffer;
    return true;
  }
  case 3:
    return GetStringParameter(kind, object, parameter, text);
  default:
    return false;
  }
}

// Counterpart of GetValueText for lists: string lists come back as they are, and integers 3 and 7
// become "3" and "7". Doubles, plain strings and references give false, as does an empty string
// list.
bool ProcessGeneration::GetListAsText(int kind, const char* object, const char* parameter,
                                      StringList& texts)
{
  texts.clear();
  ParameterMap parameters;
  if (!ListParameters(kind, object, parameters))
    return false;
  const auto it = parameters.find(MakeIdentifier(parameter));
  if (it == parameters.end())
    return false;
  if (it->second == 5)
    return GetStringList(kind, object, parameter, texts) && !texts.empty();
  if (it->second == 4 || it->second == 1)
  {
    std::vector<int> values;
    if (!GetIntegerArray(kind, object, parameter, 0, values))
      return false;
    for (int v : values)
      texts.push_back(std::to_string(v));
    return true;
  }
  return false;
}
} // namespace Vorn::Cam
