/*
 * Decides how objects may be put under geometry groups where a feature process is concerned, and
 * answers related questions about group members, ancestors and start holes. IsParentingMediated
 * tells whether these rules have a say in a pair of group and object, and CanAcceptChild gives the
 * verdict by going through the same cases in the same order, so a new case belongs in both. Both
 * first ask whether the group lies below a feature process, which is a walk up its parents. Walks
 * up and down share one depth-first search with a set of visited objects. The single mediator is
 * made by a static factory object while the library loads, and it keeps no state between calls.
 */
#include "process/Cam_FeatureProcessMediator.h"

#include "cam/LatheWedmClasses.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/Cam_GeometryDistribution.h"
#include "feature_sets/Cam_IFeatureSet.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/schema/Schema.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "process/Cam_FeatureGroupClasses.h"
#include "sys/Assert.h"
#include "sys/Tolerance.h"

#include <cmath>
#include <unordered_set>

namespace Vorn::Cam
{
namespace
{
// Host operation type codes and the drive method of surface contouring that the rules name.
constexpr int kTurningOperationType    = 5;
constexpr int kDriveMethodContouring   = 211;
constexpr int kDriveMethodTypeBoundary = 40;
// The answer of GetProcessKind for wire-EDM groups; it answers 0 for the others.
constexpr int kWireEdmProcessKind      = 4;

// Passes subclasses too. A null object or a class id of 0 matches nothing, so a test for a class
// that has no id is false and never reaches the object model.
bool isA(const PARAM* object, int classId)
{
  return object && classId != 0 && OM::IsSubClass(object->ClassId(), classId);
}
// A subclass does not pass here. The feature process group and the turning boundary are tested
// this way when parenting is decided.
bool isExactly(const PARAM* object, int classId)
{
  return object && classId != 0 && object->IsOfClass(classId);
}

// A surface-contouring operation driven by a boundary: the one kind of operation a group inside a
// feature process takes besides its own geometry.
bool isBoundaryDrivenContouring(const PARAM* object)
{
  // The cast gives null for a null object and for other operations, so both answer false before
  // the host is asked for a type. The drive method is asked only once the type is known to be
  // surface contouring.
  auto* contouring = dynamic_cast<SCOPR*>(const_cast<PARAM*>(object));
  return contouring && OPR_ask_type(contouring) == kDriveMethodContouring &&
         SCOPR_ask_dpm_type(contouring) == kDriveMethodTypeBoundary;
}

bool isWireEdmClass(int classId)
{
  // Built on first use, after the host has registered its classes.
  static const std::unordered_set<int> classes = {
      WEDM_orient::ThisClassId, WEDM_ext::ThisClassId,    WEDM_int::ThisClassId,
      WEDM_open::ThisClassId,   WEDM_nocore::ThisClassId, WEMCOP::ThisClassId,
      UDWOP::ThisClassId,       WEOP::ThisClassId,        WEDM_feature::ThisClassId};
  return classId != 0 && classes.count(classId) > 0;
}

// The first parents-first (or members-first) match, each object looked at once.
template <class Next>
PARAM* depthFirst(const PARAM* object, int classId, Next next,
                  std::unordered_set<const PARAM*>& seen)
{
  // With parents A and B, A is tested first, then everything reached from A, and only then B. The
  // result is therefore the first match in that order, which need not be the nearest one.
  for (PARAM* reached : next(object))
  {
    // Marked before it is tested or entered. An object reached again by a second path can be
    // skipped, because its branch is being searched already or was searched without a match.
    if (!reached || !seen.insert(reached).second)
      continue;
    if (isA(reached, classId))
      return reached;
    if (PARAM* found = depthFirst(reached, classId, next, seen))
      return found;
  }
  return nullptr;
}

template <class Next> PARAM* search(const PARAM* object, int classId, Next next)
{
  if (!object || classId == 0)
    return nullptr;
  // The start object counts as seen, so a loop that leads back to it cannot report it as its own
  // ancestor or descendant.
  std::unordered_set<const PARAM*> seen{object};
  return depthFirst(object, classId, next, seen);
}

std::vector<PARAM*> parentsOf(const PARAM* object)
{
  std::vector<PARAM*> parents;
  for (int n = 0; n < object->ask_num_parents(); ++n)
    parents.push_back(object->ask_nth_parent(n));
  return parents;
}
std::vector<PARAM*> membersOf(const PARAM* object)
{
  return object->ask_member_list();
}

// A start-hole coordinate of the feature (effective value); value is left alone without one.
bool readStartHole(const IFeature* feature, const char* name, double& value)
{
  return GetAttributeValue(feature->GetAttributeByName(UString(name)), value);
}

// Goes on below a match, so nested matches are collected too, and takes the exact class only,
// where the searches above also accept subclasses. The caller must pass a non-null object.
void collect(const PARAM* object, int classId, std::set<PARAM*>& out,
             std::unordered_set<const PARAM*>& seen)
{
  for (PARAM* member : object->ask_member_list())
  {
    if (!member || !seen.insert(member).second)
      continue;
    if (isExactly(member, classId))
      out.insert(member);
    collect(member, classId, out, seen);
  }
}
} // namespace

// Set by constant initialization, hence already null when the constructor of kMediatorAtLoad tests
// it during dynamic initialization.
IFeatureProcessMediator* FeatureProcessMediatorFactory::m_pInstance = nullptr;

FeatureProcessMediatorFactory::FeatureProcessMediatorFactory()
{
  if (!m_pInstance)
    m_pInstance = new FeatureProcessMediator();
}

FeatureProcessMediatorFactory::~FeatureProcessMediatorFactory()
{
  delete m_pInstance;
  // A later GetMediator finds null here instead of a pointer to the deleted mediator.
  m_pInstance = nullptr;
}

IFeatureProcessMediator* FeatureProcessMediatorFactory::GetMediator()
{
  // With a checking level of 0 the null goes to the caller without a report.
  if (MACH__checking_level > 0 && m_pInstance == nullptr)
    ERROR_assertion_failed(__FILE__, __LINE__, "%s", "m_pInstance != nullptr");
  return m_pInstance;
}

namespace
{
// The mediator lives from the library's load to its unload.
const FeatureProcessMediatorFactory kMediatorAtLoad;
} // namespace

// The search starts at the parents, so a feature process group is not inside a feature process
// unless it lies below another one.
bool FeatureProcessMediator::IsInsideFeatureProcess(const PARAM* group) const
{
  return FindAncestorOfClass(group, FeatureGroupClasses::FeatureProcessGeometryClassId()) !=
         nullptr;
}

// True means only that the rules apply, not that the parenting is allowed. A geometry group put
// under a group inside a feature process gives true here and is then refused by CanAcceptChild.
bool FeatureProcessMediator::IsParentingMediated(const PARAM* group, const PARAM* object) const
{
  if (!group || !object || !isA(group, NCGEOM::ThisClassId))
    return false;
  const int processGroup = FeatureGroupClasses::FeatureProcessGeometryClassId();
  if (IsInsideFeatureProcess(group))
  {
    if (isA(object, NCGEOM::ThisClassId))
      return true;
    if (!isA(object, OPR::ThisClassId))
      return false;
    if (isA(group, MILL_bnd::ThisClassId) &&
        (isA(object, PMOP_fc::ThisClassId) || isA(object, PMOP_cv::ThisClassId)))
      return true;
    if (isA(object, WEOP::ThisClassId) &&
        (isA(group, WEDM_int::ThisClassId) || isA(group, WEDM_ext::ThisClassId)))
      return true;
    return isBoundaryDrivenContouring(object);
  }
  // Comes before the test of the group's own class, so a feature process offered to another
  // feature process gives false here and never reaches the distribution manager.
  if (isExactly(object, processGroup))
    return isExactly(group, TURN_bnd::ThisClassId);
  if (!isExactly(group, processGroup))
    return false;
  return GeometryDistributionManager::GetInstance()->CanHandle(const_cast<PARAM*>(object));
}

bool FeatureProcessMediator::CanAcceptChild(const PARAM* group, const PARAM* object,
                                            UString& reason) const
{
  // Cleared first so that no text of an earlier call remains. Only the refusal of face and cavity
  // milling under a boundary group fills it; the other refusals leave it empty.
  reason = UString();
  if (!group || !object || !isA(group, NCGEOM::ThisClassId))
    return false;
  const auto* operation = dynamic_cast<const OPR*>(object);
  // The static cast relies on the NCGEOM test above. Objects that are not operations skip this
  // check.
  if (operation &&
      NCGeometryValidationUtils::IsTrimBoundaryContact(static_cast<const NCGEOM*>(group)) &&
      !OperationValidationUtils::DoesOprSupportContactTrim(operation))
    return false;
  const int processGroup = FeatureGroupClasses::FeatureProcessGeometryClassId();
  if (IsInsideFeatureProcess(group))
  {
    if (isA(object, NCGEOM::ThisClassId) || !operation)
      return false;
    if (isA(group, MILL_bnd::ThisClassId) &&
        (isA(object, PMOP_fc::ThisClassId) || isA(object, PMOP_cv::ThisClassId)))
    {
      // The feature process gives a boundary group its boundaries from the features; a face or
      // cavity milling operation under it would take them as its part boundaries.
      reason = UString::Format("%s operation cannot inherit part boundaries.",
                               operation->ask_name_of_type());
      return false;
    }
    // The group's features must agree on one start hole before a wire-EDM operation may go under
    // an interior or exterior group.
    if (isA(object, WEOP::ThisClassId) &&
        (isA(group, WEDM_int::ThisClassId) || isA(group, WEDM_ext::ThisClassId)))
      return StartHolesAgree(group);
    return isBoundaryDrivenContouring(object);
  }
  if (isExactly(object, processGroup))
  {
    if (!isExactly(group, TURN_bnd::ThisClassId))
      return false;
    // A feature process under a turning boundary may hold lathe work only.
    const auto* features = dynamic_cast<const FeatureGeometry*>(object);
    if (!features)
      return false;
    std::vector<tag_t> operations;
    features->GetOperations(operations);
    // A feature process without operations passes. A tag that does not lead to an operation
    // refuses the whole process, since its kind of work cannot be told.
    for (const tag_t tag : operations)
    {
      const auto* member = dynamic_cast<const OPR*>(OM_ask_object_of_tag(tag));
      if (!member)
        return false;
      // The two classes pass by exact class whatever their type code; another operation needs the
      // turning type code.
      if (!isExactly(member, UDLOP::ThisClassId) && !isExactly(member, LMCOP::ThisClassId) &&
          OPR_ask_type(member) != kTurningOperationType)
        return false;
    }
    return true;
  }
  if (!isExactly(group, processGroup))
    return false;
  GeometryDistributionManager* distribution = GeometryDistributionManager::GetInstance();
  auto*                        receiver     = const_cast<PARAM*>(object);
  if (!distribution->CanHandle(receiver))
    return false;
  // A feature process never goes below another one.
  if (FindDescendantOfClass(object, processGroup))
    return false;
  // The class id has matched by now, but the distribution needs the FeatureGeometry interface, so
  // a group that fails this cast is refused.
  auto* processFeatures = dynamic_cast<FeatureGeometry*>(const_cast<PARAM*>(group));
  return processFeatures && distribution->CanDistribute(processFeatures, receiver);
}

bool FeatureProcessMediator::StartHolesAgree(const PARAM* group) const
{
  if (MACH__checking_level > 0 && group == nullptr)
    ERROR_assertion_failed(__FILE__, __LINE__, "%s", "from_group != nullptr");
  if (!group)
    return false;
  tag_t setTag = NULL_TAG;
  // Without feature data there are no start holes that could differ, so the group agrees.
  if (!group->ask_eid_value(CamHost::kParamFeatureGeometryData, &setTag) || setTag == NULL_TAG)
    return true;
  const auto* set = Schema::GetInterface<IFeatureSet>(TAG_ask_pointer_of_tag(setTag));
  if (!set)
    return true;
  // Null entries are dropped so that the first one left can serve as the reference; the empty test
  // below must stay ahead of front().
  std::vector<IFeature*> features;
  for (IFeature* feature : set->GetFeatures())
    if (feature)
      features.push_back(feature);
  if (features.empty())
    return true;
  return HaveSameStartHolePosition(features.front(), features);
}

// The reference is expected to be the first entry too: the loop starts at index 1 and leaves entry
// 0 uncompared. Fewer than two features always agree when there is a reference.
bool FeatureProcessMediator::HaveSameStartHolePosition(const IFeature*               reference,
                                                       const std::vector<IFeature*>& features) const
{
  if (!reference)
    return false;
  if (features.size() < 2)
    return true;
  double     referenceX = 0.0;
  double     referenceY = 0.0;
  const bool readX      = readStartHole(reference, "START_HOLE_POS_X", referenceX);
  const bool readY      = readStartHole(reference, "START_HOLE_POS_Y", referenceY);
  // A feature without start-hole values counts as starting at the origin, as the reference does,
  // so the answer does not depend on the order of the list.
  for (std::size_t i = 1; i < features.size(); ++i)
  {
    const IFeature* feature = features[i];
    if (!feature)
      continue;
    double     x     = 0.0;
    double     y     = 0.0;
    const bool gotX  = readStartHole(feature, "START_HOLE_POS_X", x);
    const bool gotY  = readStartHole(feature, "START_HOLE_POS_Y", y);
    const bool anyOf = readX || readY || gotX || gotY;
    // Each axis is compared by itself. With the reference at (10, 5), a feature without values is
    // read as (0, 0) and differs by 10 in X, so the answer is false; swapping the two gives the
    // same. A feature with only one coordinate has 0 for the other.
    if (anyOf && (std::fabs(referenceX - x) > EQ_ask_length_tolerance() ||
                  std::fabs(referenceY - y) > EQ_ask_length_tolerance()))
      return false;
  }
  return true;
}

// Looks at direct members only, not further down, and accepts subclasses, unlike the exact tests
// in CanAcceptChild.
bool FeatureProcessMediator::HasTurningMember(const PARAM* object) const
{
  if (!object)
    return false;
  for (const PARAM* member : object->ask_member_list())
  {
    if (isA(member, TURN_featr::ThisClassId) || isA(member, UDLOP::ThisClassId))
      return true;
    if (isA(member, OPR::ThisClassId) &&
        (OPR_ask_type(static_cast<const OPR*>(member)) == kTurningOperationType ||
         isA(member, LMCOP::ThisClassId)))
      return true;
  }
  return false;
}

bool FeatureProcessMediator::HasMillingBoundaryMember(const PARAM* object) const
{
  if (!object)
    return false;
  for (const PARAM* member : object->ask_member_list())
    if (isA(member, MILL_bnd::ThisClassId))
      return true;
  return false;
}

FBM_geom* FeatureProcessMediator::FindFbmGeomAncestor(const PARAM* object) const
{
  return FeatureGroupClasses::AsFbmGeom(
      FindAncestorOfClass(object, FeatureGroupClasses::FbmGeomClassId()));
}

PARAM* FeatureProcessMediator::FindAncestorOfClass(const PARAM* object, int classId) const
{
  return search(object, classId, parentsOf);
}

PARAM* FeatureProcessMediator::FindDescendantOfClass(const PARAM* object, int classId) const
{
  return search(object, classId, membersOf);
}

// Adds to what the set already holds and does not clear it. The start object itself is not
// collected.
void FeatureProcessMediator::CollectDescendantsOfClass(const PARAM* object, int classId,
                                                       std::set<PARAM*>& out) const
{
  if (!object || classId == 0)
    return;
  std::unordered_set<const PARAM*> seen{object};
  collect(object, classId, out, seen);
}

// Asks the group first, then its first geometry parent, then its direct members. A plain group
// under a WEDM_ext parent gives 4 although its own class says nothing.
int FeatureProcessMediator::GetProcessKind(const PARAM* group) const
{
  if (!group)
    return 0;
  if (isWireEdmClass(group->ClassId()))
    return kWireEdmProcessKind;
  for (int n = 0; n < group->ask_num_parents(); ++n)
  {
    const PARAM* parent = group->ask_nth_parent(n);
    if (isA(parent, NCGEOM::ThisClassId))
    {
      if (isWireEdmClass(parent->ClassId()))
        return kWireEdmProcessKind;
      // Only the first geometry parent counts; further ones are not looked at.
      break;
    }
  }
  for (const PARAM* member : group->ask_member_list())
    if (member && isWireEdmClass(member->ClassId()))
      return kWireEdmProcessKind;
  return 0;
}
} // namespace Vorn::Cam
