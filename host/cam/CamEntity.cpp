/*
 * Tries the tag as an object-model entity first and leaves whatever else it may be to the solid
 * kernel's own classification.
 */
#include "cam/CamEntity.h"

#include "kernel/vk.h"
#include "om/Entity.h"
#include "om/ObjectStore.h"

bool CAM_ask_entity_type_and_subtype(tag_t entity, int* type, int* subtype)
{
  if (auto* e = dynamic_cast<RM_entity*>(TAG_ask_pointer_of_tag(entity)))
  {
    *type    = e->ask_entity_type();
    *subtype = e->ask_entity_subtype();
    return true;
  }
  return ES_solid_ask_type_and_subtype(entity, type, subtype);
}
