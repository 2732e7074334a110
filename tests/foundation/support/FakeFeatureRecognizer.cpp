#include "foundation/support/FakeFeatureRecognizer.h"

#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "recognition/Cam_FeatureNumbering.h"
#include "sys/Error.h"

namespace Vorn::CamTest
{
namespace
{
FakeFeatureRecognizer* g_installed = nullptr;
int                    g_raiseCode = 0;

Cam::IFeatureRecognizer* provide(bool)
{
  if (g_raiseCode != 0)
    ERROR_RAISE(g_raiseCode, "recogniser not available");
  return g_installed;
}
} // namespace

FakeFeatureRecognizer::FakeFeatureRecognizer()
{
  DefineType("STEP", "");
  DefineType("STEP1HOLE", "STEP");
  DefineType("STEP3HOLE1", "STEP1HOLE");
}

FakeFeatureRecognizer::~FakeFeatureRecognizer()
{
  if (m_installed)
  {
    Cam::FeatureRecognizerAccess::SetProvider(m_previous);
    g_installed = nullptr;
    g_raiseCode = 0;
  }
}

void FakeFeatureRecognizer::Install()
{
  g_installed = this;
  if (!m_installed)
    m_previous = Cam::FeatureRecognizerAccess::SetProvider(&provide);
  m_installed = true;
}

void FakeFeatureRecognizer::RaiseOnAccess(int code)
{
  g_raiseCode = code;
}

void FakeFeatureRecognizer::DefineType(const std::string& name, const std::string& parent,
                                       std::vector<Member> members)
{
  Type& type   = types[name];
  type.parent  = parent;
  type.members = std::move(members);
}

std::string FakeFeatureRecognizer::key(const UString& type) const
{
  const std::string& text   = type.str();
  const std::string  prefix = "feature.";
  return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
}

const FakeFeatureRecognizer::Type* FakeFeatureRecognizer::find(const UString& type) const
{
  if (!engine)
    return nullptr;
  auto it = types.find(key(type));
  return it == types.end() ? nullptr : &it->second;
}

bool FakeFeatureRecognizer::IsCustomizationObject(const Cam::ITypedObject* object) const
{
  return object && find(object->GetObjectType());
}

bool FakeFeatureRecognizer::IsCustomizationFeature(Cam::IFeature* feature)
{
  return feature && find(feature->GetType());
}

bool FakeFeatureRecognizer::IsFbmFeatureTypeDerived(const UString& type, const UString& base) const
{
  if (!find(type) || !find(base))
    return false;
  for (std::string name = key(type); !name.empty(); name = types.at(name).parent)
    if (name == key(base))
      return true;
  return false;
}

UString FakeFeatureRecognizer::GetFbmClassSimpleName(const UString& type) const
{
  const Type* entry = find(type);
  return entry ? UString(entry->parent) : UString();
}

bool FakeFeatureRecognizer::GetCustomizationAttributes(const UString&                 featureType,
                                                       OM::TaggedObject*              root,
                                                       std::vector<Cam::IAttribute*>& attributes)
{
  const Type* entry = find(featureType);
  if (!entry)
    return false;
  for (const Member& member : entry->members)
    if (Cam::IAttribute* made = makeAttribute ? makeAttribute(root, member) : nullptr)
      attributes.push_back(made);
  return true;
}

bool FakeFeatureRecognizer::IsCustomizationAttribute(const Cam::IFeature* feature,
                                                     const UString&       name) const
{
  const Type* entry = feature ? find(feature->GetType()) : nullptr;
  if (!entry)
    return false;
  for (const Member& member : entry->members)
    if (member.name == name.str())
      return true;
  return false;
}

bool FakeFeatureRecognizer::IsFeatureTypeWithRoles(const Cam::IFeature* feature) const
{
  const Type* entry = feature ? find(feature->GetType()) : nullptr;
  return entry && entry->hasRoles;
}

bool FakeFeatureRecognizer::IsLengthAttribute(Cam::IFeature* feature, const UString& name)
{
  const Type* entry = feature ? find(feature->GetType()) : nullptr;
  if (!entry)
    return false;
  for (const Member& member : entry->members)
    if (member.name == name.str())
      return member.isLength;
  return false;
}

bool FakeFeatureRecognizer::HasAlternativeDirection(Cam::IFeature* feature, UString& name)
{
  const Type* entry = feature ? find(feature->GetType()) : nullptr;
  if (!entry || entry->alternativeDirection.empty())
    return false;
  name = entry->alternativeDirection;
  return true;
}

void FakeFeatureRecognizer::ExportFeatureSubGeometry(Cam::IFeature*, const std::vector<UString>& t)
{
  for (const UString& type : t)
    calls.push_back("export " + type.str());
}

void FakeFeatureRecognizer::CollectBodies(std::vector<tag_t>& out)
{
  out.insert(out.end(), bodies.begin(), bodies.end());
}

std::set<OM::Object*> FakeFeatureRecognizer::GetThreads(const std::vector<tag_t>& faces)
{
  std::set<OM::Object*> found;
  for (tag_t face : faces)
    if (auto it = threads.find(face); it != threads.end())
      found.insert(it->second);
  return found;
}

UString FakeFeatureRecognizer::GetFeatureType(FEATURE_RECORD*, bool) const
{
  return UString();
}

int FakeFeatureRecognizer::GetMaxUsedFeatureID()
{
  return Cam::FeatureNumbering::GetMaxUsedFeatureID(maxUsedFeatureID,
                                                    [this](std::vector<UString>& names)
                                                    {
                                                      if (!sessionFeatureNames)
                                                        return false;
                                                      names = *sessionFeatureNames;
                                                      return true;
                                                    });
}

void FakeFeatureRecognizer::SetMaxUsedFeatureID(int lastNumberUsed)
{
  maxUsedFeatureID = lastNumberUsed;
}

std::vector<Cam::IMachiningFeature*>
FakeFeatureRecognizer::RecognizeFeatures(const std::vector<UString>&, const std::vector<tag_t>&)
{
  return {};
}

void FakeFeatureRecognizer::IdentifyZqFeatures(int, const tag_t*, const std::vector<UString>&,
                                               const std::vector<tag_t>&, bool, bool, bool,
                                               std::vector<tag_t>&)
{
}

bool FakeFeatureRecognizer::RefindFeature(Vorn::NCFEAT* record, int)
{
  auto it = refindAnswers.find(record);
  return it != refindAnswers.end() && it->second;
}

void FakeFeatureRecognizer::SetIgnoreExistingFeatures(bool ignore)
{
  calls.push_back(std::string("ignoreExisting ") + (ignore ? "1" : "0"));
}

void FakeFeatureRecognizer::SetFavoriteFeatureDirection(const Math::Vector3& d)
{
  calls.push_back("favorite " + std::to_string(d.X()) + " " + std::to_string(d.Y()) + " " +
                  std::to_string(d.Z()));
}

void FakeFeatureRecognizer::Reset()
{
  calls.push_back("reset");
}
} // namespace Vorn::CamTest
