// Identification of the machining features the CAD model already carries: the selected bodies'
// modelling histories are walked record by record, and each hole package hole, advanced hole,
// member of a user-defined feature, pattern instance, mirrored feature and symbolic thread is
// handed to the validation with the source kind and the mirror records it is seen through.

#include "engine/Cam_FbmEngine.h"
#include "engine/DBC.h"
#include "fbm/QivFbm.h"
#include "kernel/vk.h"
#include "modl/BooleanParms.h"
#include "modl/CopyBody.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/HolePackage.h"
#include "modl/InstanceParms.h"
#include "modl/InstanceSet.h"
#include "modl/SymbolicThread.h"
#include "ncfeat/NCFEAT_tagged.h"
#include "ncfeat/ncfeat_entities.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "recognition/Cam_FeatureRecognizer.h"
#include "sys/Error.h"
#include "sys/Memory.h"
#include "sys/ProgressMeter.h"
#include "sys/StatusArea.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace Vorn::Cam
{
namespace
{
// Turns the exception being handled into an Error::Exception that can outlive the catch block. It
// reads std::current_exception(), so it must be called from inside a handler. Callers store the
// result, finish their clean-up and only then rethrow it.
Error::Exception caughtHere(const char* file, int line)
{
  Error::Exception error = Error::Severe::Convert(std::current_exception(), file, line);
  error.Stamp(file, line);
  return error;
}
// A macro, so that __FILE__ and __LINE__ expand at the catch block that uses it; inside the
// function they would name the function's own line for every error.
#define IDENTIFY_CAUGHT() caughtHere(__FILE__, __LINE__)

bool listed(const std::vector<tag_t>& list, tag_t tag)
{
  return std::find(list.begin(), list.end(), tag) != list.end();
}

tag_t tagOf(const FEATURE_RECORD* record)
{
  return record ? record->Tag() : NULL_TAG;
}

// Decides by the class of the record's parameters. dynamic_cast of a null pointer gives null, so a
// record for which no parameters are returned is not a package.
bool isPackage(tag_t frec)
{
  return dynamic_cast<const ModlFeature::HolePackageParms*>(FREC_ask_parms_of_frec(frec)) !=
         nullptr;
}

// A body made as the mirror image of another (not a mirrored copy of a mirror set).
bool isMirrorBody(tag_t frec)
{
  return dynamic_cast<const MODL_mirror_body_parms*>(FREC_ask_parms_of_frec(frec)) != nullptr;
}

// The records of a body reference in modelling-history order.
std::vector<tag_t> historyOfBref(tag_t bref)
{
  std::vector<tag_t> records = BREF_ask_frecs_of_bref(bref);
  // FREC_sort_frecs is used as a three-way comparison, and "< 0" makes it the strict ordering the
  // sort needs. The stable sort leaves records that compare equal in the order the body reference
  // gave them.
  std::stable_sort(records.begin(), records.end(),
                   [](tag_t a, tag_t b) { return FREC_sort_frecs(a, b) < 0; });
  return records;
}

// The record a design instance finally copies, through masters that are design instances.
tag_t lastDesignMaster(tag_t frec)
{
  tag_t current = frec;
  // The count of 1000 ends the loop should the masters form a ring. A record that is no design
  // instance is returned unchanged, and when a master cannot be had the last record reached is
  // returned.
  for (int guard = 0; guard < 1000 && DM_is_a_instance_frec(current); ++guard)
  {
    tag_t master = NULL_TAG;
    if (DM_ask_master_of_instance(current, &master) != 0 || master == NULL_TAG)
      break;
    current = master;
  }
  return current;
}

// Whether the pattern instance rebuilds the hole; an instance that copies no hole of its own
// (a copy of the package as a whole) stands for every hole of it.
bool instanceCarriesHole(tag_t instance, tag_t hole, const std::vector<tag_t>& holes)
{
  // Climbs from master to master; the first listed hole met decides. With holes {H1, H2} and an
  // instance whose master is H2, asking for H2 gives true and asking for H1 gives false, because
  // H2 is met first. If the climb ends without meeting a listed hole, the answer is true for H1
  // and for H2.
  for (tag_t master = FEAT_ask_master_of_instance(instance); master != NULL_TAG;
       master       = FEAT_ask_master_of_instance(master))
  {
    if (master == hole)
      return true;
    if (listed(holes, master))
      return false;
  }
  return true;
}

// The body a record's meta record unites, or NULL_TAG.
tag_t metaOf(tag_t frec)
{
  tag_t root = NULL_TAG, meta = NULL_TAG;
  FREC_ask_root_and_meta_of_frec(frec, &root, &meta);
  return meta;
}

// The record of a body reference that unites other bodies into it: its meta record, else the
// first Boolean that works on it.
tag_t unitingRecordOfBref(const std::vector<tag_t>& records)
{
  // Two passes, so that a meta record wins over a Boolean even if the Boolean comes earlier. For
  // records {Boolean B, record R with meta M} the result is M, not B. The first pass returns the
  // meta record itself, not the record that has it.
  for (const tag_t r : records)
    if (const tag_t meta = metaOf(r); meta != NULL_TAG)
      return meta;
  for (const tag_t r : records)
    if (IsBoolean(r))
      return r;
  return NULL_TAG;
}

// The prototype of a body, its part loaded on demand; NULL_TAG when its part is not there.
tag_t prototypeOfBody(tag_t body)
{
  const tag_t prototype = NCFEAT_ask_prototype_of_entity(body);
  if (prototype == NULL_TAG || OM_ask_object_of_tag(prototype) == nullptr)
    return NULL_TAG;
  return prototype;
}
} // namespace

// ---- record queries ----------------------------------------------------------------------------

FEATURE_RECORD* FeatureRecognizer::AskRootCopyBodyRecord(tag_t bodyReference)
{
  // One scan keeps the copy record that sorts earliest in the history. If the reference holds
  // several copy records, the later ones are ignored, so callers see the copy the body started
  // from.
  tag_t best = NULL_TAG;
  for (const tag_t r : BREF_ask_frecs_of_bref(bodyReference))
    if (COPY_BODY_is_copy_frec(r) && (best == NULL_TAG || FREC_sort_frecs(r, best) < 0))
      best = r;
  return FREC_ask_frec(best);
}

bool FeatureRecognizer::IsMemberOfAdvancedHoleFeature(FEATURE_RECORD* record) const
{
  const tag_t r = tagOf(record);
  if (r == NULL_TAG)
    return false;
  // The records that refer to a hole of a package are the package (parent and owner) and the
  // holes it lists; the package's own list decides.
  const tag_t part = PART_ask_part_of_object(r);
  // Climbs the parents and stops at the first package, whose member list gives the final answer;
  // packages further up are not asked. The test against r ends a climb that comes back to its
  // start, and a parent in another part ends it with false.
  for (tag_t holder = FREC_ask_parent(r); holder != NULL_TAG && holder != r;
       holder       = FREC_ask_parent(holder))
  {
    if (PART_ask_part_of_object(holder) != part)
      return false;
    if (isPackage(holder))
      return listed(ModlFeature::HolePackageUtils::HolePackageAskMemberRecords(holder), r);
  }
  return false;
}

// Threads are searched in the whole part of the prototype, not in the body's own history, and then
// matched to the body through geometry: the record that made the thread's cylindrical face must
// have this body's reference as its current top one. Matches are appended to what the caller
// already has, without duplicates.
void FeatureRecognizer::GetThreadFeatureRecords(tag_t                         body,
                                                std::vector<FEATURE_RECORD*>& records) const
{
  const tag_t prototype = prototypeOfBody(body);
  if (prototype == NULL_TAG)
    return;
  const tag_t bref = BREF_ask_bref_of_eidbody(prototype);
  if (bref == NULL_TAG)
    return;
  for (const tag_t r : FREC_ask_frecs_of_part(PART_ask_part_of_object(prototype)))
  {
    FEATURE_RECORD* record = FREC_ask_frec(r);
    // Hole package members, groups of user-defined features and feature set members are left out
    // here, as is a suppressed thread; only threads that stand by themselves are returned.
    if (!THD_is_symb_thd_frec(r) || SUP_is_feature_suppressed(r) ||
        IsMemberOfAdvancedHoleFeature(record) || UDFS_frec_is_a_group(r) ||
        FSET_frec_is_a_member(r))
      continue;
    THD_symb_thd_parms_t parms;
    if (THD_get_symb_thd_parms(r, &parms) != 0)
      continue;
    tag_t face = NULL_TAG;
    FEAT_ask_cyl_face_of_thread(r, &face);
    const tag_t faceRecord = MODL_ask_feature_of_rm_entity(face);
    if (faceRecord != NULL_TAG && BREF_ask_curr_top_bref_of_frec(faceRecord) == bref &&
        std::find(records.begin(), records.end(), record) == records.end())
      records.push_back(record);
  }
}

// ---- the entry
// -----------------------------------------------------------------------------------

void FeatureRecognizer::IdentifyZqFeatures(int count, const tag_t* objects,
                                           const std::vector<UString>& types,
                                           const std::vector<tag_t>& faces, bool map,
                                           bool assignColour, bool useDisplayNames,
                                           std::vector<tag_t>& result)
{
  const CMEM_scratch_mark_t       mark       = CMEM_set_scratch_mark();
  // A copy, because the faces found among the selected objects are added to it below and the
  // parameter is const.
  std::vector<tag_t>              localFaces = faces;
  // Holds an error from the search until the scratch memory is released, the update is done and
  // the progress meter is gone; it is raised again after that.
  std::optional<Error::Exception> error;
  result.clear();
  Clear();
  m_progressMeter       = std::make_unique<ProgressMeter>(UString("Identifying Features"));
  m_assignColor         = assignColour;
  m_useDisplayNames     = useDisplayNames;
  m_attachModelFeatures = false;
  // Without an engine a request to map is quietly dropped: the search types stay as requested and
  // the features are passed on as not mapped.
  const bool mapping    = map && m_fbmEngine != nullptr;
  try
  {
    for (int i = 0; i < count; ++i)
    {
      const tag_t object = objects[i];
      if (object == NULL_TAG || !EnsureIsFullyLoaded(object, false))
        continue;
      m_bodies.push_back(object);
      if (IsTaggedByFile(object, false))
        continue;
      int type = 0, subtype = 0;
      // An object of type 70 and subtype 2 is handled as a face. It stays in m_bodies itself, so
      // its own tags are still looked up, and its body is added behind it unless already listed.
      // Two selected faces of one unlisted body therefore add that body once.
      if (ES_solid_ask_type_and_subtype(object, &type, &subtype) && type == 70 && subtype == 2)
      {
        const tag_t body = VK_face_ask_body_sm(object);
        if (body != NULL_TAG && !listed(m_bodies, body))
          m_bodies.push_back(body);
        localFaces.push_back(object);
      }
    }
    // The shares add up to the whole meter: 90 for the bodies and 10 for points and curves, or 80
    // and 10 when mapping, which leaves 10 before the mapping call. Two steps are opened here, the
    // share and the count of bodies, so two must be ended after the loop.
    m_progressMeter->StartSubStepPercent(mapping ? 80.0 : 90.0);
    m_progressMeter->StartSubStep(m_bodies.size());
    m_requestedTypes = types;
    m_faces          = localFaces;
    // m_requestedTypes keeps what the user asked for, while m_searchTypes may grow. When mapping,
    // the types the engine's mapping rules return for the requested ones are searched for as well.
    m_searchTypes    = m_requestedTypes;
    if (mapping)
    {
      std::vector<std::string> requested;
      for (const UString& t : types)
        requested.push_back(t.utf8());
      for (const std::string& t :
           m_fbmEngine->getObjectRepository()->getMappingRuleFeatureTypes(requested, true))
        m_searchTypes.emplace_back(t);
    }
    std::vector<tag_t> found;
    // The list grows while faces stand for their bodies; those are walked in turn.
    for (std::size_t i = 0; i < m_bodies.size(); ++i)
    {
      GetModelFeatures(m_bodies[i], found);
      m_progressMeter->AdvanceCurrentStep(1);
    }
    m_progressMeter->EndCurrentStep();
    m_progressMeter->EndCurrentStep();
    // Tagged points and curves and wire-EDM start holes of the work part, when selected.
    m_progressMeter->StartSubStepPercent(10.0);
    m_progressMeter->StartSubStep(3);
    const tag_t workPart = CONTEXT_ask_work_part();
    IdentifyTaggedPoints(workPart, found);
    m_progressMeter->AdvanceCurrentStep(1);
    IdentifyTaggedCurves(workPart, found);
    m_progressMeter->AdvanceCurrentStep(1);
    IdentifyWedmCurves(workPart, found);
    m_progressMeter->AdvanceCurrentStep(1);
    m_progressMeter->EndCurrentStep();
    m_progressMeter->EndCurrentStep();
    AppendOrMapFeatures(found, mapping, result);
  }
  catch (...)
  {
    error = IDENTIFY_CAUGHT();
  }
  // Reached after an error too. The result was emptied at the start and is filled only by
  // AppendOrMapFeatures, so a failure before that call adds nothing here.
  m_recognizedFeatures.insert(m_recognizedFeatures.end(), result.begin(), result.end());
  CMEM_release_to_scratch_mark(mark);
  UPDATE_do_update_hidden();
  // The other methods test this pointer before they report progress, so once it is reset they can
  // run without a meter.
  m_progressMeter.reset();
  if (error)
    error->Rethrow();
  char text[96];
  // With 5 recognised features, 2 of them from this run, the text reads "Features found - total:
  // 5, new: 2". Two numbers of 20 digits give 71 characters, which fits the buffer. After an error
  // this line is not reached.
  std::snprintf(text, sizeof text, "Features found - total: %zu, new: %zu",
                m_recognizedFeatures.size(), result.size());
  mtStatusAreaImmediate(text);
}

void FeatureRecognizer::GetModelFeatures(tag_t object, std::vector<tag_t>& found)
{
  // The features of this object are gathered apart from the others, so the validity check of
  // tagged records and the direction filter see this object's features only. They join the
  // caller's list at the very end; if something raises before that, none of them do.
  std::vector<tag_t> mine;
  if (m_progressMeter)
    m_progressMeter->StartSubStepPercent(90.0);
  if (IsFerrowinBody(object))
    IdentifyFwFeatures(object, mine);
  else
  {
    int type = 0, subtype = 0;
    // A selected face has its body walked; on its own it carries no history.
    if (!ES_solid_ask_type_and_subtype(object, &type, &subtype) || type != 70 || subtype == 0)
      IdentifyZqFeatures(object, mine);
  }
  if (m_progressMeter)
  {
    m_progressMeter->EndCurrentStep();
    m_progressMeter->StartSubStepPercent(10.0);
  }
  std::vector<tag_t> tagged;
  IdentifyTaggedEdges(object, tagged);
  IdentifyTaggedFaces(object, tagged);
  for (const tag_t t : tagged)
  {
    auto* record = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(t));
    if (!record)
      continue;
    // The list grows as the loop runs, so each tagged record is checked against the modelled
    // features and the tagged ones accepted before it. That is why the history is walked first,
    // and why edges take precedence over faces.
    if (IsValidFeature(record, mine))
    {
      // Only an accepted record takes its object out of m_fileMarks; a refused one goes to
      // DropTaggedRecord instead.
      if (const auto* taggedRecord = dynamic_cast<const NCFEAT_tagged*>(record))
        m_fileMarks.erase(taggedRecord->GetTaggedObjectTag());
      mine.push_back(t);
    }
    else
      DropTaggedRecord(record);
  }
  if (m_progressMeter)
    m_progressMeter->EndCurrentStep();
  FilterFeaturesAccordingToDirection(mine);
  found.insert(found.end(), mine.begin(), mine.end());
}

