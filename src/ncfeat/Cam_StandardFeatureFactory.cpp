/*
 * Turns one selected entity into a machining feature. MakeFeature settles the record type, then
 * makeRecord either hands back a feature recognised on a face or lets the entity's type and
 * subtype choose the face, edge, point or arc factory. A recognised feature is returned just as it
 * was found, while a new record goes on to get its override attributes, then a default name, then
 * inferred parameters.
 */
#include "ncfeat/Cam_StandardFeatureFactory.h"

#include "cam/CamEntity.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_arc.h"
#include "ncfeat/NCFEAT_edge.h"
#include "ncfeat/NCFEAT_face.h"
#include "ncfeat/NCFEAT_point.h"
#include "part/AttributeFactory.h"
#include "part/Part.h"
#include "sys/Assert.h"

namespace Vorn::Cam
{
namespace
{
constexpr int kPointType = 2;
constexpr int kArcType   = 5;

// Adds an override attribute of the record's type; reported when the host makes none.
void addOverride(Feature* feature, const char* name, IValue::ValueType kind, const char* what)
{
  Attribute* attribute = AttributeOverrideFactory::CreateAttribute(feature, UString(name), kind);
  if (!System::Assert::Always(attribute != nullptr, __FILE__, __LINE__, what))
    return;
  feature->AddAttribute(attribute);
}

// There are two ways out: a new record is returned, while a recognised feature goes into
// *recognised with a null return. *recognised is written only on success, so the caller must set
// it to null beforehand.
NCFEAT_tagged* makeRecord(tag_t entity, const UString& recordType,
                          const std::vector<UString>& recognise, IMachiningFeature** recognised)
{
  int type = 0, subtype = 0;
  if (!CAM_ask_entity_type_and_subtype(entity, &type, &subtype))
    return nullptr;
  const tag_t workPart = CONTEXT_ask_work_part();
  if (type == VK_solid_entity_type && subtype == VK_solid_face_subtype)
  {
    // Only faces are recognised, and only when types are asked for. No recognizer or an empty
    // result falls through to a plain face record.
    if (!recognise.empty())
    {
      IFeatureRecognizer* recognizer = GetFeatureRecognizer();
      if (System::Assert::Always(recognizer != nullptr, __FILE__, __LINE__, "ftrRecognizer"))
      {
        const std::vector<IMachiningFeature*> found =
            recognizer->RecognizeFeatures(recognise, {entity});
        if (!found.empty())
        {
          *recognised = found.back();
          return nullptr;
        }
      }
    }
    return NCFEAT_faceFactory::object(workPart, recordType, entity, false);
  }
  if (type == VK_solid_entity_type && subtype == VK_solid_edge_subtype)
    return NCFEAT_edgeFactory::object(workPart, recordType, entity, false);
  // Points and arcs are told by type alone; the subtype is not looked at.
  if (type == kPointType)
    return NCFEAT_pointFactory::object(workPart, recordType, entity, false);
  if (type == kArcType)
    return NCFEAT_arcFactory::object(workPart, recordType, entity, false);
  return nullptr;
}
} // namespace

IMachiningFeature* StandardFeatureFactory::MakeFeature(unsigned entity, const UString& type,
                                                       const std::vector<UString>& recognise,
                                                       const PARAM*                parameters)
{
  // The later tests use recordType, so a "ZQHOLECENTER" request also gets both chamfer overrides.
  // "ZQHOLETHREAD" gets these and the thread override, "ZQBOSSTHREAD" only the latter.
  const UString recordType = type == UString("ZQHOLECENTER") || type == UString("ZQHOLECHAMFER")
                                 ? UString("ZQHOLE")
                                 : type;
  IMachiningFeature* recognised = nullptr;
  NCFEAT_tagged*     record     = makeRecord(entity, recordType, recognise, &recognised);
  // This must be tested before the record, because a successful recognition also comes back with a
  // null record.
  if (recognised)
    return recognised;
  if (!record)
    return nullptr;
  Feature* feature = record;

  if (recordType == UString("ZQHOLE") || recordType == UString("ZQHOLETHREAD"))
  {
    addOverride(feature, "TopChamferAngle", IValue::VT_DOUBLE, "pTopChamferAngle");
    addOverride(feature, "TopChamferDepth", IValue::VT_DOUBLE, "pTopChamferDepth");
  }
  if (recordType == UString("ZQHOLETHREAD") || recordType == UString("ZQBOSSTHREAD"))
    addOverride(feature, "ThreadTableRadialEngage", IValue::VT_USTRING, "pAttribute");

  FeatureUtils::SetDefaultFeatureName(feature);

  // If the entity can't be fully loaded, the record is still returned, with its overrides and name
  // but without inferred parameters.
  if (FeatureUtils::EnsureIsFullyLoaded(entity))
    record->InferParameters(parameters);
  return record;
}
} // namespace Vorn::Cam
