/*
 * Generates machining operations for the features of a part through a C entry point, and prints
 * what was and was not made to the listing window; two further entries only list the groups a part
 * already holds. A generation readies the session and its libraries, loads the engine's knowledge,
 * selects the features, and makes sure of a setup before the engine runs. The current setup and
 * the engine's log flag are shared state, set just around the engine's run and reset whether it
 * returns or throws. Helpers raise exceptions on failure, and the entries turn these into a report
 * and -1.
 */
#include "engine/Cam_FbmGenerationJob.h"

#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/CycleTable.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "cam/ToolQuery.h"
#include "cam/ToolRetrieval.h"
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_OperationAddOnDetails.h"
#include "fbm/QivClass.h"
#include "fbm/QivFbm.h"
#include "fbm/QivProperties.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/Cam_FeatureProcessGeometryFactory.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Log.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace Vorn;

// Carried by the failures the helpers raise, and by foreign exceptions that the generation entry
// wraps. The listing entries report a converted exception without it.
constexpr int kErrorProcessGeneration = 3935010;
// Engine settings: the part's units (1 millimetre, 2 inch) and the kernel-to-part scale.
constexpr int kSettingUnits = 2;
constexpr int kSettingScale = 3;

// The bundled setup template set: a machine coordinate system (tool axis +Z) with a workpiece.
constexpr const char* kSetupTemplateType = "setup";

// Gives an empty name for null or for an object that is no RM_entity; valueText prints the tag
// instead in that case.
std::string nameOf(const OM::Object* object)
{
  const auto* entity = dynamic_cast<const RM_entity*>(object);
  return entity ? entity->GetUserObjectName().str() : std::string();
}

// Reuses the current session if there is one and loads only what it lacks, so repeated runs do not
// load everything again.
CAM_session* startSession(unsigned part, const char* knowledgeFile)
{
  CAM_session* session = CAM_session_ask_current();
  if (!session)
    session = CAM_session_start();
  // The file is taken only while no knowledge library is set. A later run in the same session that
  // names another file keeps the first one.
  if (knowledgeFile && *knowledgeFile && !session->AskMachiningKnowledge()->IsLibrarySet())
    session->AskMachiningKnowledge()->SetSourceFilePath(UString(knowledgeFile));
  // Has to come before setupOf, because the template copies are made in the work part.
  Part::Context::SetWorkPart(part);
  // The libraries are loaded together, and only when none of the three is present.
  if (!session->AskToolLibrary() && !session->AskMachineLibrary() && !session->AskMaterialLibrary())
    session->LoadLibraries();
  if (session->AskOptions()->AskTemplateTypes(OPR::ThisClassId).empty())
    session->AskOptions()->LoadTemplateSets(CAM_ask_library_directory() + "/templates");
  return session;
}

// A copy of the setup template of the class, in the work part.
NCGRP* fromTemplate(const CAM_session& session, const char* name, int classId)
{
  // Both the name and the class must match within the setup template type, and a miss ends the run
  // with an error instead of a partial setup group.
  PARAM* tmpl =
      session.AskOptions()->FindTemplate(UString(kSetupTemplateType), UString(name), classId);
  if (!tmpl)
    ERROR_RAISE(kErrorProcessGeneration,
                "the bundled setup template has no %s for the part's units", name);
  // The group placed in the setup is a duplicate, so the template stays available for the next
  // part.
  auto* group = dynamic_cast<NCGRP*>(tmpl->create_dup(name));
  if (!group)
    ERROR_RAISE(kErrorProcessGeneration, "the setup template's %s is no group", name);
  group->init_from_template(
      session.AskOptions()->AskTemplateSetName(UString(kSetupTemplateType)).utf8(), name, tmpl);
  return group;
}

// The part's setup, made from the bundled setup template when it has none.
SETUP* setupOf(const CAM_session& session, tag_t part)
{
  // An existing setup is returned untouched; the templates are needed only for a part without one.
  if (SETUP* setup = SETUP_ask_setup_in_part(part))
    return setup;
  SETUP*  setup     = SETUP_create();
  NCGRP*  mcs       = fromTemplate(session, "MCS_MILL", NCGEOM_orient::ThisClassId);
  NCGRP*  workpiece = fromTemplate(session, "WORKPIECE", MILL_geom::ThisClassId);
  NCGRP*  program   = fromTemplate(session, "PROGRAM", NCTASK::ThisClassId);
  UString why;
  // The order matters: the coordinate system goes under the geometry root first, then the
  // workpiece beneath it, and the program under its own root. The first insert that fails stops
  // the chain, so the reason printed is that of the failing step.
  if (!setup->ask_root(SETUP_geometry_view)->insert(nullptr, mcs, &why) ||
      !mcs->insert(nullptr, workpiece, &why) ||
      !setup->ask_root(SETUP_program_view)->insert(nullptr, program, &why))
    ERROR_RAISE(kErrorProcessGeneration, "the setup template does not build: %s", why.utf8());
  return setup;
}

