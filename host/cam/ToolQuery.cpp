/*
 * Keeps tool-library queries as objects in the part and runs them for operations.
 * QRYFactory::query checks the text and stores it with its owner; AskTransientQuery makes an
 * executable query from the stored text at each run. OPR_ask_tool_query_results joins the two with
 * the session's tool library and a class to search in.
 */
#include "cam/ToolQuery.h"

#include "cam/CamSession.h"
#include "cam/Opr.h"
#include "cam/RecordSet.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

int                   QRY_query::ThisClassId = 0;
Vorn::OM::AttributeId QRY_query::m_textAttId, QRY_query::m_ownerAttId;

std::unique_ptr<Vorn::QRY> QRY_query::AskTransientQuery() const
{
  return Vorn::QRY_transFactory::transient_query(m_text);
}

namespace Vorn
{
QRY_query* QRYFactory::query(const UString& text, const Vorn::OM::Object* owner)
{
  (void)QRY_transFactory::transient_query(text); // refuses a text not of the language first
  auto* q = dynamic_cast<QRY_query*>(
      Vorn::OM::ObjectFactory::CreateObject(QRY_query::ThisClassId, 0, nullptr));
  if (!q)
    return nullptr;
  const tag_t ownerTag = owner ? OM_ask_object_tag(owner) : NULL_TAG;
  // An owner without a tag or part sends the query to the work part, just as no owner does.
  const tag_t part     = ownerTag != NULL_TAG ? PART_ask_part_of_object(ownerTag) : NULL_TAG;
  q->init_object(part != NULL_TAG ? part : CONTEXT_ask_work_part());
  q->m_text = text;
  Vorn::OM::SetReferencedObject(q, QRY_query::m_ownerAttId, ownerTag);
  return q;
}
} // namespace Vorn

tag_t OPR_ask_tool_query_results(const OPR* operation)
{
  tag_t       queryTag = NULL_TAG;
  // The cast makes a parameter that refers to another kind of object count as no query.
  const auto* query    = operation && operation->ask_eid_value(5600, &queryTag)
                             ? dynamic_cast<QRY_query*>(OM_ask_object_of_tag(queryTag))
                             : nullptr;
  CAM_session* session = CAM_session_ask_current();
  Vorn::DBC*   library = session ? session->AskToolLibrary() : nullptr;
  if (!query || !library)
    return NULL_TAG;
  Vorn::UString toolClass;
  operation->ask_string_value(5209, &toolClass);
  const Vorn::DBC::Class* cls = library->AskClassOfName(toolClass.str());
  if (!cls)
  {
    const std::vector<const Vorn::DBC::Class*> roots = library->AskRootClasses();
    cls                                              = roots.empty() ? nullptr : roots.front();
  }
  if (!cls)
    return NULL_TAG;
  // The temporary query lives until the end of this statement, which covers the whole call.
  return QRY_execute(library, *query->AskTransientQuery(), cls);
}
