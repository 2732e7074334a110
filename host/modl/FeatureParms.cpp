/*
 * Holds the values of a history record's parameters and supplies the default way of building its
 * bodies. Plain values and expression tags sit in two lists with a common index; the expression
 * list may be shorter, and a missing entry means unbound. Value prefers a bound expression, while
 * SetValue and SetExpression log the object and keep the lists in step. Build calls the
 * overridable CreateBody and ApplyFeature in that order and passes the bodies on through the
 * context.
 */
#include "modl/FeatureParms.h"

#include "modl/FeatureRecord.h"

#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Expression.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <memory>

using namespace Vorn;
using namespace Vorn::OM;

int         FEATURE_PARMS::ThisClassId = 0;
AttributeId FEATURE_PARMS::m_valuesAttId, FEATURE_PARMS::m_expressionsAttId;

namespace
{
void registerBase()
{
  using P                                   = FEATURE_PARMS;
  static const AttributeDescription kRows[] = {
      {&P::ThisClassId, &P::m_valuesAttId, "m_values", nullptr, nullptr, 1, Member<&P::m_values>(),
       0x0, TypeWord(kTypeDouble, kDimensionVariable), 0},
      {&P::ThisClassId, &P::m_expressionsAttId, "m_expressions", nullptr,
       EXP_expression::kClassName, 2, Member<&P::m_expressions>(), 0x200,
       TypeWord(kTypeReference, kDimensionVariable), kRefWordReference},
  };
  // Registered as abstract with null create and size callbacks, because only subclasses are
  // instantiated.
  static const auto registrant = std::make_unique<ClassRegistrant>(
      P::kClassName, 0, nullptr, &P::ThisClassId, 1, kClassAbstract, nullptr,
      static_cast<int>(std::size(kRows)), kRows, "Vorn::OM::VersionedObject", "Vorn::Modl", 0,
      nullptr, 1, nullptr, nullptr, nullptr, 0);
}

[[maybe_unused]] const bool kRegistered = (registerBase(), true);
} // namespace

const char* FEATURE_PARMS::ParameterName(int) const
{
  return "";
}

void FEATURE_PARMS::CheckIndex(int index) const
{
  // The stored list is checked as well as the class's count, since it may hold fewer values than
  // the class now names.
  if (index < 0 || index >= ParameterCount() || index >= static_cast<int>(m_values.size()))
    ERROR_RAISE(Modl::kErrorBadParameter, "%s has no parameter %d", KindName(), index);
}

double FEATURE_PARMS::Value(int index) const
{
  CheckIndex(index);
  // If the bound tag no longer resolves to an expression, the plain value is used.
  if (index < static_cast<int>(m_expressions.size()) && m_expressions[index] != NULL_TAG)
    if (const EXP_expression* e = EXP_ask_exp_of_tag(m_expressions[index]))
      return EXP_ask_value_of_exp(e);
  return m_values[index];
}

void FEATURE_PARMS::SetValue(int index, double value)
{
  CheckIndex(index);
  OM__log(this);
  m_values[index] = value;
  if (index < static_cast<int>(m_expressions.size()) && m_expressions[index] != NULL_TAG)
    TagVla::SetTwoWayTagValue(this, m_expressionsAttId, index, NULL_TAG);
}

void FEATURE_PARMS::SetExpression(int index, tag_t expression)
{
  CheckIndex(index);
  if (expression != NULL_TAG)
  {
    const EXP_expression* e = EXP_ask_exp_of_tag(expression);
    if (!e || e->m_type != EXP_expression::kNumber)
      ERROR_RAISE(Modl::kErrorBadParameter, "tag %u is not a number expression",
                  static_cast<unsigned>(expression));
    // Both must be in one part; the check runs before anything is changed, so a refused binding
    // leaves the parameter as it was.
    if (PART_ask_part_of_object(expression) != PART_ask_part_of_object_p(this))
      ERROR_RAISE(Modl::kErrorWrongPart, "expression %s belongs to another part",
                  EXP_ask_name(e).str().c_str());
  }
  OM__log(this);
  // Must run before the binding is cleared below, because Value still reads the expression here.
  if (expression == NULL_TAG)
    m_values[index] = Value(index);
  // Binding index 2 on an empty list first writes NULL_TAG to slots 0 to 2, then the expression to
  // slot 2.
  while (static_cast<int>(m_expressions.size()) <= index)
    TagVla::SetTwoWayTagValue(this, m_expressionsAttId, static_cast<int>(m_expressions.size()),
                              NULL_TAG);
  TagVla::SetTwoWayTagValue(this, m_expressionsAttId, index, expression);
}

