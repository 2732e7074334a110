#pragma once
// Expressions: the named values of a part that modelling features and CAM objects are driven by
// ("DEPTH" = 25 mm, "Callout" = "M10x1.5").
//
// Each expression is an object of the part (class "Vorn::EXP_expression"), so part files store
// it and undo marks cover it. Its name is unique in its part (exact comparison) and an identifier
// (a letter or "_", then letters, digits or "_"). A number expression has a unit (Part::Unit) or
// none; its value is kept in that unit, and EXP_ask_value_of_exp answers it in the part's default
// unit of the measure: an expression of 1 in "in" in a millimetre part answers 25.4. Callers that
// read an expression of another part convert from that part's units themselves.
//
// A PARM_CONSTRAINT is an expression of a sketch or assembly constraint: its value is in kernel
// units (metres for lengths) and is got by its evaluation function (PARM_CONSTRAINT_ask_eval_fn),
// which by default answers the stored value; callers scale the result by the part's
// kernel-to-part factor.
//
// Editing a value logs the expression for undo and reports it changed to the update log with
// kExpressionChangedFlags (a major change: what the expression drives must be rebuilt), so the
// objects that refer to it hear of it.
//
// Errors raise the codes of Attr (UserAttribute.h): kErrorBadExpName, kErrorDuplicateExp,
// kErrorNotAnExp, kErrorBadUnit; nothing is created or changed then.

#include "om/Entity.h"
#include "part/Unit.h"
#include "sys/UString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vorn
{
inline constexpr std::uint32_t kExpressionChangedFlags = 0x1;

class EXP_expression : public RM_entity
{
public:
  static constexpr const char* kClassName = "Vorn::EXP_expression";
  static int                   ThisClassId;
  static OM::AttributeId       m_nameAttId, m_typeAttId, m_valueAttId, m_unitAttId, m_stringAttId;

  static constexpr int kNumber = 0;
  static constexpr int kString = 1;

  UString     m_name;
  int         m_type  = kNumber;
  double      m_value = 0.0; // in m_unit
  std::string m_unit;        // "" dimensionless
  UString     m_string;
};
} // namespace Vorn

class PARM_CONSTRAINT;
using PARM_CONSTRAINT_eval_fn_t = double (*)(const PARM_CONSTRAINT* constraint);

class PARM_CONSTRAINT : public Vorn::EXP_expression
{
public:
  static constexpr const char* kClassName = "PARM_CONSTRAINT";
  static int                   ThisClassId;

  PARM_CONSTRAINT_eval_fn_t m_evalFn = nullptr; // session only; null: the stored value
};

using Vorn::EXP_expression;

// Creation in a part (null part: the work part). unit "" or null: dimensionless.
tag_t EXP_create_exp(tag_t part, const char* name, double value, const char* unit);
tag_t EXP_create_string_exp(tag_t part, const char* name, const Vorn::UString& value);
tag_t PARM_CONSTRAINT_create(tag_t part, const char* name, double kernelValue);

// The expression of that name in the part, or NULL_TAG; options is unused (0).
tag_t EXP_generic_ask_exp_of_var(tag_t part, const char* name, int options);
// The expression table of a part, in creation order.
std::vector<tag_t> EXP_ask_exps_of_part(tag_t part);
EXP_expression*    EXP_ask_exp_of_tag(tag_t expression); // null for anything else

Vorn::UString EXP_ask_name(const EXP_expression* expression);
// Number expressions: the value in the part's default unit of its measure (as stored when
// dimensionless); 0.0 for a string expression or null.
double EXP_ask_value_of_exp(const EXP_expression* expression);
// The value as a user reads it: a string expression's text; a number expression's value (as
// EXP_ask_value_of_exp answers it) with up to 15 significant digits, "25", "0.1", "2.5e+06"; empty
// for null.
Vorn::UString EXP_ask_value_text(const EXP_expression* expression);
// Null when dimensionless, a string expression or null.
const Vorn::Part::Unit* EXP_ask_unit_type(const EXP_expression* expression);
// Sets a number expression's value, given in the part's default unit of its measure.
void EXP_edit_value(EXP_expression* expression, double value);

PARM_CONSTRAINT_eval_fn_t PARM_CONSTRAINT_ask_eval_fn(const PARM_CONSTRAINT* constraint);
void PARM_CONSTRAINT_set_eval_fn(PARM_CONSTRAINT* constraint, PARM_CONSTRAINT_eval_fn_t fn);

namespace ExpDq
{
// The text of a string expression; empty for a number expression or null.
Vorn::UString AskValueOfStringExp(const EXP_expression* expression);
} // namespace ExpDq