// The part's machining features of the types (all when none), in the part's order. A type that no
// feature class of the engine knows is refused, and so is a run that finds no feature.
std::vector<tag_t> featuresOf(tag_t part, const Cam::FbmEngine& engine,
                              const std::vector<std::string>& types)
{
  // Without an engine model this set stays empty, so every requested type is refused, while a
  // request without types still passes.
  std::set<std::string> known;
  if (const auto* model = engine.getObjectModel())
    if (const QivClass* base = QivFbmObjectModel::getBaseClass("Fbm.Feature"))
      for (const QivClass* cls : model->getClasses())
        if (cls && cls->inherits(base))
          known.insert(cls->getSimpleName());
  // Types are checked before the part is searched, so a misspelt name is reported as unknown and
  // not as a part without features.
  for (const std::string& type : types)
    if (!known.count(type))
      ERROR_RAISE(kErrorProcessGeneration, "unknown machining feature type %s", type.c_str());

  std::vector<Cam::IMachiningFeature*> all;
  Cam::FeatureUtils::CollectFeatures(all, part);
  std::vector<tag_t> features;
  for (Cam::IMachiningFeature* feature : all)
  {
    OM::Object* object    = feature ? feature->GetBaseOMObject() : nullptr;
    const auto* asFeature = object ? Cam::Schema::GetInterface<Cam::IFeature>(object) : nullptr;
    if (!asFeature)
      continue;
    // The comparison is exact, including case. The tag kept is that of the base object, which is
    // what the engine is given later.
    const std::string type = asFeature->GetType().str();
    if (types.empty() || std::find(types.begin(), types.end(), type) != types.end())
      features.push_back(object->Tag());
  }
  if (features.empty())
  {
    // For the types A and B the message ends in "no machining features of type A or B"; without
    // types nothing is appended.
    std::string which;
    for (const std::string& type : types)
      which += (which.empty() ? " of type " : " or ") + type;
    ERROR_RAISE(kErrorProcessGeneration, "the part has no machining features%s", which.c_str());
  }
  return features;
}

// The operation holds the tag of a query object, not its text. A missing parameter, an unreadable
// value and a tag that leads to no query all give an empty text.
std::string toolQueryOf(const OPR& operation)
{
  constexpr int kToolQuery = 5600;
  tag_t         query      = NULL_TAG;
  if (!operation.HasIndex(kToolQuery) || !operation.ask_eid_value(kToolQuery, &query))
    return std::string();
  const auto* text = dynamic_cast<const QRY_query*>(TAG_ask_pointer_of_tag(query));
  return text ? text->AskText().str() : std::string();
}

// Uses the stream's default of six significant digits, so 12.3456789 prints as 12.3457 and 1000000
// as 1e+06.
std::string number(double value)
{
  std::ostringstream text;
  text << value;
  return text.str();
}

// A parameter's value as it is held, in part units: numbers, texts quoted, objects by name.
std::string valueText(const CamHost::ParamValue& value)
{
  // Items are joined by blanks in a fixed order: integers, doubles, texts, objects, entities.
  // Integers 1 and 2 with the text A give 1 2 "A", and a value that holds nothing gives an empty
  // text.
  std::vector<std::string> items;
  for (const int i : value.ints)
    items.push_back(std::to_string(i));
  for (const double d : value.doubles)
    items.push_back(number(d));
  for (const UString& text : value.strings)
    items.push_back("\"" + text.str() + "\"");
  for (const tag_t tag : value.objects)
  {
    // A null tag prints as a dash. An object without a name falls back to its tag number, so it
    // can still be told from an empty slot.
    const std::string name = tag == NULL_TAG ? "-" : nameOf(TAG_ask_pointer_of_tag(tag));
    items.push_back(name.empty() ? "#" + std::to_string(tag) : name);
  }
  for (const tag_t tag : value.entities)
    items.push_back("#" + std::to_string(tag));
  std::string joined;
  for (const std::string& item : items)
    joined += (joined.empty() ? "" : " ") + item;
  return joined;
}

