// Schema "Vorn::Cam::ToolPathVolume", version 2: the tool sweep record, a sub-object of a feature
// record (parameters of the modelling history). Registered at load together with the kernel face
// attribute writer that the tool-path volume calculator labels swept faces through.
#include "inprocess/Cam_ToolPathVolume.h"
#include "inprocess/GeomAttr.h"

#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
using namespace OM;

const Schema::SchemaRegistration& registerSchema()
{
  using T                                   = ToolPathVolume;
  static const AttributeDescription kRows[] = {
      Schema::Row<&T::m_operation>(T::m_operationAttId, "m_operation", 101, 0x40404000,
                                   TypeWord(kTypeReference), kRefWordReference, "Vorn::OPR"),
      Schema::Row<&T::m_solidBodies>(T::m_solidBodiesAttId, "m_solidBodies", 102, 0xc04200,
                                     TypeWord(kTypeReference, kDimensionVariable),
                                     kRefWordReference, "Vorn::Solid::Body"),
  };
  static const Schema::SchemaRegistration registration(
      T::kSchemaName, T::kSchemaVersion,
      {Schema::Describe<T>(100, kClassSubObject, kRows, FEATURE_PARMS::kClassName, 0xD32290E8)});
  ::GeomAttr::RegisterWithVolumes();
  return registration;
}

[[maybe_unused]] const Schema::SchemaRegistration& kRegistered = registerSchema();
} // namespace

const Schema::SchemaRegistration& RegisterToolPathVolumeSchema()
{
  return registerSchema();
}
} // namespace Vorn::Cam
