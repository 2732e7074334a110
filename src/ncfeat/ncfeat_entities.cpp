/*
 * Resolves an occurrence to the solid entity behind it, and gives the length factor between two
 * objects' parts. Both functions fall back to a neutral answer, the tag itself or 1.0, when there
 * is nothing to resolve or convert.
 */
#include "ncfeat/ncfeat_entities.h"

#include "engine/DBC.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/PartFile.h"

namespace
{
constexpr int    kUnitsMillimetre  = 0;
constexpr int    kUnitsInch        = 1;
constexpr double kInchToMillimetre = 25.4;
constexpr double kMillimetreToInch = 0.03937007874015748;

bool isSolidTopology(tag_t entity)
{
  int type    = 0;
  int subtype = 0;
  return ES_solid_ask_type_and_subtype(entity, &type, &subtype) && type == VK_solid_entity_type;
}
} // namespace

tag_t NCFEAT_ask_prototype_of_entity(tag_t entity)
{
  if (entity == NULL_TAG ||
      dynamic_cast<OCC_entity_occurrence*>(TAG_ask_pointer_of_tag(entity)) == nullptr)
    return entity;
  const tag_t prototype = OCC_ask_prototype_of_occ(entity);
  if (prototype == NULL_TAG)
    return entity;
  // The component may have been opened partially: its modelling data come in on first use.
  if (TAG_ask_tag_loaded(prototype) == 0)
    PART_load_on_demand(prototype, 0);
  // Tested after the load on demand. An occurrence of anything but solid topology is returned
  // itself, even though its prototype may have been loaded by then.
  return isSolidTopology(prototype) ? prototype : entity;
}

double NCFEAT_get_length_scale(tag_t from_tag, tag_t to_tag)
{
  DBC_REQUIRE(from_tag != NULL_TAG);
  DBC_REQUIRE(to_tag != NULL_TAG);
  const tag_t fromPart = PART_ask_part_of_object(from_tag);
  const tag_t toPart   = PART_ask_part_of_object(to_tag);
  if (fromPart == NULL_TAG || toPart == NULL_TAG)
    return 1.0;
  const int fromUnits = PART_ask_units(fromPart);
  const int toUnits   = PART_ask_units(toPart);
  // The factor multiplies a length of the first part: 2 inches become 50.8 millimetres. Equal
  // units, and codes other than these two, fall through to 1.0.
  if (fromUnits == kUnitsInch && toUnits == kUnitsMillimetre)
    return kInchToMillimetre;
  if (fromUnits == kUnitsMillimetre && toUnits == kUnitsInch)
    return kMillimetreToInch;
  return 1.0;
}
