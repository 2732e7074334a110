// MF_process_features: what a user runs who asks "Create Feature Process -> Rule Based" for the
// machining features of the work part (those named, of the types given, or all): the generator
// is made over the session's machining knowledge, given the rule libraries and the mode, and runs
// Generate, or DoGenerateProcess on a feature process group of the part when one is named. Its
// lines go to the listing window. The answer is the status (0, 1, 2), or -1 after the error was
// reported.
#include "process/Cam_FeatureProcessJob.h"

#include "process/Cam_FeatureProcessGeneration.h"

#include "cam/CamSession.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "engine/Cam_FbmEngine.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/Cam_FeatureProcessGeometryFactory.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/schema/Schema.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "recognition/Cam_FeatureRecognizer.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Vorn;

constexpr int kErrorProcessGeneration = 3935010;

// An object that is not an RM_entity, null included, has the empty name.
std::string nameOf(const OM::Object* object)
{
  const auto* entity = dynamic_cast<const RM_entity*>(object);
  return entity ? entity->GetUserObjectName().str() : std::string();
}

// A null array gives an empty list whatever the count, and FeatureProcessJobFeatures takes an
// empty list as no restriction. A null entry becomes an empty string, so the later entries keep
// their positions.
std::vector<std::string> listOf(const char* const* texts, int count)
{
  std::vector<std::string> list;
  for (int i = 0; texts && i < count; ++i)
    list.emplace_back(texts[i] ? texts[i] : "");
  return list;
}

} // namespace

// Returns the tags of the part's machining features that pass both filters, in the order
// CollectFeatures gives them. Several features with one name are all taken.
std::vector<tag_t> Vorn::Cam::FeatureProcessJobFeatures(tag_t                           part,
                                                        const std::vector<std::string>& names,
                                                        const std::vector<std::string>& types)
{
  std::vector<Cam::IMachiningFeature*> all;
  Cam::FeatureUtils::CollectFeatures(all, part);
  std::vector<tag_t> features;
  std::vector<bool>  found(names.size(), false);
  for (Cam::IMachiningFeature* feature : all)
  {
    OM::Object* object    = feature ? feature->GetBaseOMObject() : nullptr;
    const auto* asFeature = object ? Cam::Schema::GetInterface<Cam::IFeature>(object) : nullptr;
    if (!asFeature)
      continue;
    const std::string name  = nameOf(object);
    const auto        named = std::find(names.begin(), names.end(), name);
    // Marked before the type is looked at, so a named feature of another type is left out without
    // being reported as missing.
    if (named != names.end())
      found[named - names.begin()] = true;
    const std::string type = asFeature->GetType().str();
    if ((names.empty() || named != names.end()) &&
        (types.empty() || std::find(types.begin(), types.end(), type) != types.end()))
      features.push_back(object->Tag());
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!found[i])
      ERROR_RAISE(kErrorProcessGeneration, "the part has no machining feature %s",
                  names[i].c_str());
  return features;
}

// Brings session, work part, libraries, templates and setup into the state the generator works
// from. MF_process_features calls it before it collects features or creates the generator.
void Vorn::Cam::PrepareFeatureProcessJob(tag_t part, const char* knowledgeFile)
{
  CAM_session* session = CAM_session_ask_current();
  if (!session)
    session = CAM_session_start();
  // A null or empty path keeps the knowledge source the session already has.
  if (knowledgeFile && *knowledgeFile)
    session->AskMachiningKnowledge()->SetSourceFilePath(UString(knowledgeFile));
  Part::Context::SetWorkPart(part);
  // Libraries are loaded only if the session has none of the three, and templates only if there
  // are no types for operations, so repeated runs in one session do not load them again.
  if (!session->AskToolLibrary() && !session->AskMachineLibrary() && !session->AskMaterialLibrary())
    session->LoadLibraries();
  if (session->AskOptions()->AskTemplateTypes(OPR::ThisClassId).empty())
    session->AskOptions()->LoadTemplateSets(CAM_ask_library_directory() + "/templates");
  SETUP_set_current_setup(SETUP_ask_setup_in_part(part));
  // The session's library classes (machines, materials, tools, ...) become classes of the work
  // part's knowledge engine, as for every generation: the rules choose tools by them.
  if (auto* recognizer = dynamic_cast<FeatureRecognizer*>(GetFeatureRecognizer()))
    if (FbmEngine* engine = recognizer->GetFbmEngine())
      if (FbmClassExchanger* classes = engine->getClassExchanger())
        classes->importClasses();
}

