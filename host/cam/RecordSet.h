#pragma once
// RSET objects: the records a tool-library query selected, kept as an object of the session so
// that callers can hold them by tag.
//
// QRY_execute makes one from a query run against a library class (Vorn::DBC::Execute) and answers
// its tag. The object lives in the work part as a transient object (it is never saved) and is
// journalled like any other: undoing to a mark set before the query removes it, and its tag then
// names nothing. RSET_delete deletes it at once. QRY_execute_int runs the same query for its
// integer value, the number of records it selects, and makes no object.
//
// Every execution (of either kind) is counted, so a caller that keeps record sets can show how
// often the library was actually asked.

#include "cam/LibraryDatabase.h"
#include "om/Entity.h"

#include <memory>

class RSET_object : public Vorn::CSO
{
public:
  static constexpr const char* kClassName = "RSET";
  static int                   ThisClassId;

  const Vorn::RSET* AskRecords() const { return m_records.get(); }
  int               ask_entity_type() const override { return 104; }

  std::shared_ptr<const Vorn::RSET> m_records;
};

// The record set of the query on the class (and its subclasses) of the library. Raises
// kErrorQuerySyntax for a query text not of the language; nothing is made then.
tag_t QRY_execute(Vorn::DBC* library, const Vorn::QRY& query, const Vorn::DBC::Class* cls);
// The number of records the query selects; flags are accepted and change nothing here.
int QRY_execute_int(Vorn::DBC* library, const Vorn::QRY& query, const Vorn::DBC::Class* cls,
                    int flags);
// Executions since start or the last reset.
int  QRY_ask_execution_count();
void QRY_reset_execution_count();

// The record set of a tag; null when the tag names no live RSET.
RSET_object* RSET_ask_object(tag_t set);
// Number of records; 0 when the tag names no live RSET.
int RSET_ask_num_records(tag_t set);
// Deletes the record set; false when the tag names no live RSET.
bool RSET_delete(tag_t set);

namespace Vorn::CamHost
{
void RegisterRecordSetClass();
}
