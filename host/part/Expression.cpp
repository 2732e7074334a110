/*
 * Creates, finds, reads and edits the named values of a part. The creating functions share one
 * helper, which checks the part and the name before it makes the object, and then fill in value
 * and unit themselves. Numbers stay in the expression's own unit: reading converts to the part's
 * default unit and editing converts back, so the two must remain inverse. Both classes are
 * registered during static initialisation, and creation has to wait until that is done.
 */
#include "part/Expression.h"

#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "sys/Error.h"

#include <cctype>
#include <cstdio>
#include <memory>

using namespace Vorn;
using namespace Vorn::OM;

int         EXP_expression::ThisClassId  = 0;
int         PARM_CONSTRAINT::ThisClassId = 0;
AttributeId EXP_expression::m_nameAttId, EXP_expression::m_typeAttId, EXP_expression::m_valueAttId,
    EXP_expression::m_unitAttId, EXP_expression::m_stringAttId;

namespace
{
void registerClasses()
{
  using E                                   = EXP_expression;
  // Static because the registrant is handed pointers to the rows. Their number is passed
  // separately below, so a new row means changing that 5 as well.
  static const AttributeDescription kRows[] = {
      {&E::ThisClassId, &E::m_nameAttId, "m_name", nullptr, nullptr, 1, Member<&E::m_name>(),
       kAttUString, TypeWord(kTypeUString), 0},
      {&E::ThisClassId, &E::m_typeAttId, "m_type", nullptr, nullptr, 2, Member<&E::m_type>(), 0,
       TypeWord(kTypeInteger), 0},
      {&E::ThisClassId, &E::m_valueAttId, "m_value", nullptr, nullptr, 3, Member<&E::m_value>(), 0,
       TypeWord(kTypeDouble), 0},
      {&E::ThisClassId, &E::m_unitAttId, "m_unit", nullptr, nullptr, 4, Member<&E::m_unit>(), 0,
       TypeWord(kTypeText), 0},
      {&E::ThisClassId, &E::m_stringAttId, "m_string", nullptr, nullptr, 5, Member<&E::m_string>(),
       kAttUString, TypeWord(kTypeUString), 0},
  };
  static const auto exp =
      std::make_unique<ClassRegistrant>(E::kClassName, 0, nullptr, &E::ThisClassId, 1, 0, nullptr,
                                        5, kRows, "RM_entity", "Vorn::EXP_expression", 0, nullptr,
                                        1, &CreateCallbackFor<E>, &SizeCallbackFor<E>, nullptr, 0);
  // Adds no rows of its own and names the expression class as its parent; m_evalFn has no row and
  // so is not described to the store.
  static const auto constraint = std::make_unique<ClassRegistrant>(
      PARM_CONSTRAINT::kClassName, 0, nullptr, &PARM_CONSTRAINT::ThisClassId, 2, 0, nullptr, 0,
      nullptr, E::kClassName, "Vorn::EXP_expression", 0, nullptr, 1,
      &CreateCallbackFor<PARM_CONSTRAINT>, &SizeCallbackFor<PARM_CONSTRAINT>, nullptr,
      kEmptyLayoutChecksum);
}

// Stands below the attribute ids because globals of one file are initialised in order, and the
// rows refer to those ids.
[[maybe_unused]] const bool kRegistered = (registerClasses(), true);

// "M_10" passes; "10M", "a-b", an empty name and null do not. The casts matter because the
// character tests are undefined for negative char values.
bool isIdentifier(const char* name)
{
  if (!name || !*name)
    return false;
  const auto first = static_cast<unsigned char>(name[0]);
  if (!std::isalpha(first) && first != '_')
    return false;
  for (const char* p = name; *p; ++p)
    if (const auto c = static_cast<unsigned char>(*p); !std::isalnum(c) && c != '_')
      return false;
  return true;
}

tag_t partOrWork(tag_t part)
{
  return part != NULL_TAG ? part : CONTEXT_ask_work_part();
}

// Every check comes before CreateObject, so a refused call leaves no half-made expression behind.
// The classId must be that of EXP_expression or a class derived from it, since the new object is
// cast without a test.
EXP_expression* create(tag_t part, const char* name, int classId)
{
  part = partOrWork(part);
  PART_ask_units(part); // raises for a tag that is not a part
  if (!isIdentifier(name))
    ERROR_RAISE(Attr::kErrorBadExpName, "\"%s\" is not a valid expression name", name ? name : "");
  if (EXP_generic_ask_exp_of_var(part, name, 0) != NULL_TAG)
    ERROR_RAISE(Attr::kErrorDuplicateExp, "the part already has an expression named %s", name);
  Part::Context::CoreContextStateSaver saver;
  Part::Context::SetWorkPart(part);
  auto* e   = static_cast<EXP_expression*>(ObjectFactory::CreateObject(classId, 1, nullptr));
  e->m_name = UString::FromUtf8(name);
  return e;
}

// Null means that no conversion applies, and callers then use m_value as it stands.
const Part::Unit* storedUnit(const EXP_expression* e)
{
  return e->m_unit.empty() ? nullptr : Part::Unit::Find(e->m_unit.c_str());
}

double storedStoredValue(const PARM_CONSTRAINT* c)
{
  return c->m_value;
}
} // namespace

