// Source attributes and placement of the records of modelling features (Vorn::NCFEAT_standard).
//
// Attribute sources, asked in this order: rule attributes of the modelling record, user attributes
// of the record's attribute features and faces, the record's expressions (lengths converted to the
// feature's part units) and the data of a symbolic thread. Placement comes from the modelling
// record and is carried through the feature sets and mirror records through which the feature
// reached its body.

#include "ncfeat/NCFEAT_standard.h"

#include "cam/Kbe.h"
#include "engine/DBC.h"
#include "foundation/SidComparator.h"
#include "kernel/EntityInterrogator.h"
#include "modl/BooleanParms.h"
#include "modl/BossParms.h"
#include "modl/CopyBody.h"
#include "modl/DatumCsysParms.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureRecordQueries.h"
#include "modl/FeatureSet.h"
#include "modl/InstanceParms.h"
#include "modl/InstanceSet.h"
#include "modl/SlotParms.h"
#include "modl/SweepParms.h"
#include "modl/SymbolicThread.h"
#include "ncfeat/ncfeat_entities.h"
#include "ncfeat/ncfeat_rule_values.h"
#include "ncfeat/ncfeat_user_attributes.h"
#include "om/ObjectStore.h"
#include "part/Attribute.h"
#include "part/Expression.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/Memory.h"
#include "sys/Tolerance.h"
#include "sys/Vec3.h"

#include <algorithm>
#include <map>

