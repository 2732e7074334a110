// Schemas "Vorn::Cam::MachiningOperation", "Vorn::Cam::OperationGroupParms" (feature sets named
// after an operation) and "Vorn::Cam::OperationVolumeParms" (the "Tool Path Volume" record of an
// operation's swept bodies), version 1 each.
#include "inprocess/Cam_OperationGroupParms.h"

namespace Vorn::Cam
{
namespace
{
using namespace OM;

// Each instantiation has its own static row table and registration, so the two group classes
// register separately, once each, although they are described alike: a single reference to the
// operation on top of FSET_parms.
template <class T> const Schema::SchemaRegistration& registerGroup()
{
  static const AttributeDescription kRows[] = {
      Schema::Row<&T::m_operation, T>(T::m_operationAttId, "m_operation", 110, 0xc04000,
                                   TypeWord(kTypeReference), kRefWordReference, "Vorn::OPR"),
  };
  static const Schema::SchemaRegistration registration(
      T::kSchemaName, T::kSchemaVersion,
      {Schema::Describe<T>(100, kClassSubObject, kRows, FSET_parms::kClassName, 0x18658503)});
  return registration;
}

// Registers the two group classes first and the volume record last, and returns the registration
// of the volume record. Repeated calls find the statics already built and add nothing.
const Schema::SchemaRegistration& registerSchemas()
{
  using V = OperationVolumeParms;
  registerGroup<MachiningOperation>();
  registerGroup<OperationGroupParms>();
  static const AttributeDescription kRows[] = {
      Schema::Row<&V::m_operation>(V::m_operationAttId, "m_operation", 101, 0x40604000,
                                   TypeWord(kTypeReference), kRefWordReference, "Vorn::OPR"),
      Schema::Row<&V::m_solidBodies>(V::m_solidBodiesAttId, "m_solidBodies", 102, 0xc04200,
                                     TypeWord(kTypeReference, kDimensionVariable),
                                     kRefWordReference, "Vorn::Solid::Body"),
  };
  static const Schema::SchemaRegistration registration(
      V::kSchemaName, V::kSchemaVersion,
      {Schema::Describe<V>(100, kClassSubObject, kRows, FEATURE_PARMS::kClassName, 0xD32290E8)});
  return registration;
}

// Kept for its initialiser, which registers the three schemas while the library loads.
[[maybe_unused]] const Schema::SchemaRegistration& kRegistered = registerSchemas();
} // namespace

// Can be called before or after the load-time initialiser has run; the caller gets the same object
// either way.
const Schema::SchemaRegistration& RegisterOperationGroupSchemas()
{
  return registerSchemas();
}
} // namespace Vorn::Cam
