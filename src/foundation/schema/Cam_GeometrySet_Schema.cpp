// Registration of the schemas "Vorn::Cam::GeometrySet" and "Vorn::Cam::GeometryRule" (version 1
// each).
#include "foundation/Cam_GeometryRule.h"
#include "foundation/Cam_GeometrySet.h"

namespace Vorn::Cam
{
// GeometryRule has a schema separate from GeometrySet, although the set's m_rule row refers to it
// by name. Calling one of the two functions does not register the other class.
const Schema::SchemaRegistration& RegisterGeometryRuleSchema()
{
  using namespace OM;
  // Only m_collector names a target class; m_tagSeed is a plain tag, so its row ends after the
  // type word.
  static const AttributeDescription kRows[] = {
      Schema::Row<&GeometryRule::m_collector>(GeometryRule::m_collectorAttId, "m_collector", 101,
                                              0x604000, TypeWord(kTypeReference), kRefWordReference,
                                              "Vorn::SC_collector"),
      Schema::Row<&GeometryRule::m_tagSeed>(GeometryRule::m_tagSeedAttId, "m_tagSeed", 102,
                                            0x40604000, TypeWord(kTypeTag)),
  };
  static const Schema::SchemaRegistration registration(
      "Vorn::Cam::GeometryRule", 1,
      {Schema::Describe<GeometryRule>(100, 0x0, kRows, TaggedObject::kClassName, 0xD25FE743)});
  return registration;
}

// As with the rule, a function-local static makes the registration happen once, on the first call.
const Schema::SchemaRegistration& RegisterGeometrySetSchema()
{
  using namespace OM;
  // The name in the m_rule row has to stay equal to the one GeometryRule registers with.
  static const AttributeDescription kRows[] = {
      Schema::Row<&GeometrySet::m_entities>(GeometrySet::m_entitiesAttId, "m_entities", 601,
                                            0x40604000, TypeWord(kTypeLinkSet), kRefWordReference,
                                            "Vorn::OM::TaggedObject"),
      Schema::Row<&GeometrySet::m_rule>(GeometrySet::m_ruleAttId, "m_rule", 602, 0xE04000,
                                        TypeWord(kTypeReference), kRefWordReference,
                                        "Vorn::Cam::GeometryRule"),
  };
  // This string is the parent name that Feature's description spells out, so the two must change
  // together.
  static const Schema::SchemaRegistration registration(
      "Vorn::Cam::GeometrySet", 1,
      {Schema::Describe<GeometrySet>(600, 0x0, kRows, TypedObject::kClassName, 0xB0972C96)});
  return registration;
}

} // namespace Vorn::Cam
