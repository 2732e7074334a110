// The context the rule engine reasons about: the selected features with their attributes,
// position and directions, the machine, the workpiece material, the library tools that fit them,
// and the operation and geometry types the templates offer and the machining knowledge knows.
#include "process/Cam_FeatureProcessGeneration.h"

#include "process/Cam_AttributeValue.h"
#include "process/Cam_ToolCache.h"

#include "cam/CamSession.h"
#include "cam/LibraryDatabase.h"
#include "cam/Ncgrp.h"
#include "cam/RecordSet.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "cam/ToolRetrieval.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "foundation/schema/Schema.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/L10N.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace Vorn::Cam
{
namespace
{
constexpr int kFeature = 2;
constexpr int kTool    = 5;
constexpr int kMachineDescription = 2027;
constexpr int kMaterial           = 4000;

// A null object or one that is not an RM_entity gives an empty string, because dynamic_cast yields
// null in both cases. Callers treat empty as "no name" and need no null check of their own.
std::string nameOf(const OM::Object* object)
{
  const auto* entity = dynamic_cast<const RM_entity*>(object);
  return entity ? entity->GetUserObjectName().str() : std::string();
}

// The text of the column of the library record of the object; empty when there is none.
std::string libraryText(DBC* library, const PARAM* object, const char* column)
{
  // The library reference of the object is the key of its record. Without a library, an object or
  // a reference there is nothing to look up, and callers take the empty result as a cue for their
  // fallback.
  UString libref;
  if (!library || !object || !LIB_ask_libref_of_object(object, &libref) || libref.empty())
    return std::string();
  // The condition holds for all records, so the query returns whole classes and the matching
  // record is picked out by key in the loop below.
  const auto query = QRY_transFactory::transient_query(UString("[1] == [1]"));
  for (const auto* root : library->AskRootClasses())
  {
    const auto records = library->Execute(*query, root);
    if (!records)
      continue;
    const int index = records->AskColumnIndex(column);
    // AskColumnIndex gives a negative index for a column the class lacks. Such a class, or one
    // where the column is not text, is passed over and the next root class is tried.
    if (index < 0 || records->AskColumnType(index) != RSET::kString)
      continue;
    for (int i = 0; i < records->AskNumRecords(); ++i)
    {
      UString text;
      // The first record with this key and a readable cell wins. A matching key whose cell cannot
      // be read does not end the search.
      if (records->AskKey(i) == libref && records->AskString(i, index, &text))
        return text.str();
    }
  }
  return std::string();
}
} // namespace

// Runs the insertion steps in order and stops at the first that fails: each later step stands
// behind "ok &&", so it is not called once ok is false. The monitor calls are outside that chain
// and run either way.
bool FeatureProcessGeneration::InsertContext()
{
  bool ok = InsertFeatures();
  monitor(1, "InsertFeatures");
  ok = ok && InsertMachine();
  monitor(1, "InsertMachine");
  // The workpiece material comes from the chosen parent group if there is one, even when that
  // group has no material. Otherwise the first candidate parent with a non-empty material name is
  // taken; with none, group stays null and InsertWorkpiece accepts that.
  PARAM* group = m_featureGroupParent;
  if (!group)
    for (PARAM* parent : m_candidateParents)
      if (!materialName(parent).empty())
      {
        group = parent;
        break;
      }
  ok = ok && InsertWorkpiece(group);
  monitor(1, "InsertWorkpiece");
  ok = ok && InsertLibraryTools();
  monitor(1, "InsertLibraryTools");
  ok = ok && InsertOperationTypes();
  monitor(1, "InsertOperationTypes");
  ok = ok && InsertGeometryTypes();
  monitor(1, "InsertGeometryTypes");
  return ok;
}

// Creates one rule engine object per usable feature and fills m_mapFeaturesToTag, which links the
// engine's names back to tags; GetFeatureId later searches it in reverse. It returns false when
// that map is empty, which stops InsertContext before machine, material and tools.
bool FeatureProcessGeneration::InsertFeatures()
{
  // Holds "class,member" keys that proved useless once, so that later features of the same class
  // do not try them again.
  std::set<std::string> failedKeys;
  // The parameters the knowledge gives each feature class: an attribute a feature carries that
  // its class does not know (a colour, a value another application wrote) is no business of the
  // rules, so it is not offered to them.
  std::map<std::string, ProcessGeneration::ParameterMap> classParameters;
  for (const tag_t tag : m_features)
  {
    OM::Object* object  = TAG_ask_pointer_of_tag(tag);
    IFeature*   feature = object ? Schema::GetInterface<IFeature>(object) : nullptr;
    if (!feature)
      continue;
    const std::string className = "feature." + feature->GetType().str();
    // A class the knowledge could not handle is recorded once and its later features are dropped
    // here without another message.
    if (m_skippedFeatureKeys.count(className))
      continue;
    const std::string name = nameOf(object);
    // The name is the object's key in the rule engine and in m_mapFeaturesToTag. A second feature
    // of the same name would overwrite the first one's tag, so the first keeps the name and the
    // later one is left out with a message.
    if (m_processGeneration.ObjectExists(kFeature, name.c_str()))
    {
      m_skippedFeatureKeys.insert(name);
      LogLine(1,
              nat110("Feature %s (%s) filtered out: non-unique name. Please give the feature a "
                     "unique name"),
              name.c_str(), className.c_str());
      continue;
    }
    // The three steps depend on each other: the class must be known, then the object created, then
    // linked under its own name. A failure in one of them blocks the class for the rest of the
    // loop, not just this feature.
    if (!m_processGeneration.IsFeatureClassKnown(UString(className)) ||
        !m_processGeneration.CreateObject(kFeature, name.c_str(), UString(className)) ||
        !m_processGeneration.LinkObjects(name.c_str(), name.c_str()))
    {
      m_skippedFeatureKeys.insert(className);
      LogLine(1,
              nat110("No knowledge available for feature %s of class %s. No operations can be "
                     "generated for this feature."),
              name.c_str(), className.c_str());
      continue;
    }
    monitor(2, "recAddFeature");
    m_mapFeaturesToTag[name] = tag;
    auto known = classParameters.find(className);
    // The parameter list is read once per class, from the first of its features that was created,
    // and reused for the others. It can be asked only now because ListParameters needs an existing
    // object.
    if (known == classParameters.end())
    {
      known = classParameters.emplace(className, ProcessGeneration::ParameterMap()).first;
      m_processGeneration.ListParameters(kFeature, name.c_str(), known->second);
    }

    std::vector<IAttribute*> attributes;
    if (const auto* typed = Schema::GetInterface<ITypedObject>(object))
      typed->GetAttributes(attributes);
    for (IAttribute* attribute : attributes)
    {
      if (!attribute)
        continue;
      const std::string member = attribute->GetName().str();
      const std::string key    = className + "," + member;
      if (failedKeys.count(key))
        continue;
      // The map is keyed by engine identifiers, so the attribute name goes through MakeIdentifier
      // before the lookup. Looking up the raw name could miss a parameter that does exist.
      if (!known->second.count(ProcessGeneration::MakeIdentifier(member.c_str())))
      {
        failedKeys.insert(key);
        continue;
      }
      // "set" says there was a value to offer and "written" that the engine took it. Only a value
      // that was offered and refused puts the key on the failed list; an unreadable or NaN value
      // leaves it open, since the next feature may carry a usable one.
      bool   set = true, written = false;
      int    integer = 0;
      double number  = 0.0;
      bool   logical = false;
      UString text;
      // The first value type that can be read decides the setter, in the order integer, double,
      // string, logical. A logical is passed as an integer, so true arrives as 1 and false as 0.
      if (AttributeValue::ReadWithPrecedence<IValueInteger>(attribute, integer))
        written = m_processGeneration.SetIntegerParameter(kFeature, name.c_str(), member.c_str(),
                                                          integer);
      else if (AttributeValue::ReadWithPrecedence<IValueDouble>(attribute, number))
      {
        // A value that is not a number tells the rules nothing.
        set     = !std::isnan(number);
        written = set && m_processGeneration.SetDoubleParameter(kFeature, name.c_str(),
                                                                member.c_str(), number);
      }
      else if (AttributeValue::ReadWithPrecedence<IValueUString>(attribute, text))
        written = m_processGeneration.SetStringParameter(kFeature, name.c_str(), member.c_str(),
                                                         text.utf8());
      else if (AttributeValue::ReadWithPrecedence<IValueBool>(attribute, logical))
        written = m_processGeneration.SetIntegerParameter(kFeature, name.c_str(), member.c_str(),
                                                          logical);
      else
        set = false;
      if (set && !written)
        failedKeys.insert(key);
      monitor(3, "recSetFeatureParameter");
    }

    std::vector<Math::Vector3> vectors;
    std::vector<Math::Point3>  points;
    auto*                      record = dynamic_cast<NCFEAT*>(object);
    // ask_vectors reports success with 0. Position and direction are taken from the first point
    // and first vector, and the position is written only when there is a vector as well.
    if (record && record->ask_vectors(vectors, points) == 0 && !vectors.empty())
    {
      if (!points.empty())
        m_processGeneration.SetPosition(kFeature, name.c_str(), points.front());
      // The direction member names where the tool comes from, the negated feature direction;
      // the wrapper stores it negated.
      m_processGeneration.SetOrientationD(kFeature, name.c_str(), vectors.front());
    }
    monitor(3, "MFM_ask_position_of_feature");
  }
  if (m_mapFeaturesToTag.empty())
  {
    LogLine(0, "%s", nat110("Insert features failed : No valid features selected"));
    return false;
  }
  return true;
}

// Looks for the description in three places and takes the first non-empty one: the "Description"
// column of the machine library, the attribute of the machine object, then the object's own name.
// It is empty only when there is no machine root or all three give nothing.
std::string FeatureProcessGeneration::machineDescription() const
{
  NCGRP* machine = SETUP_ask_mct_root();
  if (!machine)
    return std::string();
  CAM_session* session     = CAM_session_ask_current();
  std::string  description = libraryText(session ? session->AskMachineLibrary() : nullptr,
                                         machine, "Description");
  if (description.empty())
  {
    UString text;
    if (machine->ask_string_value(kMachineDescription, &text))
      description = text.str();
  }
  if (description.empty())
    description = nameOf(machine);
  return description;
}

// Gives the "matname" text of the material's library record, or the name of the material object
// when the library has none. An empty result means the group is null, has no material set, or the
// material has no name, and callers use it to test for a material.
std::string FeatureProcessGeneration::materialName(PARAM* group) const
{
  tag_t materialTag = NULL_TAG;
  if (!group || !group->ask_eid_value(kMaterial, &materialTag))
    return std::string();
  const auto*  material = dynamic_cast<const PARAM*>(TAG_ask_pointer_of_tag(materialTag));
  CAM_session* session  = CAM_session_ask_current();
  std::string  name =
      libraryText(session ? session->AskMaterialLibrary() : nullptr, material, "matname");
  return name.empty() ? nameOf(material) : name;
}

bool FeatureProcessGeneration::InsertMachine()
{
  const std::string description = machineDescription();
  // The machine is set even when its description is empty, and the step does not fail for that
  // reason.
  m_processGeneration.SetMachine(UString("machine"), UString(description));
  LogLine(2, nat110("Inserted machine tool (%s)"), description.c_str());
  return true;
}

bool FeatureProcessGeneration::InsertWorkpiece(PARAM* group)
{
  // The process feature group is required, while a missing material group is not an error: the
  // engine then simply gets no material.
  if (!m_processFeatureGroup)
    return false;
  if (!group)
    return true;
  const std::string name = materialName(group);
  m_processGeneration.SetMaterial(UString("material"), UString(name));
  LogLine(2, nat110("Inserted material (%s)"), name.c_str());
  return true;
}

// Offers the tools of one library class to the engine and adds the number created to count, which
// the caller carries over the whole class tree. False means the class was not handled, for
// instance because the knowledge does not know "tool." plus its name; the caller goes on with the
// next class.
bool FeatureProcessGeneration::insertToolsOfClass(DBC* library, const void* classHandle,
                                                  int& count)
{
  const auto* toolClass = static_cast<const DBC::Class*>(classHandle);
  Fbm::IToolCache* toolCache = Fbm::GetToolCache();
  ERROR_ASSERT((library != NULL) && (toolClass != NULL));
  ERROR_ASSERT(toolCache != NULL);
  if (!library || !toolClass || !toolCache)
    return false;
  const std::string classId   = library->AskClassName(toolClass).str();
  const std::string className = "tool." + classId;
  if (!m_processGeneration.IsToolClassKnown(className.c_str()))
    return false;
  const tag_t recordsTag = toolCache->GetToolRecordSet(std::string(), library, toolClass);
  monitor(2, "GetToolData");
  const auto* records = dynamic_cast<const RSET_object*>(TAG_ask_pointer_of_tag(recordsTag));
  const RSET* set     = records ? records->AskRecords() : nullptr;
  if (!set)
    return false;
  // The query text is kept under the bare class name, without the "tool." prefix used towards the
  // engine.
  m_toolClassQueries[classId] =
      library->AskClassQueryText(toolClass).str();
  monitor(2, "RetrieveToolsFromLibrary");
  int                   created = 0;
  std::set<int>         failedColumns;
  for (int record = 0; record < set->AskNumRecords(); ++record)
  {
    const std::string id = set->AskKey(record).str();
    // The first class to create a tool id owns it. A record with the same id in a class visited
    // later is skipped, which is why InsertLibraryTools visits classes without subclasses first.
    if (m_processGeneration.ObjectExists(kTool, id.c_str()) ||
        !m_processGeneration.CreateObject(kTool, id.c_str(), UString(className)))
      continue;
    ++created;
    monitor(2, "recAddTool");
    const auto counted = m_toolCounts.find(id);
    // A tool without an entry in m_toolCounts gets -1, which keeps "no count" apart from a real
    // count of 0.
    m_processGeneration.SetToolUsageCount(id.c_str(),
                                          counted == m_toolCounts.end() ? -1 : counted->second);
    for (int column = 0; column < set->AskNumColumns(); ++column)
    {
      // A column the engine refused for one tool is not offered for the remaining tools of this
      // class. An unreadable cell leaves ok true, so it does not rule the column out.
      if (failedColumns.count(column))
        continue;
      const std::string member = set->AskColumnName(column).str();
      bool              ok     = true;
      switch (set->AskColumnType(column))
      {
      case RSET::kInteger:
      {
        int value = 0;
        if (set->AskInt(record, column, &value))
          ok = m_processGeneration.SetIntegerParameter(kTool, id.c_str(), member.c_str(), value);
        break;
      }
      case RSET::kDouble:
      {
        double value = 0.0;
        if (set->AskDouble(record, column, &value))
          ok = m_processGeneration.SetDoubleParameter(kTool, id.c_str(), member.c_str(), value);
        break;
      }
      case RSET::kString:
      {
        UString value;
        if (set->AskString(record, column, &value))
          ok = m_processGeneration.SetStringParameter(kTool, id.c_str(), member.c_str(),
                                                      value.utf8());
        break;
      }
      default: break;
      }
      if (!ok)
        failedColumns.insert(column);
      monitor(3, "recSetToolParameter");
    }
  }
  if (created > 0)
  {
    const std::string label = classId + " (" + library->AskClassLabel(toolClass).str() + ")";
    LogLine(2, nat110("Inserted tools (%s #%d)"), label.c_str(), created);
    count += created;
  }
  monitor(2, "InsertLibraryTools (leaf)");
  return true;
}

// Fails only when there is no tool library. A run that inserts no tool logs a message and still
// returns true, so the context goes on without library tools.
bool FeatureProcessGeneration::InsertLibraryTools()
{
  CAM_session* session = CAM_session_ask_current();
  DBC*         library = session ? session->AskToolLibrary() : nullptr;
  if (!library)
    return false;
  monitor(3, "ask_lib_tool");
  const int   units       = PART_ask_units(Part::Context::GetCoreWorkPartTag()) == 1 ? 1 : 0;
  const std::string machine = machineDescription();
  std::string material;
  // Stops at the first candidate parent with a material name; material stays empty when none has
  // one.
  for (PARAM* parent : m_candidateParents)
    if (!(material = materialName(parent)).empty())
      break;
  // The library variables and the tool cache must be set before the classes are visited, because
  // insertToolsOfClass fetches its record sets through both.
  library->SetVariable("search_units", UString(std::to_string(units)));
  if (!machine.empty())
    library->SetVariable("machine_description", UString(machine));
  library->SetVariable("part_material_name", UString(material));
  Fbm::IToolCache* toolCache = Fbm::GetToolCache();
  if (toolCache && RDEBUG_ask_flag("cam_fbm_cfp_cleartoolcache", 0) == 1)
    toolCache->ReleaseRecordSets();
  if (toolCache)
    toolCache->Init(units, UString(machine), UString(material), &m_groupReport);

  int        count = 0;
  const auto roots = library->AskRootClasses();
  // The tree is walked only when the library has exactly one root class. With none or several,
  // count stays 0 and the message below is logged.
  if (roots.size() == 1)
  {
    // Classes without subclasses first, then those with: both depth first in library order.
    for (const bool leaves : {true, false})
    {
      std::vector<const DBC::Class*> stack{roots.front()};
      std::vector<const DBC::Class*> order;
      // Lists a class before its subclasses. For a root A with subclasses B and C, where B has
      // subclass D, the order is A, B, D, C; the first pass then inserts D and C and the second A
      // and B.
      std::function<void(const DBC::Class*)> walk = [&](const DBC::Class* cls) {
        order.push_back(cls);
        for (const auto* sub : library->AskSubClasses(cls))
          walk(sub);
      };
      walk(roots.front());
      for (const auto* cls : order)
        if (library->AskSubClasses(cls).empty() == leaves)
          insertToolsOfClass(library, cls, count);
    }
  }
  if (count == 0)
    LogLine(0, "%s", nat110("No library tools inserted, all are filtered out."));
  // The variables belong to the session's library, so they are reset here; otherwise a later query
  // could still be narrowed by this run's units, machine and material.
  library->ClearVariables();
  library->SetVariable("machine_description", UString(""));
  library->SetVariable("part_material_name", UString(""));
  if (toolCache)
    toolCache->Clear();
  return true;
}

namespace
{
// Offers every subtype of each template type the knowledge knows; the count of those taken.
int offerTemplates(FeatureProcessGeneration& generation, int classId, bool operations)
{
  // Returns -1 when the session has no options to ask, which is distinct from 0, "options found
  // but nothing taken". InsertOperationTypes fails on both but logs its message only for 0.
  CAM_session* session = CAM_session_ask_current();
  CAM_options* options = session ? session->AskOptions() : nullptr;
  if (!options)
    return -1;
  int count = 0;
  for (const UString& type : options->AskTemplateTypes(classId))
  {
    const std::string part = options->AskTemplateSetName(type).str();
    // Template sets that no rule package refers to are skipped whole, so their subtypes are not
    // registered one by one.
    if (!generation.Engine().IsTemplatePartInRulePackages(part, classId))
    {
      generation.LogLine(1, nat110("Ignored operation types from %s, no machining knowledge defined."),
                         type.utf8());
      continue;
    }
    for (const UString& subtype : options->AskTemplateSubtypes(type, classId))
      if (operations ? generation.Engine().RegisterOperationTemplate(part, subtype.str())
                     : generation.Engine().RegisterGeometryTemplate(part, subtype.str()))
        ++count;
  }
  return count;
}
} // namespace

bool FeatureProcessGeneration::InsertOperationTypes()
{
  const int count = offerTemplates(*this, OPR::ThisClassId, true);
  if (count == 0)
    LogLine(0, "%s",
            nat110("Insert operation types failed : Template (set) doesn't define valid operation "
                   "types"));
  // Without an operation type the rules have nothing to produce, so the step fails.
  // InsertGeometryTypes ignores its count and does not stop the run.
  return count > 0;
}

bool FeatureProcessGeneration::InsertGeometryTypes()
{
  offerTemplates(*this, NCGEOM::ThisClassId, false);
  return true;
}
} // namespace Vorn::Cam
