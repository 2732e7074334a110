// The gate every identified feature passes: its record is created from the modelling record, typed
// as the record names it, checked against the requested types and the selected faces and compared
// with the features that exist already, so that nothing is found twice or inside another feature.

#include "engine/DBC.h"
#include "foundation/Cam_IGeometry.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/InstanceSet.h"
#include "ncfeat/NCFEAT_advanced_hole.h"
#include "ncfeat/NCFEAT_ftr.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/NCFEAT_standard.h"
#include "ncfeat/NCFEAT_user_defined.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "recognition/Cam_FeatureRecognizer.h"

#include <algorithm>
#include <string>

namespace Vorn::Cam
{
namespace
{
// Creates identified features, compares them with those already known and keeps the result lists
// in step with the records. BeginIdentification has to come first, as it sets the types, faces and
// colour choice that IsValidFeature reads. ValidateAndAddFeature creates a record, drops it if an
// equal one is listed, and otherwise has IsValidFeature check type, geometry and faces before
// FilterSubsetFeature compares entity sets. That last step can delete smaller features found
// earlier, so the caller's list may shrink as well as grow. LightWeightFtrRecognizer leaves out
// the validity check.
NCFEAT* recordOf(tag_t tag)
{
  return dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
}

// Both std::includes and the direct comparison of two lists depend on sorted entities, so every
// comparison of geometry below starts here.
std::vector<tag_t> sortedEntities(const NCFEAT* record)
{
  std::vector<tag_t> entities;
  record->GetGeometry(entities);
  std::sort(entities.begin(), entities.end());
  return entities;
}

bool listed(const std::vector<tag_t>& list, tag_t tag)
{
  return std::find(list.begin(), list.end(), tag) != list.end();
}

void removeFrom(std::vector<tag_t>& list, tag_t tag)
{
  list.erase(std::remove(list.begin(), list.end(), tag), list.end());
}

// The record of features equal to the feature, or NULL_TAG.
tag_t equalRecord(NCFEAT* feature, const std::vector<tag_t>& features)
{
  for (const tag_t tag : features)
    if (NCFEAT* other = recordOf(tag);
        other && other != feature && other->IsEqual(static_cast<const IFeature*>(feature)))
      return tag;
  return NULL_TAG;
}

// sizeof counts the closing null, so 10 - 1 = 9 characters are cut off where this is used:
// THREADED_HOLE is then searched for as HOLE.
constexpr const char kThreadedPrefix[] = "THREADED_";
} // namespace

// The deletion is first logged and then carried out by the update, so the tag must not be used
// afterwards. A tag without an object is accepted, and the update still runs.
void FeatureRecognizer::DeleteRecord(tag_t record)
{
  if (OM::Object* object = OM_ask_object_of_tag(record))
    UPDATE_log_object_to_delete(object);
  UPDATE_do_update_hidden();
}

void FeatureRecognizer::BeginIdentification(const std::vector<UString>& types,
                                            const std::vector<tag_t>& faces, bool assignColor)
{
  // Clear comes first so that it cannot wipe the values set below.
  Clear();
  m_requestedTypes = types;
  m_searchTypes    = types;
  m_faces          = faces;
  m_assignColor    = assignColor;
}

// Only the advanced hole factory receives instanceRecord and noRefresh; for the other sources they
// have no effect. A null record gives no feature.
NCFEAT_ftr* FeatureRecognizer::CreateFeatureRecord(tag_t body, FEATURE_RECORD* record,
                                                   MFM_source_type_e         source,
                                                   const std::vector<tag_t>& entities,
                                                   tag_t instanceRecord, const UString& type,
                                                   bool noRefresh) const
{
  if (!record)
    return nullptr;
  const tag_t part = CONTEXT_ask_work_part();
  const tag_t frec = record->Tag();
  switch (source)
  {
  case MFM_SOURCE_ADVANCED_HOLE:
    return NCFEAT_advanced_holeFactory::object(part, type, frec, instanceRecord, body, entities,
                                               noRefresh);
  case MFM_SOURCE_UDF_MEMBER:
    return NCFEAT_user_definedFactory::object(part, type, frec, body, entities);
  default:
    return NCFEAT_standardFactory::object(part, type, frec, body, entities);
  }
}

NCFEAT_ftr* FeatureRecognizer::CreateFeature(tag_t body, FEATURE_RECORD* record,
                                             MFM_source_type_e         source,
                                             const std::vector<tag_t>& entities,
                                             tag_t                     instanceRecord)
{
  // naming decides only the type text, while the feature is still created from record. An advanced
  // hole takes its name from the instance record if there is one, a UDF member from the feature
  // GetUdfOfFeature returns, and an instance from its master.
  FEATURE_RECORD* naming = record;
  if (source == MFM_SOURCE_ADVANCED_HOLE)
  {
    if (instanceRecord != NULL_TAG)
      naming = FREC_ask_frec(instanceRecord);
  }
  else if (source == MFM_SOURCE_UDF_MEMBER)
  {
    bool first = false;
    naming     = GetUdfOfFeature(record, first);
  }
  else if (record &&
           (ISET_is_an_instance_frec(record->Tag()) || DM_is_a_instance_frec(record->Tag())))
    naming = FREC_ask_frec(FEAT_ask_master_of_instance(record->Tag()));
  const UString type = GetFeatureType(naming, m_useDisplayNames).to_upper();
  return CreateFeatureRecord(body, record, source, entities, instanceRecord, type, false);
}

// True means that the list holds the feature, whether it was added now or an equal one was there
// before, so true does not always mean one more entry. On false after a failed check the new
// record has been deleted.
bool FeatureRecognizer::ValidateAndAddFeature(tag_t definingBody, FEATURE_RECORD* record,
                                              MFM_source_type_e         source,
                                              const std::vector<tag_t>& entities,
                                              tag_t instanceRecord, tag_t body,
                                              std::vector<tag_t>& features)
{
  NCFEAT_ftr* feature = CreateFeature(body, record, source, entities, instanceRecord);
  if (!feature)
    return false;
  feature->SetDefiningBody(definingBody);
  // The feature is listed already: the new record would only be a second copy of it in the part.
  if (equalRecord(feature, features) != NULL_TAG)
  {
    DeleteRecord(feature->Tag());
    return true;
  }
  if (IsValidFeature(feature, features))
  {
    features.push_back(feature->Tag());
    return true;
  }
  DeleteRecord(feature->Tag());
  return false;
}

// Gives every feature one fixed type name and makes no type, face or subset check, so once the
// record is made only an equal one in the list keeps it out. The noRefresh flag is set just for
// advanced holes, the one source whose factory takes it.
bool LightWeightFtrRecognizer::ValidateAndAddFeature(tag_t definingBody, FEATURE_RECORD* record,
                                                     MFM_source_type_e         source,
                                                     const std::vector<tag_t>& entities,
                                                     tag_t instanceRecord, tag_t body,
                                                     std::vector<tag_t>& features)
{
  NCFEAT_ftr* feature =
      CreateFeatureRecord(body, record, source, entities, instanceRecord,
                          UString("IdentifiedFeature"), source == MFM_SOURCE_ADVANCED_HOLE);
  DBC_ASSERT(feature != nullptr, "newFeature != NULL");
  if (!feature)
    return false;
  feature->SetDefiningBody(definingBody);
  if (equalRecord(feature, features) != NULL_TAG)
  {
    DeleteRecord(feature->Tag());
    return true;
  }
  features.push_back(feature->Tag());
  return true;
}

// This is more than a query: FilterSubsetFeature may delete smaller features and take them out of
// the list passed in, and the record's colour attribute is set or cleared on the way.
bool FeatureRecognizer::IsValidFeature(NCFEAT* record, std::vector<tag_t>& features)
{
  const std::string type     = record->GetType().to_upper().str();
  auto              searched = [this](const std::string& t)
  {
    return std::any_of(m_searchTypes.begin(), m_searchTypes.end(),
                       [&t](const UString& s) { return s.str() == t; });
  };
  bool valid = searched(type);
  // The older recogniser names threaded forms of the types it was asked for.
  if (!valid && record->AskSearchMethod() == 2 && type.find(kThreadedPrefix) != std::string::npos)
    valid = searched(type.substr(sizeof(kThreadedPrefix) - 1));
  std::vector<tag_t> entities;
  record->GetGeometry(entities);
  if (!valid || entities.empty())
    return false;
  std::vector<tag_t> faces;
  record->GetFaces(faces);
  // The selection counts only when faces were selected and the record has faces, so a record
  // without faces is not refused here. One selected face among its members is enough.
  if (!m_faces.empty() && !faces.empty() &&
      std::none_of(m_faces.begin(), m_faces.end(),
                   [record](tag_t face) { return record->is_entity_member(face); }))
  {
    ClearZqColorAttribute(record);
    return false;
  }
  valid = FilterSubsetFeature(record, features);
  if (valid && m_assignColor)
    AssignZqColorAttribute(record);
  else
    ClearZqColorAttribute(record);
  return valid;
}

// Refuses a record that equals another feature or lies inside one, and also one whose entities are
// already made up by smaller existing features together.
bool FeatureRecognizer::FilterSubsetFeature(NCFEAT* record, std::vector<tag_t>& features)
{
  std::vector<tag_t> others;
  if (!m_ignoreExistingFeatures)
    others = m_existingFeatures;
  others.insert(others.end(), m_recognizedFeatures.begin(), m_recognizedFeatures.end());
  others.insert(others.end(), features.begin(), features.end());
  // The lists may share tags, so duplicates are removed and each feature is compared once. Working
  // on a copy also lets the loop take tags out of the original lists while it runs.
  std::sort(others.begin(), others.end());
  others.erase(std::unique(others.begin(), others.end()), others.end());

  bool               keep = true;
  std::vector<tag_t> partlyCovered;
  for (const tag_t tag : others)
  {
    NCFEAT* other = recordOf(tag);
    if (!other || other == record)
      continue;
    switch (CompareFeatureGeometry(record, other))
    {
    case 1:
    case 3:
      keep = false;
      break;
    case 2:
    {
      const bool inFeatures   = listed(features, tag);
      const bool inRecognized = listed(m_recognizedFeatures, tag);
      if (!inFeatures && !inRecognized)
      {
        // A smaller feature that is known only from m_existingFeatures is not deleted. It is set
        // aside, because several of them may together make up the whole record.
        partlyCovered.push_back(tag);
        break;
      }
      // A smaller feature of this run or an earlier one gives way to the one that holds it.
      if (OM::Object* object = OM_ask_object_of_tag(tag))
        UPDATE_log_object_to_delete(object);
      removeFrom(m_recognizedFeatures, tag);
      removeFrom(m_existingFeatures, tag);
      if (inFeatures)
        removeFrom(features, tag);
      break;
    }
    default:
      break;
    }
  }
  if (keep && !partlyCovered.empty())
    keep = DiffersFromUnionOfFeatures(record, partlyCovered);
  // Carries out the deletions logged in the loop, after the last comparison that reads the
  // records.
  UPDATE_do_update_hidden();
  return keep;
}

// Compares the two sets of entities: 3 if they are equal, 1 if a lies inside b, 2 if b lies inside
// a, and 0 otherwise. With a {4, 7} and b {4, 7, 9} the result is 1, while {4, 7} and {7, 9}
// overlap only in part and give 0.
int FeatureRecognizer::CompareFeatureGeometry(NCFEAT* a, NCFEAT* b)
{
  if (!a || !b)
    return 0;
  const std::vector<tag_t> ea = sortedEntities(a);
  const std::vector<tag_t> eb = sortedEntities(b);
  // An empty list is contained in any other, so without this test a feature without entities would
  // count as lying inside every feature that has some.
  if (ea.empty() || eb.empty())
    return 0;
  if (ea == eb)
    return 3;
  if (ea.size() < eb.size() && std::includes(eb.begin(), eb.end(), ea.begin(), ea.end()))
    return 1;
  if (eb.size() < ea.size() && std::includes(ea.begin(), ea.end(), eb.begin(), eb.end()))
    return 2;
  return 0;
}

// Tells whether a record adds anything to smaller features that exist already. A record on {1, 2,
// 3, 4} is refused when they lie on {1, 2} and {3, 4}, but kept when they lie on {1, 2} and {3},
// since 4 is new.
bool FeatureRecognizer::DiffersFromUnionOfFeatures(NCFEAT*                   record,
                                                   const std::vector<tag_t>& features)
{
  const std::vector<tag_t> mine = sortedEntities(record);
  std::vector<tag_t>       theirs;
  for (const tag_t tag : features)
    if (const NCFEAT* other = recordOf(tag))
    {
      std::vector<tag_t> entities;
      other->GetGeometry(entities);
      theirs.insert(theirs.end(), entities.begin(), entities.end());
    }
  std::sort(theirs.begin(), theirs.end());
  return mine != theirs;
}

// Takes the tag out of the list only; the record itself is not deleted. False means that it was
// not listed.
bool FeatureRecognizer::RemoveRecognizedFeature(tag_t feature)
{
  const auto it = std::find(m_recognizedFeatures.begin(), m_recognizedFeatures.end(), feature);
  if (it == m_recognizedFeatures.end())
    return false;
  m_recognizedFeatures.erase(it);
  return true;
}

// Only listed records of class NCFEAT_mfgftr are asked. A tag that gives no object or one of
// another class is passed over.
bool FeatureRecognizer::IsRecognizedFace(tag_t face) const
{
  return std::any_of(m_recognizedFeatures.begin(), m_recognizedFeatures.end(),
                     [face](tag_t tag)
                     {
                       auto* record = dynamic_cast<NCFEAT_mfgftr*>(OM_ask_object_of_tag(tag));
                       return record && record->is_entity_member(face);
                     });
}

// Goes by the record's class and not by m_recognizedFeatures, so a record can pass here without
// being in that list. Null gives false.
bool FeatureRecognizer::IsRecognizedFeature(const NCFEAT* record)
{
  return dynamic_cast<const NCFEAT_mfgftr*>(record) != nullptr;
}

bool FeatureRecognizer::IsIdentifiedFeature(const NCFEAT* record)
{
  return dynamic_cast<const NCFEAT_ftr*>(record) != nullptr;
}
} // namespace Vorn::Cam
