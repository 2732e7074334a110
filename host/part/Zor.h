#pragma once
// Journal identifiers, naming contexts and the journalled automation interfaces of the host.
//
// Journal identifier (RM_entity::GetSid): the text under which journals and sorted lists know an
// object. Classes with a stable name answer that; every other object answers its identifier by
// handle, the fixed-width decimal of its tag ("0000001234"). Identifiers by handle are unique in a
// session and, because they have a fixed width, collate (UString::CollatingComparator) in the
// order the objects were made; loading a part gives its objects new handles.
//
// Naming context: the scope ("part" and a name such as ".CAMFeatures") inside which an object's
// journal name is unique.
//
// Journalled and unjournalled interfaces ("ZQOpen.Features.Feature", "ZQOpen.IZQObject", ...): the
// host's automation layer records what the application does, so that a journal can replay it.
// Here they are sinks: every call is recorded with its interface, operation and arguments, and
// tests and the listing read the records back. Nothing is replayed.

#include "om/Object.h"
#include "sys/UString.h"

#include <string>
#include <vector>

struct ZOR_naming_context_t
{
  tag_t         part = NULL_TAG;
  Vorn::UString name;

  friend bool operator==(const ZOR_naming_context_t& a, const ZOR_naming_context_t& b)
  {
    return a.part == b.part && a.name == b.name;
  }
};

ZOR_naming_context_t ZOR_create_naming_context(tag_t part, const char* name);
// True for a live object whose data are loaded (not a stub): it has a handle.
bool ZOR_can_use_handle_sid(const Vorn::OM::Object* object);
// The identifier by handle; "" for an object that has none (null or a stub).
Vorn::UString ZOR_ask_sid_by_handle(const Vorn::OM::Object* object);

// Whether the host runs an automatic test (a journal replayed unattended); off unless the test
// harness switches it on. Checks that would interrupt a user keep quiet then.
bool ZOR_is_running_autotest();
void ZOR_set_running_autotest(bool running);

namespace Vorn::ZOR
{
struct CallRecord
{
  std::string              interfaceName;
  bool                     journalled = false;
  std::string              operation;
  std::vector<tag_t>       tags;
  std::vector<std::string> texts;
};

class Interface
{
public:
  Interface(std::string name, bool journalled) : m_name(std::move(name)), m_journalled(journalled)
  {
  }
  const std::string& Name() const { return m_name; }
  bool               IsJournalled() const { return m_journalled; }
  // Records one call of the interface.
  void Call(const std::string& operation, std::vector<tag_t> tags = {},
            std::vector<std::string> texts = {});

private:
  std::string m_name;
  bool        m_journalled;
};

struct ClassInitializer
{
  // The interface of that name; the same object for the same name for the whole session. Null for
  // a null or empty name.
  static Interface* GetJournalledInterface(const char* name);
  static Interface* GetUnjournalledInterface(const char* name);
};

// Every call recorded since the last clear, in call order.
const std::vector<CallRecord>& RecordedCalls();
void                           ClearRecordedCalls();
} // namespace Vorn::ZOR
