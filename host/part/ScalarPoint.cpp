/*
 * Implements the chain from a value text to a point: the text becomes a number expression, a
 * scalar takes its value from that expression, and a point takes its coordinates from three
 * scalars. Scalars and points each hold a copy of the value, set at creation and refreshed by
 * Evaluate, and the ask functions read this copy without evaluating. A scalar must therefore be up
 * to date before the points that use it are evaluated.
 */
#include "part/ScalarPoint.h"

#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Expression.h"
#include "part/ObjectErrors.h"
#include "part/Part.h"
#include "part/Unit.h"
#include "part/UserAttribute.h"
#include "part/Zor.h"
#include "sys/Error.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

namespace Vorn
{
int             SCALAR::ThisClassId      = 0;
int             SMART_POINT::ThisClassId = 0;
OM::AttributeId SCALAR::m_valueAttId, SMART_POINT::m_coordinatesAttId;

namespace
{
// Registers at program start. The creating functions call the registration again, which is
// harmless because the registrants are function statics.
[[maybe_unused]] const bool kRegistered = (RegisterScalarPointClasses(), true);

const SCALAR* askScalar(tag_t scalar)
{
  const auto* s = OM::TagToTypedPointer<SCALAR>(scalar);
  if (!s)
    ERROR_RAISE(PartObjects::kErrorNotASmartObject, "tag %u names no scalar", scalar);
  return s;
}

// An expression of another type raises just as a tag that names none.
const EXP_expression* askNumberExpression(tag_t expression)
{
  const EXP_expression* e = EXP_ask_exp_of_tag(expression);
  if (!e || e->m_type != EXP_expression::kNumber)
    ERROR_RAISE(Attr::kErrorNotAnExp, "tag %u names no number expression", expression);
  return e;
}

// The first name "p<n>" the part does not use yet; the part's names are read once.
std::string freeName(tag_t part)
{
  std::unordered_set<std::string> used;
  for (const tag_t t : EXP_ask_exps_of_part(part))
    used.insert(EXP_ask_exp_of_tag(t)->m_name.str());
  // Gaps are filled: with p1 and p3 in use the answer is p2. The loop ends because the set of used
  // names is finite.
  for (std::size_t n = 1;; ++n)
  {
    std::string name = "p" + std::to_string(n);
    if (used.count(name) == 0)
      return name;
  }
}
} // namespace

void SCALAR::Evaluate()
{
  const EXP_expression* e = m_parents.empty() ? nullptr : EXP_ask_exp_of_tag(m_parents.front());
  // Without a parent expression the last value stays.
  if (!e)
    return;
  // Logged before the write, so that undo can bring back the old value.
  OM::OM__log(this);
  m_value = EXP_ask_value_of_exp(e);
}

// With no new parents the copy is driven by the same expression as this scalar. It is made in the
// expression's part; the owner is not used.
tag_t SCALAR::CopyWithParents(const std::vector<tag_t>& parents, tag_t) const
{
  return SCALAR_create_exp(parents.empty() ? m_parents.front() : parents.front(), m_updateOption);
}

void SMART_POINT::Evaluate()
{
  if (m_parents.size() != 3)
    return;
  OM::OM__log(this);
  // A parent that is no longer a scalar leaves its coordinate as it was, while the others are
  // still refreshed.
  for (std::size_t i = 0; i < 3; ++i)
    if (const auto* s = OM::TagToTypedPointer<SCALAR>(m_parents[i]))
      m_coordinates[i] = s->m_value;
}

tag_t SMART_POINT::CopyWithParents(const std::vector<tag_t>& parents, tag_t) const
{
  // Replacement parents count only as a full set of three; otherwise the copy shares this point's
  // own scalars.
  const std::vector<tag_t>& from = parents.size() == 3 ? parents : m_parents;
  return POINT_create_three_scalars(from[0], from[1], from[2], m_updateOption);
}

void RegisterScalarPointClasses()
{
  using namespace OM;
  // The base class comes first, since both classes below name SmartObject as their parent.
  RegisterSmartObjectClasses();
  static const AttributeDescription kScalarRows[] = {
      {&SCALAR::ThisClassId, &SCALAR::m_valueAttId, "m_value", nullptr, nullptr, 601,
       Member<&SCALAR::m_value>(), 0x0, TypeWord(kTypeDouble), 0},
  };
  static const auto scalar = std::make_unique<ClassRegistrant>(
      SCALAR::kClassName, 0, nullptr, &SCALAR::ThisClassId, 6, 0x0, nullptr,
      static_cast<int>(std::size(kScalarRows)), kScalarRows, SmartObject::kClassName,
      "Vorn::SmartObject", 0, nullptr, 1, &CreateCallbackFor<SCALAR>, &SizeCallbackFor<SCALAR>,
      nullptr, 0x51A3E007u);
  static const AttributeDescription kPointRows[] = {
      {&SMART_POINT::ThisClassId, &SMART_POINT::m_coordinatesAttId, "m_coordinates", nullptr,
       nullptr, 701, Member<&SMART_POINT::m_coordinates>(), 0x0, TypeWord(kTypeDouble, 3), 0},
  };
  static const auto point = std::make_unique<ClassRegistrant>(
      SMART_POINT::kClassName, 0, nullptr, &SMART_POINT::ThisClassId, 7, 0x0, nullptr,
      static_cast<int>(std::size(kPointRows)), kPointRows, SmartObject::kClassName,
      "Vorn::SmartObject", 0, nullptr, 1, &CreateCallbackFor<SMART_POINT>,
      &SizeCallbackFor<SMART_POINT>, nullptr, 0x51A3E008u);
}
} // namespace Vorn

