#pragma once
// Vorn::Cam::Fbm::ToolCache: the record sets of the tool library's classes, kept for the process.
//
// Asking the tool library for the tools of a class is slow, and process generation asks for the
// same classes in every generation. The cache keeps each record set (a host RSET object, held by
// tag) under the generation's context (part units, machine, material), the class's query text and
// the library-reference filter, and the library it came from: two libraries whose classes share a
// query text never share tools. A record set that the host deleted meanwhile (an undo, a clean-up)
// is noticed by its tag and queried again. The session setting CAM_env_fbm_disable_toolcache
// switches it off: every call then asks the library and nothing is kept.
//
// The filter goes into the query as an operand of the query language, "]" doubled, so a library
// reference selects the records of that reference whatever characters it holds.
//
// With host debugging on and the flag "cam_fbm_cfp_dumptoolcache" set, Init and Clear write to
// the listing window how many classes (and tools) came from the cache and from the library in the
// generation, and what the cache holds. One instance per process (GetToolCache), never destroyed.

#include "process/Cam_IToolCache.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Vorn::Cam::Fbm
{
class ToolCache final : public IToolCache
{
public:
  void  Init(int units, const UString& machineDescription, const UString& materialName,
             const void* outputContext) override;
  void  Clear() override;
  tag_t GetToolRecordSet(const std::string& filter, DBC* library, ClassInfo* classInfo) override;
  int   GetToolQueryValue(const std::string& filter, DBC* library, ClassInfo* classInfo) override;
  void  ReleaseRecordSets() override;

  // The query of one class: the class's query text and, with a filter, the condition that the
  // record's library reference equals it. Null when the library cannot say what to compare.
  static std::unique_ptr<QRY> CreateToolQuery(DBC* library, ClassInfo* classInfo,
                                              const std::string& filter);
  // "mm", "in" or "un" by units, then "_" machine and "_" material where not empty.
  static std::string MakeContextKey(int units, const UString& machineDescription,
                                    const UString& materialName);

  const std::string& ContextKey() const { return m_contextKey; }
  // The key of a query in the current context: context, "_", query text, "_", filter.
  std::string CacheKey(const DBC* library, ClassInfo* classInfo, const std::string& filter) const;
  std::size_t CachedRecordSets() const { return m_recordSets.size(); }

  static constexpr const char* kClearFlag = "cam_fbm_cfp_cleartoolcache";
  static constexpr const char* kDumpFlag  = "cam_fbm_cfp_dumptoolcache";

private:
  friend IToolCache* GetToolCache();
  ToolCache();

  // A cache key: the source of the library (which keeps libraries apart) and the key text.
  using Key = std::pair<std::string, std::string>;
  Key  key(const DBC* library, ClassInfo* classInfo, const std::string& filter) const;
  void dumpStatistics() const;

  std::string                  m_contextKey;
  std::map<Key, tag_t>         m_recordSets;
  std::map<Key, int>           m_values;
  const void*                  m_outputContext = nullptr;
  std::map<std::string, tag_t> m_readFromLibrary;
  std::vector<tag_t>           m_takenFromCache;
};

// The process's tool cache (made on first call; registers the cache's debug flags).
IToolCache* GetToolCache();
} // namespace Vorn::Cam::Fbm