std::string parentName(const OPR& operation, int classId)
{
  const PARAM* parent = operation.GetParentOfClass(classId);
  return parent ? parent->GetName().str() : std::string("-");
}

// What an operation holds itself: its parameters, parents, in-process features and cycle.
void listOperationDetails(const OPR& operation)
{
  for (const int index : operation.ask_indices())
  {
    CamHost::ParamValue value;
    UString             name;
    int                 type = 0;
    // A parameter gets a line only if its status is 1 and both its value and its name can be read;
    // the rest are skipped silently.
    if (operation.ask_param_status(index) != 1 || !operation.ask_value(index, &value) ||
        !PARAM_ask_att_by_index(&operation, index, &name, &type))
      continue;
    base_ListWin_OutputLine(("    param " + std::to_string(index) + " " + name.str() + " = " +
                             valueText(value))
                                .c_str());
  }
  const CUTTER* tool = operation.ask_cutter();
  base_ListWin_OutputLine(("    parents program " + parentName(operation, NCTASK::ThisClassId) +
                           ", method " + parentName(operation, NCMTHD::ThisClassId) + ", tool " +
                           (tool ? tool->GetName().str() : std::string("-")) + ", geometry " +
                           parentName(operation, NCGEOM::ThisClassId))
                              .c_str());
  // An object is listed only if it offers both interfaces, since the attribute and lock come from
  // one and the sense and machined feature from the other.
  for (OM::Object* object : operation.GetInProcessFeatures())
  {
    const auto* feature   = dynamic_cast<const Cam::IFeature*>(object);
    const auto* inProcess = dynamic_cast<const Cam::IInProcessFeature*>(object);
    if (!feature || !inProcess)
      continue;
    bool              through = false;
    // Three outcomes: 1 or 0 when the attribute reads as a boolean, and a dash when it does not,
    // so an absent flag is not mistaken for false.
    const std::string flag =
        Cam::GetBoolAttributeValue(feature->GetAttributeByName(UString("IS_THROUGH")), through)
            ? (through ? "1" : "0")
            : "-";
    const Cam::IMachiningFeature* machined = inProcess->GetFeature();
    base_ListWin_OutputLine(
        ("    in-process " +
         (machined ? nameOf(machined->GetBaseOMObject()) : std::string("-")) + ": through " + flag +
         ", locked " + (feature->IsLocked() ? "1" : "0") + ", sense " +
         std::to_string(static_cast<int>(inProcess->GetSenseStatus())))
            .c_str());
  }
  if (const Cam::CycleAttributeSet* cycle = Cam::HoleDrillingGetCycleAttributes(&operation))
  {
    std::string line = "    cycle " + cycle->AskCycleName().str() +
                       (operation.ask_int_value(7458) == 1 ? " expanded:" : " canned:");
    const char* separator = " ";
    for (int i = 0; i < cycle->GetAttributeCount(); ++i)
    {
      const Cam::Attribute* attribute = cycle->GetAttribute(i);
      // The cycle's name already stands at the head of the line, and the cycle_type attribute is
      // left out of the list.
      if (!attribute || attribute->GetName() == UString("cycle_type"))
        continue;
      double  d = 0.0;
      int     n = 0;
      bool    b = false;
      UString text;
      std::string shown = "-";
      // The reads are tried in turn and the first that succeeds decides the form: number, integer,
      // 1 or 0, or quoted text. If none succeeds the dash remains.
      if (Cam::GetAttributeValue(attribute, d))
        shown = number(d);
      else if (Cam::GetIntegerAttributeValue(attribute, n))
        shown = std::to_string(n);
      else if (Cam::GetBoolAttributeValue(attribute, b))
        shown = b ? "1" : "0";
      else if (Cam::GetUStringAttributeValue(attribute, text))
        shown = "\"" + text.str() + "\"";
      // The separator starts as a blank and becomes a comma after the first printed attribute, so
      // skipped ones leave no gap: "canned: a = 1, b = 2".
      line += separator + attribute->GetName().str() + " = " + shown;
      separator = ", ";
    }
    base_ListWin_OutputLine(line.c_str());
  }
}