// ---- the walk of one body
// --------------------------------------------------------------------------

void FeatureRecognizer::IdentifyZqFeatures(tag_t body, std::vector<tag_t>& found)
{
  // The history is read from the prototype, but features are reported against the body passed in,
  // which may be an occurrence.
  const tag_t prototype = prototypeOfBody(body);
  if (prototype == NULL_TAG)
    return;
  std::optional<Error::Exception> error;
  bool                            stepOpen = false;
  const tag_t                     bref     = BREF_ask_bref_of_eidbody(prototype);
  auto                            add      = [&](FEATURE_RECORD* record, MFM_source_type_e source,
                 const std::vector<tag_t>& entities, tag_t instance)
  { ValidateAndAddFeature(body, record, source, entities, instance, body, found); };
  auto requested = [this](tag_t record) { return IsFeatureTypeRequested(record); };
  if (bref != NULL_TAG)
  {
    try
    {
      const std::vector<tag_t> records = historyOfBref(bref);
      if (m_progressMeter && !records.empty())
      {
        m_progressMeter->StartSubStep(records.size());
        stepOpen = true;
      }
      // The united body is walked first, by recursion into the same list, so its features precede
      // those of this body. The comparisons with body and prototype keep the walk from calling
      // itself on the body it is already in.
      if (const tag_t uniting = unitingRecordOfBref(records); uniting != NULL_TAG)
        if (const tag_t united = GetUnitedBody(FREC_ask_frec(uniting));
            united != NULL_TAG && united != body && united != prototype)
          IdentifyZqFeatures(united, found);
      for (const tag_t r : records)
      {
        // Advanced before the tests below, because the step was sized with all records, including
        // those that are skipped.
        if (m_progressMeter && stepOpen)
          m_progressMeter->AdvanceCurrentStep(1);
        FEATURE_RECORD* record = FREC_ask_frec(r);
        if (!record || SUP_is_feature_suppressed(r) || ISET_is_an_iset_frec(r) || isPackage(r))
          continue;
        if (isMirrorBody(r))
        {
          // With a copy record in the reference, the source is the body that copy was made from.
          // Otherwise the mirror may have been united with another body: that body's earliest copy
          // record is looked up, and only if it is a mirror is its source walked, with the united
          // body as the one the features belong to.
          if (AskRootCopyBodyRecord(bref) != nullptr)
            GetFeaturesFromMirrorBody(COPY_BODY_ask_defining_body(r), record, body, record, {},
                                      body, found);
          else if (const tag_t meta = metaOf(r); meta != NULL_TAG)
            if (const tag_t united = GetUnitedBody(FREC_ask_frec(meta)); united != NULL_TAG)
            {
              FEATURE_RECORD* root =
                  AskRootCopyBodyRecord(BREF_ask_bref_of_eidbody(prototypeOfBody(united)));
              if (root && isMirrorBody(root->Tag()))
                GetFeaturesFromMirrorBody(COPY_BODY_ask_defining_body(root->Tag()), record, united,
                                          record, {}, body, found);
            }
          continue;
        }
        if (ISET_is_an_instance_frec(r))
        {
          const tag_t master = ISET_ask_iset_initial_master(r);
          if (!isPackage(master))
          {
            // GetUdfOfFeature also reports whether the record is the first of its user-defined
            // feature. The first member is added under the type of the whole, and later members
            // are passed over, so a feature does not appear once per member. A record that is
            // itself the user-defined feature is added directly.
            bool            first = false;
            FEATURE_RECORD* udf   = GetUdfOfFeature(record, first);
            if (!udf)
            {
              if (requested(r))
                add(record, MFM_SOURCE_MODEL_FEATURE, {}, NULL_TAG);
            }
            else if (first)
            {
              if (requested(udf->Tag()))
                add(record, MFM_SOURCE_UDF_MEMBER, {}, NULL_TAG);
            }
            else if (udf == record && requested(udf->Tag()))
              add(udf, MFM_SOURCE_UDF_MEMBER, {}, NULL_TAG);
            continue;
          }
          std::vector<tag_t> holes =
              ModlFeature::HolePackageUtils::HolePackageAskMemberRecords(master);
          // The master may be a design instance with no member list of its own; the list is then
          // taken from the record it finally copies.
          if (holes.empty())
            holes = ModlFeature::HolePackageUtils::HolePackageAskMemberRecords(
                ISET_ask_iset_initial_master(lastDesignMaster(r)));
          // The type is asked of the instance, then each hole it carries is added with the
          // instance beside it. A package of 3 holes with 2 instances that copy it as a whole
          // gives 6 calls, the same 3 hole records twice, told apart by the instance.
          if (requested(r))
            for (const tag_t hole : holes)
              if (instanceCarriesHole(r, hole, holes))
                add(FREC_ask_frec(hole), MFM_SOURCE_ADVANCED_HOLE, {}, r);
          continue;
        }
        if (IsMemberOfAdvancedHoleFeature(record) || IsAdvancedHoleFeature(record))
        {
          if (requested(r))
            add(record, MFM_SOURCE_ADVANCED_HOLE, {}, NULL_TAG);
          continue;
        }
        std::vector<tag_t> entities;
        // A member of a mirror pattern carries the pattern's group along as the mirror record it
        // is seen through; other members pass an empty list.
        if (FSET_frec_is_a_member(r))
          if (const tag_t group = FSET_frec_ask_group_of_member(r);
              dynamic_cast<const DM_mirror_pattern*>(FREC_ask_parms_of_frec(group)))
            entities.push_back(group);
        bool            first = false;
        FEATURE_RECORD* udf   = GetUdfOfFeature(record, first);
        if (!udf)
        {
          // A design instance is matched by the type of its master, but the instance itself is the
          // record added.
          tag_t typed = r;
          if (DM_is_a_instance_frec(r))
            DM_ask_master_of_instance(r, &typed);
          if (requested(typed))
            add(record, MFM_SOURCE_MODEL_FEATURE, entities, NULL_TAG);
        }
        else if (first)
        {
          if (requested(udf->Tag()))
            add(record, MFM_SOURCE_UDF_MEMBER, entities, NULL_TAG);
        }
        else if (udf == record && requested(udf->Tag()))
          add(udf, MFM_SOURCE_UDF_MEMBER, entities, NULL_TAG);
      }
    }
    catch (...)
    {
      // Kept instead of raised at once, so that the threads are still collected and the progress
      // step can be closed before the error goes on.
      error = IDENTIFY_CAUGHT();
    }
  }
  // Threads are asked for after the walk, also after an error of the walk.
  std::vector<FEATURE_RECORD*> threads;
  GetThreadFeatureRecords(body, threads);
  for (FEATURE_RECORD* thread : threads)
    if (requested(thread->Tag()))
      add(thread, MFM_SOURCE_MODEL_FEATURE, {}, NULL_TAG);
  if (stepOpen)
    m_progressMeter->EndCurrentStep();
  if (error)
    error->Rethrow();
}

