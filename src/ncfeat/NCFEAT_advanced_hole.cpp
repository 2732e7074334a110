/*
 * Represents one hole of a hole package as a machining feature record, optionally for one instance
 * of that hole. The feature tag leads to the package, whose parameters are written into named
 * attributes at creation and compared with them again on each update. The stored instance tag
 * decides how faces, direction, position, naming and suppression are found, so it has to be set
 * before any of these is asked. Where there is no instance or no package hole list, the geometry
 * queries fall back to NCFEAT_standard.
 */
#include "ncfeat/NCFEAT_advanced_hole.h"

#include "engine/DBC.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "modl/FeatureRecord.h"
#include "modl/HolePackage.h"
#include "modl/HoleParms.h"
#include "modl/InstanceParms.h"
#include "modl/InstanceSet.h"
#include "ncfeat/ncfeat_entities.h"
#include "om/ObjectStore.h"
#include "part/Expression.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "sys/Tolerance.h"

#include <algorithm>
#include <cmath>

namespace Vorn
{
int             NCFEAT_advanced_hole::ThisClassId = 0;
OM::AttributeId NCFEAT_advanced_hole::m_instanceFeatureTagAttId;

namespace
{
using ModlFeature::HolePackageParms;

// Two values closer than this are the same for the record.
constexpr double kValueTolerance = 1e-10;

// These names are lookup keys: updateAhfAttributes refreshes an attribute only if it finds it
// under the name AddAhfAttributes gave it. Changing a text cuts existing records off from their
// updates.
constexpr const char* kTolerance  = "TOLERANCE";
constexpr const char* kDepthLimit = "DEPTH LIMIT";
constexpr const char* kStandard   = "STANDARD";
constexpr const char* kScrewType  = "SCREW TYPE";

tag_t packageOf(tag_t frec)
{
  return frec != NULL_TAG ? ModlFeature::HolePackageUtils::AskPackageOfFeature(frec) : NULL_TAG;
}

// The cast yields null when the parameters are of another kind, which callers use as the test for
// a hole package.
const HolePackageParms* packageParms(tag_t package)
{
  return dynamic_cast<const HolePackageParms*>(FREC_ask_parms_of_frec(package));
}

// The text of the depth-limit kind, null for a kind the record does not name.
const char* depthLimitText(int kind)
{
  // The order is the mapping from the kind number: 2 gives "UNTIL NEXT", while 4 or -1 gives null
  // and the callers then write nothing.
  static const char* const kTexts[] = {"VALUE", "UNTIL SELECTED", "UNTIL NEXT", "THROUGH BODY"};
  return kind >= 0 && kind < 4 ? kTexts[kind] : nullptr;
}

// On false the value is left as it was, so callers must test the result before using it.
bool stringOf(tag_t expression, UString& value)
{
  const EXP_expression* e = EXP_ask_exp_of_tag(expression);
  if (!e)
    return false;
  value = ExpDq::AskValueOfStringExp(e);
  return true;
}

// Names of the package's form and chamfer attributes for a form kind, as new records get them.
const char* sizeName(int formKind)
{
  return formKind == 1 ? "SCREW SIZE" : "SIZE";
}
const char* fitName(int formKind)
{
  // Together with sizeName, kind 1 gives "SCREW SIZE" and "FIT", kind 2 gives "SIZE" and "RADIAL
  // ENGAGE", and other kinds give "SIZE" and "FIT".
  return formKind == 2 ? "RADIAL ENGAGE" : "FIT";
}
const char* endChamferSizeName(int formKind)
{
  return formKind == 2 ? "END CHAMFER DIAMETER" : "END CHAMFER OFFSET";
}

// One double attribute of the package: its name and the expression it reads.
struct DoubleItem
{
  const char* name;
  tag_t       expression;
};

// The chamfer and relief attributes in the order new records get them; active ones only.
std::vector<DoubleItem> activeSizes(const HolePackageParms& p)
{
  // The items carry expression tags, not values; the callers evaluate them. With start chamfer and
  // relief active and the others not, the result is five items: relief chamfer offset and angle,
  // then relief depth, angle and diameter.
  std::vector<DoubleItem>               items;
  const ModlFeature::HolePackageChamfer start  = p.GetStartChamfer();
  const ModlFeature::HolePackageChamfer end    = p.GetEndChamfer();
  const ModlFeature::HolePackageChamfer neck   = p.GetNeckChamfer();
  const ModlFeature::HolePackageRelief  relief = p.GetRelief();
  const int                             kind   = p.GetFormKind();
  if (start.IsActive())
  {
    // With a relief the start chamfer is the relief's chamfer.
    items.push_back(
        {relief.IsActive() ? "RELIEF CHAMFER OFFSET" : "START CHAMFER OFFSET", start.offset});
    items.push_back(
        {relief.IsActive() ? "RELIEF CHAMFER ANGLE" : "START CHAMFER ANGLE", start.angle});
  }
  if (end.IsActive())
  {
    items.push_back({endChamferSizeName(kind), end.offset});
    items.push_back({"END CHAMFER ANGLE", end.angle});
  }
  if (neck.IsActive())
  {
    items.push_back({"NECK CHAMFER OFFSET", neck.offset});
    items.push_back({"NECK CHAMFER ANGLE", neck.angle});
  }
  if (relief.IsActive())
  {
    items.push_back({"RELIEF DEPTH", relief.depth});
    items.push_back({"RELIEF ANGLE", relief.angle});
    items.push_back({"RELIEF DIAMETER", relief.diameter});
  }
  return items;
}

// The names an inactive chamfer or relief leaves without value.
std::vector<const char*> inactiveNames(const HolePackageParms& p)
{
  // Both name variants of a chamfer are listed, because the record may have been given either one
  // depending on its relief or form kind. The caller skips names the record does not have.
  std::vector<const char*> names;
  if (!p.GetStartChamfer().IsActive())
    names.insert(names.end(), {"START CHAMFER OFFSET", "START CHAMFER ANGLE",
                               "RELIEF CHAMFER OFFSET", "RELIEF CHAMFER ANGLE"});
  if (!p.GetEndChamfer().IsActive())
    names.insert(names.end(), {"END CHAMFER DIAMETER", "END CHAMFER OFFSET", "END CHAMFER ANGLE"});
  if (!p.GetNeckChamfer().IsActive())
    names.insert(names.end(), {"NECK CHAMFER OFFSET", "NECK CHAMFER ANGLE"});
  if (!p.GetRelief().IsActive())
    names.insert(names.end(), {"RELIEF DEPTH", "RELIEF ANGLE", "RELIEF DIAMETER"});
  return names;
}

// The pointer refers into the caller's vector, so that vector must outlive it. Null means that the
// feature record is not a hole of this package.
const ModlFeature::HolePackageHole*
holeEntry(const std::vector<ModlFeature::HolePackageHole>& holes, tag_t frec)
{
  for (const ModlFeature::HolePackageHole& hole : holes)
    if (hole.hole == frec)
      return &hole;
  return nullptr;
}

// Drops null and repeated tags and keeps the place of the first occurrence, so the order of calls
// fixes the order of the list.
void addOnce(std::vector<tag_t>& list, tag_t tag)
{
  if (tag != NULL_TAG && std::find(list.begin(), list.end(), tag) == list.end())
    list.push_back(tag);
}
} // namespace

void NCFEAT_advanced_hole::SetInstanceFrec(tag_t record)
{
  OM::SetReferencedObject(this, m_instanceFeatureTagAttId, record);
}

// ---- creation ----

void NCFEAT_advanced_hole::init_object(tag_t owner, const UString& type, tag_t featureRecord,
                                       tag_t instanceRecord, tag_t body,
                                       const std::vector<tag_t>& mirrorPath, bool noRefresh)
{
  NCFEAT_standard::init_object(owner, type, featureRecord, body, mirrorPath);
  // Must come before the steps below: CollectUdaFeatures and the geometry queries of this class
  // branch on the stored instance.
  SetInstanceFrec(instanceRecord);
  // Needs the feature tag handed to the base initialisation, since the package is found through
  // it.
  AddAhfAttributes();
  SetCsystem(0);
  const CSYSTEM* pCsystem = GetCoordinateSystem();
  DBC_ASSERT(pCsystem != nullptr, "pCsystem != NULL");
  RemoveAllLinks();
  if (!noRefresh)
    Refresh();
  // Collected even with noRefresh, which skips nothing but the Refresh call.
  std::vector<tag_t> udaFeatures;
  CollectUdaFeatures(udaFeatures);
  SetUdaFeatures(udaFeatures);
}

NCFEAT_advanced_hole* NCFEAT_advanced_holeFactory::object(tag_t owner, const UString& type,
                                                          tag_t featureRecord, tag_t instanceRecord,
                                                          tag_t                     body,
                                                          const std::vector<tag_t>& mirrorPath,
                                                          bool                      noRefresh)
{
  auto* record = Cam::Schema::NewObject<NCFEAT_advanced_hole>();
  record->init_object(owner, type, featureRecord, instanceRecord, body, mirrorPath, noRefresh);
  return record;
}

// Builds a new record from the same source tags instead of copying this one's state: the package
// attributes are derived afresh and a refresh is run. The owner is the current work part, whatever
// part this record is in, and the argument is ignored.
CSO* NCFEAT_advanced_hole::create_dup(const char*)
{
  std::vector<tag_t> mirrorPath;
  GetMirrorPath(mirrorPath);
  return NCFEAT_advanced_holeFactory::object(CONTEXT_ask_work_part(), GetName(), ask_feature_tag(),
                                             GetInstanceFrec(), ask_feature_body_tag(), mirrorPath,
                                             false);
}

// ---- package attributes ----

void NCFEAT_advanced_hole::AddAhfAttributes()
{
  const tag_t             package = packageOf(ask_feature_tag());
  const HolePackageParms* p       = packageParms(package);
  if (!p)
    return;
  // The tolerance is scaled from the package to this record: with a factor of 25.4, a value of
  // 0.01 is stored as 0.254. updateAhfAttributes must use the same product, or it would see a
  // change on each run.
  AddAttributeDoubleValue(UString(kTolerance), false,
                          p->GetSewTolerance() * NCFEAT_get_length_scale(package, Tag()));
  if (const char* text = depthLimitText(p->GetDepthLimit()))
    AddAttributeStringValue(UString(kDepthLimit), false, UString(text));
  const int kind = p->GetFormKind();
  // Form kind 0 ends the work here, so such a record has the tolerance and depth limit but no
  // form, chamfer or relief attributes from this method.
  if (kind == 0)
    return;
  const ModlFeature::HolePackageFormData form    = p->GetFormData();
  const std::pair<const char*, tag_t>    texts[] = {{kStandard, form.standard},
                                                    {kScrewType, form.screwType},
                                                    {sizeName(kind), form.size},
                                                    {fitName(kind), form.fit}};
  // A text whose expression does not resolve gets no attribute at all, and updateAhfAttributes
  // will not add it later.
  for (const auto& [name, expression] : texts)
    if (UString value; stringOf(expression, value))
      AddAttributeStringValue(UString(name), false, value);
  for (const DoubleItem& item : activeSizes(*p))
    if (EXP_expression* expression = EXP_ask_exp_of_tag(item.expression))
      AddAttributeDoubleValue(UString(item.name), false,
                              GetValueFromExpression(expression, UString(item.name)));
}

// Brings existing attributes in line with the package and returns whether anything changed.
// Attributes missing from the record are not added, so one that was never created or has been
// removed stays away.
bool NCFEAT_advanced_hole::updateAhfAttributes()
{
  const tag_t             package = packageOf(ask_feature_tag());
  const HolePackageParms* p       = packageParms(package);
  if (!p)
    return false;
  bool changed = false;

  const auto replaceDouble = [&](const char* name, double value)
  {
    const Cam::IAttribute* attribute = GetAttributeByName(UString(name));
    if (!attribute)
      return;
    double stored = 0.0;
    // Differences up to the tolerance are not written, which keeps rounding noise from marking the
    // record as changed: 5e-11 is ignored, 1e-4 is stored. A stored value that cannot be read
    // counts as different.
    if (Cam::GetAttributeValue(attribute, stored) && std::fabs(stored - value) <= kValueTolerance)
      return;
    AddAttributeDoubleValue(UString(name), false, value);
    changed = true;
  };
  const auto replaceString = [&](const char* name, tag_t expression)
  {
    const Cam::IAttribute* attribute = GetAttributeByName(UString(name));
    UString                value;
    // An expression that no longer resolves leaves the old text in place.
    if (!attribute || !stringOf(expression, value))
      return;
    UString stored;
    if (Cam::GetUStringAttributeValue(attribute, stored) && stored.equal_i(value))
      return;
    AddAttributeStringValue(UString(name), false, value);
    changed = true;
  };

  replaceDouble(kTolerance, p->GetSewTolerance() * NCFEAT_get_length_scale(package, Tag()));
  if (const Cam::IAttribute* attribute = GetAttributeByName(UString(kDepthLimit)))
  {
    // The text is written without a prior comparison and the change is detected by reading it
    // back. For a kind without a text nothing is written, so before and after agree.
    UString before, after;
    Cam::GetUStringAttributeValue(attribute, before);
    if (const char* text = depthLimitText(p->GetDepthLimit()))
      AddAttributeStringValue(UString(kDepthLimit), false, UString(text));
    Cam::GetUStringAttributeValue(GetAttributeByName(UString(kDepthLimit)), after);
    changed = changed || !after.equal_i(before);
  }
  const int kind = p->GetFormKind();
  if (kind == 0)
    return changed;

  const ModlFeature::HolePackageFormData form = p->GetFormData();
  replaceString(kStandard, form.standard);
  replaceString(kScrewType, form.screwType);
  // Size and fit are refreshed only for the kinds whose names are certain.
  if (kind == 1 || kind == 2)
  {
    replaceString(sizeName(kind), form.size);
    replaceString(fitName(kind), form.fit);
  }

  for (const DoubleItem& item : activeSizes(*p))
    if (EXP_expression* expression = EXP_ask_exp_of_tag(item.expression))
      replaceDouble(item.name, GetValueFromExpression(expression, UString(item.name)));
  // Runs after the active items have been refreshed, and touches just the chamfers and reliefs
  // that are switched off.
  for (const char* name : inactiveNames(*p))
  {
    Cam::IAttribute* attribute = GetAttributeByName(UString(name));
    Cam::IValue*     own       = attribute ? attribute->GetValue() : nullptr;
    // Clearing only set values makes the next update report no change. The attribute itself stays,
    // so replaceDouble can fill it again once the chamfer or relief is active.
    if (own && own->IsSet())
    {
      own->Clear();
      changed = true;
    }
  }
  return changed;
}

// Refreshes the package attributes before the base class update and merges both outcomes. A change
// in the attributes gives Updated whatever the base class returns; otherwise its result is passed
// on.
OM::UpdateResult NCFEAT_advanced_hole::update()
{
  // Without a package the base class update is not run either.
  if (packageOf(ask_feature_tag()) == NULL_TAG)
    return OM::UpdateResult::Unchanged;
  const bool changed = updateAhfAttributes();
  // A record marked not valid keeps that status even when its attributes change.
  if (changed && GetStatus() != kNotValid)
    SetStatus(kChangedAndUpdated);
  const OM::UpdateResult result = NCFEAT_standard::update();
  if (!changed)
    return result;
  // The coordinate system is set anew only after an attribute change, and after the base class
  // update has run.
  SetCsystem(0);
  return OM::UpdateResult::Updated;
}

void NCFEAT_advanced_hole::ZQ8ConvertAttributes()
{
  // Comes first so that the package attributes are present when the base class converts.
  AddAhfAttributes();
  NCFEAT_standard::ZQ8ConvertAttributes();
}

// ---- geometry and placement ----

void NCFEAT_advanced_hole::GetFacesOfFeature(tag_t body, tag_t frec, int* count, tag_t** faces)
{
  // Without an instance the base class finds the faces. With one, the package is asked for the
  // objects belonging to that instance.
  const tag_t instance = GetInstanceFrec();
  if (instance == NULL_TAG)
  {
    NCFEAT_standard::GetFacesOfFeature(body, frec, count, faces);
    return;
  }
  *count = 0;
  *faces = nullptr;
  std::vector<tag_t> objects, edges;
  // The outputs were reset above, so a failure here leaves the caller with a count of 0 and a null
  // array.
  if (ModlFeature::HolePackageUtils::HolePackageGetInstanceObjects(frec, instance, &objects,
                                                                   &edges) != 0)
    return;
  const tag_t ftrBody = ask_feature_body_tag();
  DBC_ASSERT(ftrBody == body, "ftrBody == body_tag");
  // The edges follow the other objects in the same array, so the returned count covers both.
  objects.insert(objects.end(), edges.begin(), edges.end());
  // Mapping happens before the hand-out, so that for an occurrence body the caller gets the mapped
  // objects.
  if (ftrBody != NULL_TAG && OCC_is_occurrence(ftrBody))
    MapFacesIntoOccurrence(ftrBody, objects);
  HandOut(objects, count, faces);
}

bool NCFEAT_advanced_hole::GetModelingFeatureDirection(Math::Vector3& direction)
{
  const tag_t frec = ask_feature_tag();
  if (frec == NULL_TAG)
    return false;
  bool                                            success = false;
  const HolePackageParms*                         p       = packageParms(packageOf(frec));
  const std::vector<ModlFeature::HolePackageHole> holes =
      p ? p->GetHoles() : std::vector<ModlFeature::HolePackageHole>();
  if (!holes.empty())
  {
    const auto* hole = dynamic_cast<const HOLE_PARMS*>(FREC_ask_parms_of_frec(frec));
    // The feature must be listed in the package and have hole parameters; otherwise the call fails
    // without touching the output.
    if (!holeEntry(holes, frec) || !hole)
      return false;
    double dir[3];
    hole->GetHoleDirection(dir);
    // The result points against the modelled hole direction: a hole running along (0, 0, -1) gives
    // (0, 0, 1).
    Math::Vector3 outward = -Math::Vector3(dir);
    if (const tag_t instance = GetInstanceFrec(); instance != NULL_TAG)
    {
      // Passed only because ApplyGroupTransforms takes a point along with the direction; its value
      // is not used afterwards.
      Math::Point3 origin;
      ApplyGroupTransforms(FREC_ask_frec(frec), origin, outward, true);
      Modl::Motion motion{};
      // Fails before direction is assigned, so the caller never gets a direction that lacks the
      // instance's motion.
      if (get_composite_motion(instance, motion.data()) != 0)
        return false;
      Modl::ApplyToDirection(motion, outward.Data());
    }
    direction = outward;
    success   = true;
  }
  else
  {
    success          = NCFEAT_standard::GetModelingFeatureDirection(direction);
    const tag_t body = ask_feature_body_tag();
    if (success && body != NULL_TAG && OCC_is_occurrence(body))
    {
      // The copy keeps input and output of the call below apart, since both would otherwise be the
      // same vector.
      const Math::Vector3 inAssembly = direction;
      OCC_untransform_direction(body, inAssembly.Data(), direction.Data());
    }
  }
  // A zero vector is unacceptable only on success; a failed call may leave any value behind.
  DBC_ENSURE(!success || !direction.IsZero(EQ_ask_systol()),
             "!bSuccess || (bSuccess && !vecDir.IsZero(EQ_ask_systol))");
  return success;
}

bool NCFEAT_advanced_hole::GetModelingFeaturePosition(Math::Point3& position)
{
  const tag_t frec = ask_feature_tag();
  if (frec == NULL_TAG)
    return false;
  const HolePackageParms*                         p = packageParms(packageOf(frec));
  const std::vector<ModlFeature::HolePackageHole> holes =
      p ? p->GetHoles() : std::vector<ModlFeature::HolePackageHole>();
  if (holes.empty())
    return NCFEAT_standard::GetModelingFeaturePosition(position);
  const ModlFeature::HolePackageHole* entry = holeEntry(holes, frec);
  // A package that has holes but does not list this one gives no position; the base class is asked
  // only when the hole list is empty.
  if (!entry)
    return false;
  position = Math::Point3(entry->location);
  // A placeholder that ApplyGroupTransforms requires. Only the position is returned, so its value
  // does not reach the caller.
  Math::Vector3 direction(0.0, 0.0, 1.0);
  ApplyGroupTransforms(FREC_ask_frec(frec), position, direction, true);
  if (const tag_t instance = GetInstanceFrec(); instance != NULL_TAG)
  {
    Modl::Motion motion{};
    if (get_composite_motion(instance, motion.data()) == 0)
      Modl::ApplyToPoint(motion, position.Data());
    // Reset because the first call may have changed the placeholder.
    direction = Math::Vector3(0.0, 0.0, 1.0);
    ApplyGroupTransforms(FREC_ask_frec(frec), position, direction, true);
  }
  return true;
}

// The instance takes precedence, so records for several instances of one hole are named after
// their own instance and not after the shared feature.
FEATURE_RECORD* NCFEAT_advanced_hole::GetNamingFrec() const
{
  const tag_t instance = GetInstanceFrec();
  return FREC_ask_frec(instance != NULL_TAG ? instance : ask_feature_tag());
}

// Gathers the tags in a fixed order: instance, its last instance, master feature, package, pattern
// source, then the base class features. As addOnce keeps the first occurrence, a tag found by two
// routes stays at its earlier place.
void NCFEAT_advanced_hole::CollectUdaFeatures(std::vector<tag_t>& features) const
{
  if (const tag_t instance = GetInstanceFrec(); instance != NULL_TAG)
  {
    addOnce(features, instance);
    addOnce(features, LastInstanceOf(instance));
  }
  addOnce(features, ask_master_feature_tag());
  if (IsPartOfPattern())
  {
    // Patterns nest only a few levels; the bound guards against a damaged file whose masters loop.
    tag_t reached = ask_feature_tag();
    for (int guard = 0; guard < 64; ++guard)
    {
      // Follows the masters to the start of the chain: if A derives from B and B from C, reached
      // ends at C. A null master or one that names itself stops the walk.
      const tag_t master = ModlFeature::GetMasterOfPatternDerivedFeature(reached);
      if (master == NULL_TAG || master == reached)
        break;
      reached = master;
    }
    const tag_t parent = FREC_ask_parent(reached);
    // The parent is added only if its parameters show it to be a hole package.
    if (packageParms(parent))
      addOnce(features, parent);
    // The record's user attributes live on the modelling record itself.
    addOnce(features, reached);
  }
  // Collected into a separate list so that addOnce can drop tags already present in features.
  std::vector<tag_t> inherited;
  NCFEAT_standard::CollectUdaFeatures(inherited);
  for (const tag_t feature : inherited)
    addOnce(features, feature);
}

bool NCFEAT_advanced_hole::IsSuppressed() const
{
  const tag_t instance = GetInstanceFrec();
  // Either one suffices: a suppressed instance hides the record even when the feature itself is
  // active.
  return NCFEAT_standard::IsSuppressed() || (instance != NULL_TAG && IsFrecSuppressed(instance));
}

bool NCFEAT_advanced_hole::HasAlternativeDirection() const
{
  // A through hole can be entered from both ends; any other has one direction.
  return IsThrough();
}

bool NCFEAT_advanced_hole::IsEqual(const Cam::IFeature* other)
{
  const auto* hole = dynamic_cast<const NCFEAT_advanced_hole*>(other);
  // Instances of one hole can share the feature record, so the instance tag is needed to tell them
  // apart. Two records without an instance match here, as both hold the null tag.
  return NCFEAT_standard::IsEqual(other) && hole != nullptr &&
         hole->GetInstanceFrec() == GetInstanceFrec();
}
} // namespace Vorn
