// The engine operations on host objects: records in through the object exchanger, the engine's
// search, records out again.
#include "engine/Cam_FbmEngine.h"
#include "engine/DBC.h"

#include "cam/CamSession.h"

#include "fbm/QivFbm.h"
#include "fbm/QivProperties.h"
#include "fbm/QivValues.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"

namespace Vorn::Cam
{
namespace
{
// Keeps the order of the names. The element type of the result also selects the overload: string
// names with an object list go to the engine's search, UString names with tags come to the methods
// here.
std::vector<std::string> utf8(const std::vector<UString>& names)
{
  std::vector<std::string> out;
  for (const UString& n : names)
    out.emplace_back(n.utf8());
  return out;
}

constexpr int kExportSubGeometry   = 1;
constexpr int kWriteAttributes     = 2;
constexpr int kSearchDirection     = 4;
// Shares its number with kRefinding without a clash: this key is read from the properties passed
// to findFeatures, the other is set in the engine's own settings.
constexpr int kAttachModelFeatures = 5;
constexpr int kRefinding           = 5;
} // namespace

// Searches in engine objects first and turns the result into host records last, so out is filled
// only by the export.
void FbmEngine::findFeatures(const std::vector<UString>& featureTypes,
                             const std::vector<tag_t>& faces, const QivProperties& properties,
                             std::vector<tag_t>& out)
{
  QivObjList<QivFbmFeature*> found;
  findFeatures(utf8(featureTypes), faces, properties, found);
  // The first face decides the geometry exchanger, and this is settled before the export. Without
  // faces there is nothing to choose by, and the exchanger already in place remains. The other
  // searches below follow the same order.
  if (!faces.empty())
    setGeomExchanger(faces.front());
  getObjectExchanger()->exportFeatures(found, out);
}

// Differs from the overload above in two ways: the found features can be given the tags of CAD
// features before the export, and the export also fills the map of alternatives.
void FbmEngine::findFeatures(const std::vector<UString>& featureTypes,
                             const std::vector<tag_t>& faces, const QivProperties& properties,
                             std::vector<tag_t>&                  out,
                             std::map<tag_t, std::vector<tag_t>>& alternatives)
{
  QivObjList<QivFbmFeature*> found;
  findFeatures(utf8(featureTypes), faces, properties, found);
  if (!faces.empty())
    setGeomExchanger(faces.front());
  // Each found feature learns the CAD model's features that lie on its geometry.
  if (properties.getBool(kAttachModelFeatures) && getGeomExchanger() != nullptr)
    for (QivFbmFeature* feature : found)
    {
      QivObjList<QivFbmFeature*> cad;
      const QivList<long>        on = feature->getGeometry();
      getGeomExchanger()->importModelFeatures(0, {}, std::vector<long>(on.begin(), on.end()), cad);
      // A feature with no CAD feature on its geometry keeps the tags it already has.
      if (cad.empty())
        continue;
      std::vector<long>& tags = feature->getCadFeatures();
      // The new tags replace the old ones instead of joining them: a feature with tags 11 and 12
      // whose geometry now gives 20 and 21 ends with 20 and 21 only.
      tags.clear();
      for (const QivFbmFeature* c : cad)
        tags.push_back(c->getExtTag());
    }
  getObjectExchanger()->exportFeatures(found, out, alternatives);
}

void FbmEngine::identifyFeatures(int kind, const std::vector<UString>& featureTypes,
                                 const std::vector<tag_t>& entities, std::vector<tag_t>& out)
{
  QivObjList<QivFbmFeature*> found;
  identifyFeatures(kind, utf8(featureTypes), entities, found);
  if (!entities.empty())
    setGeomExchanger(entities.front());
  getObjectExchanger()->exportFeatures(found, out);
}

void FbmEngine::matchGeometry(const UString& name, const std::vector<tag_t>& faces,
                              std::vector<tag_t>& out)
{
  DBC_REQUIRE(!faces.empty(), "!zqFaces.empty()");
  QivObjList<QivFbmFeature*> found;
  matchGeometry(name.utf8(), faces, found);
  // Tested again because the contract check above may report and let the call go on, and front()
  // on an empty vector is undefined.
  if (!faces.empty())
    setGeomExchanger(faces.front());
  getObjectExchanger()->exportFeatures(found, out);
}

std::vector<tag_t> FbmEngine::filterFeatures(const std::vector<tag_t>& features,
                                             const UString&            typeName,
                                             const UString&            filterName) const
{
  QivObjList<QivFbmFeature*> list;
  getObjectExchanger()->importFeatures(features, list);
  // Stays null when no type name is given or there is no object model, and the filter is then
  // called with a null type.
  const QivClass* type = nullptr;
  if (!typeName.empty() && getObjectModel() != nullptr)
    type = getObjectModel()->getFeatureType(typeName);
  // The filter works on plain QivObject pointers, so the features are copied into a vector of the
  // base type. What it accepts is taken to come from this vector, which is what makes the
  // static_cast below valid.
  std::vector<QivObject*> objects(list.begin(), list.end());
  std::vector<tag_t>      result;
  for (const QivObject* accepted : filterObjects(objects, type, filterName.utf8()))
    result.push_back(static_cast<tag_t>(static_cast<const QivFbmObject*>(accepted)->getExtTag()));
  // Must follow the loop above, which still reads the tags from these same features.
  for (QivFbmFeature* f : list)
    f->purge(); // the link the import gave
  return result;
}

// Brings the records up to date, imports them, lets the engine map them to operations and exports
// the result. The session and its knowledge serve only the trace line and may both be null.
void FbmEngine::mapFeatures(const std::vector<tag_t>& features, std::vector<tag_t>& out)
{
  const CAM_session*        session   = CAM_session_ask_current();
  const MachiningKnowledge* knowledge = session ? session->AskMachiningKnowledge() : nullptr;
  logTrace("Knowledge library: %s", knowledge ? knowledge->GetSourceFilePath().str().c_str() : "");
  // Refreshing has to come before the import, so that the engine features are built from refreshed
  // records. Tags that are no NCFEAT are passed over here but still go to the import.
  for (tag_t tag : features)
    if (auto* record = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag)))
      record->Refresh();
  QivObjList<QivFbmFeature*> imported;
  getObjectExchanger()->importFeatures(features, imported);
  // The imports' links go on every exit: the mapping's records are in the part by then.
  struct Imports
  {
    // Held by reference, and the guard is declared after the list, so its destructor runs while
    // the list still exists.
    QivObjList<QivFbmFeature*>& list;
    ~Imports()
    {
      for (QivFbmFeature* f : list)
        f->purge();
    }
  } imports{imported};
  QivObjList<QivFbmOperation*> operations;
  mapFeatures(imported, operations);
  // Takes the original tags along with the operations, and runs before the guard releases the
  // imported features.
  getObjectExchanger()->exportMappedFeatures(operations, features, out);
}

