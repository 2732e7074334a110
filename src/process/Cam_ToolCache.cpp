#include "process/Cam_ToolCache.h"

#include "process/Cam_FeatureProcessDebug.h"

#include "cam/CamSession.h"
#include "cam/LibraryQuery.h"
#include "cam/RecordSet.h"
#include "om/ObjectStore.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Error.h"

#include <cstddef>

namespace Vorn::Cam::Fbm
{
namespace
{
// Contract checks and reported errors of the tool steps are located under the module that owns
// them in the generation.
constexpr const char* kSource = "Cam_FeatureProcessUtils";

// The tag as a safe reference reads it: NULL_TAG once the host deleted its object. Tags are never
// given out twice, so a live object under the tag is the one that was stored.
tag_t safe(tag_t tag)
{
  return TAG_ask_pointer_of_tag(tag) ? tag : NULL_TAG;
}

bool dumpOn()
{
  return RDEBUG__enabled && RDEBUG_ask_flag(ToolCache::kDumpFlag, 0) == 1;
}

bool cacheEnabled()
{
  return !CAM_env_fbm_disable_toolcache();
}

int toolCount(tag_t set)
{
  return RSET_ask_num_records(safe(set));
}
} // namespace

ToolCache::ToolCache()
{
  RDEBUG_register_token(kClearFlag);
  RDEBUG_register_token(kDumpFlag);
}

IToolCache* GetToolCache()
{
  static ToolCache* const cache = new ToolCache;
  return cache;
}

std::string ToolCache::MakeContextKey(int units, const UString& machineDescription,
                                      const UString& materialName)
{
  std::string key = units == 0 ? "mm" : units == 1 ? "in" : "un";
  if (!machineDescription.empty())
    key += "_" + machineDescription.str();
  if (!materialName.empty())
    key += "_" + materialName.str();
  return key;
}

void ToolCache::Init(int units, const UString& machineDescription, const UString& materialName,
                     const void* outputContext)
{
  m_contextKey = MakeContextKey(units, machineDescription, materialName);
  m_readFromLibrary.clear();
  m_takenFromCache.clear();
  m_outputContext = outputContext;
  dumpStatistics();
}

void ToolCache::Clear()
{
  dumpStatistics();
  m_readFromLibrary.clear();
  m_takenFromCache.clear();
  m_outputContext = nullptr;
  m_contextKey.clear();
}

std::string ToolCache::CacheKey(const DBC* library, ClassInfo* classInfo,
                                const std::string& filter) const
{
  const UString query = library && classInfo ? library->AskClassQueryText(classInfo) : UString();
  return m_contextKey + "_" + query.str() + "_" + filter;
}

ToolCache::Key ToolCache::key(const DBC* library, ClassInfo* classInfo,
                              const std::string& filter) const
{
  return {library->AskSourcePath().str(), CacheKey(library, classInfo, filter)};
}

std::unique_ptr<QRY> ToolCache::CreateToolQuery(DBC* library, ClassInfo* classInfo,
                                                const std::string& filter)
{
  std::unique_ptr<QRY> query =
      QRY_transFactory::transient_query(library->AskClassQueryText(classInfo));
  ERROR_ASSERT(query != NULL);
  if (!query || filter.empty())
    return query;
  UString prefix, suffix;
  library->AskRefAffixes(&prefix, &suffix);
  const char* librefAlias = library->AskLibrefAttributeName().empty()
                                ? nullptr
                                : library->AskLibrefAttributeName().utf8();
  ERROR_ASSERT(librefAlias != NULL);
  if (!librefAlias)
    return nullptr;
  // Both sides are written as operands of the language, so a reference holding "]" or an
  // operator is compared as the text it is and cannot widen the selection.
  const UString reference = prefix + UString(librefAlias) + suffix;
  query->AddCondition(
      QRY_quote_operand(reference) + UString(" == ") + QRY_quote_operand(UString(filter)), 1);
  return query;
}

tag_t ToolCache::GetToolRecordSet(const std::string& filter, DBC* pLibrary, ClassInfo* class_info)
{
  ERROR_ASSERT((pLibrary != NULL) && (class_info != NULL));
  if (!pLibrary || !class_info)
    return NULL_TAG;
  const Key  cacheKey = key(pLibrary, class_info, filter);
  const bool enabled  = cacheEnabled();
  const bool dump     = dumpOn();
  if (enabled)
  {
    if (const auto found = m_recordSets.find(cacheKey); found != m_recordSets.end())
    {
      if (safe(found->second) != NULL_TAG)
      {
        if (dump)
          m_takenFromCache.push_back(found->second);
        return found->second;
      }
      m_recordSets.erase(found);
    }
  }
  tag_t set = NULL_TAG;
  try
  {
    std::unique_ptr<QRY> query = CreateToolQuery(pLibrary, class_info, filter);
    if (!query)
      return NULL_TAG;
    set = QRY_execute(pLibrary, *query, class_info);
    query->Release();
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), kSource, __LINE__).Report();
    return NULL_TAG;
  }
  if (enabled && set != NULL_TAG)
  {
    m_recordSets[cacheKey] = set;
    if (dump)
    {
      const UString& label = pLibrary->AskClassLabel(class_info);
      m_readFromLibrary[label.empty() ? std::string("-") : label.str()] = set;
    }
  }
  return set;
}

