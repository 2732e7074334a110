// The engine's find operation: the round features of the body that holds the faces (holes of every
// kind, bosses), as feature objects of the knowledge library's classes, each with its members set
// under their record attribute names, its faces, its frame and the readings from its other end as
// alternatives. Identify finds the features at given entities, match the feature that lies on
// exactly the given faces.

#include "fbm/FbmEngine.h"
#include "fbm/FbmExchanger.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/HoleSegmentFinder.h"
#include "fbm/MillingFeatureFinder.h"
#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivProperties.h"
#include "fbm/RoundFeatureFinder.h"
#include "kernel/FaceGraph.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "part/Part.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>

namespace Vorn::Mfg::Core
{
namespace
{
// Search settings: a direction to read the features from (a unit vector, the tool's access: minus
// the feature's Z), whether only features that can be read from it are wanted, and the ratio under
// which a blind bore is a round pocket (so many diameters deep).
// Whether a feature may start at any of the given faces and reach beyond them (else it lies
// wholly among them), and whether the caller has search options of its own (their text does not
// reach the engine; noted in the engine's log only).
constexpr int kAnyStartFace          = 2;
constexpr int kOnlyInDirection       = 3;
constexpr int kSearchDirection       = 4;
constexpr int kLengthToDiameterRatio = 7;
constexpr int kSearchOptionsGiven    = 8;
// Engine settings of the work part: its unit system (1 metric, 2 inches) and its kernel-to-part
// scale factor. They give the units of a body that belongs to no part.
constexpr int kSettingUnits       = 2;
constexpr int kSettingKernelScale = 3;

struct AttributeNames : FbmExchanger
{
  using FbmExchanger::_mapAttributeName2Index;
  using FbmExchanger::FbmExchanger;
};

std::string kernelError(const char* what)
{
  QB_ERROR_sf_t error{};
  QB_ERROR_ask_last(&error);
  return std::string(what) + ": " + error.message;
}

// The one solid body the faces lie on; raises QivException for a tag that is no alive face or
// faces of two bodies.
tag_t bodyOfFaces(const std::vector<tag_t>& faces)
{
  tag_t body = NULL_TAG;
  for (tag_t face : faces)
  {
    const tag_t b = VK_face_ask_body_sm(face);
    if (b == NULL_TAG)
      throw QivException("find features: entity " + std::to_string(face) +
                         " is not a face of an alive body");
    if (body != NULL_TAG && b != body)
      throw QivException("find features: the faces lie on two bodies (" + std::to_string(body) +
                         " and " + std::to_string(b) + ")");
    body = b;
  }
  return body;
}

QivCSys frameOf(const RoundFrame& f)
{
  return QivCSys({f.origin[0], f.origin[1], f.origin[2]}, {f.x[0], f.x[1], f.x[2]},
                 {f.z[0], f.z[1], f.z[2]});
}
// The search behind find, identify and match: the round features of the faces' body, limited to
// features wholly on `within` when given, kept when `keep` accepts their faces; readings become
// objects of requested classes (of any class when no type is requested).
void findRound(FbmEngine& engine, const std::vector<std::string>& featureTypes,
               const std::vector<tag_t>& faces, const std::vector<tag_t>& within,
               const QivProperties&                                  properties,
               const std::function<bool(const std::vector<tag_t>&)>& keep,
               QivObjList<QivFbmFeature*>&                           features)
{
  const tag_t                              body = bodyOfFaces(faces);
  std::shared_ptr<const Kernel::FaceGraph> graph;
  if (Kernel::AskFaceGraph(body, graph) != 0)
    throw QivException(kernelError("find features"));

  FbmObjectModel*                       model = engine.getObjectModel();
  std::vector<const QivFbmFeatureType*> requested;
  // A type is named by its simple name or by its full one in the feature package
  // ("feature.ZQHOLE"), as the knowledge class names of features give it.
  const std::string package = std::string(QivFbmObjectModel::FeaturePackageName) + ".";
  for (const std::string& name : featureTypes)
    if (const QivFbmFeatureType* type =
            model->getFeatureType(name.rfind(package, 0) == 0 ? name.substr(package.size()) : name))
      requested.push_back(type);
    else
      engine.logWarning("find features: no feature type %s", name.c_str());
  // The class of a reading when it is a requested type or derives from one.
  auto classOf = [&](const std::string& name) -> const QivFbmFeatureType*
  {
    const QivFbmFeatureType* type = model->getFeatureType(name);
    if (type == nullptr || type->isAbstract())
      return nullptr;
    if (featureTypes.empty())
      return type;
    for (const QivFbmFeatureType* r : requested)
      if (type->inherits(r))
        return type;
    return nullptr;
  };

  double                      kernelToPart = 1000.0, partToKernel = 0.001;
  const std::optional<double> settingScale = engine.getSettings().getDouble(kSettingKernelScale);
  const std::optional<int>    settingUnits = engine.getSettings().getInt(kSettingUnits);
  if (PART_ask_part_of_object(body) != NULL_TAG)
    PART_ask_ov_scale_factors(body, &kernelToPart, &partToKernel);
  else if (settingScale && *settingScale > 0.0)
    kernelToPart = *settingScale;
  else if (settingUnits && (*settingUnits == 1 || *settingUnits == 2))
    kernelToPart = *settingUnits == 2 ? 1.0 / 0.0254 : 1000.0;
  else
    PART_ask_ov_scale_factors(body, &kernelToPart, &partToKernel);
  if (properties.getBool(kSearchOptionsGiven))
    engine.logTrace("find features: the caller's search options are not read by this search");
  RoundFinderOptions options;
  options.kernelToPart          = kernelToPart;
  options.lengthToDiameterRatio = properties.getDouble(kLengthToDiameterRatio).value_or(0.0);
  options.faces                 = within;
  engine.progressStart(2, false);
  // Holes and bosses first; pockets, slots and steps on the faces they leave.
  std::vector<RoundFeature> found = FindRoundFeatures(*graph, options);
  MillingFinderOptions      milling;
  milling.kernelToPart = kernelToPart;
  milling.faces        = within;
  for (const RoundFeature& f : found)
    milling.taken.insert(milling.taken.end(), f.faces.begin(), f.faces.end());
  for (MillingFeature& m : FindMillingFeatures(*graph, milling))
  {
    RoundFeature f;
    f.faces    = std::move(m.faces);
    f.readings = std::move(m.readings);
    found.push_back(std::move(f));
  }
  // A removal volume (a body of no part) reads as the hole segment it cuts.
  for (RoundFeature& f : FindHoleSegmentVolumes(*graph, options))
    found.push_back(std::move(f));
  engine.progressUpdate(1, false);

  AttributeNames  names(&engine);
  const QivClass* refGeometry = model->getClass(QivFbmObjectModel::RefGeometryTypeName);
  auto            make        = [&](const RoundFeature& feature, const RoundReading& reading,
                  const QivFbmFeatureType* type) -> QivFbmFeature*
  {
    auto* object = static_cast<QivFbmFeature*>(type->createObject());
    object->setMemberDefaultValues();
    auto member = [&](const std::string& attribute) -> const QivClassMember*
    {
      int                   index = 0;
      const QivClassMember* m     = names._mapAttributeName2Index(type, attribute, index);
      return m != nullptr && index == 0 ? m : nullptr;
    };
    for (const auto& [attribute, value] : reading.values)
      if (const QivClassMember* m = member(attribute);
          m != nullptr && m->getType()->inherits(QivDoubleClass::getInstance()))
        object->setMemberValue(m->getName(), new QivDouble(value, m->getType()));
    for (const auto& [attribute, tags] : reading.faces)
    {
      const QivClassMember* m    = member(attribute);
      const auto*           list = m ? dynamic_cast<const QivObjListClass*>(m->getType()) : nullptr;
      if (list == nullptr || refGeometry == nullptr)
        continue;
      auto* value = static_cast<QivObjListValue*>(list->createObject());
      for (tag_t tag : tags)
      {
        auto* ref = static_cast<QivRefGeometry*>(refGeometry->createObject());
        ref->setEntity(static_cast<long>(tag));
        value->items().append(ref);
      }
      object->setMemberValue(m->getName(), value);
    }
    QivList<long> geometry;
    for (tag_t tag : feature.faces)
      geometry.append(static_cast<long>(tag));
    object->setGeometry(geometry);
    object->setPosition(frameOf(reading.frame));
    object->setWorldPosition(frameOf(reading.frame));
    return object;
  };

  // With a search direction, the reading from it comes first.
  const auto* direction = dynamic_cast<const QivVector3*>(properties.getObject(kSearchDirection));
  const bool  onlyInDirection = direction != nullptr && properties.getBool(kOnlyInDirection);
  auto        fromDirection   = [&](const RoundReading& r)
  {
    const QivXYZ d  = direction->getValue();
    const double dx = d.x + r.frame.z[0], dy = d.y + r.frame.z[1], dz = d.z + r.frame.z[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz) < 1e-6;
  };
  for (RoundFeature feature : found)
  {
    if (keep && !keep(feature.faces))
      continue;
    if (direction != nullptr)
    {
      const auto it = std::find_if(feature.readings.begin(), feature.readings.end(), fromDirection);
      if (it == feature.readings.end() && onlyInDirection)
        continue;
      if (it != feature.readings.end())
        std::rotate(feature.readings.begin(), it, it + 1);
    }
    const QivFbmFeatureType* primaryType = nullptr;
    std::size_t              primary     = 0;
    for (; primary < feature.readings.size(); ++primary)
      if ((primaryType = classOf(feature.readings[primary].className)) != nullptr)
        break;
    if (primaryType == nullptr)
      continue;
    QivFbmFeature* object = make(feature, feature.readings[primary], primaryType);
    features.append(object);
    for (std::size_t i = primary + 1; i < feature.readings.size(); ++i)
      if (const QivFbmFeatureType* type = classOf(feature.readings[i].className))
        object->getAlternatives().append(make(feature, feature.readings[i], type));
  }
  engine.progressUpdate(2, false);
  engine.progressFinish();
}

} // namespace

void FbmEngine::findFeatures(const std::vector<std::string>& featureTypes,
                             const std::vector<tag_t>& faces, const QivProperties& properties,
                             QivObjList<QivFbmFeature*>& features)
{
  if (faces.empty() || featureTypes.empty())
    return;
  if (!properties.getBool(kAnyStartFace))
  {
    findRound(*this, featureTypes, faces, faces, properties, nullptr, features);
    return;
  }
  // Any start face: the features of the body that have a face among the given ones.
  std::vector<tag_t> all;
  VK_body_ask_faces_sm(bodyOfFaces(faces), all);
  const std::set<tag_t> given(faces.begin(), faces.end());
  findRound(
      *this, featureTypes, all, all, properties,
      [&](const std::vector<tag_t>& featureFaces)
      {
        return std::any_of(featureFaces.begin(), featureFaces.end(),
                           [&](tag_t f) { return given.count(f) != 0; });
      },
      features);
}

// kind 0: the features wholly on the entities; kind 1: those that have a face among them. Faces
// stand for themselves, edges for their faces, a body for all its faces.
void FbmEngine::identifyFeatures(int kind, const std::vector<std::string>& featureTypes,
                                 const std::vector<tag_t>&   entities,
                                 QivObjList<QivFbmFeature*>& features)
{
  if (kind != 0 && kind != 1)
    throw QivException("identify features: kind " + std::to_string(kind) +
                       " is neither 0 (wholly on the entities) nor 1 (touching them)");
  std::vector<tag_t> faces;
  for (tag_t entity : entities)
  {
    std::vector<tag_t> more;
    if (VK_face_ask_body_sm(entity) != NULL_TAG)
      more = {entity};
    else if (VK_edge_ask_body_sm(entity) != NULL_TAG)
      VK_edge_ask_faces_sm(entity, more);
    else if (int cls = 0; QB_ENTITY_ask_class(entity, &cls) == 0 && cls == QB_CLASS_body)
      VK_body_ask_faces_sm(entity, more);
    else
      throw QivException("identify features: entity " + std::to_string(entity) +
                         " is no alive face, edge or body");
    for (tag_t f : more)
      if (std::find(faces.begin(), faces.end(), f) == faces.end())
        faces.push_back(f);
  }
  if (faces.empty() || featureTypes.empty())
    return;
  const QivProperties none;
  if (kind == 0)
  {
    findRound(*this, featureTypes, faces, faces, none, nullptr, features);
    return;
  }
  std::vector<tag_t> all;
  VK_body_ask_faces_sm(bodyOfFaces(faces), all);
  findRound(
      *this, featureTypes, all, all, none,
      [&](const std::vector<tag_t>& featureFaces)
      {
        for (tag_t f : featureFaces)
          if (std::find(faces.begin(), faces.end(), f) != faces.end())
            return true;
        return false;
      },
      features);
}

// The feature that lies on exactly the faces, of the named type or one derived from it (any type
// for an empty name).
void FbmEngine::matchGeometry(const std::string& name, const std::vector<tag_t>& faces,
                              QivObjList<QivFbmFeature*>& features)
{
  if (faces.empty())
    throw QivException("match geometry: no faces given");
  std::vector<tag_t> wanted(faces);
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  const std::vector<std::string> types =
      name.empty() ? std::vector<std::string>{} : std::vector<std::string>{name};
  findRound(
      *this, types, faces, faces, QivProperties(),
      [&](const std::vector<tag_t>& featureFaces)
      {
        std::vector<tag_t> got(featureFaces);
        std::sort(got.begin(), got.end());
        return got == wanted;
      },
      features);
}
} // namespace Vorn::Mfg::Core
