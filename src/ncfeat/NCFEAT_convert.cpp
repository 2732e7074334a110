// Conversion of NC feature records stored by older versions of the schema, and the clean-up after
// a record is loaded.
//
// Versions 7 and 8 kept the user name as 8-bit text, the feature type in a row of its own and the
// values the user had overridden as separate attribute objects; version 9 kept only the first two.
// After conversion none of these rows is left: saving the record writes the current layout.
#include "foundation/Cam_FeatureUtils.h"
#include "modl/FeatureRecord.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/NCFEAT_overridden_attr.h"
#include "ncfeat/ncfeat_axis_geometry.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/AttributeValue.h"
#include "part/Occurrence.h"
#include "process/Cam_AttributeValue.h"
#include "sys/Error.h"
#include "sys/Memory.h"
#include "sys/Text.h"

#include <cmath>
#include <optional>
#include <string>

namespace Vorn
{
namespace
{
constexpr double kDegreesToRadians = 0.01745329251994328;
constexpr double kZero             = 1e-10;
// Engine property 1: find the feature's sub-geometry again too.
constexpr int kRefindSubGeometry = 1;

// The text of an obsolete text row, whichever way the file's writer typed it; none when the row is
// absent or empty of items.
std::optional<std::string> obsoleteText(const OM::Object* object, const OM::AttributeId& attribute)
{
  if (!OM_is_opt_att_present(object, attribute))
    return std::nullopt;
  const OM::Value value = OM_ask_opt_att(object, attribute);
  if (value.items.empty())
    return std::nullopt;
  const OM::Scalar& item = value.items.front();
  if (const auto* narrow = std::get_if<std::string>(&item))
    return *narrow;
  if (const auto* text = std::get_if<UString>(&item))
    return text->str();
  return std::nullopt;
}

// The value of an attribute by precedence (override, own, default); 0 when it has none.
double preferredValue(const Cam::IAttribute* attribute)
{
  double value = 0.0;
  Cam::AttributeValue::ReadWithPrecedence<Cam::IValueDouble>(attribute, value);
  return value;
}

// One level of a double attribute; the number is left as it is when the level is not set.
void readLevel(const Cam::IValue* level, double& value)
{
  Cam::AttributeValue::ReadLevel<Cam::IValueDouble>(level, value);
}
} // namespace

void NCFEAT::Convert(int version)
{
  if (version == 7 || version == 8)
    convertVersion7Or8(version);
  else if (version == 9)
    convertVersion9();

  Cam::FeatureUserDefined::Convert(version);
  AddCustomizationAttributes();
  convertTiltedTop();
  Refind();
}

void NCFEAT::convertVersion7Or8(int version)
{
  if (const std::optional<std::string> name = obsoleteText(this, user_defined_nameAttId))
    SetUserObjectName(UString::FromLocale(*name));
  if (OM_is_opt_att_present(this, user_defined_nameAttId))
    OM_remove_opt_att(this, user_defined_nameAttId);

  if (OM_is_opt_att_present(this, m_featureTypeAttId))
  {
    if (const std::optional<std::string> type = obsoleteText(this, m_featureTypeAttId))
    {
      // A version 8 record with overridden values is typed by its name, whatever text is stored.
      if (!TEXT_is_utf8(type->c_str()))
        SetObjectTypeImpl(UString::FromLocale(*type));
      else if (version == 8 && OM_is_opt_att_present(this, overridden_attrsAttId))
        SetObjectTypeImpl(GetName());
      else
        SetObjectTypeImpl(UString::FromUtf8(*type));
    }
    OM_remove_opt_att(this, m_featureTypeAttId);
  }
  // Records of these versions always had a type: without one stored, the name stands for it.
  if (GetObjectTypeImpl().empty())
    SetObjectTypeImpl(GetName());

  if (OM_is_opt_att_present(this, overridden_attrsAttId))
  {
    const std::vector<NCFEAT_overridden_attr*> overridden = GetOverriddenAttrsRange();
    tag_t                                      source     = ask_feature_body_tag();
    if (source == NULL_TAG)
      source = ask_feature_tag();
    if (source == NULL_TAG || !Cam::FeatureUtils::EnsureIsFullyLoaded(source))
    {
      // The values cannot be matched against a feature that is not there: the record is given up.
      SetStatus(kNotValid);
    }
    else
    {
      AddCustomizationAttributes();
      ZQ8ConvertEntities();
      if (version == 7)
        RefreshObservers();
      ZQ8ConvertAttributes();
      // Older releases stored "no colour" as -1.
      if (Cam::IAttribute* color = GetAttributeByName(UString("COLOR")))
      {
        int value = 0;
        if (Cam::AttributeValue::ReadWithPrecedence<Cam::IValueInteger>(color, value) &&
            value == -1 && color->GetValue())
          color->GetValue()->Clear();
      }
    }
    // The overridden values have been taken over (or are of no use any more): the objects that
    // held them go with the row, so that none is left behind in the part.
    OM_remove_opt_att(this, overridden_attrsAttId);
    for (auto it = overridden.rbegin(); it != overridden.rend(); ++it)
      if (*it)
        UPDATE_log_object_to_delete(*it);
  }

  if (GetUserObjectName().empty())
    Cam::FeatureUtils::SetDefaultFeatureName(this);

  if (version == 8)
  {
    try
    {
      UPDATE_do_update_hidden();
    }
    catch (...)
    {
      Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    }
  }
}

void NCFEAT::convertVersion9()
{
  if (OM_is_opt_att_present(this, user_defined_nameAttId))
  {
    const std::optional<std::string> name = obsoleteText(this, user_defined_nameAttId);
    if (name && GetUserObjectName().empty())
      SetUserObjectName(UString::FromLocale(*name));
    OM_remove_opt_att(this, user_defined_nameAttId);
  }
  if (OM_is_opt_att_present(this, m_featureTypeAttId))
  {
    const std::optional<std::string> type = obsoleteText(this, m_featureTypeAttId);
    if (type && GetObjectTypeImpl().empty())
    {
      OM__log(this);
      SetObjectTypeImpl(UString::FromUtf8(*type));
    }
    OM_remove_opt_att(this, m_featureTypeAttId);
  }
}

// Older files kept a tilted top by its angle alone; its depth is the rise of the top over the
// feature's first diameter: tan(angle) x diameter, for the own and for the overridden values.
void NCFEAT::convertTiltedTop()
{
  Cam::IAttribute* angle = GetAttributeByName(UString("TOP_FACE_ANGLE"));
  Cam::IAttribute* depth = GetAttributeByName(UString("TILTED_TOP_DEPTH"));
  if (angle && std::fabs(preferredValue(angle)) > kZero && depth &&
      std::fabs(preferredValue(depth)) <= kZero)
  {
    if (Cam::IAttribute* diameter = GetAttributeByName(UString("DIAMETER_1")))
    {
      double a = 0.0, d = 0.0;
      readLevel(Cam::AttributeValue::OwnLevel(angle), a);
      readLevel(Cam::AttributeValue::OwnLevel(diameter), d);
      if (std::fabs(a) > kZero && std::fabs(d) > kZero)
        if (auto* own = dynamic_cast<Cam::IValueDouble*>(depth->GetValue()))
          own->SetValue(std::tan(a * kDegreesToRadians) * d);
      readLevel(Cam::AttributeValue::OverrideLevel(angle), a);
      readLevel(Cam::AttributeValue::OverrideLevel(diameter), d);
      if (std::fabs(a) > kZero && std::fabs(d) > kZero)
        Cam::SetDoubleOverrideValue(depth, std::tan(a * kDegreesToRadians) * d);
    }
  }
  // The angle stays only where the part's machining knowledge asks for it.
  if (angle && depth)
    if (const Cam::IFeatureRecognizer* recognizer = GetFeatureRecognizer())
      if (!recognizer->IsCustomizationAttribute(this, UString("TOP_FACE_ANGLE")))
        RemoveAttributeByName(UString("TOP_FACE_ANGLE"));
}

void NCFEAT::ZQ8ConvertEntities()
{
  for (const tag_t face : NcfeatGeometry::EntitiesOf(this))
    if (auto* link = OM::TagToTypedPointer<OM::TaggedObject>(face); link && !HasLink(link))
      InsertLink(link);
  if (IsFullyLoaded())
  {
    std::vector<tag_t> features;
    CollectUdaFeatures(features);
    SetUdaFeatures(features);
  }
  // The faces a symbolic thread lies on belong to the feature too; on an assembly body they are
  // taken in the body's component, and a face without an occurrence there is left out.
  if (FEATURE_RECORD* thread = GetSymbolicThread())
  {
    int    threadCount = 0;
    tag_t* threadFaces = nullptr;
    NCFEAT_ask_faces_of_frec(thread->Tag(), &threadCount, &threadFaces);
    const tag_t component = OCC_ask_part_occurrence(ask_feature_body_tag());
    for (int i = 0; i < threadCount; ++i)
    {
      const tag_t occurrence = NCFEAT_ask_occurrence_of_entity(threadFaces[i], component);
      if (occurrence == NULL_TAG || HasEntity(occurrence))
        continue;
      if (auto* link = OM::TagToTypedPointer<OM::TaggedObject>(occurrence))
        InsertLink(link);
      else
        InsertEntity(occurrence);
    }
    SM_free(threadFaces);
  }
}

void NCFEAT::ZQ8ConvertAttributes()
{
  RefreshAttributes();
}

bool NCFEAT::Refind()
{
  std::vector<tag_t> faces;
  GetFaces(faces);
  if (faces.empty() || GetStatus() == kNotValid)
    return false;
  bool                           found = false;
  std::vector<Cam::FeatureRole*> roles;
  GetRoles(roles);
  if (roles.empty())
    if (Cam::IFeatureRecognizer* recognizer = GetFeatureRecognizer())
      if (recognizer->IsFeatureTypeWithRoles(this))
        found = recognizer->RefindFeature(this, kRefindSubGeometry);
  InitDynamicRoles();
  return found;
}

void NCFEAT::implement_post_load()
{
  for (const tag_t body : m_ipwFeatureObjects.links)
    Cam::FeatureUtils::HideZqBody(body);
  for (const tag_t body : m_machinedTooMuchBodies)
    if (body != NULL_TAG)
      Cam::FeatureUtils::HideZqBody(body);
  for (const tag_t body : m_notYetMachinedBodies)
    if (body != NULL_TAG)
      Cam::FeatureUtils::HideZqBody(body);
}
} // namespace Vorn
