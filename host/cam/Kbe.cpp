/*
 * Keeps named, typed values and rule formulas per object tag in one table for the process, and
 * answers the CAM_KBE_ and PARAM_ queries from it. The Set calls fill the table; the typed readers
 * look a value up by tag, name and class. The parameter queries start from a PARAM's descriptor
 * rows instead, turn row names into rule-language names and print stored values through the same
 * Value type, so attributes and parameters read alike. A rule is checked against its type before
 * its text is kept as a formula.
 */
#include "cam/Kbe.h"

#include "cam/Param.h"
#include "sys/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <utility>

struct CAM_KBE_instance_s
{
  bool                                                       camParams = false;
  // A vector rather than a map, because CAM_KBE_ask_all_attributes reports values in the order
  // they were first set. SetAttribute keeps the names unique.
  std::vector<std::pair<std::string, Vorn::Cam::Kbe::Value>> values;

  // The pointer leads into the vector, so it holds only until another attribute is added or the
  // instance is removed.
  const Vorn::Cam::Kbe::Value* Find(const char* name) const
  {
    if (!name)
      return nullptr;
    for (const auto& [n, v] : values)
      if (n == name)
        return &v;
    return nullptr;
  }
};

namespace
{
struct Table
{
  std::map<tag_t, CAM_KBE_instance_s>                   instances;
  std::vector<std::string>                              labels;
  // Kept apart from the instances: recording a formula does not give the object an instance, and
  // CAM_KBE_has_attribute does not see formulas.
  std::map<tag_t, std::map<std::string, Vorn::UString>> formulas;
};

// Built on the first call, so code running during static initialisation can use it too.
Table& table()
{
  static Table t;
  return t;
}

const CAM_KBE_instance_s* find(tag_t object)
{
  auto it = table().instances.find(object);
  return it == table().instances.end() ? nullptr : &it->second;
}

// The class has to match exactly, with no conversion: an attribute set with Value::Int(3) is not
// found by CAM_KBE_ask_dbl_attr_value.
const Vorn::Cam::Kbe::Value* findValue(tag_t object, const char* name, int classId)
{
  const CAM_KBE_instance_s*    i = find(object);
  const Vorn::Cam::Kbe::Value* v = i ? i->Find(name) : nullptr;
  return v && v->classId == classId ? v : nullptr;
}
} // namespace

namespace Vorn::Cam::Kbe
{
Value Value::Bool(bool v)
{
  Value x;
  x.classId = Vorn_IM_BooleanInstanceValueClassId;
  x.logical = v;
  return x;
}

Value Value::Int(int v)
{
  Value x;
  x.classId = Vorn_IM_IntegerInstanceValueClassId;
  x.integer = v;
  return x;
}

Value Value::Number(double v)
{
  Value x;
  x.classId = Vorn_IM_NumberInstanceValueClassId;
  x.number  = v;
  return x;
}

Value Value::String(const UString& v)
{
  Value x;
  x.classId = Vorn_IM_StringInstanceValueClassId;
  x.text    = v;
  return x;
}

Value Value::StringList(std::vector<UString> v)
{
  Value x;
  x.classId = Vorn_IM_StringListInstanceValueClassId;
  x.list    = std::move(v);
  return x;
}

UString Value::ToText() const
{
  switch (classId)
  {
  case Vorn_IM_BooleanInstanceValueClassId:
    return UString(logical ? "true" : "false");
  case Vorn_IM_IntegerInstanceValueClassId:
    return UString::Format("%d", integer);
  // Fifteen significant digits hide binary rounding: 0.1 prints as "0.1", and 3.0 prints as "3",
  // just like an integer.
  case Vorn_IM_NumberInstanceValueClassId:
    return UString::Format("%.15g", number);
  case Vorn_IM_StringListInstanceValueClassId:
  {
    std::string s = "{";
    // The separator goes before each element but the first, so an empty list prints as "{}".
    for (std::size_t i = 0; i < list.size(); ++i)
      s += (i ? ", " : "") + list[i].str();
    return UString(s + "}");
  }
  default:
    return text;
  }
}

void SetInstance(tag_t object, bool hasCamParams)
{
  // Only the flag is overwritten; an entry is created when the tag has none.
  table().instances[object].camParams = hasCamParams;
}

void SetAttribute(tag_t object, const char* name, const Value& value)
{
  if (!name)
    return;
  CAM_KBE_instance_s& i = table().instances[object];
  for (auto& [n, v] : i.values)
    if (n == name)
    {
      // The whole value is replaced, its class included, so an attribute can change from integer
      // to text while keeping its place in the order.
      v = value;
      return;
    }
  i.values.emplace_back(name, value);
}

void RemoveInstance(tag_t object)
{
  // Formulas go as well, since they are filed under the same tag in their own map.
  table().instances.erase(object);
  table().formulas.erase(object);
}

void SetFormula(tag_t object, const std::string& kbeName, const UString& formula)
{
  if (formula.empty())
    table().formulas[object].erase(kbeName);
  else
    table().formulas[object][kbeName] = formula;
}

void Clear()
{
  table().instances.clear();
  table().labels.clear();
  table().formulas.clear();
}

const std::vector<std::string>& AskedLabels()
{
  return table().labels;
}
} // namespace Vorn::Cam::Kbe

