// What the recogniser tells about feature types from the engine's object model, and the finding
// again of an engine feature from a feature's faces and directions.
#include "recognition/Cam_FeatureRecognizer.h"

#include "cam/CamModuleRoot.h"
#include "cam/Setup.h"
#include "engine/Cam_FbmEngine.h"
#include "engine/DBC.h"
#include "fbm/QivFbm.h"
#include "fbm/QivProperties.h"
#include "fbm/QivValues.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_ITypedObject.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "recognition/Cam_FeatureManagerHooks.h"

#include <algorithm>
#include <cctype>

namespace Vorn::Cam
{
namespace
{
// Answers questions about feature types through the engine's object model, runs the mapping rules
// and finds the engine feature that belongs to a set of faces. Most type queries go through
// featureType or classMember, which give null without an engine or a feature, so those queries
// then answer false. MapFeatures runs the custom function, sets the units, maps, sorts the results
// by requested type and then exports sub-geometry for the sources that are left. That export
// searches the engine again by faces and z axis, and releases the feature it found when done.
constexpr double kSame = 1e-6;

std::vector<std::string> utf8(const std::vector<UString>& names)
{
  std::vector<std::string> out;
  for (const UString& n : names)
    out.emplace_back(n.utf8());
  return out;
}

// Compares whole vectors and not just angles, so both need the same length. With axis (0, 0, 1)
// and sign -1, a given (0, 0, -1) differs by 0 and matches, while (0, 0, 1) differs by 2 and does
// not.
bool matches(const QivXYZ& axis, const Math::Vector3& given, double sign)
{
  const double dx = given.X() - sign * axis.x, dy = given.Y() - sign * axis.y,
               dz = given.Z() - sign * axis.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz) <= kSame;
}

std::string upper(std::string text)
{
  // The cast to unsigned char is needed because toupper is undefined for the negative values that
  // a plain char can hold for bytes above 127.
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
} // namespace

// ---- type lists --------------------------------------------------------------------------------

void FeatureRecognizer::GetParametricFeatureTypes(std::vector<UString>& types)
{
  DBC_ASSERT(m_fbmEngine != nullptr, "m_fbmEngine != NULL");
  if (!m_fbmEngine)
    return;
  for (const QivFbmFeatureType* type : m_fbmEngine->getObjectRepository()->getRecRuleFeatureTypes())
    types.emplace_back(type->getSimpleName());
}

void FeatureRecognizer::GetLegacyFeatureTypes(std::vector<UString>& types) const
{
  types.insert(types.end(), m_legacyTypes.begin(), m_legacyTypes.end());
}

void FeatureRecognizer::GetMappingFeatureTypes(std::vector<UString>& types)
{
  DBC_ASSERT(m_fbmEngine != nullptr, "m_fbmEngine != NULL");
  if (!m_fbmEngine)
    return;
  for (const std::string& type :
       m_fbmEngine->getObjectRepository()->getMappingRuleFeatureTypes({}, false))
    types.emplace_back(type);
}

// The three calls append to the list in this order. None of them clears it or drops duplicates, so
// a type known to two sources appears twice, and names already in the list stay.
void FeatureRecognizer::GetFeatureTypes(std::vector<UString>& types)
{
  GetParametricFeatureTypes(types);
  GetLegacyFeatureTypes(types);
  GetMappingFeatureTypes(types);
}

// Mapping needs an engine and at least one type with a mapping rule. MapFeatures uses the engine
// directly, so a caller can ask here first.
bool FeatureRecognizer::CanMapFeatures() const
{
  return m_fbmEngine &&
         !m_fbmEngine->getObjectRepository()->getMappingRuleFeatureTypes({}, false).empty();
}

// ---- attribute and type queries ----------------------------------------------------------------

const QivFbmFeatureType* FeatureRecognizer::featureType(const IFeature* feature) const
{
  // A missing engine and a missing feature both end in null, so the queries built on this need
  // only one test.
  if (!m_fbmEngine || feature == nullptr)
    return nullptr;
  return m_fbmEngine->getObjectModel()->getFeatureType(feature->GetType());
}

const QivClassMember* FeatureRecognizer::classMember(const IFeature* feature,
                                                     const UString&  name) const
{
  const QivFbmFeatureType* type = featureType(feature);
  // A type can be non-null only when m_fbmEngine is set, so the engine needs no test of its own
  // here.
  return type ? m_fbmEngine->getObjectModel()->getClassMemberByFlatName(type, name.utf8())
              : nullptr;
}

bool FeatureRecognizer::IsCustomizationAttribute(const IFeature* feature, const UString& name) const
{
  return classMember(feature, name) != nullptr;
}

bool FeatureRecognizer::IsEnumAttribute(const IFeature* feature, const UString& name) const
{
  const QivClassMember* member = classMember(feature, name);
  return member && dynamic_cast<const QivEnumType*>(member->getType()) != nullptr;
}

bool FeatureRecognizer::IsLengthAttribute(IFeature* feature, const UString& name)
{
  const QivClassMember* member = classMember(feature, name);
  return member && member->getType()->isCompatible(QivLengthClass::getInstance());
}

bool FeatureRecognizer::IsAngleAttribute(const IFeature* feature, const UString& name) const
{
  const QivClassMember* member = classMember(feature, name);
  return member && member->getType()->isCompatible(QivAngleClass::getInstance());
}

bool FeatureRecognizer::IsAreaAttribute(const IFeature* feature, const UString& name) const
{
  const QivClassMember* member = classMember(feature, name);
  return member && member->getType()->isCompatible(QivAreaClass::getInstance());
}

// Lengths, angles and areas all get the same tolerance of 1e-6. For any other attribute the result
// is false and tolerance keeps the caller's value.
bool FeatureRecognizer::GetTolerance(const IFeature* feature, const UString& name,
                                     double& tolerance) const
{
  // IsLengthAttribute is not declared const, hence the casts. Its body only looks up the member
  // and changes neither the recogniser nor the feature.
  if (!const_cast<FeatureRecognizer*>(this)->IsLengthAttribute(const_cast<IFeature*>(feature),
                                                               name) &&
      !IsAngleAttribute(feature, name) && !IsAreaAttribute(feature, name))
    return false;
  tolerance = 1e-6;
  return true;
}

// The result is written to value only on success. A literal that the enum type does not know gives
// false and leaves value alone, so a default set by the caller survives.
bool FeatureRecognizer::GetEnumValue(const IFeature* feature, const UString& name,
                                     const UString& literal, int& value) const
{
  if (!IsEnumAttribute(feature, name))
    return false;
  const QivClassMember* member = classMember(feature, name);
  DBC_ASSERT(member != nullptr, "member != NULL");
  const auto* enumType = member ? dynamic_cast<const QivEnumType*>(member->getType()) : nullptr;
  DBC_ASSERT(enumType != nullptr, "enumType != NULL");
  if (enumType == nullptr)
    return false;
  const std::optional<int> number = enumType->name2Value(literal.utf8());
  if (!number)
    return false;
  value = *number;
  return true;
}

bool FeatureRecognizer::IsCustomizationFeature(IFeature* feature)
{
  return featureType(feature) != nullptr;
}

bool FeatureRecognizer::IsCustomizationObject(const ITypedObject* object) const
{
  return m_fbmEngine && object &&
         m_fbmEngine->getObjectModel()->getFeatureType(object->GetObjectType()) != nullptr;
}

bool FeatureRecognizer::IsCustomerFeature(const IFeature* feature) const
{
  const QivFbmFeatureType* type = featureType(feature);
  return type && type->getOwnership() == "Customer";
}

bool FeatureRecognizer::IsHoleFeature(const IFeature* feature) const
{
  const QivFbmFeatureType* type = featureType(feature);
  return type && type->isHole();
}

bool FeatureRecognizer::IsSurfaceFeature(const IFeature* feature) const
{
  const QivFbmFeatureType* type = featureType(feature);
  return type && type->isSurface();
}

bool FeatureRecognizer::IsTurningFeature(const IFeature* feature) const
{
  const QivFbmFeatureType* type = featureType(feature);
  return type && type->isTurning();
}

// A type has roles when it names at least one sub-geometry.
bool FeatureRecognizer::HasRoleAttributes(const IFeature* feature) const
{
  const QivFbmFeatureType* type = featureType(feature);
  return type && !type->getSubGeometryNames().empty();
}

bool FeatureRecognizer::IsFeatureTypeWithRoles(const IFeature* feature) const
{
  return HasRoleAttributes(feature);
}

// The text in name is replaced only when the type has an alternative direction; otherwise the
// caller's text is kept.
bool FeatureRecognizer::HasAlternativeDirection(IFeature* feature, UString& name)
{
  const QivFbmFeatureType* type = featureType(feature);
  std::string              direction;
  if (!type || !type->hasAltDirection(direction))
    return false;
  name = UString(direction);
  return true;
}

bool FeatureRecognizer::GetCustomizationAttributes(const UString& typeName, OM::TaggedObject* root,
                                                   std::vector<IAttribute*>& attributes)
{
  DBC_ASSERT(!typeName.empty(), "!featureTypeName.empty()");
  DBC_ASSERT(root != nullptr, "root != NULL");
  if (!m_fbmEngine || root == nullptr)
    return false;
  const QivFbmFeatureType* type = m_fbmEngine->getObjectModel()->getFeatureType(typeName);
  if (type == nullptr)
    return false;
  // The units are set right before the engine creates the attributes, just as MapFeatures sets
  // them before it maps.
  SetUnits();
  m_fbmEngine->getObjectExchanger()->createAttributes(type, true, root, attributes);
  return true;
}

bool FeatureRecognizer::GetCustomizationAttributes(IFeature*                 feature,
                                                   std::vector<IAttribute*>& attributes)
{
  DBC_ASSERT(feature != nullptr, "zqFeature != NULL");
  auto* root = dynamic_cast<OM::TaggedObject*>(feature);
  // The tests run from left to right, so the feature is known to be non-null before its type is
  // asked. root is null when the feature is not a tagged object, and the answer is then false.
  return feature && root && GetCustomizationAttributes(feature->GetType(), root, attributes);
}

UString FeatureRecognizer::GetFbmClassSimpleName(const UString& typeName) const
{
  if (!m_fbmEngine)
    return UString();
  // A name without a dot is looked up with the prefix "feature.": SLOT becomes feature.SLOT, while
  // feature.SLOT is used unchanged. A class the model does not know gives an empty text.
  const std::string name =
      typeName.str().find('.') != std::string::npos ? typeName.str() : "feature." + typeName.str();
  const QivClass* cls = m_fbmEngine->getObjectModel()->getClass(name);
  return cls ? UString(cls->getSimpleName()) : UString();
}

// A type counts as derived from itself. If either name is unknown to the object model the answer
// is false, even when the two names are equal.
bool FeatureRecognizer::IsFbmFeatureTypeDerived(const UString& type, const UString& base) const
{
  if (!m_fbmEngine)
    return false;
  const QivFbmFeatureType* a = m_fbmEngine->getObjectModel()->getFeatureType(type);
  const QivFbmFeatureType* b = m_fbmEngine->getObjectModel()->getFeatureType(base);
  return a && b && (a == b || a->inherits(b));
}

// ---- mapping -----------------------------------------------------------------------------------

void FeatureRecognizer::RunPreMappingCustomFunction(const std::vector<tag_t>& features)
{
  const char* const name     = "kt_fbm_preMappingFeaturesCustomFunction";
  const auto&       services = FeatureManagerHooks::Get();
  SETUP*            setup    = FeatureUtils::GetSetup(
                    dynamic_cast<PART_part*>(OM_ask_object_of_tag(CONTEXT_ask_work_part())));
  // The hooks may be unset, so each is tested before it is called, and the function runs only if
  // isDqFunction knows its name. Without features or a setup nothing is run.
  if (features.empty() || setup == nullptr || !services.isDqFunction || !services.executeDqExit ||
      !services.isDqFunction(name))
    return;
  // The text handed over is the function's name followed by "(self:);", together with the setup's
  // tag. The update after it runs before MapFeatures goes on to the mapping.
  services.executeDqExit(setup->Tag(), std::string(name) + "(self:);");
  UPDATE_do_update_hidden();
}

// Only results whose name fits a requested type reach mapped; other result objects are logged for
// deletion. Entries already in mapped stay.
void FeatureRecognizer::MapFeatures(const std::vector<tag_t>& features, std::vector<tag_t>& mapped)
{
  RunPreMappingCustomFunction(features);
  SetUnits();
  // The driver refreshes the records, maps them and makes a mapped record of each output on its
  // sources' faces; the sources it replaced are deleted, the ones no rule took come back.
  std::vector<tag_t> result;
  // Only the first feature is used to set the geometry exchanger, and the test keeps front() from
  // being called on an empty list.
  if (!features.empty())
    m_fbmEngine->setGeomExchanger(features.front());
  m_fbmEngine->mapFeatures(features, result);
  for (const tag_t tag : result)
  {
    auto*         record = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
    const UString name   = record ? record->GetName() : UString();
    // The name only has to occur somewhere in an upper-cased requested type: with Step1Pocket
    // requested, both STEP1POCKET and POCKET are wanted. An empty name is ruled out first, because
    // find reports an empty text as found in any string.
    const bool    wanted =
        !name.empty() &&
        std::any_of(m_requestedTypes.begin(), m_requestedTypes.end(),
                    [&](const UString& requested)
                    { return upper(requested.utf8()).find(name.utf8()) != std::string::npos; });
    if (wanted)
      mapped.push_back(tag);
    else if (OM::Object* object = OM_ask_object_of_tag(tag))
      UPDATE_log_object_to_delete(object);
  }
  // A source that the mapping deleted no longer gives an object and is passed over, so only the
  // remaining ones get their sub-geometry exported.
  for (const tag_t tag : features)
    if (auto* feature = dynamic_cast<IFeature*>(OM_ask_object_of_tag(tag)))
      ExportFeatureSubGeometry(feature, {feature->GetType()});
}

// ---- finding again -----------------------------------------------------------------------------

FbmEngine* FeatureRecognizer::GetRootFbmEngine()
{
  // The engine comes from the recogniser on the module root, not from m_fbmEngine of the object at
  // hand. Null is returned when the root, its recogniser or that recogniser's engine is missing.
  CAM_module_root* root = PART_establish_cam_module_root();
  auto*            recognizer =
      root ? dynamic_cast<FeatureRecognizer*>(root->GetFeatureRecognizer(true)) : nullptr;
  return recognizer ? recognizer->GetFbmEngine() : nullptr;
}

// A null direction sets no condition, so with both null any feature that has a position matches.
// The engine's z axis is compared reversed and its x axis as it stands: a given z of (0, 0, 1)
// asks for a feature whose z direction is (0, 0, -1).
bool FeatureRecognizer::MatchesFbmFeatureDirections(const QivFbmFeature* feature,
                                                    const Math::Vector3* z, const Math::Vector3* x)
{
  const QivCSys* position = feature ? feature->getPosition() : nullptr;
  if (position == nullptr)
    return false;
  return (z == nullptr || matches(position->getZDirection(), *z, -1.0)) &&
         (x == nullptr || matches(position->getXDirection(), *x, 1.0));
}

// Prefers the feature itself, then its alternatives in their order. Only if none fits and
// alsoReversed is set is the search repeated, with both given directions negated together.
QivFbmFeature* FeatureRecognizer::SelectFbmFeatureByDirections(QivFbmFeature*       feature,
                                                               const Math::Vector3* z,
                                                               const Math::Vector3* x,
                                                               bool                 alsoReversed)
{
  if (feature == nullptr)
    return nullptr;
  auto select = [feature](const Math::Vector3* zz, const Math::Vector3* xx) -> QivFbmFeature*
  {
    if (MatchesFbmFeatureDirections(feature, zz, xx))
      return feature;
    for (QivFbmFeature* alternative : feature->getAlternatives())
      if (MatchesFbmFeatureDirections(alternative, zz, xx))
        return alternative;
    return nullptr;
  };
  QivFbmFeature* r = select(z, x);
  if (!alsoReversed || r != nullptr)
    return r;
  // Without any direction a second pass would only ask the same question again.
  if (z == nullptr && x == nullptr)
    return nullptr;
  // The negated vectors are named locals because select takes pointers. A null direction must stay
  // a null pointer below, or the zero vector would be compared as a real condition.
  const Math::Vector3 minusZ = z ? -*z : Math::Vector3();
  const Math::Vector3 minusX = x ? -*x : Math::Vector3();
  return select(z ? &minusZ : nullptr, x ? &minusX : nullptr);
}

// Gives at most one feature: the first hit of the search or one of its alternatives, while later
// hits are not tried. The result carries a link that belongs to the caller, who has to release it
// as ExportFeatureSubGeometry does with purge.
std::vector<QivFbmFeature*> FeatureRecognizer::FindFbmFeatureWithDirections(
    const std::vector<tag_t>& faces, const std::vector<UString>& types, const Math::Vector3* z,
    const Math::Vector3* x, bool alsoReversed)
{
  FbmEngine* engine = GetRootFbmEngine();
  if (engine == nullptr || faces.empty() || types.empty())
    return {};
  QivObjList<QivFbmFeature*> found;
  // The qualified name picks the Mfg::Core version of findFeatures, whatever FbmEngine itself
  // declares or overrides.
  engine->Vorn::Mfg::Core::FbmEngine::findFeatures(utf8(types), faces, QivProperties(), found);
  if (found.size() == 0)
    return {};
  QivFbmFeature* selected = SelectFbmFeatureByDirections(found.getFirst(), z, x, alsoReversed);
  if (selected == nullptr)
    return {};
  selected->link(); // the caller's, beyond the search's list
  return {selected};
}

std::vector<QivFbmFeature*> FeatureRecognizer::FindFbmFeatureWithDirectionsOnEntities(
    const std::vector<tag_t>& entities, const std::vector<UString>& types, const Math::Vector3* z,
    const Math::Vector3* x, bool alsoReversed)
{
  return FindFbmFeatureWithDirections(CollectFacesOfEntities(entities), types, z, x, alsoReversed);
}

// Finds the engine feature from the record's own geometry and z axis, with the x direction left
// open and no reversed try, and passes its sub-geometry to the record. Without a geometry
// interface, an engine, a z axis or a match nothing is exported.
void FeatureRecognizer::ExportFeatureSubGeometry(IFeature*                   feature,
                                                 const std::vector<UString>& types)
{
  auto*      geometry = dynamic_cast<IGeometry*>(feature);
  FbmEngine* engine   = GetRootFbmEngine();
  if (geometry == nullptr || engine == nullptr)
    return;
  std::vector<tag_t> faces;
  geometry->GetGeometry(faces);
  Math::Vector3 z;
  if (!feature->GetAxisZ(z))
    return;
  const std::vector<QivFbmFeature*> found =
      FindFbmFeatureWithDirectionsOnEntities(faces, types, &z, nullptr, false);
  if (found.empty())
    return;
  engine->setGeomExchanger(faces.front());
  engine->getObjectExchanger()->exportFeatureSubGeometry(found.front(), feature);
  // Releases the link that the search took for its caller, so the feature must not be used after
  // this.
  found.front()->purge();
}
} // namespace Vorn::Cam
