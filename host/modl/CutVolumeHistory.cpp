/*
 * Gives cut-volume records small services on top of the modelling history: duplicating a record,
 * reading and setting a Boolean's function, noting who uses a body reference, and moving records
 * to another place. The users and the current features sit in two function-local maps that last as
 * long as the process and are not written to the part here. The reordering deals the existing time
 * stamps out again and ends with an update of the part.
 */
#include "modl/CutVolumeHistory.h"

#include "modl/BooleanParms.h"
#include "modl/CamRecords.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <algorithm>
#include <map>

namespace
{
using namespace Vorn;

std::map<tag_t, std::vector<tag_t>>& usedBy()
{
  static std::map<tag_t, std::vector<tag_t>> users;
  return users;
}

std::map<tag_t, tag_t>& currentFeatures()
{
  static std::map<tag_t, tag_t> current;
  return current;
}

ModlFeature::BooleanParameters* booleanOf(tag_t frec)
{
  return dynamic_cast<ModlFeature::BooleanParameters*>(FREC_ask_parms_of_frec(frec));
}
} // namespace

tag_t FREC_copy_frec(tag_t frec)
{
  const FEATURE_RECORD* record = FREC_ask_frec_checked(frec);
  const FEATURE_PARMS*  parms  = record->Parms();
  if (!parms)
    ERROR_RAISE(Modl::kErrorNotARecord, "record %u has no parameters", static_cast<unsigned>(frec));
  const tag_t    copy   = CM_create_frec_in_part(frec, parms->ClassId());
  FEATURE_PARMS* target = FREC_ask_frec_checked(copy)->Parms();
  // The new record was made with the same parameter class as the source, so each attribute listed
  // for that class exists on both sides.
  for (const OM::AttributeId& attribute : OM::AttributesOf(parms->ClassId()))
    OM::SetAttributeValue(target, attribute, OM::GetAttributeValue(parms, attribute));
  return copy;
}

void FREC_set_sign(tag_t frec, int sign)
{
  FREC_ask_frec_checked(frec);
  ModlFeature::BooleanParameters* parms = booleanOf(frec);
  if (!parms)
    ERROR_RAISE(Modl::kErrorNotARecord, "record %u is no Boolean", static_cast<unsigned>(frec));
  parms->SetOperationType(sign);
}

int FREC_ask_sign(tag_t frec)
{
  const ModlFeature::BooleanParameters* parms = booleanOf(frec);
  return parms ? parms->GetOperationType() : 0;
}

void BREF_add_usedby_frec_to_bref(tag_t bref, tag_t frec)
{
  if (bref == NULL_TAG || frec == NULL_TAG)
    return;
  // The index operator creates the list on first use; the query below goes through find instead,
  // so asking leaves no empty entry behind.
  std::vector<tag_t>& users = usedBy()[bref];
  if (std::find(users.begin(), users.end(), frec) == users.end())
    users.push_back(frec);
}

std::vector<tag_t> BREF_ask_usedby_frecs(tag_t bref)
{
  const auto found = usedBy().find(bref);
  return found != usedBy().end() ? found->second : std::vector<tag_t>();
}

void PRIMITIVE_add_expression(EXP_expression* expression, const UString& name,
                              std::vector<EXP_expression*>& expressions,
                              std::vector<UString>& names, int& count)
{
  expressions.push_back(expression);
  names.push_back(name);
  count = static_cast<int>(expressions.size());
}

int FREC_make_current_feature(tag_t frec, void*)
{
  if (!FREC_ask_frec(frec))
    return Modl::kErrorNotARecord;
  currentFeatures()[PART_ask_part_of_object(frec)] = frec;
  return 0;
}

tag_t FREC_ask_current_feature(tag_t part)
{
  const auto found = currentFeatures().find(part);
  // The stored tag is looked up again on each call, since the record may have gone after it was
  // made current; the answer is then NULL_TAG.
  return found != currentFeatures().end() && FREC_ask_frec(found->second) ? found->second
                                                                          : NULL_TAG;
}

int reorder_feature(tag_t after, const std::vector<tag_t>& records)
{
  if (!FREC_ask_frec(after))
    return Modl::kErrorNotARecord;
  const tag_t part = PART_ask_part_of_object(after);
  // The records are checked before anything changes. Refusing after itself keeps it in the
  // remaining order, where it anchors the insertion.
  for (const tag_t r : records)
    if (!FREC_ask_frec(r) || PART_ask_part_of_object(r) != part || r == after)
      return Modl::kErrorNotARecord;
  const std::vector<tag_t> before = FREC_ask_frecs_of_part(part);
  std::vector<tag_t>       order;
  for (const tag_t r : before)
    if (std::find(records.begin(), records.end(), r) == records.end())
      order.push_back(r);
  const auto at = std::find(order.begin(), order.end(), after);
  order.insert(at + 1, records.begin(), records.end());
  if (order == before)
    return 0;
  // The numbers stay the same set: each place of the history keeps the number it had.
  std::vector<int> stamps;
  for (const tag_t r : before)
    stamps.push_back(FREC_ask_frec(r)->m_timestamp);
  // Numbers go by position: with A1 B2 C3 D4, moving B behind C gives A C B D, so C takes 2, B
  // takes 3, and A and D are skipped. The stamps had to be gathered first because this loop
  // overwrites them.
  for (std::size_t i = 0; i < order.size(); ++i)
  {
    FEATURE_RECORD* r = FREC_ask_frec(order[i]);
    if (r->m_timestamp == stamps[i])
      continue;
    // Logging comes before the write, while the record still holds its old number.
    OM__log(r);
    r->m_timestamp = stamps[i];
  }
  MODL_update_part(part, nullptr, true);
  return 0;
}