tag_t FEATURE_PARMS::AskExpression(int index) const
{
  CheckIndex(index);
  return index < static_cast<int>(m_expressions.size()) ? m_expressions[index] : NULL_TAG;
}

std::vector<double> FEATURE_PARMS::Values() const
{
  std::vector<double> values;
  for (int i = 0; i < ParameterCount() && i < static_cast<int>(m_values.size()); ++i)
    values.push_back(Value(i));
  return values;
}

int FEATURE_PARMS::Build(MODL_build_context_t& context)
{
  FEATURE_RECORD* record = FREC_ask_frec_checked(context.record);
  // Tool bodies left from an earlier build must not be taken for this one's result, so the list is
  // emptied before CreateBody and again at the end.
  FREC_set_tool_bodies(context.record, 0, nullptr);
  tag_t     body = NULL_TAG;
  // A record that was built before or already has face references counts as a rebuild (0);
  // otherwise this is its first build (1).
  const int mode = record->m_built || !record->m_faceRefs.empty() ? 0 : 1;
  int       code = CreateBody(record, mode, &body);
  if (code == 0)
  {
    context.resultBodies = record->m_toolBodies;
    // The out body counts only when CreateBody set no tool bodies.
    if (context.resultBodies.empty() && body != NULL_TAG)
      context.resultBodies.push_back(body);
    code = ApplyFeature(record);
  }
  if (code == 0 && context.resultBodies.empty())
  {
    context.message = std::string(KindName()) + " made no body";
    code            = Modl::kErrorBuildFailed;
  }
  // A message already set by the subclass is kept; this one only fills a gap.
  if (code != 0 && context.message.empty())
    context.message =
        std::string(KindName()) + " could not make its body (code " + std::to_string(code) + ")";
  FREC_set_tool_bodies(context.record, 0, nullptr);
  if (code == 0)
    context.resultBody = context.resultBodies.front();
  return code;
}

int FEATURE_PARMS::CreateBody(FEATURE_RECORD*, int, tag_t* body)
{
  if (body)
    *body = NULL_TAG;
  return Modl::kErrorBuildFailed;
}

int FEATURE_PARMS::ApplyFeature(FEATURE_RECORD*)
{
  return 0;
}

int FEATURE_PARMS::PostUpdate(FEATURE_RECORD*)
{
  return 0;
}

int FEATURE_PARMS::AllowLaterFeature(FEATURE_RECORD*, FEATURE_RECORD*, bool* allow)
{
  if (allow)
    *allow = true;
  return 0;
}

namespace Vorn::Modl
{
void RegisterParmsClass(const char* className, const char* parentName, int* classId,
                        std::uint32_t classNumber, bool isAbstract,
                        OM::Object* (*create)(void*, int, void*), std::size_t (*size)())
{
  static std::vector<std::unique_ptr<ClassRegistrant>> registrants;
  // The static vector keeps the registrants alive for the rest of the run, and being local it
  // exists by the first call, even during static initialisation of another module.
  registrants.push_back(std::make_unique<ClassRegistrant>(
      className, 0, nullptr, classId, classNumber, isAbstract ? kClassAbstract : 0u, nullptr, 0,
      nullptr, parentName, "Vorn::Modl", 0, nullptr, 1, create, size, nullptr,
      kEmptyLayoutChecksum));
}

FEATURE_PARMS* CreateParms(int classId, const std::vector<double>& values)
{
  auto* parms     = static_cast<FEATURE_PARMS*>(ObjectFactory::CreateObject(classId, 1, nullptr));
  parms->m_values = values;
  // Fits the list to the class: extra values are dropped and missing ones become 0.0. Three values
  // for DATUM_CSYS_parms, which has nine parameters, leave the last six at 0.0.
  parms->m_values.resize(static_cast<std::size_t>(parms->ParameterCount()), 0.0);
  return parms;
}
} // namespace Vorn::Modl
