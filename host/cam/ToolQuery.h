#pragma once
// QRY_query: a query of the tool library kept in the part, the tool query of an operation
// (parameter 5600). It holds the query text, checked when made (kErrorQuerySyntax for a text not of
// the query language, and nothing is made), and the object it was made for; it is saved and
// reloaded with the part like any CAM object. Running it against a library gives a transient
// query of the same text (AskTransientQuery).

#include "cam/LibraryDatabase.h"
#include "om/Entity.h"

class QRY_query : public Vorn::CSO
{
public:
  static constexpr const char* kClassName = "QRY_query";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_textAttId, m_ownerAttId;

  const Vorn::UString&       AskText() const { return m_text; }
  tag_t                      AskOwner() const { return m_owner; }
  std::unique_ptr<Vorn::QRY> AskTransientQuery() const;

  int ask_entity_type() const override { return 104; }

  Vorn::UString m_text;
  tag_t         m_owner = NULL_TAG;
};

namespace Vorn
{
struct QRYFactory
{
  // A new query in the owner's part (the work part for none).
  static QRY_query* query(const UString& text, const Vorn::OM::Object* owner);
};
} // namespace Vorn

class OPR;
// The tools an operation's tool query (5600) selects in the session's tool library, among the
// library class its tool class (text 5209) names, or the library's first root class when it names
// none the library has: a record set (cam/RecordSet.h) the caller deletes with RSET_delete;
// NULL_TAG without query, session or tool library.
tag_t OPR_ask_tool_query_results(const OPR* operation);