// Prints a group's heading, its operations with their tools and queries, then its features.
void listGroup(const Cam::FeatureGeometry& group, const std::vector<OPR*>& setupOrder,
               bool details = false)
{
  std::vector<tag_t> features, operations;
  group.GetFeatures(features);
  group.GetOperations(operations);
  std::vector<const OPR*> ordered;
  // Walking the setup's list and keeping the group's members gives the setup's order. An operation
  // that is not in that list is neither printed nor counted in the heading.
  for (const OPR* operation : setupOrder)
    if (std::find(operations.begin(), operations.end(), operation->Tag()) != operations.end())
      ordered.push_back(operation);
  std::ostringstream line;
  line << "Group " << group.GetUserObjectName().str() << ": " << features.size() << " features, "
       << ordered.size() << " operations";
  base_ListWin_OutputLine(line.str().c_str());
  for (const OPR* operation : ordered)
  {
    UString       libref;
    const CUTTER* tool = operation->ask_cutter();
    // A dash stands for an operation without a tool as well as for a tool without a library
    // reference.
    if (!tool || !LIB_ask_libref_of_object(tool, &libref) || libref.empty())
      libref = UString("-");
    const std::string text = "  Operation " + operation->GetUserObjectName().str() + ": tool " +
                             libref.str() + ", query \"" + toolQueryOf(*operation) + "\"";
    base_ListWin_OutputLine(text.c_str());
    if (details)
    {
      listOperationDetails(*operation);
      for (const std::string& detail : Cam::OperationAddOnDetails(*operation))
        base_ListWin_OutputLine(detail.c_str());
    }
  }
  for (const tag_t feature : features)
    base_ListWin_OutputLine(("  Feature " + nameOf(TAG_ask_pointer_of_tag(feature))).c_str());
}

// Returns the number of groups listed. In a part without a setup the order list is empty, so its
// groups still count but show no operations.
int listGroups(tag_t part, bool details = false)
{
  SETUP*            setup = SETUP_ask_setup_in_part(part);
  std::vector<OPR*> order;
  if (setup)
    setup->GetAllOperations(order);
  int count = 0;
  for (const tag_t tag : PART_cycle_objects(part, Cam::FeatureGeometry::ThisClassId))
  {
    const OM::Object* object = TAG_ask_pointer_of_tag(tag);
    // This test must stay ahead of the static_cast below, which does no check of its own.
    if (!Cam::FeatureProcessGeometryFactory::IsFeatureProcessGeometry(object))
      continue;
    listGroup(*static_cast<const Cam::FeatureGeometry*>(object), order, details);
    ++count;
  }
  return count;
}

// The generation's warning and the lines of the operations it could not create, as the engine
// logged them since the log held `from` characters.
void listInaccessible(std::size_t from)
{
  // The log may be no longer than it was, and substr throws when its start lies past the end; the
  // comparison yields an empty text instead.
  const std::string  log = System::Log::SystemLogText();
  std::istringstream lines(from < log.size() ? log.substr(from) : std::string());
  std::string        line;
  while (std::getline(lines, line))
  {
    static const std::string warning = "FBM warning: Check MCS directions.";
    static const std::string trace   = "FBM trace: \tOperation: ";
    // rfind with position 0 matches only at the start of the line. Just the "FBM" prefix is cut
    // off, so a trace line keeps its tab and prints indented under the warning.
    if (line.rfind(warning, 0) == 0)
      base_ListWin_OutputLine(line.substr(std::string("FBM warning: ").size()).c_str());
    else if (line.rfind(trace, 0) == 0)
      base_ListWin_OutputLine(line.substr(std::string("FBM trace: ").size()).c_str());
  }
}
} // namespace