namespace Vorn
{
namespace
{
using ValueType = Cam::IValue::ValueType;

// The three names below are offered by appendThreadNames, typed by threadStringType and read by
// the string and integer readers, so a further thread name needs a branch in each of them.
constexpr const char* kCallout  = "Callout";
constexpr const char* kForm     = "Form";
constexpr const char* kRotation = "Rotation";

// A position query of the modelling history that finds no position raises this.
constexpr int kErrorNoFeaturePosition = 1400006;

// The record whose expressions a record's attributes come from: a meta record stands for the
// first record of its tool body.
tag_t expressionSource(tag_t record)
{
  if (!FREC_is_a_meta_frec(record))
    return record;
  const std::vector<tag_t> records = BREF_ask_frecs_of_bref(BREF_ask_tool_bref_of_meta(record));
  // A tool body without records gives NULL_TAG, and callers pass that on as the record whose
  // expressions they read.
  return records.empty() ? NULL_TAG : records.front();
}

// Constraint expressions always count; other expressions count as they are.
EXP_expression* countedExpression(tag_t tag)
{
  EXP_expression* expression = EXP_ask_exp_of_tag(tag);
  if (!expression)
    return nullptr;
  if (expression->IsOfClass(PARM_CONSTRAINT::ThisClassId))
    return expression;
  return expression->IsKindOf(EXP_expression::ThisClassId) ? expression : nullptr;
}

// Keeps the order in which the record lists its expressions. findExpression depends on that order
// when two names match.
std::vector<EXP_expression*> countedExpressions(tag_t record)
{
  std::vector<EXP_expression*> out;
  for (const tag_t tag : FREC_ask_expressions(record))
    if (EXP_expression* expression = countedExpression(tag))
      out.push_back(expression);
  return out;
}

// Compares names without regard to case and takes the first match. If a record lists "Depth" and
// then "DEPTH", either spelling finds "Depth". Null means that no counted expression has the name.
EXP_expression* findExpression(tag_t record, const UString& name)
{
  for (EXP_expression* expression : countedExpressions(record))
    if (EXP_ask_name(expression).equal_i(name))
      return expression;
  return nullptr;
}

// A symbolic thread whose data can be read.
bool readThread(tag_t record, THD_symb_thd_parms_t& parms)
{
  // The tests run from left to right, so the parameters are requested only for a tag that is a
  // symbolic thread. A nonzero status counts as unreadable, and parms must not be used after a
  // false answer.
  return record != NULL_TAG && THD_is_symb_thd_frec(record) &&
         THD_get_symb_thd_parms(record, &parms) == 0;
}

UString threadText(const THD_symb_thd_parms_t& parms, std::size_t index)
{
  // The list may be shorter than the index asked for. Such a text reads as empty and is not
  // treated as an error.
  return index < parms.texts.size() ? parms.texts[index].to_upper() : UString();
}

// A right-hand thread is 3, a left-hand one (rotation parameter 2) 4.
int threadRotation(const THD_symb_thd_parms_t& parms)
{
  // The size test guards the fourth entry: with three integers the answer is 3, with four of which
  // the last is 2 it is 4, and with another last value it is 3 again.
  return parms.ints.size() > 3 && parms.ints[3] == 2 ? 4 : 3;
}

// Leaves type untouched when the name is not one of the thread's, so a caller can go on to its
// next source with the type it had.
bool threadStringType(const UString& name, ValueType& type)
{
  if (name.equal_i(kCallout) || name.equal_i(kForm))
  {
    type = Cam::IValue::VT_USTRING;
    return true;
  }
  if (name.equal_i(kRotation))
  {
    type = Cam::IValue::VT_INTEGER;
    return true;
  }
  return false;
}

bool contains(const std::vector<UString>& names, const UString& name)
{
  return std::find(names.begin(), names.end(), name) != names.end();
}

void appendExpressionNames(tag_t record, std::vector<UString>& names)
{
  for (EXP_expression* expression : countedExpressions(record))
  {
    // An expression is left out if its name, or the form that TransformAttributeName gives it, has
    // been gathered already. The name added is the untransformed one.
    const UString name = EXP_ask_name(expression);
    if (!contains(names, name) && !contains(names, Cam::TransformAttributeName(name)))
      names.push_back(name);
  }
}

// Adds the three names without looking for duplicates, because ask_src_attribute_names merges
// equal names at its end. A record that is not a readable thread adds nothing.
void appendThreadNames(tag_t record, std::vector<UString>& names)
{
  THD_symb_thd_parms_t parms;
  if (!readThread(record, parms))
    return;
  names.push_back(UString(kCallout));
  names.push_back(UString(kForm));
  names.push_back(UString(kRotation));
}

// Accepts null parameters, so keepsDirection can pass on whatever the record returns.
bool hasClass(const FEATURE_PARMS* parms, int classId)
{
  return parms != nullptr && parms->IsKindOf(classId);
}

// Slots, bosses and revolved sweeps point the way they are machined from; holes point into the
// material.
bool keepsDirection(tag_t record)
{
  // The initial master is tested as well, because a copied record may carry parameters of another
  // class. A copy of a slot thus still counts as a slot when only its master has SLOT_PARMS.
  for (const tag_t r : {record, FEAT_ask_initial_master(record)})
  {
    const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(r);
    if (hasClass(parms, SLOT_PARMS::ThisClassId) || hasClass(parms, BOSS_PARMS::ThisClassId) ||
        hasClass(parms, SWEEP_revolved_parms::ThisClassId))
      return true;
  }
  return false;
}

// The thread's cylindrical face of the initial master, in the part occurrence of body when that
// is an occurrence.
tag_t threadFace(tag_t record, tag_t body)
{
  tag_t face = NULL_TAG;
  // A failed query gives NULL_TAG, the same answer as for a thread without a face, so the caller
  // has one case to handle.
  if (FEAT_ask_cyl_face_of_thread(FEAT_ask_initial_master(record), &face) != 0)
    return NULL_TAG;
  if (face != NULL_TAG && body != NULL_TAG && OCC_is_occurrence(body))
    return OCC_find_occurrence(OCC_ask_part_occurrence(body), face);
  return face;
}

bool isCylinder(tag_t face)
{
  Cam::EntityDescriptor descriptor;
  const auto            interrogator = Cam::IEntityInterrogatorFactory::Create(face, NULL_TAG, 3);
  // Kind 1 is what this code takes for a cylinder. A face that yields no interrogator or no
  // descriptor answers false.
  return interrogator && interrogator->GetDescriptor(descriptor) && descriptor.kind == 1;
}

void applyMotion(const Modl::Motion& motion, Math::Point3& position, Math::Vector3& direction)
{
  // Both values are changed in place. The direction has its own call because a translation moves a
  // point but must not alter a direction.
  Modl::ApplyToPoint(motion, position.Data());
  Modl::ApplyToDirection(motion, direction.Data());
}

std::vector<tag_t> sortedGeometry(const NCFEAT& record)
{
  std::vector<tag_t> entities;
  record.GetGeometry(entities);
  // Sorting makes the choice independent of the order in which GetGeometry lists the entities.
  // That matters because the readers below stop at the first entity that answers.
  std::sort(entities.begin(), entities.end(), Cam::SidComparator());
  return entities;
}

// First of the attribute features, then of the geometry in journal-identifier order, whose user
// attribute of that name reads with the given reader.
template <typename Reader> bool readUserAttribute(const NCFEAT& record, Reader&& read)
{
  // Attribute features are exhausted before any geometry is looked at, so a value on a feature
  // hides one of the same name on a face. The reader stores the value itself and returns whether
  // it succeeded.
  std::vector<tag_t> features;
  record.GetUdaFeatures(features);
  for (const tag_t feature : features)
    if (read(feature))
      return true;
  for (const tag_t entity : sortedGeometry(record))
    if (read(entity))
      return true;
  return false;
}

// The own value of a non-cached user attribute of an occurrence entity, in journal-identifier
// order of the geometry.
template <typename Reader>
bool readOwnOccurrenceAttribute(const NCFEAT& record, const UString& name, ValueType type,
                                Reader&& read)
{
  // Both conditions must hold for the same entity. If the attribute is the occurrence's own but
  // cannot be read, the search moves on to the next entity.
  for (const tag_t entity : sortedGeometry(record))
    if (NCFEAT_is_own_occurrence_user_attribute(entity, name, type) && read(entity))
      return true;
  return false;
}
} // namespace

// ---- names and types ----

void NCFEAT_standard::ask_src_attribute_names(std::vector<UString>& names)
{
  if (ask_feature_tag() == NULL_TAG)
    return;
  // The caller's names are carried along in the working list, so clearing the output near the end
  // does not lose them.
  std::vector<UString> gathered = names;
  // The size before the rule attributes are added shows afterwards whether there were any, and
  // that decides which of the two branches below gathers the rest.
  const std::size_t    before   = gathered.size();
  ask_src_kbe_attribute_names(gathered);

  int    faceCount = 0;
  tag_t* faces     = nullptr;
  ask_list_of_faces(&faceCount, &faces);
  // The host's array is copied so that it can be freed straight away. With a null array and a
  // count of 0 the copy is simply empty.
  const std::vector<tag_t> faceList(faces, faces + faceCount);
  if (faces)
    SM_free(faces);

  // Without rule attributes the names come from the thread, the expressions, the attribute
  // features and the faces. With them, the other branch adds user attributes of the faces and
  // lists no expressions.
  if (gathered.size() == before)
  {
    if (const tag_t master = ask_master_feature_tag(); master != NULL_TAG)
    {
      appendThreadNames(master, gathered);
      appendExpressionNames(expressionSource(master), gathered);
    }
    // The observed thread is a separate record, so its names are gathered in addition to those of
    // the master. Sources gathered later win when spellings are merged below.
    if (const FEATURE_RECORD* thread = symbolicThread())
    {
      appendExpressionNames(thread->Tag(), gathered);
      appendThreadNames(thread->Tag(), gathered);
    }
    std::vector<tag_t> features;
    GetUdaFeatures(features);
    for (const tag_t feature : features)
      NCFEAT_ask_user_attribute_names(feature, gathered);
    for (const tag_t face : faceList)
      NCFEAT_ask_user_attribute_names(face, gathered);
  }
  else
  {
    // On an occurrence the faces are asked through the occurrence variant of the query, otherwise
    // through the plain one.
    const tag_t body       = ask_feature_body_tag();
    const bool  occurrence = body != NULL_TAG && OCC_is_occurrence(body);
    for (const tag_t face : faceList)
      if (occurrence)
        NCFEAT_ask_occurrence_user_attribute_names(face, gathered);
      else
        NCFEAT_ask_user_attribute_names(face, gathered);
    // The sort is needed because std::unique drops only neighbouring duplicates. It also changes
    // which spelling comes last: of "Depth" and "DEPTH", bytewise order puts "Depth" second, so
    // the merge below keeps "Depth".
    std::sort(gathered.begin(), gathered.end(), UString::BytewiseComparator());
    gathered.erase(std::unique(gathered.begin(), gathered.end()), gathered.end());
  }

  // One name per spelling ignoring case: the one gathered last.
  std::map<UString, UString, UString::CollatingComparatorNoCase> unique;
  // insert_or_assign replaces the value but keeps the first key. "Depth" followed by "DEPTH"
  // leaves the key "Depth" with the value "DEPTH", which is why the output is taken from the
  // values and not from the keys.
  for (const UString& name : gathered)
    unique.insert_or_assign(name, name);
  names.clear();
  for (const auto& entry : unique)
    names.push_back(entry.second);
}

bool NCFEAT_standard::ask_kbe_attribute_type(const UString& name, ValueType& type)
{
  int valueClass = 0;
  // A false answer means that the rules do not know the name, and type is then left alone.
  if (!CAM_KBE_ask_attr_type(ask_master_feature_tag(), name.utf8(), &valueClass))
    return false;
  // Another value class answers true and leaves the type as it was.
  NCFEAT_ask_rule_value_type(valueClass, &type);
  return true;
}

bool NCFEAT_standard::ask_exp_attribute_type(const UString& name, ValueType& type)
{
  // The search order is the master's expressions, the master's own thread data, then the same two
  // for the observed thread. The value readers rely on this typing. An expression is reported as a
  // double, so one named "Form" on the master is typed before the thread's text of that name.
  THD_symb_thd_parms_t parms;
  if (const tag_t master = ask_master_feature_tag(); master != NULL_TAG)
  {
    if (findExpression(expressionSource(master), name))
    {
      type = Cam::IValue::VT_DOUBLE;
      return true;
    }
    if (readThread(master, parms) && threadStringType(name, type))
      return true;
  }
  if (const FEATURE_RECORD* thread = symbolicThread())
  {
    if (findExpression(thread->Tag(), name))
    {
      type = Cam::IValue::VT_DOUBLE;
      return true;
    }
    if (readThread(thread->Tag(), parms) && threadStringType(name, type))
      return true;
  }
  return false;
}

bool NCFEAT_standard::ask_uda_attribute_type(const UString& name, ValueType& type)
{
  return readUserAttribute(*this, [&](tag_t entity)
                           { return NCFEAT_ask_user_attribute_type(entity, name, &type); });
}

// ---- values ----

bool NCFEAT_standard::ask_src_attribute_bool_value(const UString&, bool&)
{
  // Calling this reader breaks its contract, so the assertion fires. Where assertions are inactive
  // the answer is false and the value stays as it was.
  DBC_ASSERT(false);
  return false;
}

bool NCFEAT_standard::ask_src_attribute_integer_value(const UString& name, int& value)
{
  // The overload that takes a flag does the work. The second pass runs only if the first found
  // nothing, and it asks the rules again before it reaches the user attributes.
  if (WantOnlyNewUserDefinedAttributes())
    return ask_src_attribute_integer_value(name, false, value) ||
           ask_src_attribute_integer_value(name, true, value);
  return ask_src_attribute_integer_value(name, true, value);
}

bool NCFEAT_standard::ask_src_attribute_double_value(const UString& name, double& value)
{
  // This switch decides whether expressions or user attributes win. Suppose no rule supplies
  // "Depth", an expression gives 10 and a face attribute gives 12: with the switch on, the first
  // pass returns 10, and with it off the single pass returns 12.
  if (WantOnlyNewUserDefinedAttributes())
    return ask_src_attribute_double_value(name, false, value) ||
           ask_src_attribute_double_value(name, true, value);
  return ask_src_attribute_double_value(name, true, value);
}

bool NCFEAT_standard::ask_src_attribute_string_value(const UString& name, UString& value)
{
  // As for numbers, the pass without user attributes comes first here, so a thread's callout text
  // wins over a user attribute named "Callout".
  if (WantOnlyNewUserDefinedAttributes())
    return ask_src_attribute_string_value(name, false, value) ||
           ask_src_attribute_string_value(name, true, value);
  return ask_src_attribute_string_value(name, true, value);
}

bool NCFEAT_standard::ask_src_attribute_integer_value(const UString& name, bool withUserAttributes,
                                                      int& value)
{
  const tag_t body = ask_feature_body_tag();
  // A user attribute set on the occurrence itself outranks the rules, so it is asked first. Other
  // user attributes have their turn only after the rules have failed to answer.
  if (withUserAttributes && body != NULL_TAG && OCC_is_occurrence(body) &&
      readOwnOccurrenceAttribute(*this, name, Cam::IValue::VT_INTEGER,
                                 [&](tag_t entity)
                                 { return NCFEAT_ask_user_attribute_int(entity, name, &value); }))
    return true;
  if (CAM_KBE_ask_int_attr_value(ask_master_feature_tag(), name.utf8(), &value))
    return true;
  if (withUserAttributes && ask_uda_int_attribute_value(name, value))
    return true;
  // This is the last source, so its answer is final. The observed thread is passed along because
  // the master may not hold the thread data itself.
  return ask_exp_int_attribute_value(name, symbolicThread(), value);
}

bool NCFEAT_standard::ask_src_attribute_double_value(const UString& name, bool withUserAttributes,
                                                     double& value)
{
  const tag_t body = ask_feature_body_tag();
  // The order is the same as for integers: the occurrence's own attribute, the rules, other user
  // attributes, then expressions. The three readers should be kept in step, or one name could come
  // from different sources depending on the type asked for.
  if (withUserAttributes && body != NULL_TAG && OCC_is_occurrence(body) &&
      readOwnOccurrenceAttribute(
          *this, name, Cam::IValue::VT_DOUBLE,
          [&](tag_t entity) { return NCFEAT_ask_user_attribute_double(entity, name, &value); }))
    return true;
  if (CAM_KBE_ask_dbl_attr_value(ask_master_feature_tag(), name.utf8(), &value))
    return true;
  if (withUserAttributes && ask_uda_double_attribute_value(name, value))
    return true;
  return ask_exp_double_attribute_value(name, symbolicThread(), value);
}

bool NCFEAT_standard::ask_src_attribute_string_value(const UString& name, bool withUserAttributes,
                                                     UString& value)
{
  const tag_t body = ask_feature_body_tag();
  if (withUserAttributes && body != NULL_TAG && OCC_is_occurrence(body) &&
      readOwnOccurrenceAttribute(
          *this, name, Cam::IValue::VT_USTRING,
          [&](tag_t entity) { return NCFEAT_ask_user_attribute_string(entity, name, &value); }))
    return true;
  // The host hands over this buffer, so it is copied into value and then released with SM_free. A
  // null text becomes an empty string but still counts as found, which ends the search.
  char* text = nullptr;
  if (CAM_KBE_ask_string_attr_value(ask_master_feature_tag(), name.utf8(), &text))
  {
    value = UString::FromUtf8(text ? text : "");
    SM_free(text);
    return true;
  }
  if (withUserAttributes && ask_uda_string_attribute_value(name, value))
    return true;
  return ask_exp_string_attribute_value(name, symbolicThread(), value);
}

bool NCFEAT_standard::ask_exp_double_attribute_value(const UString&  name,
                                                     FEATURE_RECORD* threadRecord, double& value)
{
  ValueType  expType = Cam::IValue::VT_DOUBLE;
  const bool typed   = ask_exp_attribute_type(name, expType);
  // An unknown name leaves expType at its initial value and passes this check. A name that is
  // typed as thread text or as an integer must not be asked for as a double.
  DBC_REQUIRE(!typed || expType == Cam::IValue::VT_DOUBLE, "expType == IValue::VT_DOUBLE");
  const tag_t master = ask_master_feature_tag();
  // A record without a master gives no value here, even if a thread record was passed in.
  if (master == NULL_TAG)
    return false;
  if (EXP_expression* expression = findExpression(expressionSource(master), name))
  {
    if (expression->IsOfClass(PARM_CONSTRAINT::ThisClassId))
    {
      // Constraints hold kernel units; the work part's kernel-to-part factor makes them lengths
      // of the part.
      const auto*                     constraint = static_cast<const PARM_CONSTRAINT*>(expression);
      const PARM_CONSTRAINT_eval_fn_t evaluate   = PARM_CONSTRAINT_ask_eval_fn(constraint);
      // Factors of 1 leave the value unscaled should the call not set them.
      double                          kernelToPart = 1.0, partToKernel = 1.0;
      PART_ask_ov_scale_factors(CONTEXT_ask_work_part(), &kernelToPart, &partToKernel);
      // An evaluation function takes precedence over the stored number. With a kernel-to-part
      // factor of 1000, for example, a result of 0.012 is returned as 12.
      value = (evaluate ? evaluate(constraint) : constraint->m_value) * kernelToPart;
    }
    else
      value = GetValueFromExpression(expression, name);
    return true;
  }
  if (!threadRecord)
    return false;
  EXP_expression* expression = findExpression(threadRecord->Tag(), name);
  if (!expression)
    return false;
  // The expression is read under the name of the record's own attribute if there is one, and
  // otherwise under the name that was asked for.
  const Cam::IAttribute* attribute = GetAttributeByName(name);
  value = GetValueFromExpression(expression, attribute ? attribute->GetName() : name);
  return true;
}

bool NCFEAT_standard::ask_exp_int_attribute_value(const UString& name, FEATURE_RECORD* threadRecord,
                                                  int& value)
{
  ValueType  expType = Cam::IValue::VT_INTEGER;
  const bool typed   = ask_exp_attribute_type(name, expType);
  DBC_REQUIRE(!typed || expType == Cam::IValue::VT_INTEGER, "expType == IValue::VT_INTEGER");
  // Rotation is the one integer that a thread supplies, so other names are turned away before any
  // thread data is read.
  if (!name.equal_i(kRotation))
    return false;
  THD_symb_thd_parms_t parms;
  // The master is tried first, as it may itself be the thread, and the observed thread second.
  // Both calls fill the same parms, and the code below is reached only if one of them succeeded.
  if (!readThread(ask_master_feature_tag(), parms) &&
      !(threadRecord && readThread(threadRecord->Tag(), parms)))
    return false;
  value = threadRotation(parms);
  return true;
}

bool NCFEAT_standard::ask_exp_string_attribute_value(const UString&  name,
                                                     FEATURE_RECORD* threadRecord, UString& value)
{
  ValueType  expType = Cam::IValue::VT_USTRING;
  const bool typed   = ask_exp_attribute_type(name, expType);
  DBC_REQUIRE(!typed || expType == Cam::IValue::VT_USTRING, "expType == IValue::VT_USTRING");
  const bool callout = name.equal_i(kCallout);
  if (!callout && !name.equal_i(kForm))
    return false;
  THD_symb_thd_parms_t parms;
  if (!readThread(ask_master_feature_tag(), parms) &&
      !(threadRecord && readThread(threadRecord->Tag(), parms)))
    return false;
  // Entry 2 holds the callout and entry 0 the form. If the list is too short the value is an empty
  // string, and the answer is still true.
  value = threadText(parms, callout ? 2 : 0);
  return true;
}

bool NCFEAT_standard::ask_uda_double_attribute_value(const UString& name, double& value)
{
  return readUserAttribute(*this, [&](tag_t entity)
                           { return NCFEAT_ask_user_attribute_double(entity, name, &value); });
}

bool NCFEAT_standard::ask_uda_int_attribute_value(const UString& name, int& value)
{
  return readUserAttribute(*this, [&](tag_t entity)
                           { return NCFEAT_ask_user_attribute_int(entity, name, &value); });
}

bool NCFEAT_standard::ask_uda_string_attribute_value(const UString& name, UString& value)
{
  return readUserAttribute(*this, [&](tag_t entity)
                           { return NCFEAT_ask_user_attribute_string(entity, name, &value); });
}

FEATURE_RECORD* NCFEAT_standard::symbolicThread() const
{
  // The loop returns on its first pass, so only the first linked thread is used even if there are
  // several.
  for (const tag_t thread : OM_ask_links(this, m_ThreadsAttId))
    return FREC_ask_frec(thread);
  return nullptr;
}

// ---- placement ----

bool NCFEAT_standard::GetModelingFeatureDirection(Math::Vector3& direction)
{
  const tag_t record = ask_feature_tag();
  if (!FREC_ask_frec(record))
    return false;
  bool success = false;
  if (THD_is_symb_thd_frec(record))
  {
    // A thread's direction comes from its face alone. If no interrogator can be made or it has no
    // axis, the method answers false and does not go on to infer a direction from the faces.
    const tag_t face = threadFace(record, ask_feature_body_tag());
    if (auto interrogator = Cam::IEntityInterrogatorFactory::Create(face, NULL_TAG, 3))
      success = interrogator->GetAxisZ(direction.Data());
  }
  else if (double dir[3]; FREC_ask_direction(record, dir) == 0)
  {
    Math::Vector3 own(dir);
    // A record direction of practically no length cannot be normalised and counts as a failure.
    // Inference is kept for records that have no direction to report at all.
    if (own.Length() <= 1e-10)
      return false;
    // A hole drilled along (0, 0, -1) is therefore reported as (0, 0, 1), while a slot whose
    // record says (0, 0, 1) keeps that value.
    if (!keepsDirection(record))
      own = -own;
    // The result goes into a local array first, so the caller's direction is not touched if
    // normalising fails.
    double unit[3];
    success = VEC3_unitize(own.Data(), 1e-10, nullptr, unit) == 0;
    if (success)
      direction = Math::Vector3(unit);
  }
  else
  {
    // The inference yields a position too, which is dropped here because
    // GetModelingFeaturePosition answers for it separately.
    Math::Point3 position;
    success = InferFeaturePosition(position, direction);
  }
  // Callers may rely on this: a true answer comes with a direction that is not zero within the
  // system tolerance.
  DBC_ENSURE(!success || !direction.IsZero(EQ_ask_systol()),
             "!bSuccess || (bSuccess && !vecDir.IsZero(EQ_ask_systol))");
  return success;
}

bool NCFEAT_standard::GetModelingFeaturePosition(Math::Point3& position)
{
  const tag_t record = ask_feature_tag();
  if (THD_is_symb_thd_frec(record))
  {
    tag_t face = NULL_TAG;
    if (FEAT_ask_cyl_face_of_thread(FEAT_ask_initial_master(record), &face) == 0 &&
        face != NULL_TAG)
    {
      // The face belongs to the master, so its occurrence under the work part's occurrence is used
      // when there is one. Otherwise the face is read as it stands.
      const tag_t workOccurrence = Part::Context::GetCoreWorkOccTag();
      if (workOccurrence != NULL_TAG)
        if (const tag_t occurrence = OCC_find_occurrence(workOccurrence, face))
          face = occurrence;
      // A thread whose face gives no position falls through to the inference at the end of the
      // method.
      if (auto interrogator = Cam::IEntityInterrogatorFactory::Create(face, NULL_TAG, 7))
        if (interrogator->GetPosition(position.Data()))
          return true;
    }
  }
  else
  {
    // A record without a position shows up either as a nonzero status or as a raised error. Both
    // lead to the inference below, but an error with any other code is passed on to the caller.
    try
    {
      if (double point[3]; FREC_ask_position(record, point) == 0)
      {
        position = Math::Point3(point);
        return true;
      }
    }
    catch (const Error::Exception& error)
    {
      if (error.code() != kErrorNoFeaturePosition)
        throw;
      error.Report();
    }
  }
  // The inference needs somewhere to put a direction, and the value is not used afterwards.
  Math::Vector3 direction;
  return InferFeaturePosition(position, direction);
}

void NCFEAT_standard::ApplyGroupTransforms(FEATURE_RECORD* record, Math::Point3& position,
                                           Math::Vector3& direction, bool invert)
{
  if (!record)
    return;
  const tag_t set = FSET_frec_ask_group_of_member(record->Tag());
  if (set == NULL_TAG)
    return;
  // The map leads from a member of the set to the record it was copied from. If it cannot be read,
  // the method returns without applying this set's motion.
  std::map<tag_t, tag_t> recordMap;
  if (DM_ask_frec_map(set, &recordMap) != 0)
    return;
  // The recursion runs before this set's own motion is applied. If the master's set moves by A and
  // this one by B, a point p ends as B(A(p)). It stops at a null record, a record outside any set,
  // or one that the map does not list.
  if (const auto found = recordMap.find(record->Tag()); found != recordMap.end())
    ApplyGroupTransforms(FREC_ask_frec(found->second), position, direction, invert);
  try
  {
    // The identity is the fallback throughout this block. It stays in force for instance records,
    // which are not moved here, and for a mirror whose plane cannot be found.
    Modl::Motion motion = Modl::IdentityMotion();
    if (!ISET_is_an_instance_frec(record->Tag()))
    {
      const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(set);
      if (parms && parms->IsOfClass(DM_mirror_pattern::ThisClassId))
      {
        // A stored mirror plane is preferred. Without one, the point and normal are worked out on
        // the fly, and the matrix is built from those.
        tag_t plane = NULL_TAG;
        if (DM_ask_mirror_plane(set, &plane) == 0 && plane != NULL_TAG)
          DM_ask_mirror_matrix(plane, motion.data());
        else
        {
          double point[3], normal[3];
          if (DM_ask_mirror_plane_on_fly(set, point, normal) == 0)
            DM_ask_mirror_matrix_plane(point, normal, motion.data());
        }
      }
      else
        // Sets that do not move their members answer the identity.
        FSET_ask_motion_of_set(set, motion.data());
    }
    if (invert)
      motion = Modl::InvertRigid(motion);
    applyMotion(motion, position, direction);
  }
  catch (Error::Exception& error)
  {
    error.Stamp(__FILE__, __LINE__);
    error.Report();
  }
}

void NCFEAT_standard::GetMainAccessVectors(std::vector<Math::Vector3>& directions,
                                           std::vector<Math::Point3>&  points)
{
  const tag_t record = ask_feature_tag();
  if (SWEEP_is_a_sweep_frec(record))
  {
    int    count = 0;
    tag_t* faces = nullptr;
    ask_list_of_faces(&count, &faces);
    // The count is tested before the first face is read, since the array may be empty. The answer
    // is kept in a flag so that the array can be freed before either path continues.
    const bool oneCylinder = count == 1 && isCylinder(faces[0]);
    if (faces)
      SM_free(faces);
    if (oneCylinder)
    {
      NCFEAT::GetMainAccessVectors(directions, points);
      return;
    }
    // For a sweep inside a user-defined feature, the first coordinate system found there gives the
    // access: its z axis and its origin. These are returned as they are, without the set and
    // mirror transforms applied further down.
    const tag_t set = FSET_frec_ask_group_of_member(record);
    if (set != NULL_TAG && UDFS_is_a_udfs(set))
      for (const tag_t feature : UDFS_ask_udf_features(set))
        if (DATUM_CSYS_is_csys_frec(feature))
        {
          const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(feature);
          if (const auto* csys = dynamic_cast<const DATUM_CSYS_parms*>(parms))
          {
            double origin[3], x[3], y[3], z[3];
            csys->AskFrame(origin, x, y, z);
            directions.push_back(Math::Vector3(z));
            points.push_back(Math::Point3(origin));
            return;
          }
        }
  }

  Math::Vector3 direction(0.0, 0.0, 1.0);
  Math::Point3  position(0.0, 0.0, 0.0);
  // Placement needs both values. If either is unavailable the base class answers instead, and
  // nothing half filled reaches the caller because the results are still in locals.
  if (!GetModelingFeatureDirection(direction) || !GetModelingFeaturePosition(position))
  {
    NCFEAT::GetMainAccessVectors(directions, points);
    return;
  }
  // The set's transform has to come before the mirror path, because the path carries on from where
  // the set left the feature.
  if (FSET_frec_is_a_member(record))
    ApplyGroupTransforms(FREC_ask_frec(record), position, direction, false);

  std::vector<tag_t> path;
  GetMirrorPath(path);
  // For a path of {A, B}, B is applied first and A second. Motions do not commute in general, so
  // walking it forwards would give another placement.
  for (auto entry = path.rbegin(); entry != path.rend(); ++entry)
  {
    // Set membership is tested first, so a mirror record that is also a member of a set is moved
    // by the set's transform and not by its own matrix.
    if (FSET_frec_is_a_member(*entry))
      ApplyGroupTransforms(FREC_ask_frec(*entry), position, direction, false);
    else if (MIRROR_is_mirror_frec(*entry))
    {
      // The history keeps a mirror record's matrix in the units of its part, as the feature's
      // placement is: it applies without scaling.
      Modl::Motion mirror{};
      // If the matrix cannot be read, this entry is skipped and the walk continues with the
      // placement reached so far.
      if (MIRROR_ask_mirror_matrix(*entry, mirror.data()) == 0)
        applyMotion(mirror, position, direction);
    }
  }
  directions.push_back(direction);
  points.push_back(position);
}
} // namespace Vorn
