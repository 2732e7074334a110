// Operation templates of the selected rule packages, and what the engine computed: operation sets
// with their operations and features, the template, class, tool and tool query of each operation,
// the template of each geometry object.
#include "process/Cam_ProcessGeneration.h"

#include "engine/Cam_FbmEngine.h"

#include "cam/LibraryQuery.h"
#include "cam/Ncgrp.h"
#include "rules/IRecAPI.h"
#include "sys/Assert.h"

#include <algorithm>
#include <cctype>

namespace Vorn::Cam
{
namespace
{
// The unit suffixes a template part's package may carry, looked for in this order.
constexpr const char* kUnitSuffixes[] = {"_metric/", "_metric_zq", "_inch/", "_inch_zq"};
// Terms of the tool query as operands of the tool library's query language ("[DB(Dia)] == [10]").
constexpr const char* kToolQueryPattern = "[DB(%s)]";
constexpr int         kAnd              = 1;

// Works byte by byte, so the length stays the same and an offset found in the lowered text also
// fits the original.
std::string lower(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}
} // namespace

// A name without a slash is all package and leaves rest empty, which the lookups below accept for
// any revision. "Mill_Metric/A" gives package "Mill" and rest "A", and "Mill/A" gives the same
// pair, so the unit plays no part in the comparison.
void ProcessGeneration::SplitTemplatePartName(const std::string& name, std::string& package,
                                              std::string& rest)
{
  package = name;
  rest.clear();
  const std::size_t slash = name.find('/');
  if (name.empty() || slash == std::string::npos)
    return;
  package                   = name.substr(0, slash);
  rest                      = name.substr(slash + 1);
  const std::string lowered = lower(name);
  for (const char* suffix : kUnitSuffixes)
  {
    // The order of the table decides, not the place in the name. Only package is cut again; rest
    // keeps the text after the first slash.
    const std::size_t at = lowered.find(suffix);
    if (at != std::string::npos)
    {
      package = name.substr(0, at);
      break;
    }
  }
}

// The maps are keyed by class but searched by value here, since several classes may carry the same
// package. classId chooses geometry or operation maps, and each package map must be read with its
// own revision map.
bool ProcessGeneration::IsTemplatePartInRulePackages(const std::string& partName, int classId) const
{
  std::string package, rest;
  SplitTemplatePartName(partName, package, rest);
  const bool  geometry  = classId == NCGEOM::ThisClassId;
  const auto& packages  = geometry ? m_geometryPackages : m_operationPackages;
  const auto& revisions = geometry ? m_geometryPackageRevisions : m_operationPackageRevisions;
  for (const auto& [cls, value] : packages)
  {
    if (value != package)
      continue;
    if (rest.empty())
      return true;
    // A class with no revision entry counts as having an empty one, which cannot equal the
    // non-empty rest. The loop then goes on, as another class of the same package may have the
    // wanted revision.
    const auto revision = revisions.find(cls);
    if ((revision == revisions.end() ? std::string() : revision->second) == rest)
      return true;
  }
  return false;
}

// Stricter than IsTemplatePartInRulePackages: the exact key must exist and hold this package. For
// package "Mill" and template "DRILL" the key is "Mill.DRILL".
bool ProcessGeneration::IsTemplateInRules(const std::string& partName,
                                          const std::string& templateName) const
{
  std::string package, rest;
  SplitTemplatePartName(partName, package, rest);
  const std::string key = package + "." + templateName;
  const auto        it  = m_operationPackages.find(key);
  if (it == m_operationPackages.end() || it->second != package)
    return false;
  if (rest.empty())
    return true;
  const auto revision = m_operationPackageRevisions.find(key);
  return revision != m_operationPackageRevisions.end() && revision->second == rest;
}

// Stores the full part name under the dotted key that GetOperationInfo later looks up with the
// engine's class name, so templates must be registered before operations are queried. Registering
// the same key again replaces the part.
bool ProcessGeneration::RegisterOperationTemplate(const std::string& partName,
                                                  const std::string& templateName)
{
  if (!IsTemplateInRules(partName, templateName))
    return false;
  std::string package, rest;
  SplitTemplatePartName(partName, package, rest);
  m_operationTemplates[package + "." + templateName] = partName;
  return true;
}

// Unlike operation templates, these are not checked against the rule packages, so the answer is
// always true.
bool ProcessGeneration::RegisterGeometryTemplate(const std::string& partName,
                                                 const std::string& templateName)
{
  std::string package, rest;
  SplitTemplatePartName(partName, package, rest);
  m_geometryTemplates[package + "." + templateName] = partName;
  return true;
}

bool ProcessGeneration::GetOperationSets(StringList& sets)
{
  sets.clear();
  if (!m_pRecAPI)
    return false;
  int count = 0;
  if (reportError(m_pRecAPI->recGetOperationSetCount(count)))
    return false;
  for (int i = 0; i < count; ++i)
  {
    std::string name;
    // A name that cannot be read is reported and left out while the result stays true, so a
    // position in the list need not be the engine's index. The methods that take a set name get
    // the index from setIndex instead.
    if (!reportError(m_pRecAPI->recGetOperationSetName(i, name)))
      sets.push_back(name);
  }
  return true;
}

namespace
{
// The engine numbers the sets it computed; callers name them. Unknown names give -1, which the
// engine refuses with its own status.
int setIndex(IRecAPI* api, const std::string& set)
{
  int count = 0;
  if (api->recGetOperationSetCount(count) != 0)
    return -1;
  for (int i = 0; i < count; ++i)
  {
    std::string name;
    if (api->recGetOperationSetName(i, name) == 0 && name == set)
      return i;
  }
  return -1;
}
} // namespace

bool ProcessGeneration::GetOperationSetOperations(const std::string& set, StringList& operations)
{
  operations.clear();
  if (!m_pRecAPI)
    return false;
  const int index = setIndex(m_pRecAPI, set);
  int       count = 0;
  if (reportError(m_pRecAPI->recGetOperationSetOperationCount(index, count)))
    return false;
  for (int i = 0; i < count; ++i)
  {
    std::string name;
    int         type = 0;
    if (!reportError(m_pRecAPI->recGetOperationSetOperation(index, i, name, type)))
      operations.push_back(name);
  }
  return true;
}

bool ProcessGeneration::GetOperationSetFeatures(const std::string& set, StringList& features)
{
  features.clear();
  if (!m_pRecAPI)
    return false;
  const int index = setIndex(m_pRecAPI, set);
  int       count = 0;
  if (reportError(m_pRecAPI->recGetOperationSetFeatureCount(index, count)))
    return false;
  for (int i = 0; i < count; ++i)
  {
    std::string name;
    if (!reportError(m_pRecAPI->recGetOperationSetFeature(index, i, name)))
      features.push_back(name);
  }
  return true;
}

// An operation whose class has no registered template still gives true, with templatePart empty,
// so callers must test the text too. On failure templatePart keeps its earlier content and
// allocated is true.
bool ProcessGeneration::GetOperationInfo(const char* operation, std::string& templatePart,
                                         std::string& className, bool& allocated)
{
  className.clear();
  allocated = true;
  if (!m_pRecAPI)
    return false;
  if (reportError(m_pRecAPI->recGetObjectClass(operation, 4, className)))
    return false;
  templatePart.clear();
  const auto it = m_operationTemplates.find(className);
  if (it != m_operationTemplates.end())
    templatePart = it->second;
  allocated = m_pRecAPI->recIsOperationAllocated(operation);
  return true;
}

bool ProcessGeneration::IsOperationAllocated(const char* operation)
{
  if (!m_pRecAPI)
  {
    ERROR_ASSERT(m_pRecAPI != NULL);
    return false;
  }
  return m_pRecAPI->recIsOperationAllocated(operation);
}

// Splits in place at the first dot: "Mill.POCKET.A" becomes "Mill" with tail "POCKET.A". Without a
// dot neither argument changes, so a caller has to clear tail beforehand, as GetGeometryTemplate
// does.
void ProcessGeneration::SplitClassName(std::string& className, std::string& tail)
{
  const std::size_t dot = className.find('.');
  if (dot == std::string::npos)
    return;
  tail = className.substr(dot + 1);
  className.resize(dot);
}

bool ProcessGeneration::GetGeometryTemplate(const char* object, std::string& templatePart,
                                            std::string& tail)
{
  templatePart.clear();
  tail.clear();
  if (!m_pRecAPI)
    return false;
  std::string cls;
  if (reportError(m_pRecAPI->recGetObjectClass(object, 9, cls)))
    return false;
  // The lookup needs the whole class name, because the keys contain the dot; the split is done
  // afterwards on a copy.
  const auto it = m_geometryTemplates.find(cls);
  if (it != m_geometryTemplates.end())
    templatePart = it->second;
  std::string copy = cls;
  SplitClassName(copy, tail);
  return true;
}

bool ProcessGeneration::GetOperationTool(const char* operation, std::string& tool)
{
  tool.clear();
  if (!m_pRecAPI)
    return false;
  std::string toolClass;
  bool        flag = false;
  // One engine call gives both the tool and its class; GetOperationToolClass makes the same call
  // and keeps the other half. The output is cleared again on failure, in case the call wrote to it
  // first.
  if (reportError(m_pRecAPI->recGetOperationTool(operation, tool, toolClass, flag)))
  {
    tool.clear();
    return false;
  }
  return true;
}

bool ProcessGeneration::GetOperationToolClass(const char* operation, std::string& toolClass)
{
  toolClass.clear();
  if (!m_pRecAPI)
    return false;
  std::string tool;
  bool        flag = false;
  if (reportError(m_pRecAPI->recGetOperationTool(operation, tool, toolClass, flag)))
  {
    toolClass.clear();
    return false;
  }
  return true;
}

bool ProcessGeneration::GetToolQuery(const char* operation, std::string& query)
{
  query.clear();
  const std::string separator = std::string(" ") + QRY_translate_boolop(kAnd) + " ";
  StringList        terms;
  const int         status =
      m_pRecAPI->recGetToolQueryTerms(operation, kToolQueryPattern, separator.c_str(), terms);
  if (!reportError(status) && !terms.empty())
  {
    // The first term goes in alone so that no separator leads the text: A, B and C become A,
    // separator, B, separator, C.
    query = terms.front();
    for (std::size_t i = 1; i < terms.size(); ++i)
      query += separator + terms[i];
  }
  return !query.empty();
}

const IQivRecRuleLibrary*
ProcessGeneration::GetMachiningRuleLibrary(const std::vector<unsigned>& features)
{
  if (!m_pRecAPI)
    return nullptr;
  // With no features, or without m_engine, the library comes from the API instead. m_pRecAPI has
  // to be set for both ways.
  if (!features.empty() && m_engine)
    return m_engine->getRecGenMachiningRuleLibrary(
        std::vector<tag_t>(features.begin(), features.end()));
  const IQivRecRuleLibrary* library = nullptr;
  m_pRecAPI->recGetRuleLibrary(library);
  return library;
}
} // namespace Vorn::Cam
