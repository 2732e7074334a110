#include "cam/PathEntity.h"

#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Part.h"

int                   PATH_entity::ThisClassId = 0;
Vorn::OM::AttributeId PATH_entity::m_eventNameAttId, PATH_entity::m_textAttId;

void PATH_entity::set_text(const Vorn::UString& text)
{
  OM__log(this);
  m_text = text;
}

PATH_entity* PATH_create_ude(tag_t part, const Vorn::UString& eventName)
{
  auto* event = dynamic_cast<PATH_entity*>(
      Vorn::OM::ObjectFactory::CreateObject(PATH_entity::ThisClassId, 0, nullptr));
  if (!event)
    return nullptr;
  event->init_object(part != NULL_TAG ? part : CONTEXT_ask_work_part());
  event->m_eventName = eventName;
  return event;
}