namespace
{
using namespace Vorn;

// Returns the first feature process group with this name. ERROR_RAISE leaves by an exception, so
// the caller never gets null and does not test for it.
Cam::FeatureGeometry* groupNamed(tag_t part, const std::string& name)
{
  for (const tag_t tag : PART_cycle_objects(part, Cam::FeatureGeometry::ThisClassId))
  {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (Cam::FeatureProcessGeometryFactory::IsFeatureProcessGeometry(object) &&
        nameOf(object) == name)
      return static_cast<Cam::FeatureGeometry*>(object);
  }
  ERROR_RAISE(kErrorProcessGeneration, "the part has no feature process group %s", name.c_str());
}

void outputLine(const char* line)
{
  base_ListWin_OutputLine(line);
}
void addLine(const char* line)
{
  base_ListWin_AddLine(line);
}
} // namespace

extern "C" int MF_process_features(unsigned part, const char* knowledgeFile,
                                   const char* const* names, int nameCount,
                                   const char* const* types, int typeCount,
                                   const char* const* rules, int ruleCount, int mode,
                                   const char* group, int performance)
{
  using namespace Vorn;
  // Read before the try block so that both ways out can put the global level back.
  const int checking = MACH__performance_checking_level;
  try
  {
    Cam::PrepareFeatureProcessJob(part, knowledgeFile);
    const std::vector<tag_t> features =
        Cam::FeatureProcessJobFeatures(part, listOf(names, nameCount), listOf(types, typeCount));
    std::vector<UString> libraries;
    for (const std::string& rule : listOf(rules, ruleCount))
      libraries.emplace_back(rule);
    if (libraries.empty())
      libraries.emplace_back("feature_process");
    // Raises the level to at least 1 without lowering a higher one: 0 becomes 1, 3 stays 3.
    if (performance)
      MACH__performance_checking_level = std::max(checking, 1);

    Cam::IFeatureProcessFactory* factory = Cam::CreateFeatureProcessFactory(&outputLine, &addLine);
    if (!factory)
      ERROR_RAISE(kErrorProcessGeneration, "no memory for the feature process generator");
    // Owning the generator here means it is also destroyed when an exception leaves the block,
    // before the handler runs.
    std::unique_ptr<Cam::FeatureProcessGeneration> generation(
        static_cast<Cam::FeatureProcessGeneration*>(factory));
    generation->SetRuleLibraries(libraries);
    // A negative mode leaves the generator with the mode it was created with.
    if (mode >= 0)
      generation->SetMode(mode);
    int                status = 0;
    std::vector<tag_t> made;
    if (group && *group)
    {
      Cam::FeatureGeometry* featureGroup = groupNamed(part, group);
      // DoGenerateProcess answers only yes or no, which becomes 0 or 2; a status of 1 can come
      // only from Generate. The named group is passed for both of the first two arguments.
      status = generation->DoGenerateProcess(featureGroup, featureGroup, features, made) ? 0 : 2;
    }
    else
      status = generation->Generate(features, made);
    // The generator is destroyed before the update below, so it no longer exists while the hidden
    // update runs.
    generation.reset();
    // The groups the run made only to probe and to compute in go with the end of the action.
    UPDATE_do_update_hidden();
    MACH__performance_checking_level = checking;
    SETUP_set_current_setup(nullptr);
    return status;
  }
  catch (const Error::Exception& error)
  {
    // The level and the current setup are restored before the error is reported, so the session
    // does not keep the state of the failed run.
    MACH__performance_checking_level = checking;
    SETUP_set_current_setup(nullptr);
    error.Report();
    return -1;
  }
}
