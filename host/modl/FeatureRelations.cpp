/*
 * Answers which records feed a given record, which ones consume its output, and which belong to a
 * body, face or edge. Nothing is stored for this: parents are read from the record's links and
 * parameters, and children are found by asking the other records of the part for their parents.
 * The two therefore cannot disagree.
 */
#include "modl/FeatureRelations.h"

#include "kernel/qb.h"
#include "modl/BooleanParms.h"
#include "modl/CopyBody.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "part/Part.h"

#include <algorithm>

namespace
{
void addOnce(std::vector<tag_t>& list, tag_t t)
{
  if (t != NULL_TAG && std::find(list.begin(), list.end(), t) == list.end())
    list.push_back(t);
}

// FREC_sort_frecs raises for a tag that is no record, so the list must hold records alone.
void inHistoryOrder(std::vector<tag_t>& list)
{
  std::stable_sort(list.begin(), list.end(),
                   [](tag_t a, tag_t b) { return FREC_sort_frecs(a, b) < 0; });
}
} // namespace

std::vector<tag_t> FREC_ask_parents(tag_t frec)
{
  std::vector<tag_t>   parents;
  const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(frec);
  if (!parms)
    return parents;
  // Cannot raise here, because the parameters found above prove that the tag is a record. addOnce
  // drops the NULL_TAG of a record without a parent.
  addOnce(parents, FREC_ask_parent(frec));
  if (const auto* copy = dynamic_cast<const COPY_BODY_feature_parms*>(parms))
    for (tag_t source : copy->AskSourceRecords())
      addOnce(parents, source);
  if (const auto* boolean = dynamic_cast<const ModlFeature::BooleanParameters*>(parms))
    for (tag_t tool : boolean->GetIndividualTools())
      addOnce(parents, tool);
  inHistoryOrder(parents);
  return parents;
}

// Costs one parent query per record of the part. The records come in history order already, so the
// result needs no sort.
std::vector<tag_t> FREC_ask_children(tag_t frec)
{
  std::vector<tag_t> children;
  if (!FREC_ask_frec(frec))
    return children;
  for (tag_t r : FREC_ask_frecs_of_part(PART_ask_part_of_object(frec)))
    if (r != frec)
    {
      const std::vector<tag_t> parents = FREC_ask_parents(r);
      if (std::find(parents.begin(), parents.end(), frec) != parents.end())
        children.push_back(r);
    }
  return children;
}

std::vector<tag_t> FREC_ask_features_of_entity(tag_t entity)
{
  if (FREC_ask_frec(entity))
    return {entity};
  int cls = 0;
  if (entity == NULL_TAG || QB_ENTITY_ask_class(entity, &cls) != 0)
    return {};
  // A body answers with the records of the whole body, reached through its maker; other classes of
  // entity answer with their maker alone.
  if (cls == QB_CLASS_body)
  {
    const tag_t maker = MODL_ask_feature_of_rm_entity(entity);
    return maker != NULL_TAG ? BREF_ask_frecs_of_bref(BREF_ask_bref_of_frec(maker))
                             : std::vector<tag_t>();
  }
  const tag_t maker = MODL_ask_feature_of_rm_entity(entity);
  return maker != NULL_TAG ? std::vector<tag_t>{maker} : std::vector<tag_t>();
}