tag_t EXP_create_exp(tag_t part, const char* name, double value, const char* unit)
{
  // The unit is looked up before the object is made, so an unknown one raises with nothing
  // created.
  const bool        dimensionless = !unit || !*unit;
  const Part::Unit* u             = dimensionless ? nullptr : Part::Unit::Find(unit);
  if (!dimensionless && !u)
    ERROR_RAISE(Attr::kErrorBadUnit, "unknown unit \"%s\"", unit);
  EXP_expression* e = create(part, name, EXP_expression::ThisClassId);
  e->m_value        = value;
  e->m_unit         = u ? u->Name() : "";
  return e->Tag();
}

tag_t EXP_create_string_exp(tag_t part, const char* name, const UString& value)
{
  EXP_expression* e = create(part, name, EXP_expression::ThisClassId);
  e->m_type         = EXP_expression::kString;
  e->m_string       = value;
  return e->Tag();
}

tag_t PARM_CONSTRAINT_create(tag_t part, const char* name, double kernelValue)
{
  EXP_expression* e = create(part, name, PARM_CONSTRAINT::ThisClassId);
  e->m_value        = kernelValue;
  // The fixed unit lets the ordinary reading functions convert a constraint too: 0.025 reads as 25
  // in a millimetre part, while the default evaluation function still answers 0.025.
  e->m_unit         = "m";
  return e->Tag();
}

tag_t EXP_generic_ask_exp_of_var(tag_t part, const char* name, int)
{
  if (!name)
    return NULL_TAG;
  // A linear search over the part's expressions, repeated by each creation to keep names unique,
  // so making many expressions in one part costs quadratic time.
  for (tag_t t : EXP_ask_exps_of_part(partOrWork(part)))
    if (EXP_ask_exp_of_tag(t)->m_name.str() == name)
      return t;
  return NULL_TAG;
}

std::vector<tag_t> EXP_ask_exps_of_part(tag_t part)
{
  return PART_cycle_objects(partOrWork(part), EXP_expression::ThisClassId);
}

EXP_expression* EXP_ask_exp_of_tag(tag_t expression)
{
  // The cast also turns an object of another class into null, so callers can pass a tag of unknown
  // kind and test the result.
  return dynamic_cast<EXP_expression*>(TAG_ask_pointer_of_tag(expression));
}

UString EXP_ask_name(const EXP_expression* expression)
{
  return expression ? expression->m_name : UString();
}

double EXP_ask_value_of_exp(const EXP_expression* expression)
{
  if (!expression || expression->m_type != EXP_expression::kNumber)
    return 0.0;
  const Part::Unit* u = storedUnit(expression);
  if (!u)
    return expression->m_value;
  // The target unit is looked up at each call and m_value is left alone, so the answer follows the
  // part's default unit.
  const tag_t part = PART_ask_part_of_object_p(expression);
  return Part::Unit::Convert(expression->m_value, u,
                             Part::Unit::DefaultOfPart(part, u->GetMeasure()));
}

UString EXP_ask_value_text(const EXP_expression* expression)
{
  if (!expression)
    return UString();
  if (expression->m_type == EXP_expression::kString)
    return expression->m_string;
  char text[32];
  // Fifteen digits hide binary rounding: 0.1 + 0.2 prints as "0.3". The longest results, such as
  // "-1.23456789012345e-308" with 22 characters, fit the buffer.
  std::snprintf(text, sizeof text, "%.15g", EXP_ask_value_of_exp(expression));
  return UString(text);
}

const Part::Unit* EXP_ask_unit_type(const EXP_expression* expression)
{
  if (!expression || expression->m_type != EXP_expression::kNumber)
    return nullptr;
  return storedUnit(expression);
}

void EXP_edit_value(EXP_expression* expression, double value)
{
  if (!expression)
    ERROR_RAISE(Attr::kErrorNotAnExp, "no expression to edit");
  const Part::Unit* u = storedUnit(expression);
  double            v = value;
  // The reverse of EXP_ask_value_of_exp: 50.8 given for an expression in "in" of a millimetre part
  // is stored as 2.
  if (u)
    v = Part::Unit::Convert(
        value, Part::Unit::DefaultOfPart(PART_ask_part_of_object_p(expression), u->GetMeasure()),
        u);
  // Logged before the assignment, so that undo gets the old value; the change is reported only
  // once the new one is in place.
  OM__log(expression);
  expression->m_value = v;
  UPDATE_log_object_changed(expression, kExpressionChangedFlags);
}

PARM_CONSTRAINT_eval_fn_t PARM_CONSTRAINT_ask_eval_fn(const PARM_CONSTRAINT* constraint)
{
  if (!constraint)
    return nullptr;
  // A constraint without a function of its own gets the default, so the result is null only for a
  // null constraint. Setting null brings the default back.
  return constraint->m_evalFn ? constraint->m_evalFn : &storedStoredValue;
}

void PARM_CONSTRAINT_set_eval_fn(PARM_CONSTRAINT* constraint, PARM_CONSTRAINT_eval_fn_t fn)
{
  if (constraint)
    constraint->m_evalFn = fn;
}

namespace ExpDq
{
UString AskValueOfStringExp(const EXP_expression* expression)
{
  // A number expression gives the same empty text as an empty string expression; use
  // EXP_ask_value_text to read either kind.
  if (!expression || expression->m_type != EXP_expression::kString)
    return UString();
  return expression->m_string;
}
} // namespace ExpDq
