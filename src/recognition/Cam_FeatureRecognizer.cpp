#include "recognition/Cam_FeatureRecognizer.h"

#include "cam/CamSession.h"
#include "cam/MachineModel.h"
#include "cam/Ncgrp.h"
#include "cam/Setup.h"
#include "engine/Cam_FbmEngine.h"
#include "engine/DBC.h"
#include "fbm/QivFbm.h"
#include "fbm/QivProperties.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_McsDirection.h"
#include "foundation/SidComparator.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/LinkedBody.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Display.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/Pmi.h"
#include "recognition/Cam_FeatureManagerHooks.h"
#include "recognition/Cam_FeatureNumbering.h"
#include "recognition/FTR_DEF.h"
#include "recognition/FTR_DEF_set.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/Memory.h"
#include "sys/ProgressMeter.h"
#include "sys/StatusArea.h"

#include <algorithm>
#include <cstdio>

namespace Vorn::Cam
{
namespace
{
constexpr int kErrorNoDataDirectory     = 3935002;
constexpr int kErrorKnowledgeModule     = 3935004;
constexpr int kErrorLinkedBodyNotLoaded = 3935016;
constexpr int kBlankGeometry            = 3001;

// Engine settings: the part's scale (kernel to part) and units (1 metric, 2 inch).
constexpr int kSettingUnits = 2;
constexpr int kSettingScale = 3;
// Search properties.
constexpr int kUseAnyStartFace      = 2;
constexpr int kAttachModelFeatures  = 5;
constexpr int kLengthToDiameter     = 7;
constexpr int kSearchOptionsPresent = 8;

const char* const kDataDirectoryVariable = "TELV_CAM_FEATURE_DATA_DIR";

// The names of the machining features of the session's root part; false without a session.
bool sessionFeatureNames(std::vector<UString>& names)
{
  if (!CAM_session_ask_current())
    return false;
  tag_t part = CONTEXT_ask_root_part();
  if (part == NULL_TAG)
    part = CONTEXT_ask_work_part();
  if (part == NULL_TAG)
    return true;
  for (const tag_t tag : PART_cycle_objects(part, NCFEAT::ThisClassId))
    if (const auto* record = OM::TagToTypedPointer<NCFEAT>(tag))
      names.push_back(record->GetFeatureName());
  return true;
}

CAM_module_recognizer* makeRecognizer(CAM_module_root*)
{
  return new FeatureRecognizer();
}

const bool kRegistered = (RegisterFeatureRecognizerFactory(), true);

// While the library is unloaded its recognisers go, before their code does: the host keeps them
// in a table of its own that would otherwise outlive the library.
struct Unregistration
{
  Unregistration()                                 = default;
  Unregistration(const Unregistration&)            = delete;
  Unregistration& operator=(const Unregistration&) = delete;
  ~Unregistration() { CAM_module_root::SetRecognizerFactory(nullptr); }
} kUnregistration;

// The error in flight as the host's error, stamped where it was caught.
Error::Exception caught(const char* file, int line)
{
  Error::Exception error = Error::Severe::Convert(std::current_exception(), file, line);
  error.Stamp(file, line);
  return error;
}
#define RECOGNIZER_CAUGHT() caught(__FILE__, __LINE__)

template <class T> bool contains(const std::vector<T>& list, const T& value)
{
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool anyManufacturingInformation()
{
  for (const tag_t part : PART_cycle_parts_in_world())
    if (!PART_cycle_objects(part, PMIAOG_group::ThisClassId).empty())
      return true;
  return false;
}

NCFEAT* recordOf(tag_t tag)
{
  return dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
}

void deleteRecord(tag_t tag)
{
  if (OM::Object* object = OM_ask_object_of_tag(tag))
    UPDATE_log_object_to_delete(object);
}

// The records of the work part in tag order, to tell afterwards which ones a search made.
std::vector<tag_t> workPartRecords()
{
  std::vector<tag_t> records = PART_cycle_objects(CONTEXT_ask_work_part(), NCFEAT::ThisClassId);
  std::sort(records.begin(), records.end());
  return records;
}

// A search that failed leaves nothing of its own in the part: every record made since `before`
// (chosen ones, the alternatives kept beside them, candidates not yet chosen) goes, except those
// already handed to the caller.
void deleteRecordsMadeSince(const std::vector<tag_t>& before, const std::vector<tag_t>& kept)
{
  for (const tag_t tag : workPartRecords())
    if (!std::binary_search(before.begin(), before.end(), tag) &&
        std::find(kept.begin(), kept.end(), tag) == kept.end())
      deleteRecord(tag);
  UPDATE_do_update_hidden();
}

int entitySubtype(tag_t entity)
{
  int type = 0, subtype = 0;
  return ES_solid_ask_type_and_subtype(entity, &type, &subtype) && type == 70 ? subtype : -1;
}
} // namespace

void RegisterFeatureRecognizerFactory()
{
  CAM_module_root::SetRecognizerFactory(&makeRecognizer);
  SetLightWeightFtrRecognizerMaker([] { return std::make_unique<LightWeightFtrRecognizer>(); });
}

// ---- construction and set-up ----------------------------------------------------------------

FeatureRecognizer::FeatureRecognizer()
{
  SetDirectionVector();
}

FeatureRecognizer::FeatureRecognizer(const FeatureRecognizer& source) : FeatureRecognizer()
{
  m_includeModelingFeatures = source.m_includeModelingFeatures;
  m_maxUsedFeatureID        = source.m_maxUsedFeatureID;
}

FeatureRecognizer::~FeatureRecognizer() = default;

void FeatureRecognizer::Initialize()
{
  if (!m_initialized)
  {
    std::vector<Error::Exception> errors;
    try
    {
      try
      {
        // A driver left by a failed first start is replaced (and deleted) here.
        m_fbmEngine = FbmEngine::create();
        m_fbmEngine->loadToleranceDefaults();
        m_fbmEngine->registerProgressListener(this);
      }
      catch (...)
      {
        RECOGNIZER_CAUGHT().Rethrow();
      }
    }
    catch (...)
    {
      errors.push_back(RECOGNIZER_CAUGHT());
    }
    FTR_DEF_set* definitions = nullptr;
    try
    {
      definitions                = CreateFeatureDefinitionSet();
      FTR_DEF**            list  = nullptr;
      const int            count = definitions->ask_feature_list(&list);
      std::vector<UString> names;
      for (int i = 0; i < count; ++i)
      {
        char**    featureNames = nullptr;
        const int n            = list[i] ? list[i]->ask_feature_name_list(&featureNames) : 0;
        for (int k = 0; k < n; ++k)
        {
          names.emplace_back(featureNames[k]);
          SM_free(featureNames[k]);
        }
        SM_free(featureNames);
      }
      SM_free(list);
      m_legacyTypes.insert(m_legacyTypes.end(), names.begin(), names.end());
      m_ignoreWarnings = false;
      m_initialized    = true;
    }
    catch (...)
    {
      errors.push_back(RECOGNIZER_CAUGHT());
    }
    if (definitions)
      OM_delete_object(definitions);
    for (const Error::Exception& error : errors)
      error.Report();
  }
  if (m_fbmEngine)
  {
    m_fbmEngine->loadKnowledge(false);
    SetUnits();
    m_useAnyStartFace = false;
  }
}

void FeatureRecognizer::SetUnits()
{
  const tag_t part = CONTEXT_ask_work_part();
  if (part == NULL_TAG || !m_fbmEngine)
    return;
  double kernelToPart = 1000.0, partToKernel = 0.001;
  PART_ask_ov_scale_factors(part, &kernelToPart, &partToKernel);
  m_fbmEngine->getSettings().set(kSettingScale, kernelToPart);
  m_fbmEngine->getSettings().set(kSettingUnits, PART_ask_units(part) == 1 ? 2 : 1);
}

void FeatureRecognizer::Clear()
{
  DBC_ASSERT(m_progressMeter == nullptr, "m_progressMeter == NULL");
  m_searchTypes.clear();
  m_faces.clear();
  m_bodies.clear();
  m_requestedTypes.clear();
  m_existingFeatures.clear();
  m_alternatives.clear();
  m_maxUsedFeatureID = -1;
  if (CAM_session_ask_current() == nullptr)
    return;
  tag_t part = CONTEXT_ask_root_part();
  if (part == NULL_TAG)
    part = CONTEXT_ask_work_part();
  if (part == NULL_TAG)
    return;
  std::vector<IMachiningFeature*> features;
  FeatureUtils::CollectFeatures(features, part);
  for (IMachiningFeature* feature : features)
  {
    auto* record = dynamic_cast<NCFEAT*>(feature);
    if (record == nullptr || record->GetStatus() != NCFEAT::kNotValid)
      if (auto* object = dynamic_cast<OM::Object*>(feature))
        m_existingFeatures.push_back(object->Tag());
  }
}

void FeatureRecognizer::Reset()
{
  m_recognizedFeatures.clear();
  m_ignoreExistingFeatures = false;
  m_ignoreWarnings         = false;
  SetDirectionVector();
  m_ignoreAccessibility = false;
  m_favoriteDirection   = Math::Vector3(0.0, 0.0, 0.0);
  Clear();
}

std::string FeatureRecognizer::GetFeatureDataDirectory()
{
  static const System::EnvironmentVariable variable(kDataDirectoryVariable);
  if (!variable.IsSet())
    ERROR_RAISE(kErrorNoDataDirectory, "The %s environment variable is not set.",
                kDataDirectoryVariable);
  return variable.GetValue().utf8();
}

FTR_DEF_set* FeatureRecognizer::CreateFeatureDefinitionSet() const
{
  // The directory names its own separator at the end.
  const std::string path = GetFeatureDataDirectory() + "feature_definitions.def";
  return FTR_DEF_setFactory::object(path.c_str(), "test_set", CONTEXT_ask_work_part());
}

void FeatureRecognizer::SetDirectionVector()
{
  m_machAccessDirection = std::make_unique<McsDirection>();
}

int FeatureRecognizer::GetMaxUsedFeatureID()
{
  return FeatureNumbering::GetMaxUsedFeatureID(m_maxUsedFeatureID, &sessionFeatureNames);
}

// ---- engine progress --------------------------------------------------------------------------

void FeatureRecognizer::fbmEngineProgressStart(std::uint64_t steps, bool percentage)
{
  if (!m_progressMeter)
    return;
  if (percentage)
    m_progressMeter->StartSubStepPercent(static_cast<double>(steps));
  else
    m_progressMeter->StartSubStep(static_cast<std::size_t>(steps));
}

void FeatureRecognizer::fbmEngineProgressFinish()
{
  if (m_progressMeter)
    m_progressMeter->EndCurrentStep();
}

void FeatureRecognizer::fbmEngineProgressUpdate(std::uint64_t value, bool percentage)
{
  if (!m_progressMeter)
    return;
  if (percentage)
    m_progressMeter->SetCurrentStepPercent(static_cast<double>(value));
  else
    m_progressMeter->AdvanceCurrentStep(static_cast<std::size_t>(value));
}

void FeatureRecognizer::fbmEngineProgressStatus(const std::string& text)
{
  mtStatusAreaImmediate(text.c_str());
}

// ---- recognition ------------------------------------------------------------------------------

std::vector<tag_t> FeatureRecognizer::CollectFacesOfEntities(const std::vector<tag_t>& entities)
{
  std::vector<tag_t> faces;
  for (const tag_t entity : entities)
    switch (entitySubtype(entity))
    {
    case 2:
      faces.push_back(entity);
      break;
    case 3:
    {
      std::vector<tag_t> adjacent;
      VK_edge_ask_faces_sm(entity, adjacent);
      faces.insert(faces.end(), adjacent.begin(), adjacent.end());
      break;
    }
    default:
      break;
    }
  return faces;
}

bool FeatureRecognizer::EnsureIsFullyLoaded(tag_t object, bool wantLinkedBodyCheck)
{
  const bool         loaded = FeatureUtils::EnsureIsFullyLoaded(object);
  MODL_linked_body_t link;
  if (!wantLinkedBodyCheck || entitySubtype(object) != 0 || !MODL_ask_linked_body(object, &link) ||
      link.kind != 3)
    return loaded;
  // Threads and manufacturing information of a linked body are read from its defining parts.
  bool        allLoaded = !link.referencedParts.empty() || link.broken;
  std::string notLoaded;
  for (const tag_t part : link.referencedParts)
  {
    const auto* p = dynamic_cast<const PART_part*>(OM_ask_object_of_tag(part));
    if (p == nullptr || !p->IsFullyLoaded())
    {
      allLoaded = false;
      notLoaded = p ? PART_ask_filename_of_part(part) : std::string();
    }
  }
  if (!allLoaded)
    ERROR_RAISE(kErrorLinkedBodyNotLoaded,
                "Defining Part %s of Linked Body %s is not fully loaded, Find Features will not be "
                "able to retrieve thread and PMI information from the Defining Part.",
                notLoaded.c_str(), link.name.utf8());
  return loaded;
}

bool FeatureRecognizer::WantRilo() const
{
  static const System::EnvironmentVariable variable("TELV_CAM_FBM_PMI_FROM_RILO");
  return variable.IsEnabled() && !m_ignoreWarnings;
}

bool FeatureRecognizer::IsVisible(tag_t object)
{
  return !ES_is_blanked(object) && !ES_is_hidden_in_view(object, VIEW_ask_work_view_sequence());
}

void FeatureRecognizer::CollectBodies(std::vector<tag_t>& bodies)
{
  const tag_t part = CONTEXT_ask_work_part();
  if (part == NULL_TAG)
    return;
  const std::size_t before = bodies.size();
  for (const tag_t body : Kernel::AskPartBodies(part))
  {
    int type = 0;
    if (QB_BODY_ask_type(body, &type) != 0 || type != QB_BODY_type_solid)
      continue;
    if (!contains(bodies, body) && IsVisible(body) && EnsureIsFullyLoaded(body, false))
      bodies.push_back(body);
  }
  // The stock the workpieces name is cut away by the machining: it blocks no tool.
  std::vector<tag_t> blanks;
  for (MILL_geom* workpiece :
       FeatureUtils::GetWorkpieces(dynamic_cast<PART_part*>(OM_ask_object_of_tag(part)), false))
    for (const tag_t body : workpiece->GetGeometry(kBlankGeometry, 70, 0))
      if (!contains(blanks, body))
        blanks.push_back(body);
  // So is the machine: its table, vice and head are no material to machine, and a tool's reach is
  // judged against the part alone (the machine is checked against the path by simulation).
  if (const SETUP* setup = SETUP_ask_current_setup(); SETUP_has_machine_tool_model(setup))
    for (const MT_component* top : SETUP_ask_initial_machine_model(setup))
      CollectMachineModelBodies(top, blanks);
  bodies.erase(std::remove_if(bodies.begin() + static_cast<std::ptrdiff_t>(before), bodies.end(),
                              [&](tag_t b) { return contains(blanks, b); }),
               bodies.end());
}

void FeatureRecognizer::CollectMachineModelBodies(const MT_component* component,
                                                  std::vector<tag_t>& bodies)
{
  constexpr int kNotSolidMachine = MT_component_flag_workpiece_mount | MT_component_flag_junction |
                                   MT_component_flag_not_collided;
  if (!component || (component->AskFlags() & kNotSolidMachine) != 0)
    return;
  const auto add = [&bodies](tag_t body)
  {
    if (body != NULL_TAG && !contains(bodies, body))
      bodies.push_back(body);
  };
  const auto solidBodiesOf = [](tag_t part)
  {
    std::vector<tag_t> solids;
    for (const tag_t body : Kernel::AskPartBodies(part))
      if (int type = 0; QB_BODY_ask_type(body, &type) == 0 && type == QB_BODY_type_solid)
        solids.push_back(body);
    return solids;
  };
  for (const tag_t entry : component->AskGeometry())
  {
    if (OCC_is_occurrence(entry))
    {
      // A component part modelling the piece: its bodies as they stand in the entry's part.
      const tag_t prototype = OCC_ask_prototype_of_occ(entry);
      if (prototype == NULL_TAG || !FeatureUtils::EnsureIsFullyLoaded(prototype))
        continue;
      for (const tag_t body : solidBodiesOf(prototype))
        add(OCC_find_occurrence(entry, body));
    }
    else if (dynamic_cast<PART_part*>(OM_ask_object_of_tag(entry)) != nullptr)
      for (const tag_t body : solidBodiesOf(entry))
        add(body); // a part modelling the piece
    else
      add(entry); // a body of the work part itself
  }
  for (const MT_component* child : component->AskChildren())
    CollectMachineModelBodies(child, bodies);
}

void FeatureRecognizer::GetFaces(tag_t body, const std::vector<tag_t>& features,
                                 std::vector<tag_t>& faces) const
{
  std::vector<tag_t> all;
  VK_body_ask_faces_sm(body, all);
  // Without modelling features, their faces and the faces along named edges are not searched.
  std::vector<tag_t> modelled, namedEdges;
  if (!m_includeModelingFeatures)
    if (const auto& services = FeatureManagerHooks::Get(); services.askFeatureEntitiesOfBodies)
      services.askFeatureEntitiesOfBodies({body}, modelled, namedEdges);
  std::vector<const IGeometry*> taken;
  for (const std::vector<tag_t>* list : {&m_existingFeatures, &features, &m_recognizedFeatures})
    for (const tag_t tag : *list)
      if (const auto* geometry = dynamic_cast<const IGeometry*>(OM_ask_object_of_tag(tag)))
        taken.push_back(geometry);
  for (const tag_t face : all)
  {
    if (std::any_of(taken.begin(), taken.end(),
                    [face](const IGeometry* g) { return g->Contains(face); }))
      continue;
    if (!m_includeModelingFeatures)
    {
      if (contains(modelled, face))
        continue;
      std::vector<tag_t> edges;
      VK_face_ask_edges_sm(face, edges);
      if (std::any_of(edges.begin(), edges.end(), [&](tag_t e) { return contains(namedEdges, e); }))
        continue;
    }
    faces.push_back(face);
  }
}

void FeatureRecognizer::RecognizeFeatures(int count, const tag_t* objects,
                                          const std::vector<UString>& types,
                                          const std::vector<tag_t>& faceArgument, bool map,
                                          bool color, bool attachModelFeatures,
                                          const UString& options, std::vector<tag_t>& features)
{
  features.clear();
  Clear();
  std::optional<Error::Exception> runError;
  std::vector<tag_t>              results;
  const std::vector<tag_t>        recordsBefore = workPartRecords();
  try
  {
    if (!m_fbmEngine)
      Initialize();
    if (!m_fbmEngine)
      ERROR_RAISE(kErrorKnowledgeModule, "The knowledge engine did not start.");
    std::vector<tag_t> localFaces = CollectFacesOfEntities(faceArgument);
    m_assignColor                 = color;
    m_attachModelFeatures         = attachModelFeatures;
    m_searchOptionsSet            = !options.empty();
    const bool mapping            = map && m_fbmEngine;
    CollectSelectedBodies(count, objects, WantRilo(), localFaces);
    m_requestedTypes.insert(m_requestedTypes.end(), types.begin(), types.end());
    m_searchTypes = m_requestedTypes;
    std::vector<UString> mappingTypes;
    if (mapping)
    {
      std::vector<std::string> requested;
      for (const UString& t : types)
        requested.push_back(t.utf8());
      for (const std::string& t :
           m_fbmEngine->getObjectRepository()->getMappingRuleFeatureTypes(requested, true))
        mappingTypes.emplace_back(t);
      m_searchTypes.insert(m_searchTypes.end(), mappingTypes.begin(), mappingTypes.end());
    }
    m_registeredTypes = m_searchTypes;

    m_progressMeter = std::make_unique<ProgressMeter>(UString("Recognizing Features"));
    m_progressMeter->StartSubStepPercent(mapping ? 90.0 : 100.0);
    m_progressMeter->StartSubStep(m_bodies.size());
    if (localFaces.empty())
    {
      m_faces.clear();
      for (const tag_t body : m_bodies)
      {
        m_progressMeter->StartSubStepPercent(80.0);
        m_progressMeter->StartSubStep(mappingTypes.empty() ? m_searchTypes.size()
                                                           : mappingTypes.size());
        std::vector<tag_t> freeFaces;
        GetFaces(body, features, freeFaces);
        const std::vector<tag_t> bodyBefore = workPartRecords();
        try
        {
          std::vector<tag_t> found;
          DoRecognizeFeatures(body, freeFaces, found);
          m_progressMeter->StartSubStepPercent(20.0);
          FilterFeaturesAccordingToDirection(found);
          results.insert(results.end(), found.begin(), found.end());
          m_progressMeter->EndCurrentStep();
          m_progressMeter->EndCurrentStep();
          m_progressMeter->EndCurrentStep();
        }
        catch (...)
        {
          // One body that fails does not stop the others, and leaves no record of its own.
          const Error::Exception error = RECOGNIZER_CAUGHT();
          deleteRecordsMadeSince(bodyBefore, {});
          error.Report();
        }
        UPDATE_do_update_hidden();
        m_progressMeter->AdvanceCurrentStep(1);
      }
    }
    else
    {
      for (const tag_t body : m_bodies)
      {
        std::vector<tag_t> all;
        VK_body_ask_faces_sm(body, all);
        m_faces.clear();
        for (const tag_t face : all)
          if (contains(localFaces, face))
            m_faces.push_back(face);
        if (m_faces.empty())
          continue;
        if (!m_ignoreExistingFeatures)
        {
          std::vector<tag_t> freeFaces;
          GetFaces(body, features, freeFaces);
          m_faces.erase(std::remove_if(m_faces.begin(), m_faces.end(),
                                       [&](tag_t f) { return !contains(freeFaces, f); }),
                        m_faces.end());
        }
        m_progressMeter->StartSubStepPercent(90.0);
        std::vector<tag_t> found;
        DoRecognizeFeatures(body, m_faces, found);
        m_progressMeter->StartSubStepPercent(10.0);
        FilterFeaturesAccordingToDirection(found);
        results.insert(results.end(), found.begin(), found.end());
        m_progressMeter->EndCurrentStep();
        m_progressMeter->EndCurrentStep();
      }
      m_faces = faceArgument;
    }
    m_progressMeter->EndCurrentStep();
    m_progressMeter->EndCurrentStep();

    for (const tag_t tag : results)
      if (NCFEAT* record = recordOf(tag))
      {
        if (m_assignColor)
          AssignZqColorAttribute(record);
        else
          ClearZqColorAttribute(record);
      }
    AppendOrMapFeatures(results, mapping, features);
  }
  catch (...)
  {
    runError = RECOGNIZER_CAUGHT();
    // What was found for earlier bodies, or for the body whose search failed, is not kept
    // half-recorded in the part.
    deleteRecordsMadeSince(recordsBefore, features);
  }
  m_recognizedFeatures.insert(m_recognizedFeatures.end(), features.begin(), features.end());
  // Names come from the feature identifiers of manufacturing information; without any in the
  // session no record can take one, and asking each record would look through every object.
  if (anyManufacturingInformation())
    for (const tag_t tag : m_recognizedFeatures)
      if (auto* feature = dynamic_cast<IMachiningFeature*>(OM_ask_object_of_tag(tag)))
        FeatureUtils::SetCustomFeatureName(feature);
  m_progressMeter.reset();
  if (runError)
    runError->Report();
  char text[96];
  std::snprintf(text, sizeof text, "Features found - total: %zu, new: %zu",
                m_recognizedFeatures.size(), features.size());
  mtStatusAreaImmediate(text);
}

std::vector<IMachiningFeature*>
FeatureRecognizer::RecognizeFeatures(const std::vector<UString>& types,
                                     const std::vector<tag_t>&   faces)
{
  std::vector<IMachiningFeature*> result;
  std::optional<Error::Exception> error;
  try
  {
    const std::vector<tag_t> localFaces = CollectFacesOfEntities(faces);
    if (!localFaces.empty())
    {
      m_ignoreExistingFeatures = false;
      m_ignoreWarnings         = true;
      m_useAnyStartFace        = true;
      const tag_t        body  = VK_face_ask_body_sm(localFaces.front());
      std::vector<tag_t> found;
      if (body != NULL_TAG)
        RecognizeFeatures(1, &body, types, localFaces, false, false, false, UString(), found);
      for (const tag_t tag : found)
      {
        auto* feature = dynamic_cast<IMachiningFeature*>(OM_ask_object_of_tag(tag));
        result.push_back(feature);
        if (NCFEAT* record = recordOf(tag))
          record->Refresh();
        if (auto* named = dynamic_cast<IFeature*>(feature))
          FeatureUtils::SetDefaultFeatureName(named);
      }
    }
  }
  catch (...)
  {
    error = RECOGNIZER_CAUGHT();
  }
  Reset();
  if (error)
    error->Report();
  return result;
}

std::vector<IMachiningFeature*>
FeatureRecognizer::RecognizeFeatures(const std::vector<UString>& types,
                                     const std::vector<tag_t>&   faces,
                                     const Math::Vector3&        favourite)
{
  if (favourite.Length() > 1e-10)
    m_favoriteDirection = favourite;
  return RecognizeFeatures(types, faces);
}

void FeatureRecognizer::DoRecognizeFeatures(tag_t /*body*/, const std::vector<tag_t>& faces,
                                            std::vector<tag_t>& found)
{
  SetUnits();
  QivProperties properties;
  properties.set(kUseAnyStartFace, m_useAnyStartFace);
  properties.set(kAttachModelFeatures, m_attachModelFeatures);
  const CAM_session* session = CAM_session_ask_current();
  properties.set(kLengthToDiameter, session ? session->AskRecognitionLengthToDiameterRatio() : 0.0);
  properties.set(kSearchOptionsPresent, m_searchOptionsSet);
  std::vector<tag_t>                  candidates;
  std::map<tag_t, std::vector<tag_t>> alternatives;
  if (!faces.empty())
    m_fbmEngine->findFeatures(m_registeredTypes, faces, properties, candidates, alternatives);
  std::vector<tag_t> bodies;
  CollectBodies(bodies);
  for (const tag_t candidate : candidates)
  {
    std::vector<tag_t> group{candidate};
    if (const auto it = alternatives.find(candidate); it != alternatives.end())
      group.insert(group.end(), it->second.begin(), it->second.end());
    ChooseCandidate(group, bodies, found);
  }
  UPDATE_do_update_hidden();
}

// ---- colour ------------------------------------------------------------------------------------

void FeatureRecognizer::AssignZqColorAttribute(NCFEAT* record)
{
  DBC_ASSERT(record != nullptr, "feature != NULL");
  if (record == nullptr)
    return;
  std::vector<tag_t> entities;
  record->GetGeometry(entities);
  std::sort(entities.begin(), entities.end(), SidComparator());
  std::vector<int> colours;
  for (const tag_t entity : entities)
  {
    int type = 0, subtype = 0;
    if (!ES_solid_ask_type_and_subtype(entity, &type, &subtype) || type != 70)
      continue;
    const int colour = ES_ask_color(entity);
    if (!contains(colours, colour))
      colours.push_back(colour);
  }
  if (colours.empty())
    return;
  record->AddAttributeIntegerValue(UString("COLOR"), false,
                                   colours.size() == 1 ? colours.front() : -colours.front());
}

void FeatureRecognizer::ClearZqColorAttribute(NCFEAT* record)
{
  if (record == nullptr)
    return;
  if (IAttribute* attribute = record->GetAttributeByName(UString("COLOR")))
    if (IValue* value = attribute->GetValue())
      value->Clear();
}
void FeatureRecognizer::CollectSelectedBodies(int count, const tag_t* objects, bool linkedBodyCheck,
                                              std::vector<tag_t>& faces)
{
  for (int i = 0; i < count; ++i)
  {
    const tag_t object  = objects[i];
    const int   subtype = entitySubtype(object);
    if (subtype < 0 || !EnsureIsFullyLoaded(object, linkedBodyCheck))
      continue;
    if (subtype == 2)
    {
      const tag_t body = VK_face_ask_body_sm(object);
      if (!contains(m_bodies, body))
        m_bodies.push_back(body);
      faces.push_back(object);
    }
    else if (subtype == 0 && !contains(m_bodies, object))
      m_bodies.push_back(object);
  }
}

void FeatureRecognizer::AppendOrMapFeatures(const std::vector<tag_t>& found, bool mapping,
                                            std::vector<tag_t>& features)
{
  if (!mapping)
  {
    features.insert(features.end(), found.begin(), found.end());
    return;
  }
  m_progressMeter->StartSubStepPercent(10.0);
  MapFeatures(found, features);
  m_progressMeter->EndCurrentStep();
}

} // namespace Vorn::Cam
