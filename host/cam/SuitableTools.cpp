/*
 * Runs the tool query stored with an operation against the session's tool library and keeps the
 * hits in a heap-allocated context. The caller receives the context with a count, reads entries by
 * index and finally passes it back to be freed. The two vectors in the context grow together and
 * share one index.
 */
#include "cam/SuitableTools.h"

#include "cam/CamSession.h"
#include "cam/LibraryDatabase.h"
#include "cam/Opr.h"
#include "cam/ToolQuery.h"
#include "om/ObjectStore.h"

#include <memory>
#include <vector>

struct OPR_suitable_tools_s
{
  std::vector<OPR_suitable_tool_t> records;
  std::vector<bool>                given;
};

namespace
{
constexpr int kToolQuery = 5600;
}

int OPR_ask_suitable_tools(const OPR* operation, OPR_suitable_tools_s** context)
{
  // Cleared first so that the early returns with 0 leave the caller a null context.
  if (context)
    *context = nullptr;
  tag_t              queryTag = NULL_TAG;
  const CAM_session* session  = CAM_session_ask_current();
  Vorn::DBC*         library  = session ? session->AskToolLibrary() : nullptr;
  if (!operation || !library || !operation->HasIndex(kToolQuery) ||
      !operation->ask_eid_value(kToolQuery, &queryTag))
    return 0;
  const auto* stored = dynamic_cast<const QRY_query*>(TAG_ask_pointer_of_tag(queryTag));
  if (!stored || stored->AskText().empty())
    return 0;
  const std::unique_ptr<Vorn::QRY> query = stored->AskTransientQuery();
  auto list = std::make_unique<OPR_suitable_tools_s>();
  for (const Vorn::DBC::Class* root : library->AskRootClasses())
  {
    const std::unique_ptr<Vorn::RSET> found = library->Execute(*query, root);
    for (int i = 0; i < found->AskNumRecords(); ++i)
    {
      list->records.push_back(OPR_suitable_tool_t{found->AskKey(i), found->AskClassName(i)});
      // A record with an empty key still counts, but OPR_ask_suitable_tool answers false at its
      // index.
      list->given.push_back(!found->AskKey(i).empty());
    }
  }
  const int count = static_cast<int>(list->records.size());
  // Ownership passes to the caller only for a non-empty list; with a null context the unique_ptr
  // frees it and the count alone is answered.
  if (count > 0 && context)
    *context = list.release();
  return count;
}

bool OPR_ask_suitable_tool(const OPR_suitable_tools_s* context, int index,
                           OPR_suitable_tool_t* entry)
{
  if (!context || index < 0 || index >= static_cast<int>(context->records.size()) ||
      !context->given[static_cast<std::size_t>(index)])
    return false;
  if (entry)
    *entry = context->records[static_cast<std::size_t>(index)];
  return true;
}

void OPR_free_suitable_tools(OPR_suitable_tools_s* context)
{
  delete context;
}