// Returns 1 when everything was made, 2 when something was left out, and -1 on an error. The
// knowledge file and rule library may be null. The types array must hold as many non-null strings
// as the count says, and a count of zero selects all features.
extern "C" int MF_generate_operations(unsigned part, const char* knowledgeFile,
                                      const char* ruleLibrary, const char* const* types,
                                      int typeCount)
{
  using namespace Vorn;
  try
  {
    CAM_session*                    session = startSession(part, knowledgeFile);
    std::unique_ptr<Cam::FbmEngine> engine  = Cam::FbmEngine::create();
    engine->loadToleranceDefaults();
    engine->loadKnowledge(true);
    // Starting values for the scale query; only the kernel-to-part factor is passed on to the
    // engine.
    double kernelToPart = 1000.0, partToKernel = 0.001;
    PART_ask_ov_scale_factors(part, &kernelToPart, &partToKernel);
    engine->getSettings().set(kSettingScale, kernelToPart);
    // The part and the engine number their units the other way round: part unit 1 becomes engine
    // unit 2, inch, and any other becomes 1, millimetre.
    engine->getSettings().set(kSettingUnits, PART_ask_units(part) == 1 ? 2 : 1);
    // The tool library's classes are those of the tools the rules choose from.
    if (Cam::FbmClassExchanger* classes = engine->getClassExchanger())
      classes->importClasses();

    std::vector<std::string> wanted;
    for (int i = 0; i < typeCount; ++i)
      wanted.emplace_back(types[i]);
    // Features are selected before the setup is made, so an unknown type or a part without
    // matching features ends the run without adding a setup to the part.
    const std::vector<tag_t> features = featuresOf(part, *engine, wanted);
    SETUP*                   setup    = setupOf(*session, part);
    SETUP_set_current_setup(setup);

    // The engine's trace lines name the operations no geometry group reaches.
    const std::size_t logFrom = System::Log::SystemLogText().size();
    const int         flag    = RDEBUG_ask_flag("FBM_ENGINE_LOG", 0);
    // Raises the flag to at least 1, because listInaccessible depends on the trace lines: 0
    // becomes 1, while 3 stays 3. The old value is kept for the reset.
    System::Debug::SetFlag("FBM_ENGINE_LOG", std::max(flag, 1));
    std::vector<tag_t>                       made;
    Cam::FbmEngine::GenerateOperationResults result = Cam::FbmEngine::AllOperationsCreated;
    // The inner try exists only to reset the flag and the current setup; the exception then
    // travels on to the outer handlers, which report it.
    try
    {
      result = engine->generateOperations(features, {UString(ruleLibrary ? ruleLibrary : "")},
                                          QivProperties(), nullptr, made);
    }
    catch (...)
    {
      System::Debug::SetFlag("FBM_ENGINE_LOG", flag);
      SETUP_set_current_setup(nullptr);
      throw;
    }
    System::Debug::SetFlag("FBM_ENGINE_LOG", flag);
    SETUP_set_current_setup(nullptr);

    // Read after the generation so that the new operations are in the list; listGroup would leave
    // them out otherwise.
    std::vector<OPR*> order;
    setup->GetAllOperations(order);
    // What was asked for and not made is told, and the result says so: a run that made no group,
    // or an operation without a tool, is not a run that made everything.
    std::vector<std::string> notMade;
    for (const tag_t tag : made)
      if (const auto* group =
              dynamic_cast<const Cam::FeatureGeometry*>(TAG_ask_pointer_of_tag(tag)))
      {
        listGroup(*group, order, false);
        std::vector<tag_t> operations;
        group->GetOperations(operations);
        // Tags that lead to no operation are ignored. An operation without a tool still exists in
        // the part, but it makes the run count as incomplete.
        for (const tag_t operation : operations)
          if (const auto* opr = dynamic_cast<const OPR*>(TAG_ask_pointer_of_tag(operation));
              opr && opr->ask_cutter() == nullptr)
            notMade.push_back("operation " + opr->GetUserObjectName().str() +
                              " has no tool: the tool library has none its query selects");
      }
    if (made.empty())
      notMade.emplace_back("no feature group was made: the rules give no operations for the "
                           "features");
    // Reads only what was logged after logFrom, so messages from earlier runs are not repeated.
    listInaccessible(logFrom);
    for (const std::string& reason : notMade)
      base_ListWin_OutputLine(("Not made: " + reason).c_str());
    // The conditional applies to the whole "or" expression: either inaccessible operations or a
    // single entry in notMade is enough for 2.
    return result == Cam::FbmEngine::InaccessibleOperations || !notMade.empty() ? 2 : 1;
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    return -1;
  }
  catch (...)
  {
    // The engine's own faults (a group of the setup named as its parent) are the generation's.
    const Error::Exception thrown =
        Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    // Keeps the message of the converted exception but reports it under the generation's error
    // code. Catching everything here also keeps exceptions from crossing the C interface.
    Error::Exception(kErrorProcessGeneration, __FILE__, __LINE__, thrown.message()).Report();
    return -1;
  }
}

namespace
{
// Shared body of the two listing entries. Returns the number of groups, so 0 means a part without
// any, and -1 means an error that has been reported.
int listOperationGroups(unsigned part, bool details)
{
  using namespace Vorn;
  try
  {
    return listGroups(part, details);
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    return -1;
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    return -1;
  }
}
} // namespace

// Lists each group with its operations, tools, queries and features, and returns the group count
// or -1.
extern "C" int MF_list_operation_groups(unsigned part)
{
  return listOperationGroups(part, false);
}

// Same listing and result, with each operation's parameters, parents, in-process features, cycle
// and add-on details beneath it.
extern "C" int MF_list_operation_details(unsigned part)
{
  return listOperationGroups(part, true);
}