// Walks the history of the mirrored source body and adds what shows up in the mirror, calling
// itself for mirrors of mirrors. The chain is passed by value: from {M1} a nested call works on
// {M1, M2}, while the caller goes on with {M1} for its next record. The owner and the top mirror
// record stay the same at all depths.
void FeatureRecognizer::GetFeaturesFromMirrorBody(tag_t sourceBody, FEATURE_RECORD* mirrorRecord,
                                                  tag_t body, FEATURE_RECORD* topMirrorRecord,
                                                  std::vector<tag_t> mirrorChain, tag_t owner,
                                                  std::vector<tag_t>& found)
{
  DBC_REQUIRE(mirrorRecord != nullptr, "mirror_frec != NULL");
  if (!mirrorRecord)
    return;
  const tag_t mirror = mirrorRecord->Tag();
  mirrorChain.push_back(mirror);
  // A mirror that is a design instance has its source defined by the record it finally copies. The
  // walk moves to that record's defining body, and the chain then holds both the instance and its
  // master.
  if (DM_is_a_instance_frec(mirror))
  {
    const tag_t master = lastDesignMaster(mirror);
    if (COPY_BODY_is_copy_frec(master))
    {
      GetFeaturesFromMirrorBody(COPY_BODY_ask_defining_body(master), FREC_ask_frec(master),
                                sourceBody, topMirrorRecord, mirrorChain, owner, found);
      return;
    }
  }
  const tag_t prototype = prototypeOfBody(sourceBody);
  if (prototype == NULL_TAG)
    return;
  const tag_t bref = BREF_ask_bref_of_eidbody(prototype);
  if (bref == NULL_TAG)
    return;
  auto requested = [this](tag_t record) { return IsFeatureTypeRequested(record); };
  for (const tag_t f : historyOfBref(bref))
  {
    FEATURE_RECORD* record = FREC_ask_frec(f);
    // Skipping the mirror record itself matters: if it turned up in the source's history, the
    // nested mirror case below would follow it again.
    if (!record || f == mirror || SUP_is_feature_suppressed(f) || ISET_is_an_iset_frec(f) ||
        isPackage(f) || !IsMirroredInBody(record, mirrorRecord))
      continue;
    bool first = false;
    if (FEATURE_RECORD* udf = GetUdfOfFeature(record, first))
    {
      if (first && requested(udf->Tag()))
        ValidateAndAddFeature(body, record, MFM_SOURCE_UDF_MEMBER, mirrorChain, NULL_TAG, owner,
                              found);
      continue;
    }
    if (isMirrorBody(f))
    {
      const std::vector<tag_t> brefs = FREC_ask_brefs(f);
      if (!brefs.empty())
        if (FEATURE_RECORD* root = AskRootCopyBodyRecord(brefs.front());
            root && isMirrorBody(root->Tag()))
          GetFeaturesFromMirrorBody(COPY_BODY_ask_defining_body(root->Tag()), record, body,
                                    topMirrorRecord, mirrorChain, owner, found);
      continue;
    }
    // Chooses the body the feature is validated on. Below the top level, a mirror body record
    // gives its own body. Otherwise a record whose meta record unites a body gives that united
    // body, and failing both it is the source body.
    tag_t defining = sourceBody;
    if (mirrorRecord != topMirrorRecord && isMirrorBody(mirror))
      defining = FREC_ask_body_of_frec(mirror);
    else if (const tag_t meta = metaOf(f); meta != NULL_TAG)
      if (const tag_t united = GetUnitedBody(FREC_ask_frec(meta)); united != NULL_TAG)
        defining = united;
    if (ISET_is_an_instance_frec(f))
    {
      const tag_t master = ISET_ask_iset_initial_master(f);
      if (isPackage(master))
      {
        const std::vector<tag_t> holes =
            ModlFeature::HolePackageUtils::HolePackageAskMemberRecords(master);
        // Here the type is asked of each hole, not of the instance as in the direct walk, and the
        // source body is passed even if another defining body was chosen above.
        for (const tag_t hole : holes)
          if (instanceCarriesHole(f, hole, holes) && requested(hole))
            ValidateAndAddFeature(sourceBody, FREC_ask_frec(hole), MFM_SOURCE_ADVANCED_HOLE,
                                  mirrorChain, f, owner, found);
      }
      else if (requested(f))
        ValidateAndAddFeature(defining, record, MFM_SOURCE_MODEL_FEATURE, mirrorChain, NULL_TAG,
                              owner, found);
      continue;
    }
    if (IsMemberOfAdvancedHoleFeature(record))
    {
      if (requested(f))
        ValidateAndAddFeature(defining, record, MFM_SOURCE_ADVANCED_HOLE, mirrorChain, NULL_TAG,
                              owner, found);
      continue;
    }
    if (requested(f))
      ValidateAndAddFeature(defining, record, MFM_SOURCE_MODEL_FEATURE, mirrorChain, NULL_TAG,
                            owner, found);
  }
}
} // namespace Vorn::Cam
