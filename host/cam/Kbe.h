#pragma once
// Rule-language values of objects: what the host's knowledge engine knows of a part object
// (a feature record, a CAM object) as named, typed values, read by the CAM_KBE_ calls.
//
// The knowledge engine itself is outside this host; its instances are a table per object that a
// session (a test, an import of rule results) fills: object -> {name: (value class, value)}, with
// the flag whether the object carries CAM parameters. Value classes are the instance model's ids
// below. Names compare exactly. The table lives for the session and is not stored in parts.

#include "sys/Types.h"
#include "sys/UString.h"

#include <map>
#include <string>
#include <vector>

class PARAM;

inline constexpr int Vorn_IM_BooleanInstanceValueClassId    = 1;
inline constexpr int Vorn_IM_IntegerInstanceValueClassId    = 2;
inline constexpr int Vorn_IM_NumberInstanceValueClassId     = 3;
inline constexpr int Vorn_IM_StringInstanceValueClassId     = 4;
inline constexpr int Vorn_IM_StringListInstanceValueClassId = 5;

namespace Vorn::Cam::Kbe
{
struct Value
{
  int                  classId = Vorn_IM_StringInstanceValueClassId;
  bool                 logical = false;
  int                  integer = 0;
  double               number  = 0.0;
  UString              text;
  std::vector<UString> list;

  static Value Bool(bool v);
  static Value Int(int v);
  static Value Number(double v);
  static Value String(const UString& v);
  static Value StringList(std::vector<UString> v);
  // The value as the rule language prints it ("true", "12", "2.5", the text, "{a, b}").
  UString ToText() const;
};

// Gives the object an instance (keeps its values when it has one).
void SetInstance(tag_t object, bool hasCamParams);
// Sets a value (the object gets an instance when it has none).
void SetAttribute(tag_t object, const char* name, const Value& value);
void RemoveInstance(tag_t object);
// Records the formula the rule language gives a CAM object's parameter, under the parameter's
// rule-language name (an empty formula removes it).
void SetFormula(tag_t object, const std::string& kbeName, const UString& formula);
void Clear();
// The labels callers passed to CAM_KBE_ask_im_instance_of_obj, in call order.
const std::vector<std::string>& AskedLabels();
} // namespace Vorn::Cam::Kbe

struct CAM_KBE_instance_s;

// The object's instance or null; label names the caller (kept for diagnostics).
const CAM_KBE_instance_s* CAM_KBE_ask_im_instance_of_obj(tag_t object, const char* label);
bool                      CAM_KBE_ask_cam_params_exists(tag_t object);
// True and the value class when the object has a value of that name.
bool CAM_KBE_ask_attr_type(tag_t object, const char* name, int* valueClassId);
bool CAM_KBE_has_attribute(tag_t object, const char* name);
// Names and values (as text) of all values of the object, in the order first set; the count.
int CAM_KBE_ask_all_attributes(tag_t object, std::vector<Vorn::UString>& names,
                               std::vector<Vorn::UString>& values);

// Typed readers: true and the value when the object has a value of that name and class; the
// output is untouched otherwise. The string is a SM_alloc'd UTF-8 copy the caller frees (SM_free).
bool CAM_KBE_ask_bool_attr_value(tag_t object, const char* name, bool* value);
bool CAM_KBE_ask_int_attr_value(tag_t object, const char* name, int* value);
bool CAM_KBE_ask_dbl_attr_value(tag_t object, const char* name, double* value);
bool CAM_KBE_ask_string_attr_value(tag_t object, const char* name, char** value);
bool CAM_KBE_ask_string_list_attr_value(tag_t object, const char* name,
                                        std::vector<Vorn::UString>& value);

// Parameters in the rule language. A parameter is exposable to the rule language when its
// class shows it (a visible row of the class's table); its rule-language name is its name with
// blanks as '_' ("Cut Depth" is Cut_Depth). False (name untouched) for an index the class lacks.
bool CAM_KBE_is_exposable_in_context(const PARAM* object, int index);
bool PARAM_ask_kbe_name_of_index(const PARAM* object, int index, Vorn::UString* name);
// Exposed to the knowledge engine: exposable, and the row does not keep rules out
// (ParamDescriptor::kbeExposed).
bool PARAM_is_index_kbe_exposed(const PARAM* object, int index);
// The value in effect of the parameter whose rule-language name is kbeName, as the rule language
// prints it ("3", "2.5", "SYS_CL_TIP", "true"; lists "{a, b}"); false (value untouched) when no
// parameter of the object has that name or it holds no value of a printable kind.
bool PARAM_ask_value_from_kbe_name(const PARAM* object, const Vorn::UString& kbeName,
                                   Vorn::UString* value);
// The formulas of the object's parameters by rule-language name; empty when it has none.
std::map<std::string, Vorn::UString> CAM_KBE_ask_formula(tag_t object);

// Rules on a CAM object's parameters. A rule is a text of the rule language that gives the
// parameter of that rule-language name its value; its type says how the text is read. The rule is
// kept as the parameter's formula (CAM_KBE_ask_formula).
enum KBL_rule_type_t : int
{
  KBL_rule_type_boolean = 0, // "true", "false", "1" or "0"
  KBL_rule_type_integer = 2,
  KBL_rule_type_list    = 3, // any text
  KBL_rule_type_number  = 5,
  KBL_rule_type_vector  = 6, // three numbers, separated by blanks or commas
  KBL_rule_type_string  = 7, // any text
  KBL_rule_type_point   = 8, // three numbers, separated by blanks or commas
};
// False, nothing kept, for a null object, a name none of its parameters has, an unknown type, or
// a text the type cannot read (a number that is not one, a point of two coordinates).
bool CAM_KBE_set_rule(PARAM* object, const Vorn::UString& kbeName, int ruleType,
                      const Vorn::UString& text);

// The callback record of a parameter whose value the host computes for the rule language (a feed
// or an object tag shown as a point or a list); its type is the parameter type code the rule
// language sees. Null for a parameter without one (ParamDescriptor::kbeCallbackType 0).
struct PARAM_cb_s
{
  int type = 0;
};
const PARAM_cb_s* PARAM_ask_cb_by_index(const PARAM* object, int index);
int               PARAM_cb_ask_type(const PARAM_cb_s* callback);
