// Registration of the schema "Vorn::Cam::TypedObject" (version 1).
#include "foundation/Cam_TypedObject.h"

namespace Vorn::Cam
{
// Registers the root of the feature chain: Feature names GeometrySet as its parent, and
// GeometrySet names this class.
const Schema::SchemaRegistration& RegisterTypedObjectSchema()
{
  using namespace OM;
  // The attribute list is a variable-length reference array; the object type is a plain string
  // without a target class.
  static const AttributeDescription kRows[] = {
      Schema::Row<&TypedObject::m_attributes>(
          TypedObject::m_attributesAttId, "m_attributes", 401, 0x1A04200,
          TypeWord(kTypeReference, kDimensionVariable), kRefWordReference, "Vorn::Cam::Attribute"),
      Schema::Row<&TypedObject::m_objectType>(TypedObject::m_objectTypeAttId, "m_objectType", 402,
                                              0x10000200, TypeWord(kTypeUString)),
  };
  // kClassAbstract marks the class as a base, unlike GeometrySet, which passes 0x0.
  static const Schema::SchemaRegistration registration(
      "Vorn::Cam::TypedObject", 1,
      {Schema::Describe<TypedObject>(400, kClassAbstract, kRows, "Vorn::CSO", 0x463E5B66)});
  return registration;
}

} // namespace Vorn::Cam