bool FbmEngine::refindFeature(NCFEAT* feature, const QivProperties& properties)
{
  DBC_REQUIRE(feature != nullptr, "zqFeature != nullptr");
  if (feature == nullptr)
    return false;
  // Passing exactly one type, the record's own, also switches on the comparison with the stored
  // record in the overload below.
  return refindFeature(feature, {feature->GetType()}, properties);
}

// Searches again on the record's present faces and accepts only a single match. True means that
// the feature was found again, not that the record was written: it is also the answer when nothing
// differs or when neither write property is set.
bool FbmEngine::refindFeature(NCFEAT* feature, const std::vector<UString>& featureTypes,
                              const QivProperties& properties)
{
  DBC_REQUIRE(feature != nullptr, "zqFeature != nullptr");
  if (feature == nullptr)
    return false;
  std::vector<tag_t> faces;
  feature->GetGeometry(faces);
  if (faces.empty())
    return false;
  // Has to precede the expansion of the faces, which goes through the exchanger chosen here.
  setGeomExchanger(faces.front());
  if (getGeomExchanger() == nullptr)
    return false;
  // The faces the record's entities stand for now: a split wall's new half comes with the other.
  std::vector<tag_t> expanded;
  getGeomExchanger()->expandZqGeometry(faces, expanded);
  if (expanded.empty())
    return false;

  // Starts as the +Z axis, which the search uses unless GetDirection puts in another one.
  Math::Vector3 direction(0.0, 0.0, 1.0);
  feature->GetDirection(direction);
  // Only the record's direction goes to the search; the caller's properties steer the write.
  QivProperties search;
  search.set(kSearchDirection, new QivUVector3({direction[0], direction[1], direction[2]}));
  QivObjList<QivFbmFeature*> found;
  findFeatures(utf8(featureTypes), expanded, search, found);
  // No match, or two and more, leaves no clear successor for the record, so it is left untouched.
  if (found.size() != 1)
    return false;
  QivFbmFeature* foundFeature = found.getFirst();
  DBC_ASSERT(foundFeature != nullptr, "foundFeature != nullptr");
  // With several types allowed, the match may be of another type than the record, so the
  // comparison is skipped and the write properties alone decide.
  if (featureTypes.size() == 1)
  {
    QivFbmFeature* own = getObjectExchanger()->importFeature(feature);
    DBC_ASSERT(own != nullptr, "fbmFeature != nullptr");
    if (own != nullptr)
    {
      DBC_ASSERT(own->getType() == foundFeature->getType(),
                 "fbmFeature->getType() == foundFeature->getType()");
      // Copied over before the comparison, so that the variant alone never counts as a difference
      // and the record's variant goes along in a later write.
      foundFeature->setVariant(own->getVariant());
      const bool same = !differ(*own, *foundFeature);
      own->purge();
      // An unchanged feature ends here, before both writes, whatever the caller's properties ask
      // for.
      if (same)
        return true;
    }
  }
  if (properties.getBool(kWriteAttributes))
    getObjectExchanger()->exportFeature(foundFeature, feature);
  if (properties.getBool(kExportSubGeometry))
    getObjectExchanger()->exportFeatureSubGeometry(foundFeature, feature);
  return true;
}