using namespace Vorn;

UString EXP_format_value(double value)
{
  // Minus zero compares equal to 0.0 and is caught here too; the format below would print it as
  // "-0".
  if (value == 0.0)
    return UString("0");
  // The longest finite result has 22 characters, as in "-1.23456789012345e-308", so 32 leaves room
  // for the terminator.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return UString(buffer);
}

tag_t ZOR_ExpressionCollection_CreateWithUnits(ZOR::Interface* collection, tag_t part,
                                               const UString& value, const Part::Unit* unit)
{
  if (!collection)
    return NULL_TAG;
  // Recorded before the text and unit are checked, so refused calls are recorded as well.
  collection->Call("CreateWithUnits", {part}, {value.str(), unit ? unit->Name() : ""});
  const std::string text = value.str();
  // strtod would read an empty text as 0 with its end at the terminator, which the test below
  // would accept.
  if (text.empty())
    return NULL_TAG;
  char* end           = nullptr;
  // strtod sets errno on a range error but does not clear it, so an older error would otherwise
  // reject a good number.
  errno               = 0;
  const double number = std::strtod(text.c_str(), &end);
  // Each test stops a different text: "1e999" overflows and sets errno, "25mm" leaves "mm" unread,
  // and "inf" is read but is not finite.
  if (errno != 0 || *end != '\0' || !std::isfinite(number))
    return NULL_TAG;
  if (unit && unit->GetMeasure().Id() != Part::Unit::kLength &&
      unit->GetMeasure().Id() != Part::Unit::kAngle)
    return NULL_TAG;
  // The work part stands in for a null part, and the free name is sought in the same part that
  // receives the expression.
  const tag_t in = part != NULL_TAG ? part : CONTEXT_ask_work_part();
  return EXP_create_exp(in, freeName(in).c_str(), number, unit ? unit->Name() : nullptr);
}

tag_t SCALAR_create_exp(tag_t expression, int updateOption)
{
  CheckUpdateOption(updateOption);
  // Option and expression are checked before the object is created, so a raise leaves nothing
  // behind.
  const EXP_expression* e = askNumberExpression(expression);
  RegisterScalarPointClasses();
  auto* s = static_cast<SCALAR*>(OM::ObjectFactory::CreateObject(SCALAR::ThisClassId, 1, nullptr));
  s->init_object(PART_ask_part_of_object(expression));
  s->m_updateOption = updateOption;
  s->SetParents({expression});
  // Set here so that the value can be asked at once, before any Evaluate.
  s->m_value = EXP_ask_value_of_exp(e);
  return s->Tag();
}

double SCALAR_ask_value(tag_t scalar)
{
  return askScalar(scalar)->m_value;
}

tag_t POINT_create_three_scalars(tag_t x, tag_t y, tag_t z, int updateOption)
{
  CheckUpdateOption(updateOption);
  // All three are looked up before the point is created; a bad z raises with no point made.
  const SCALAR* scalars[3] = {askScalar(x), askScalar(y), askScalar(z)};
  RegisterScalarPointClasses();
  auto* p = static_cast<SMART_POINT*>(
      OM::ObjectFactory::CreateObject(SMART_POINT::ThisClassId, 1, nullptr));
  p->init_object(PART_ask_part_of_object(x));
  p->m_updateOption = updateOption;
  p->SetParents({x, y, z});
  for (int i = 0; i < 3; ++i)
    p->m_coordinates[i] = scalars[i]->m_value;
  return p->Tag();
}

Math::Point3 POINT_ask_coordinates(tag_t point)
{
  const auto* p = OM::TagToTypedPointer<SMART_POINT>(point);
  if (!p)
    ERROR_RAISE(PartObjects::kErrorNotASmartObject, "tag %u names no point", point);
  return Math::Point3(p->m_coordinates.data());
}
