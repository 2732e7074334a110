// What the record observes besides its geometry: the symbolic threads on its faces and the
// manufacturing information (PMI) attached to its faces and edges. Collecting asks the model now;
// the stored sets are what the record last observed and what its update compares against.
#include "ncfeat/NCFEAT.h"

#include "engine/DBC.h"
#include "foundation/Cam_IFeatureRecognizer.h"
#include "modl/FeatureRecord.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/Pmi.h"
#include "sys/Memory.h"

namespace Vorn
{
namespace
{
// A smart model and, for a GD&T feature, its sub-features, all the way down.
void addSmartModel(tag_t smartModel, std::set<OM::Object*>& out)
{
  OM::Object* object = OM::TagToTypedPointer<OM::Object>(smartModel);
  // The insert is also the visited check: a model already in the set ends the recursion, so a
  // sub-feature reached by two paths, or a cycle among sub-features, is walked once.
  if (!object || !out.insert(object).second)
    return;
  if (PMICHK_GDT_is_feature(smartModel))
    for (tag_t sub : PMICHK_GDT_ask_subfeatures(smartModel))
      addSmartModel(sub, out);
}

// The PMI that annotates one entity; nothing while the entity's part is not fully loaded.
void collectPmiOf(tag_t entity, std::set<OM::Object*>& out)
{
  if (entity == NULL_TAG)
    return;
  const PART_part* part = Part::GetPartOfObject(entity);
  if (!part || !part->IsAllRMDataLoaded())
    return;
  for (tag_t group : PMI_ask_groups_referencing_associated_object(entity))
  {
    DBC_ASSERT(OM::TagToTypedPointer<PMIAOG_group>(group) != nullptr);
    if (!PMIAOG_group_has_pmi_objects(group))
      continue;
    for (tag_t pmi : PMIAOG_group_ask_pmi_objects(group))
    {
      const tag_t tagSM = PMI_ask_pmi_smrt_model(pmi);
      DBC_ASSERT(tagSM != NULL_TAG);
      // The test repeats the assertion so that a null tag stays out of addSmartModel when the
      // assertion does not stop the run.
      if (tagSM != NULL_TAG)
        addSmartModel(tagSM, out);
    }
  }
}

// An occurrence can contribute twice, through PMI attached to itself and PMI attached to its
// prototype. Each of the two passes its own test for a fully loaded part, so one may add models
// while the other adds none; the set merges what both find.
void collectPmiOfEntityAndPrototype(tag_t entity, std::set<OM::Object*>& out)
{
  collectPmiOf(entity, out);
  if (OCC_is_occurrence(entity))
    collectPmiOf(OCC_ask_prototype_of_occ(entity), out);
}

std::set<OM::Object*> linkedObjects(const OM::LinkSet& links)
{
  std::set<OM::Object*> out;
  // A tag that yields no object is dropped, so the result can be smaller than the stored link set.
  for (tag_t tag : links.links)
    if (OM::Object* object = OM::TagToTypedPointer<OM::Object>(tag))
      out.insert(object);
  return out;
}

OM::Value linkValue(const std::set<OM::Object*>& objects)
{
  OM::Value value;
  // The set is ordered by pointer, so the order of the stored items can differ from run to run and
  // must not be given a meaning.
  for (const OM::Object* object : objects)
    value.items.emplace_back(object->Tag());
  return value;
}
} // namespace

std::set<OM::Object*> NCFEAT::CollectThreads()
{
  Cam::IFeatureRecognizer* pRecognizer = GetFeatureRecognizer();
  DBC_ASSERT(pRecognizer != nullptr);
  if (!pRecognizer)
    return {};
  std::vector<tag_t> faces;
  GetFaces(faces);
  return pRecognizer->GetThreads(faces);
}

std::set<OM::Object*> NCFEAT::GetThreads() const
{
  return linkedObjects(m_Threads);
}

void NCFEAT::SetThreads(const std::set<OM::Object*>& threads)
{
  // Anything that is not a feature record is filtered out, so what is stored can be fewer objects
  // than the caller passed.
  std::set<OM::Object*> kept;
  for (OM::Object* pThread : threads)
  {
    DBC_ASSERT(OM::DynamicCast<FEATURE_RECORD>(pThread) != nullptr);
    if (OM::DynamicCast<FEATURE_RECORD>(pThread))
      kept.insert(pThread);
  }
  OM::SetAttributeValue(this, m_ThreadsAttId, linkValue(kept));
}

FEATURE_RECORD* NCFEAT::GetSymbolicThread()
{
  const std::set<OM::Object*> threads = GetThreads();
  // With several threads this is the one with the lowest address, not the first one recognised, so
  // callers cannot rely on which they get.
  return threads.empty() ? nullptr : OM::DynamicCast<FEATURE_RECORD>(*threads.begin());
}

std::set<OM::Object*> NCFEAT::CollectPMI(bool facesOnly)
{
  std::set<OM::Object*> out;
  int                   count = 0;
  tag_t*                faces = nullptr;
  ask_list_of_faces(&count, &faces);
  for (int i = 0; i < count; ++i)
    collectPmiOfEntityAndPrototype(faces[i], out);
  // The array belongs to this method once ask_list_of_faces has filled it. It is released only
  // after the loop has read it, so an early return added above would leak it.
  SM_free(faces);
  if (!facesOnly)
  {
    std::vector<tag_t> edges;
    GetEdges(edges);
    for (tag_t edge : edges)
      collectPmiOfEntityAndPrototype(edge, out);
  }
  return out;
}

std::set<tag_t> NCFEAT::CollectPmiDisplayInstances(bool facesOnly)
{
  std::set<tag_t> out;
  // The model is asked afresh through CollectPMI, so the result can differ from what the stored
  // set would give.
  for (OM::Object* object : CollectPMI(facesOnly))
    if (const auto* model = dynamic_cast<const SMRT_MODEL*>(object))
      for (tag_t instance : model->AskDisplayInstances())
        out.insert(instance);
  return out;
}

std::set<OM::Object*> NCFEAT::GetPMI() const
{
  return linkedObjects(m_PMI);
}

void NCFEAT::SetPMI(const std::set<OM::Object*>& pmi)
{
  // RefreshObservers must read GetPMI before it calls this, because the stored set is replaced
  // here and the test for lost PMI needs the previous one.
  std::set<OM::Object*> kept;
  for (OM::Object* pPmiPd : pmi)
  {
    DBC_ASSERT(dynamic_cast<SMRT_MODEL*>(pPmiPd) != nullptr);
    if (dynamic_cast<SMRT_MODEL*>(pPmiPd))
      kept.insert(pPmiPd);
  }
  OM::SetAttributeValue(this, m_PMIAttId, linkValue(kept));
}
} // namespace Vorn
