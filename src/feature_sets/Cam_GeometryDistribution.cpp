/*
 * Passes the faces of a feature group to a receiving object through one handler chosen by class.
 * The manager walks its list, and the first handler whose CanHandle accepts the receiver gives the
 * answer; its refusal is final and no later handler is tried. Area milling and surface contouring
 * store face tags with NCGEOM_set_camgeom, the boundary handlers leave the work to an engine they
 * own, and the other two only report success. A static initializer at the end fills the shared
 * list, so requests made earlier find no handler.
 */
#include "feature_sets/Cam_GeometryDistribution.h"

#include "cam/GeometryGroups.h"
#include "engine/DBC.h"
#include "feature_sets/Cam_FeatureBoundaryEngine.h"
#include "feature_sets/Cam_FeatureBoundaryUtils.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IGeometry.h"
#include "kernel/vk.h"
#include "om/ClassRegistrant.h"
#include "sys/Tolerance.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace Vorn::Cam
{
using FeatureBoundaryUtils::GetInfoString;
using FeatureBoundaryUtils::PrintInfo;
using namespace CamHost;

namespace
{
// Compares the class id itself, so a subclass fails. Null gives false, which lets CanHandle take a
// null receiver.
bool isExactly(const PARAM* object, int classId)
{
  return object && object->ClassId() == classId;
}
bool isOfClass(const PARAM* object, int classId)
{
  return object && OM::IsSubClass(object->ClassId(), classId);
}
// Only statuses 0 and 1 count as present; a null object is given -1 and so yields false.
bool present(const PARAM* object, int index)
{
  const int status = object ? object->ask_param_status(index) : -1;
  return status == 0 || status == 1;
}
// For unit directions this is 0 when they agree, about 1.414 at a right angle and 2 when opposed,
// so a small tolerance also tells a direction from its reverse.
double distance(const double a[3], const double b[3])
{
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Every face of every feature of the group, in feature order.
std::vector<tag_t> allFaces(const FeatureGeometry* group)
{
  std::vector<IGeometry*> features;
  group->GetFeatures(features);
  std::vector<tag_t> faces;
  // One vector goes to each feature in turn, so the result depends on GetFaces adding to it; null
  // features are passed over.
  for (const IGeometry* feature : features)
    if (feature)
      feature->GetFaces(faces);
  return faces;
}

// A receiver that no handler claims gets false from the manager, so claiming these turns "nothing
// to do" into success.
class CylindricalGeometryDistributor final : public IDistributionHandler
{
public:
  bool CanHandle(PARAM* receiver) override
  {
    return isExactly(receiver, CylindricalGeometry::ThisClassId) ||
           isOfClass(receiver, FeatureOperation::ThisClassId);
  }
  // Feature operations take their features from the group itself.
  bool Distribute(FeatureGeometry*, PARAM*) override { return true; }
  bool CanDistribute(FeatureGeometry* group, PARAM* receiver) override
  {
    return group && receiver && CanHandle(receiver);
  }
};

class MillAreaDistributor final : public IDistributionHandler
{
public:
  bool CanHandle(PARAM* receiver) override { return isExactly(receiver, MILL_area::ThisClassId); }
  bool Distribute(FeatureGeometry* group, PARAM* area) override
  {
    // Either kind of geometry already there counts as done: the call gives true without a message
    // or a change.
    if (NCGEOM_has_geom_of_type(area, kParamCutArea) || NCGEOM_has_geom_of_type(area, kParamWalls))
      return true;
    PrintInfo(GetInfoString(1), area ? area->GetName().utf8() : "");
    // Plain runs only when Split gives false, which includes the case where Split sorted the faces
    // but could store neither list.
    const bool done = Split(group, area) || Plain(group, area);
    PrintInfo("%s", GetInfoString(done ? 2 : 3));
    return done;
  }
  bool CanDistribute(FeatureGeometry* group, PARAM* receiver) override
  {
    // Wider than CanHandle, since subclasses pass. The manager asks CanHandle first, so through it
    // only the exact class gets this far.
    return group && receiver && isOfClass(receiver, MILL_area::ThisClassId);
  }

private:
  // Sorts faces into floors and walls by comparing their normals with one direction common to the
  // area's operations. The checks on the operations come before the first write, so giving up
  // there leaves the area untouched for Plain.
  static bool Split(FeatureGeometry* group, PARAM* area)
  {
    auto* areaGroup = dynamic_cast<MILL_area*>(area);
    if (!group || !areaGroup)
      return false;
    std::vector<OPR*> operations;
    for (OPR* op = areaGroup->ask_next_opr(nullptr); op; op = areaGroup->ask_next_opr(op))
      operations.push_back(op);
    // Without operations there is no axis to measure the normals against.
    if (operations.empty())
      return false;
    double reference[3] = {0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < operations.size(); ++i)
    {
      OPR*   op   = operations[i];
      int    kind = 0;
      double direction[3];
      if (!OPR_ask_axis(op, &kind, direction) || kind != 3)
        return false;
      if (present(op, kParamToolAxisType))
      {
        // Types 0, 1 and 3 go on. Type 1 must also yield an axis object other than NULL_TAG if
        // that parameter is present; an operation without the type parameter skips these tests.
        const int type = op->ask_int_value(kParamToolAxisType);
        if (type != 0 && type != 1 && type != 3)
          return false;
        tag_t object = NULL_TAG;
        if (type == 1 && present(op, kParamToolAxisObject) &&
            (!op->ask_eid_value(kParamToolAxisObject, &object) || object == NULL_TAG))
          return false;
      }
      if (!exactClasses().count(op->ClassId()))
        return false;
      // The first operation sets the reference and later ones are held against it. Axes (0,0,1)
      // and (0,0,1) differ by 0 and pass; (1,0,0) as the second differs by about 1.414, so with a
      // small tolerance the whole split is given up.
      if (i == 0)
        std::copy(direction, direction + 3, reference);
      else if (distance(direction, reference) > EQ_ask_length_tolerance())
        return false;
    }
    // For type 3 on the first operation, the Z axis of the group's first feature replaces the
    // reference. If that feature is missing or gives no axis, the operation's own direction stays
    // in use.
    if (present(operations.front(), kParamToolAxisType) &&
        operations.front()->ask_int_value(kParamToolAxisType) == 3)
    {
      std::vector<IFeature*> features;
      group->GetFeatures(features);
      Math::Vector3 z;
      if (!features.empty() && features.front() && features.front()->GetAxisZ(z))
        std::copy(z.Data(), z.Data() + 3, reference);
    }
    std::vector<IGeometry*> features;
    group->GetFeatures(features);
    std::vector<tag_t> floors, walls;
    for (const IGeometry* feature : features)
    {
      std::vector<tag_t> faces;
      if (feature)
        feature->GetFaces(faces);
      for (const tag_t face : faces)
      {
        double normal[3];
        // With reference (0,0,1) and a small tolerance, a planar face with normal (0,0,1) is a
        // floor. Normals (1,0,0) and (0,0,-1) lie about 1.414 and 2 away and make walls, as does a
        // face without a planar normal.
        if (VK_get_planar_face_normal(face, normal) &&
            distance(normal, reference) <= EQ_ask_number_tolerance())
          floors.push_back(face);
        else
          walls.push_back(face);
      }
    }
    bool set = false;
    // The call stands left of the || so that it is made whatever set holds, and a success with the
    // floors survives a failure with the walls.
    if (!floors.empty())
      set = NCGEOM_set_camgeom(area, kParamCutArea, floors) || set;
    if (!walls.empty())
      set = NCGEOM_set_camgeom(area, kParamWalls, walls) || set;
    return set;
  }

  static bool Plain(FeatureGeometry* group, PARAM* area)
  {
    if (!group || !dynamic_cast<MILL_area*>(area))
      return false;
    const std::vector<tag_t> faces = allFaces(group);
    return !faces.empty() && NCGEOM_set_camgeom(area, kParamCutArea, faces);
  }

  // Face milling and planar milling, compared by exact class.
  static const std::set<int>& exactClasses()
  {
    static const std::set<int> classes = {PMOP_fc::ThisClassId, PMOP_pm::ThisClassId};
    return classes;
  }
};

class MillBoundaryDistributor final : public IDistributionHandler
{
public:
  // The manager keeps the plain pointer, so an instance must outlive all use of the manager; one
  // on the stack would leave a dangling entry.
  MillBoundaryDistributor()
  {
    GeometryDistributionManager::GetInstance()->AddHandler(this);
    m_engine.reset(FeatureBoundaryUtils::CreateMillBoundaryEngine());
  }
  bool CanHandle(PARAM* receiver) override { return isExactly(receiver, MILL_bnd::ThisClassId); }
  bool Distribute(FeatureGeometry* group, PARAM* receiver) override
  {
    DBC_REQUIRE(m_engine != nullptr, "m_pEngine != NULL");
    return m_engine && m_engine->Generate(group, receiver);
  }
  bool CanDistribute(FeatureGeometry* group, PARAM* receiver) override
  {
    if (!group || !isExactly(receiver, MILL_bnd::ThisClassId))
      return false;
    // One active member derived from PMOP_fc or PMOP_cv bars the whole group; a group without
    // active members passes.
    for (const PARAM* member : dynamic_cast<NCGRP*>(receiver)->ask_active_member_list())
      if (isOfClass(member, PMOP_fc::ThisClassId) || isOfClass(member, PMOP_cv::ThisClassId))
        return false;
    return true;
  }

private:
  std::unique_ptr<IFeatureBoundaryEngine> m_engine;
};

class SurfaceContouringDistributor final : public IDistributionHandler
{
public:
  bool CanHandle(PARAM* receiver) override { return isExactly(receiver, SCOPR::ThisClassId); }
  bool Distribute(FeatureGeometry* group, PARAM* operation) override
  {
    if (NCGEOM_has_geom_of_type(operation, kParamCutArea))
      return true;
    PrintInfo(GetInfoString(1), operation ? operation->GetName().utf8() : "");
    const bool done = Apply(group, operation);
    PrintInfo("%s", GetInfoString(done ? 2 : 3));
    return done;
  }
  bool CanDistribute(FeatureGeometry* group, PARAM* receiver) override
  {
    return group && receiver && isOfClass(receiver, SCOPR::ThisClassId);
  }

private:
  static bool Apply(FeatureGeometry* group, PARAM* operation)
  {
    if (!group)
      return false;
    DBC_REQUIRE(operation != nullptr, "pReceiver != NULL");
    auto* contouring = dynamic_cast<SCOPR*>(operation);
    if (!contouring)
      return false;
    const int kind    = SCOPR_ask_kind(contouring);
    const int dpmType = SCOPR_ask_dpm_type(contouring);
    DBC_REQUIRE(dpmType != DPM_type_none, "dpmType != DPM_type_none");
    // Kind 210 passes with any dpmType other than none, kind 211 only with the four listed. So 211
    // with 35 goes on to the faces, while 211 with 50 gives false and Distribute prints message 3.
    const bool accepted =
        kind == 210 ||
        (kind == 211 && (dpmType == 30 || dpmType == 35 || dpmType == 40 || dpmType == 120));
    if (!accepted)
      return false;
    const std::vector<tag_t> faces = allFaces(group);
    return !faces.empty() && NCGEOM_set_camgeom(operation, kParamCutArea, faces);
  }
};

class TurnContainmentDistributor final : public IDistributionHandler
{
public:
  bool CanHandle(PARAM* receiver) override { return isExactly(receiver, TURN_featr::ThisClassId); }
  // True means only that the receiver is known, not that geometry was stored.
  bool Distribute(FeatureGeometry*, PARAM*) override { return true; }
  bool CanDistribute(FeatureGeometry* group, PARAM* receiver) override
  {
    return group && isExactly(receiver, TURN_featr::ThisClassId);
  }
};

class WedmDistributor final : public IDistributionHandler
{
public:
  // Enters itself in the manager like MillBoundaryDistributor, under the same lifetime rule.
  WedmDistributor()
  {
    GeometryDistributionManager::GetInstance()->AddHandler(this);
    m_engine.reset(FeatureBoundaryUtils::CreateWedmBoundaryEngine());
  }
  bool CanHandle(PARAM* receiver) override
  {
    return isExactly(receiver, WEDM_int::ThisClassId) || isExactly(receiver, WEDM_ext::ThisClassId);
  }
  bool Distribute(FeatureGeometry* group, PARAM* receiver) override
  {
    DBC_REQUIRE(m_engine != nullptr, "m_pEngine != NULL");
    return m_engine && m_engine->Generate(group, receiver);
  }
  bool CanDistribute(FeatureGeometry* group, PARAM* receiver) override
  {
    return group && CanHandle(receiver);
  }

private:
  std::unique_ptr<IFeatureBoundaryEngine> m_engine;
};
} // namespace

// The order of the list is the priority of the handlers. The pointers are not deleted here.
struct GeometryDistributionManager::Handlers
{
  std::vector<IDistributionHandler*> list;
};

GeometryDistributionManager* GeometryDistributionManager::GetInstance()
{
  // The language guarantees that the lambda runs once even if several threads call first. It sets
  // m_handlers before the pointer is handed out, so the other methods use it unchecked.
  static GeometryDistributionManager* manager = []
  {
    auto* made       = new GeometryDistributionManager();
    made->m_handlers = new Handlers();
    return made;
  }();
  return manager;
}

bool GeometryDistributionManager::CanHandle(PARAM* receiver)
{
  return std::any_of(m_handlers->list.begin(), m_handlers->list.end(),
                     [&](IDistributionHandler* h) { return h->CanHandle(receiver); });
}

bool GeometryDistributionManager::Distribute(FeatureGeometry* group, PARAM* receiver)
{
  if (!group || !receiver)
    return false;
  for (IDistributionHandler* handler : m_handlers->list)
    if (handler->CanHandle(receiver))
      return handler->Distribute(group, receiver);
  return false;
}

bool GeometryDistributionManager::CanDistribute(FeatureGeometry* group, PARAM* receiver)
{
  // A null receiver needs no test, as the registered handlers refuse it in CanHandle. A null group
  // does reach the chosen handler, which checks it.
  for (IDistributionHandler* handler : m_handlers->list)
    if (handler->CanHandle(receiver))
      return handler->CanDistribute(group, receiver);
  return false;
}

void GeometryDistributionManager::AddHandler(IDistributionHandler* handler)
{
  // Compared by address, so two objects of one class would both get in and the earlier one would
  // answer.
  if (handler && std::find(m_handlers->list.begin(), m_handlers->list.end(), handler) ==
                     m_handlers->list.end())
    m_handlers->list.push_back(handler);
}

int GeometryDistributionManager::HandlerCount() const
{
  return static_cast<int>(m_handlers->list.size());
}

IDistributionHandler* GeometryDistributionManager::Handler(int index) const
{
  // The range test comes before the cast, which would turn a negative index into a huge unsigned
  // one.
  return index >= 0 && index < HandlerCount() ? m_handlers->list[static_cast<std::size_t>(index)]
                                              : nullptr;
}

void RegisterGeometryDistribution()
{
  static const bool done = []
  {
    // Filled before the handlers exist, since they take their messages from GetInfoString.
    FeatureBoundaryUtils::InitInfoTable();
    GeometryDistributionManager* manager = GeometryDistributionManager::GetInstance();
    // The handlers live for the whole process; the two boundary handlers add themselves.
    manager->AddHandler(new CylindricalGeometryDistributor());
    manager->AddHandler(new MillAreaDistributor());
    new MillBoundaryDistributor();
    manager->AddHandler(new SurfaceContouringDistributor());
    manager->AddHandler(new TurnContainmentDistributor());
    new WedmDistributor();
    return true;
  }();
  (void)done;
}
} // namespace Vorn::Cam

namespace
{
// The handlers and messages are there as soon as the library is loaded.
[[maybe_unused]] const bool kRegistered = (Vorn::Cam::RegisterGeometryDistribution(), true);
} // namespace