const CAM_KBE_instance_s* CAM_KBE_ask_im_instance_of_obj(tag_t object, const char* label)
{
  // The label is recorded before the lookup, so a question about a null or unknown object is
  // listed too. A null label is listed as an empty string.
  table().labels.emplace_back(label ? label : "");
  return object == NULL_TAG ? nullptr : find(object);
}

bool CAM_KBE_ask_cam_params_exists(tag_t object)
{
  const CAM_KBE_instance_s* i = find(object);
  // An instance alone is not enough: one created by SetAttribute has the flag false until
  // SetInstance sets it.
  return i && i->camParams;
}

bool CAM_KBE_ask_attr_type(tag_t object, const char* name, int* valueClassId)
{
  const CAM_KBE_instance_s*    i = find(object);
  const Vorn::Cam::Kbe::Value* v = i ? i->Find(name) : nullptr;
  if (v && valueClassId)
    *valueClassId = v->classId;
  return v != nullptr;
}

bool CAM_KBE_has_attribute(tag_t object, const char* name)
{
  const CAM_KBE_instance_s* i = find(object);
  return i && i->Find(name);
}

int CAM_KBE_ask_all_attributes(tag_t object, std::vector<Vorn::UString>& names,
                               std::vector<Vorn::UString>& values)
{
  const CAM_KBE_instance_s* i = find(object);
  if (!i)
    return 0;
  // Entries are appended and the caller's vectors are not cleared, so the returned count covers
  // this call's additions and not the vectors' full size.
  for (const auto& [n, v] : i->values)
  {
    names.emplace_back(n);
    values.push_back(v.ToText());
  }
  return static_cast<int>(i->values.size());
}

bool CAM_KBE_ask_bool_attr_value(tag_t object, const char* name, bool* value)
{
  const auto* v = findValue(object, name, Vorn_IM_BooleanInstanceValueClassId);
  // With a null output the reader still tells whether a value of this name and class exists. The
  // other scalar readers and the string reader work the same way.
  if (v && value)
    *value = v->logical;
  return v != nullptr;
}

bool CAM_KBE_ask_int_attr_value(tag_t object, const char* name, int* value)
{
  const auto* v = findValue(object, name, Vorn_IM_IntegerInstanceValueClassId);
  if (v && value)
    *value = v->integer;
  return v != nullptr;
}

bool CAM_KBE_ask_dbl_attr_value(tag_t object, const char* name, double* value)
{
  const auto* v = findValue(object, name, Vorn_IM_NumberInstanceValueClassId);
  if (v && value)
    *value = v->number;
  return v != nullptr;
}

bool CAM_KBE_ask_string_attr_value(tag_t object, const char* name, char** value)
{
  const auto* v = findValue(object, name, Vorn_IM_StringInstanceValueClassId);
  // The copy is made only when there is somewhere to put it, so a call with a null output leaves
  // nothing to free.
  if (v && value)
    *value = SM_string_copy(v->text.utf8());
  return v != nullptr;
}

bool CAM_KBE_ask_string_list_attr_value(tag_t object, const char* name,
                                        std::vector<Vorn::UString>& value)
{
  const auto* v = findValue(object, name, Vorn_IM_StringListInstanceValueClassId);
  if (v)
    value = v->list;
  return v != nullptr;
}

bool CAM_KBE_is_exposable_in_context(const PARAM* object, int index)
{
  const Vorn::CamHost::ParamDescriptor* row = object ? object->ask_descriptor(index) : nullptr;
  return row && row->visible;
}

bool PARAM_ask_kbe_name_of_index(const PARAM* object, int index, Vorn::UString* name)
{
  const Vorn::CamHost::ParamDescriptor* row = object ? object->ask_descriptor(index) : nullptr;
  if (!row || !name)
    return false;
  std::string text = row->name;
  std::replace(text.begin(), text.end(), ' ', '_');
  *name = Vorn::UString(text);
  return true;
}

// Returns a copy, which later SetFormula or Clear calls do not change.
std::map<std::string, Vorn::UString> CAM_KBE_ask_formula(tag_t object)
{
  const auto it = table().formulas.find(object);
  return it == table().formulas.end() ? std::map<std::string, Vorn::UString>{} : it->second;
}

bool PARAM_is_index_kbe_exposed(const PARAM* object, int index)
{
  const Vorn::CamHost::ParamDescriptor* row = object ? object->ask_descriptor(index) : nullptr;
  return row && row->visible && row->kbeExposed;
}

