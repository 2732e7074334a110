/*
 * Gives objects their identifiers by handle and keeps an in-memory record of automation calls. An
 * interface is looked up by name and kind, its Call appends to one list shared by all interfaces,
 * and RecordedCalls reads that list until ClearRecordedCalls empties it.
 */
#include "part/Zor.h"

#include "om/ObjectStore.h"

#include <map>
#include <memory>

ZOR_naming_context_t ZOR_create_naming_context(tag_t part, const char* name)
{
  return ZOR_naming_context_t{part, Vorn::UString(name ? name : "")};
}

bool ZOR_can_use_handle_sid(const Vorn::OM::Object* object)
{
  return object && TAG_ask_pointer_of_tag(object->Tag()) == object && !OM_is_stub(object);
}

namespace
{
bool& runningAutotest()
{
  static bool running = false;
  return running;
}
} // namespace

bool ZOR_is_running_autotest()
{
  return runningAutotest();
}

void ZOR_set_running_autotest(bool running)
{
  runningAutotest() = running;
}

Vorn::UString ZOR_ask_sid_by_handle(const Vorn::OM::Object* object)
{
  // The same text as RM_entity::GetSid of the base.
  if (!ZOR_can_use_handle_sid(object))
    return Vorn::UString();
  // Ten digits hold the largest 32-bit value, 4294967295, so the width never varies.
  return Vorn::UString::Format("%010u", static_cast<unsigned>(object->Tag()));
}

namespace Vorn::ZOR
{
namespace
{
std::vector<CallRecord>& records()
{
  // Never deleted, so the list can still be used while other statics are destroyed at exit.
  static auto* r = new std::vector<CallRecord>();
  return *r;
}

Interface* lookUp(const char* name, bool journalled)
{
  if (!name || !*name)
    return nullptr;
  static auto* interfaces =
      new std::map<std::pair<std::string, bool>, std::unique_ptr<Interface>>();
  // The flag is part of the key: one name asked for both ways yields two separate interfaces.
  auto& slot = (*interfaces)[{name, journalled}];
  if (!slot)
    slot = std::make_unique<Interface>(name, journalled);
  return slot.get();
}
} // namespace

void Interface::Call(const std::string& operation, std::vector<tag_t> tags,
                     std::vector<std::string> texts)
{
  records().push_back(
      CallRecord{m_name, m_journalled, operation, std::move(tags), std::move(texts)});
}

Interface* ClassInitializer::GetJournalledInterface(const char* name)
{
  return lookUp(name, true);
}

Interface* ClassInitializer::GetUnjournalledInterface(const char* name)
{
  return lookUp(name, false);
}

// Answers the live list, not a copy: a later Call may move its elements.
const std::vector<CallRecord>& RecordedCalls()
{
  return records();
}

void ClearRecordedCalls()
{
  records().clear();
}
} // namespace Vorn::ZOR