int ToolCache::GetToolQueryValue(const std::string& filter, DBC* pLibrary, ClassInfo* class_info)
{
  ERROR_ASSERT((pLibrary != NULL) && (class_info != NULL));
  if (!pLibrary || !class_info)
    return 0;
  const Key  cacheKey = key(pLibrary, class_info, filter);
  const bool enabled  = cacheEnabled();
  if (enabled)
    if (const auto found = m_values.find(cacheKey); found != m_values.end())
      return found->second;
  int value = 0;
  try
  {
    std::unique_ptr<QRY> query = CreateToolQuery(pLibrary, class_info, filter);
    if (!query)
      return 0;
    value = QRY_execute_int(pLibrary, *query, class_info, 0);
    query->Release();
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), kSource, __LINE__).Report();
    return 0;
  }
  if (enabled)
    m_values[cacheKey] = value;
  return value;
}

void ToolCache::ReleaseRecordSets()
{
  for (const auto& [cacheKey, set] : m_recordSets)
    if (safe(set) != NULL_TAG && RSET_ask_object(set))
      RSET_delete(set);
  m_recordSets.clear();
  m_values.clear();
}

void ToolCache::dumpStatistics() const
{
  if (!m_outputContext || !dumpOn())
    return;
  if (!m_takenFromCache.empty())
  {
    int tools = 0;
    for (const tag_t set : m_takenFromCache)
      tools += toolCount(set);
    FeatureProcessDebug::ListingPrint(
        m_outputContext,
        "ToolCache> Number of tool classes (num tools) loaded from the cache - %d ( %d )",
        static_cast<int>(m_takenFromCache.size()), tools);
  }
  if (!m_readFromLibrary.empty())
  {
    int tools = 0;
    for (const auto& [name, set] : m_readFromLibrary)
      tools += toolCount(set);
    FeatureProcessDebug::ListingPrint(
        m_outputContext,
        "ToolCache> Number of tool classes (num tools) loaded from the database - %d ( %d )",
        static_cast<int>(m_readFromLibrary.size()), tools);
    for (const auto& [name, set] : m_readFromLibrary)
      if (safe(set) != NULL_TAG && RSET_ask_object(set))
        FeatureProcessDebug::ListingPrint(m_outputContext,
                                          "ToolCache>   Tool class loaded (num tools) - %s ( %d )",
                                          name.c_str(), toolCount(set));
  }
  int tools = 0;
  for (const auto& [cacheKey, set] : m_recordSets)
    tools += toolCount(set);
  FeatureProcessDebug::ListingPrint(
      m_outputContext, "ToolCache> Current cache status - tool classes (num tools) - %d ( %d )",
      static_cast<int>(m_recordSets.size()), tools);
}
} // namespace Vorn::Cam::Fbm
