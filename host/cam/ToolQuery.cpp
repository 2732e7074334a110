#include "cam/ToolQuery.h"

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
  const tag_t part     = ownerTag != NULL_TAG ? PART_ask_part_of_object(ownerTag) : NULL_TAG;
  q->init_object(part != NULL_TAG ? part : CONTEXT_ask_work_part());
  q->m_text = text;
  Vorn::OM::SetReferencedObject(q, QRY_query::m_ownerAttId, ownerTag);
  return q;
}
} // namespace Vorn
