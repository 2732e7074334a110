#pragma once
// Records of holes for the filter tests: an NC feature record kind whose engine type is given, on
// the cylinders of a kernel body, with its frame and a depth of 40 part units.

#include "foundation/Cam_AttributeValues.h"
#include "kernel/vk.h"
#include "ncfeat/NcfeatTestSupport.h"
#include "part/AttributeFactory.h"
#include "part/Csystem.h"
#include "part/Xform.h"

#include <vector>

namespace Vorn::FilterTest
{
class FilterRecord : public Cam::Schema::Generated<FilterRecord, NcfeatTest::TestRecord>
{
  MF_SCHEMA_CLASS(FilterRecord);

public:
  static constexpr const char* kClassName  = "Vorn::FilterTest::FilterRecord";
  inline static int            ThisClassId = 0;

  static FilterRecord* Create(tag_t owner, const char* type, const std::vector<tag_t>& entities,
                              tag_t body)
  {
    auto* record = Cam::Schema::NewObject<FilterRecord>();
    record->init_object(owner, UString(type), entities, body);
    return record;
  }

protected:
  FilterRecord() = default;
};

inline const Cam::Schema::SchemaRegistration& RegisterFilterRecordSchema()
{
  NcfeatTest::RegisterTestRecordSchema();
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::FilterTest", 1,
      {Cam::Schema::Describe<FilterRecord>(100, 0x0, NcfeatTest::TestRecord::kClassName)});
  return registration;
}

// A record on the cylinders of the body (a part's own body), its frame at origin with Z = z (a
// unit vector in the XZ plane), "DEPTH" 40.
inline FilterRecord* MakeHoleRecord(tag_t part, const char* type, tag_t body, Math::Point3 origin,
                                    Math::Vector3 z)
{
  constexpr int      kCylinder = 4002;
  std::vector<tag_t> all, cylinders;
  VK_body_ask_faces_sm(body, all);
  for (tag_t face : all)
    if (VK_face_ask_type(face) == kCylinder)
      cylinders.push_back(face);
  FilterRecord* record = FilterRecord::Create(part, type, cylinders, body);
  // x completes y = (0, 1, 0) to a frame whose Z is z: x = y cross z.
  const Math::Vector3 y(0.0, 1.0, 0.0);
  const Math::Vector3 x(y.Y() * z.Z() - y.Z() * z.Y(), y.Z() * z.X() - y.X() * z.Z(),
                        y.X() * z.Y() - y.Y() * z.X());
  const tag_t         xform = XFORM_create_doubles(part, 1, origin, x, y, 1.0);
  record->SetCsystem(CSYSTEM_xform_create(part, 1, xform));
  Cam::Attribute* depth = Cam::AttributeOverrideFactory::CreateAttribute(record, UString("DEPTH"),
                                                                         Cam::IValue::VT_DOUBLE);
  record->AddAttribute(depth);
  Cam::UpdateAttributeValue(depth, 40.0);
  return record;
}
} // namespace Vorn::FilterTest