void FbmEngine::refindFeatures(const std::vector<tag_t>& features, const QivProperties& properties)
{
  DBC_REQUIRE(!features.empty(), "!zqFeatures.empty()");
  // The refinding setting holds for this call only, also when a refind raises.
  struct Refinding
  {
    QivProperties& settings;
    // Runs on normal return and on an exception alike, so the setting cannot leak into later
    // searches.
    ~Refinding() { settings.remove(kRefinding); }
  } refinding{getSettings()};
  getSettings().set(kRefinding, true);
  for (tag_t tag : features)
  {
    auto* record = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
    DBC_ASSERT(record != nullptr, "zqFeature != nullptr");
    // Only records marked as changed and out of date are searched again: of three records with one
    // so marked, one search runs. The result is not looked at, so a record that is not found again
    // does not stop the others.
    if (record != nullptr && record->GetStatus() == NCFEAT::kChangedOutOfDate)
      refindFeature(record, properties);
  }
  // What the solid model kept of the bodies is stale after the refinds.
  if (getGeomExchanger() != nullptr)
    getGeomExchanger()->clearCache();
}

// Gives the caller a list in which new features and those of the current setup can be treated
// alike, with no links left to release.
void FbmEngine::importHeldFeatures(const std::vector<tag_t>&   features,
                                   QivObjList<QivFbmFeature*>& out) const
{
  FbmObjectExchanger* exchanger = getObjectExchanger();
  // Tags are imported one by one, so that the answer for known applies to just the features that
  // came from that tag. It is asked before the import, which could itself make the feature known.
  for (const tag_t tag : features)
  {
    const auto* record = dynamic_cast<const IFeature*>(OM_ask_object_of_tag(tag));
    // A feature of the current setup comes without a link of the caller's; a new one with one.
    const bool                 known = record && exchanger->selectFeature(record) != nullptr;
    QivObjList<QivFbmFeature*> one;
    exchanger->importFeatures({tag}, one);
    for (QivFbmFeature* feature : one)
    {
      // Appending comes before the purge, so the caller's list has the feature before the import's
      // link is given up.
      out.append(feature);
      if (!known)
        feature->purge();
    }
  }
}

// ---- teaching, tools and the rule engine's views ----

bool FbmEngine::teachOperations(tag_t feature, const std::vector<tag_t>& operations,
                                QivFbmInferRuleLibrary*           library,
                                std::vector<QivFbmInferenceRule>& rules)
{
  DBC_REQUIRE(feature != NULL_TAG, "zqFeature != NULL_TAG");
  DBC_REQUIRE(!operations.empty(), "!zqOperations.empty()");
  DBC_REQUIRE(library != nullptr, "library != nullptr");
  if (feature == NULL_TAG || operations.empty() || !library)
    return false;
  QivObjList<QivFbmFeature*> features;
  importHeldFeatures({feature}, features);
  QivObjList<QivFbmOperation*> ops;
  getObjectExchanger()->importOperations(operations, ops);
  // Teaching works on one feature, so a tag that yields none or several ends here before the
  // library is passed on.
  if (features.size() != 1)
    return false;
  return teachOperations(features.getFirst(), ops, library, rules);
}

bool FbmEngine::teachOperations(const QivFbmFeature*                feature,
                                const QivObjList<QivFbmOperation*>& operations,
                                QivFbmInferRuleLibrary*             library,
                                std::vector<QivFbmInferenceRule>&   rules)
{
  DBC_REQUIRE(feature != nullptr, "feature != nullptr");
  DBC_REQUIRE(!operations.empty(), "!operations.empty()");
  DBC_REQUIRE(library != nullptr, "library != nullptr");
  if (!feature || operations.empty() || !library)
    return false;
  // The operations machine the feature as it is when they start.
  QivFbmFeatureGroup::setOperationIOFeatures(operations, const_cast<QivFbmFeature*>(feature));
  return Vorn::Mfg::Core::FbmEngine::teachOperations(feature, operations, library, rules);
}

QivObjList<QivFbmTool*> FbmEngine::loadLibTools(const std::function<bool(const QivClass*)>& filter)
{
  DBC_REQUIRE(getObjectExchanger() != nullptr, "getObjectExchanger() != nullptr");
  return getObjectExchanger()->importLibTools(filter, UString());
}

QivObjList<QivFbmTool*> FbmEngine::loadMacTools(const std::function<bool(const QivClass*)>& filter)
{
  DBC_REQUIRE(getObjectExchanger() != nullptr, "getObjectExchanger() != nullptr");
  return getObjectExchanger()->importMacTools(filter);
}

void FbmEngine::clearToolCache()
{
  DBC_REQUIRE(getObjectExchanger() != nullptr, "getObjectExchanger() != nullptr");
  getObjectExchanger()->getToolCache().clear();
}

const IQivRecRuleLibrary*
FbmEngine::getRecGenMachiningRuleLibrary(const std::vector<tag_t>& features)
{
  // Without features the request goes to the overload that takes none, instead of passing an empty
  // list to the one that does.
  if (features.empty())
    return getRecGenMachiningRuleLibrary();
  QivObjList<QivFbmFeature*> list;
  importHeldFeatures(features, list);
  return getRecGenMachiningRuleLibrary(list);
}
} // namespace Vorn::Cam
