// Schemas "Vorn::Cam::MachiningFeature" (version 5) and "Vorn::Cam::InProcessFeatureParms"
// (version 1): the cut-volume records, sub-objects of feature records with the same seven
// attributes. Registered at load together with the workpiece subsystem's answers to the feature
// object model (program order, cut-volume records, tool-path volumes).
#include "inprocess/Cam_CutVolumeRecords.h"
#include "inprocess/Cam_IPWOperations.h"

namespace Vorn::Cam
{
namespace
{
using namespace OM;

// Both record classes share the members of CutVolumeRecord, so the rows point at B's members while
// the attribute ids, schema name and version come from T. The statics exist once per T: the first
// call for a class builds its table and registration, and later calls return the same object.
// contextFlags therefore counts only in that first call.
template <class T> const Schema::SchemaRegistration& registerRecord(std::uint32_t contextFlags)
{
  using B                                   = CutVolumeRecord;
  static const AttributeDescription kRows[] = {
      Schema::Row<&B::m_feature, T>(T::m_featureAttId, "m_feature", 201, 0x1624000,
                                    TypeWord(kTypeReference), kRefWordReference,
                                    "Vorn::OM::TaggedObject"),
      Schema::Row<&B::m_depth, T>(T::m_depthAttId, "m_depth", 220, 0x1204000,
                                  TypeWord(kTypeReference), kRefWordReference,
                                  "Vorn::EXP_expression"),
      Schema::Row<&B::m_context, T>(T::m_contextAttId, "m_context", 250, contextFlags,
                                    TypeWord(kTypeReference), kRefWordReference, "Vorn::PARAM"),
      Schema::Row<&B::m_faces, T>(T::m_facesAttId, "m_faces", 270, 0x41604200,
                                  TypeWord(kTypeReference, kDimensionVariable), kRefWordReference,
                                  "Vorn::FACE_REFERENCE"),
      Schema::Row<&B::m_ipw, T>(T::m_ipwAttId, "m_ipw", 280, 0x1404000, TypeWord(kTypeReference),
                                kRefWordReference, "Vorn::BREF"),
      Schema::Row<&B::m_inferMode, T>(T::m_inferModeAttId, "m_inferMode", 240, 0,
                                      TypeWord(kTypeInteger)),
      Schema::Row<&B::m_isBlanked, T>(T::m_isBlankedAttId, "m_isBlanked", 260, 0,
                                      TypeWord(kTypeLogical)),
  };
  static const Schema::SchemaRegistration registration(
      T::kSchemaName, T::kSchemaVersion,
      {Schema::Describe<T>(200, kClassSubObject, kRows, FEATURE_PARMS::kClassName, 0xCD59E9A7)});
  return registration;
}

const Schema::SchemaRegistration& registerSchemas()
{
  // The two classes differ in the flags of their m_context row; the other rows have the same flags
  // for both.
  registerRecord<MachiningFeature>(0x1604000);
  const Schema::SchemaRegistration& last = registerRecord<InProcessFeatureParms>(0x41604000);
  // Unlike the registrations above, which are function statics, this call is made again each time
  // registerSchemas runs.
  IPW::RegisterServices();
  return last;
}

// Initialising this reference is what runs the registration at load; nothing reads it afterwards.
[[maybe_unused]] const Schema::SchemaRegistration& kRegistered = registerSchemas();
} // namespace

// Gives the registration of InProcessFeatureParms, the second of the two. A call from another
// static initialiser may come before kRegistered is set, and the function statics then register at
// that moment.
const Schema::SchemaRegistration& RegisterCutVolumeRecordSchemas()
{
  return registerSchemas();
}
} // namespace Vorn::Cam