bool PARAM_ask_value_from_kbe_name(const PARAM* object, const Vorn::UString& kbeName,
                                   Vorn::UString* value)
{
  using namespace Vorn::CamHost;
  if (!object || !value)
    return false;
  for (const int index : object->ask_indices())
  {
    Vorn::UString name;
    // Names are compared in rule-language form, "Cut_Depth" and not "Cut Depth". If two rows give
    // the same name, the first in ask_indices order decides.
    if (!PARAM_ask_kbe_name_of_index(object, index, &name) || name != kbeName)
      continue;
    ParamValue stored;
    // Once the name has matched, a missing value ends the search; later indices are not tried.
    if (!object->ask_value(index, &stored))
      return false;
    Vorn::Cam::Kbe::Value v;
    // The descriptor can be used without a null test because the name lookup above succeeds only
    // when this index has a row.
    switch (object->ask_descriptor(index)->type)
    {
    case kParamLogical:
      if (stored.ints.empty())
        return false;
      // Logicals are stored as integers, and any nonzero one prints as "true".
      v = Vorn::Cam::Kbe::Value::Bool(stored.ints.front() != 0);
      break;
    case kParamInteger:
      if (stored.ints.empty())
        return false;
      v = Vorn::Cam::Kbe::Value::Int(stored.ints.front());
      break;
    case kParamFeed:
    case kParamDouble:
    case kParamDoubleUnit:
      if (stored.doubles.empty())
        return false;
      // Feeds and both kinds of double print their first number alone; a feed's further content
      // does not show in the text.
      v = Vorn::Cam::Kbe::Value::Number(stored.doubles.front());
      break;
    case kParamText:
      if (stored.strings.empty())
        return false;
      v = Vorn::Cam::Kbe::Value::String(stored.strings.front());
      break;
    case kParamTextList:
      // An empty list is a value here and prints as "{}", whereas the other kinds answer false
      // when nothing is stored.
      v = Vorn::Cam::Kbe::Value::StringList(stored.strings);
      break;
    default:
      return false;
    }
    *value = v.ToText();
    return true;
  }
  return false;
}

namespace
{
// The text read whole as a number (blanks around it allowed).
bool readsAsNumber(const std::string& text, double* value)
{
  char*        end    = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  // strtod leaves end at the start when it found no number, which rejects empty and blank texts.
  // What follows the number may only be blanks or tabs: "2.5 " passes, "2.5mm" and "12 3" do not.
  if (end == text.c_str())
    return false;
  while (*end == ' ' || *end == '\t')
    ++end;
  if (*end != '\0')
    return false;
  if (value)
    *value = number;
  return true;
}

bool readsAsThreeNumbers(std::string text)
{
  // Commas become blanks, so "1,2,3" and "1, 2 3" both split into three words.
  std::replace(text.begin(), text.end(), ',', ' ');
  std::istringstream in(text);
  std::string        word;
  int                count = 0;
  // Stops at the first word that is no number or at a fourth one. "1 2" runs to the end with a
  // count of 2 and fails below.
  while (in >> word)
    if (!readsAsNumber(word, nullptr) || ++count > 3)
      return false;
  return count == 3;
}

bool readsAs(int ruleType, const std::string& text)
{
  double number = 0.0;
  switch (ruleType)
  {
  case KBL_rule_type_boolean:
    // Compared exactly: "True" or a text with blanks around it is refused.
    return text == "true" || text == "false" || text == "1" || text == "0";
  case KBL_rule_type_integer:
    // Judged by value and not by spelling, so "3.0" passes as an integer and "3.5" does not.
    return readsAsNumber(text, &number) && number == std::floor(number);
  case KBL_rule_type_number:
    return readsAsNumber(text, &number);
  case KBL_rule_type_vector:
  case KBL_rule_type_point:
    return readsAsThreeNumbers(text);
  case KBL_rule_type_list:
  case KBL_rule_type_string:
    return true;
  default:
    return false;
  }
}
} // namespace

bool CAM_KBE_set_rule(PARAM* object, const Vorn::UString& kbeName, int ruleType,
                      const Vorn::UString& text)
{
  // The text is checked before the name is looked up, so an unreadable rule leaves an earlier
  // formula in place. The parameter's stored value is not changed by a rule.
  if (!object || !readsAs(ruleType, text.str()))
    return false;
  for (const int index : object->ask_indices())
  {
    Vorn::UString name;
    if (PARAM_ask_kbe_name_of_index(object, index, &name) && name == kbeName)
    {
      Vorn::Cam::Kbe::SetFormula(object->Tag(), kbeName.str(), text);
      return true;
    }
  }
  return false;
}

const PARAM_cb_s* PARAM_ask_cb_by_index(const PARAM* object, int index)
{
  const Vorn::CamHost::ParamDescriptor* row = object ? object->ask_descriptor(index) : nullptr;
  if (!row || row->kbeCallbackType == 0)
    return nullptr;
  // One record per type code: the host's records say only how the value is seen.
  static std::map<int, PARAM_cb_s> records;
  // Map elements stay where they are when others are added, so pointers handed out earlier remain
  // valid. Parameters with the same type code share one record, so the pointer does not identify a
  // parameter.
  PARAM_cb_s&                      record = records[row->kbeCallbackType];
  record.type                             = row->kbeCallbackType;
  return &record;
}

int PARAM_cb_ask_type(const PARAM_cb_s* callback)
{
  return callback ? callback->type : 0;
}
