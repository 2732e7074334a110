// The in-process situation of a calculation: the machining feature and operation behind an
// in-process feature, the operation's settings that change the volume, its blank, and the frames
// a feature is machined in.
#include "volumes/Cam_VolumeCalculatorBase.h"

#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "engine/DBC.h"
#include "fbm/Diagnostics.h"
#include "fbm/QivValues.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_BossAdapter.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_GrooveAdapter.h"
#include "foundation/Cam_HoleAdapter.h"
#include "foundation/Cam_IBackHole.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IFeatureThread.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/schema/Schema.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "part/Toler.h"
#include "sys/Error.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <cmath>

namespace Vorn::Cam
{
namespace
{
constexpr int kIpwTypeIndex          = 351;
constexpr int kControlPointIndex     = 7477;
constexpr int kInterferenceModeIndex = 7478;
constexpr int kOffsetIndex           = 7495;
constexpr int kBlankGeometryIndex    = 3001;
constexpr int kSolidEntityType       = 70;

IInProcessFeature* asInProcess(IFeature* feature)
{
  return dynamic_cast<IInProcessFeature*>(feature);
}

HoleDrilling* asDrilling(OPR* operation)
{
  return dynamic_cast<HoleDrilling*>(operation);
}

// Gives 0 when the feature is not in-process, has no operation or the value cannot be read, so
// both mode tests below then answer false.
int interferenceMode(IFeature* feature)
{
  IInProcessFeature* inProcess = asInProcess(feature);
  OPR*               operation = inProcess ? inProcess->GetOperation() : nullptr;
  int                mode      = 0;
  if (!operation || !operation->ask_int_value(kInterferenceModeIndex, &mode))
    return 0;
  return mode;
}

// The name is held in a thread-local string so that the pointer outlives the call. The next call
// on the same thread overwrites it, so two results must not be used in one log line.
const char* operationName(const OPR* operation)
{
  static thread_local std::string name;
  name = operation ? operation->GetName().str() : std::string();
  return name.c_str();
}
} // namespace

// Modes 2 and 3 pass here, modes 1 and 3 in IsInterruptedHoleOperation, so mode 3 satisfies both.
bool UsesHoleSegments(IFeature* feature)
{
  const int mode = interferenceMode(feature);
  return mode == 2 || mode == 3;
}

bool IsInterruptedHoleOperation(IFeature* feature)
{
  const int mode = interferenceMode(feature);
  return mode == 1 || mode == 3;
}

// A null pointer or an object that is no IFeature gives false as well, so false does not prove
// that the feature is a thread.
bool IsNonThreadFeature(IInProcessFeature* feature)
{
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  return asFeature && !Schema::GetInterface<IFeatureThread>(asFeature->GetBaseOMObject());
}

IMachiningFeature* VolumeCalculatorBase::getMachiningFeature(IFeature* feature) const
{
  if (!feature)
    return nullptr;
  IInProcessFeature* inProcess = asInProcess(getFeature());
  return inProcess ? inProcess->GetFeature() : nullptr;
}

bool VolumeCalculatorBase::getMachiningFeatureValue(IInProcessFeature* feature, const UString& name,
                                                    double& value)
{
  auto* machining = feature ? dynamic_cast<IFeature*>(feature->GetFeature()) : nullptr;
  return machining && GetAttributeValue(machining->GetAttributeByName(name), value);
}

// A result of 0 may be a stored 0 or stand for a null operation or an unreadable value; callers
// cannot tell these apart.
int VolumeCalculatorBase::getIpwType(const OPR* operation)
{
  int type = 0;
  return operation && operation->ask_int_value(kIpwTypeIndex, &type) ? type : 0;
}

int VolumeCalculatorBase::getControlPointOption(IInProcessFeature* feature)
{
  OPR* operation = feature ? feature->GetOperation() : nullptr;
  int  option    = 0;
  return operation && operation->ask_int_value(kControlPointIndex, &option) ? option : 0;
}

double VolumeCalculatorBase::getOperationOffset(const OPR* operation)
{
  DBC_REQUIRE(operation != nullptr);
  double offset = 0.0;
  return operation && operation->ask_double_value(kOffsetIndex, &offset) ? offset : 0.0;
}

bool VolumeCalculatorBase::usesModelDepth(IInProcessFeature* feature)
{
  const HoleDrilling* drilling = feature ? asDrilling(feature->GetOperation()) : nullptr;
  return drilling && drilling->UsesModelDepth();
}

// An empty role name counts as none: the result is false although name has been overwritten.
bool VolumeCalculatorBase::getOperationGeometryRole(IInProcessFeature* feature, UString& name)
{
  const HoleDrilling* drilling = feature ? asDrilling(feature->GetOperation()) : nullptr;
  if (!drilling)
    return false;
  name = drilling->AskGeometryRole();
  return !name.empty();
}

// No adapter is made when usesModelDepth holds or the operation names no geometry role. A null
// result is therefore an ordinary case, which getFeatureCsys tests for.
std::unique_ptr<HoleAdapter> VolumeCalculatorBase::createHoleAdapter(IInProcessFeature* feature)
{
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  if (!asFeature || usesModelDepth(feature))
    return nullptr;
  UString role;
  if (!getOperationGeometryRole(feature, role))
    return nullptr;
  return std::make_unique<HoleAdapter>(asFeature, role);
}

// Reports without stopping: a predecessor whose geometry is not generated gets a diagnostic of its
// own, and the result is still true. False means a null feature.
bool VolumeCalculatorBase::checkInterferingPredecessors(IInProcessFeature* feature)
{
  if (!feature)
    return false;
  std::vector<IInProcessFeature*> predecessors;
  GetInterferingPredecessors(predecessors);
  for (IInProcessFeature* predecessor : predecessors)
    if (predecessor && predecessor->GetGeometryStatus() == FTR_GEOMETRY_NOT_GENERATED)
      addDiagnostic(dynamic_cast<IFeature*>(predecessor), 2, 3935040);
  return true;
}

// Statuses 0 and 3 let the calculation go on. Statuses 2 and 4 fail with a diagnostic on the
// calculator's own feature, not on the record tested. Other statuses, and an object that is no
// NCFEAT, fail silently.
bool VolumeCalculatorBase::checkMachiningFeatureStatus(IMachiningFeature* feature) const
{
  auto* record = dynamic_cast<NCFEAT*>(feature);
  if (!record)
    return false;
  switch (static_cast<int>(record->GetStatus()))
  {
  case 0:
  case 3:
    return true;
  case 2:
    addDiagnostic(getFeature(), 0, 3935064);
    return false;
  case 4:
    addDiagnostic(getFeature(), 0, 3935063);
    return false;
  default:
    return false;
  }
}

// The result is true on both paths; a missing program only leads to a diagnostic.
bool VolumeCalculatorBase::checkSetup(IFeature* feature) const
{
  IInProcessFeature* inProcess = asInProcess(getFeature());
  OPR*               operation = inProcess ? inProcess->GetOperation() : nullptr;
  if (!operation)
    return true;
  // The setup's null program group is the one group of its kind: the operation is filed in no
  // program when that group is its program parent.
  if (dynamic_cast<const NCGRP_null*>(operation->ask_nth_parent(SETUP_program_view)))
    addDiagnostic(feature, 2, 3935065);
  return true;
}

// Exactly one blank is accepted. With none, the gap is logged and, where a diagnostics logger
// exists, reported, and NULL_TAG comes back. With two or more an error is raised, as nothing here
// could choose between them.
tag_t VolumeCalculatorBase::getOperationBlank(OPR* operation) const
{
  if (!operation)
  {
    log("No operation defined for feature");
    return NULL_TAG;
  }
  const std::vector<tag_t> blanks =
      operation->GetGeometry(kBlankGeometryIndex, kSolidEntityType, -1);
  if (blanks.empty())
  {
    log("No IPW defined for operation %s, feature bodies can only be adjuested locally",
        operationName(operation));
    if (Mfg::Core::IDiagnosticsLogger* logger = Mfg::Core::Diagnostics::GetLogger())
      logger->LogDiagnostic(operation, 2, 3935037, true);
    return NULL_TAG;
  }
  if (blanks.size() > 1)
    ERROR_RAISE(3935038,
                "More than 1 blank defined for operation %s, can not calculate an inprocess "
                "feature volume",
                operationName(operation));
  return blanks.front();
}

// Only the first of the feature's operations is asked for its blank. The error raised over several
// blanks is not caught here.
tag_t VolumeCalculatorBase::getBlankBody(IFeature* feature) const
{
  std::vector<tag_t> operations;
  if (auto* record = dynamic_cast<NCFEAT*>(feature))
    record->GetOperations(operations);
  auto*       first = operations.empty() ? nullptr : OM::TagToTypedPointer<OPR>(operations.front());
  const tag_t blank = first ? getOperationBlank(first) : NULL_TAG;
  const tag_t body  = blank != NULL_TAG ? GetKernelBodyOfSolid(blank) : NULL_TAG;
  if (body == NULL_TAG)
    log("No blank available for feature");
  return body;
}

// The matrix holds the axes row by row: entries 0 to 2 are X, 3 to 5 are Y and 6 to 8 are Z. The
// outputs stay untouched when the object is no CSYSTEM.
bool VolumeCalculatorBase::getMcs(tag_t object, Math::Point3& origin, Math::Vector3& x,
                                  Math::Vector3& y, Math::Vector3& z)
{
  auto* csys = OM::TagToTypedPointer<CSYSTEM>(object);
  if (!csys)
    return false;
  double matrix[9];
  csys->GetMatrix(matrix);
  origin = csys->GetOrigin();
  x      = Math::Vector3(matrix[0], matrix[1], matrix[2]);
  y      = Math::Vector3(matrix[3], matrix[4], matrix[5]);
  z      = Math::Vector3(matrix[6], matrix[7], matrix[8]);
  return true;
}

tag_t VolumeCalculatorBase::getMcsTransform(tag_t object)
{
  Math::Point3  origin;
  Math::Vector3 x, y, z;
  if (!getMcs(object, origin, x, y, z))
    return NULL_TAG;
  const double o[3]  = {origin[0], origin[1], origin[2]};
  const double ax[3] = {x[0], x[1], x[2]}, ay[3] = {y[0], y[1], y[2]}, az[3] = {z[0], z[1], z[2]};
  return createTransform(o, ax, ay, az);
}

// A boss is measured on the machining feature, a hole through the adapter from createHoleAdapter.
// On false, diameter and depth may already have been written and must not be used; csys is set
// only after the reads have succeeded.
bool VolumeCalculatorBase::getFeatureCsys(IInProcessFeature* feature, double& diameter,
                                          double& depth, CSYS_s& csys)
{
  DBC_REQUIRE(feature != nullptr);
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  if (!asFeature)
    return false;
  Math::Point3  origin(0.0, 0.0, 0.0);
  Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0), z(0.0, 0.0, 1.0);
  const bool    differs = feature->GetSenseStatus() != feature->GetDefaultSense();
  BossAdapter   bossView(asFeature);
  if (bossView.GetBoss())
  {
    auto* machining = dynamic_cast<IFeature*>(getMachiningFeature(asFeature));
    if (!machining)
      return false;
    BossAdapter   machiningBoss(machining);
    IFeatureBoss* boss = machiningBoss.GetBoss();
    if (!boss || !machiningBoss.GetLocation(origin, x, y, z) ||
        !GetAttributeValue(boss->GetDiameter(), diameter) ||
        !GetAttributeValue(boss->GetHeight(), depth))
      return false;
    csys = CSYSUtils::MakeCsys(origin, x, y);
    if (differs)
      csys = CSYSUtils::OffsetCsys(csys, depth);
    return true;
  }
  std::unique_ptr<HoleAdapter> adapter = createHoleAdapter(feature);
  IFeatureHole*                hole    = adapter ? adapter->GetHole() : nullptr;
  if (!hole || !adapter->GetLocation(origin, x, y, z) ||
      !GetAttributeValue(hole->GetDiameter(), diameter) || !hole->GetDepthValue(depth))
    return false;
  csys            = CSYSUtils::MakeCsys(origin, x, y);
  const bool back = Schema::GetInterface<IBackHole>(asFeature->GetBaseOMObject()) != nullptr &&
                    asFeature->CanFlipDirection();
  // The frame is offset when exactly one of differs and back holds; when both do, they cancel out.
  // With depth 20, a hole that is no back hole keeps its origin in the default sense and is offset
  // by 20 in the other.
  if (!((!differs && !back) || (differs && back)))
    csys = CSYSUtils::OffsetCsys(csys, depth);
  return true;
}

namespace
{
bool differs(const Math::Vector3& a, const Math::Vector3& b)
{
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a[i] - b[i]) > 1e-6)
      return true;
  return false;
}

Math::Vector3 negated(const Math::Vector3& v)
{
  return Math::Vector3(-v[0], -v[1], -v[2]);
}
} // namespace

// The axes are read back and set again because origin and axes are written together. A feature
// without a coordinate system is refused rather than given the default axes.
bool VolumeCalculatorBase::moveFeatureOrigin(IFeature* feature, const Math::Point3& point)
{
  if (!feature || !feature->GetCoordinateSystem())
    return false;
  Math::Point3  origin = point;
  Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
  if (!feature->GetAxisX(x) || !feature->GetAxisY(y))
    return false;
  return feature->SetCoordinateSystem(origin, x, y);
}

bool VolumeCalculatorBase::copyCsysToFeature(tag_t csysObject, IFeature* feature)
{
  Math::Point3  origin;
  Math::Vector3 x, y, z;
  if (!feature || !getMcs(csysObject, origin, x, y, z))
    return false;
  return feature->SetCoordinateSystem(origin, x, y);
}

bool VolumeCalculatorBase::setFeatureAxes(const Math::Vector3& x, const Math::Vector3& y,
                                          IFeature* feature)
{
  Math::Point3 origin;
  if (!feature || !feature->GetCoordinateSystem() || !feature->GetPosition(origin))
    return false;
  Math::Vector3 ax = x, ay = y;
  return feature->SetCoordinateSystem(origin, ax, ay);
}

bool VolumeCalculatorBase::setFeatureCsysFromEngine(const QivCSys& csys, IFeature* feature)
{
  if (!feature)
    return false;
  // Only the origin is divided by the length scale; directions carry no length. For X = (1, 0, 0)
  // and Z = (0, 0, 1), Y becomes (0, -1, 0), and X x Y is (0, 0, -1).
  const double  s = getLengthScale();
  const QivXYZ& o = csys.getOrigin();
  const QivXYZ& x = csys.getXDirection();
  const QivXYZ& z = csys.getZDirection();
  Math::Point3  origin(o.x / s, o.y / s, o.z / s);
  Math::Vector3 ax(x.x, x.y, x.z);
  // Y = X x Z: the feature's Z (X x Y) is then the engine's Z reversed.
  Math::Vector3 ay(x.y * z.z - x.z * z.y, x.z * z.x - x.x * z.z, x.x * z.y - x.y * z.x);
  return feature->SetCoordinateSystem(origin, ax, ay);
}

void VolumeCalculatorBase::alignFeatureToMcs(OPR* operation, CSYS_s& csys) const
{
  auto* record = dynamic_cast<NCFEAT*>(getFeature());
  DBC_REQUIRE(record != nullptr);
  if (!record)
    return;
  auto*         feature = static_cast<IFeature*>(record);
  tag_t         mcs     = NULL_TAG;
  Math::Point3  origin;
  Math::Vector3 mx, my, mz, z;
  // A dot product below -1e-6 means the two Z axes are more than 90 degrees apart; perpendicular
  // axes leave the feature as it is. The order matters, since mcs and both axes must have been
  // read before they are compared.
  if (feature->CanFlipDirection() && operation && operation->ask_eid_value(59, &mcs) &&
      getMcs(mcs, origin, mx, my, mz) && feature->GetAxisZ(z) &&
      z[0] * mz[0] + z[1] * mz[1] + z[2] * mz[2] < -1e-6)
    feature->FlipDirection(false);
  // The position is read after the possible flip, so csys gets the place the feature has now. Its
  // axes still come from the csys passed in, and so does the origin if the read fails.
  Math::Point3 position = csys.origin;
  if (!feature->GetPosition(position))
    position = csys.origin;
  csys = CSYSUtils::MakeCsys(position, CSYS_ask_x_direction(csys), CSYS_ask_y_direction(csys));
}

// Measures how far the machining feature's reference point lies ahead of the own origin along the
// own Z, records that as ControlPointOffset and moves the own origin to the point. False means
// that nothing was changed.
bool VolumeCalculatorBase::inferControlPointOffset(IInProcessFeature* feature) const
{
  auto* own       = dynamic_cast<IFeature*>(feature);
  auto* machining = feature ? dynamic_cast<IFeature*>(feature->GetFeature()) : nullptr;
  if (!own || !machining || getControlPointOption(feature) != 1)
    return false;
  Math::Point3  ownPosition, position;
  Math::Vector3 ownZ, z;
  if (!own->GetPosition(ownPosition) || !own->GetAxisZ(ownZ) || !machining->GetPosition(position))
    return false;
  // A reversed feature is referred to the far end, one depth back along Z. With the machining
  // feature at z = 10, Z up and depth 10, the point is at z = 0; an own origin at z = 4 with Z
  // down then gets the offset (0 - 4) * -1 = 4.
  if (feature->IsReversed())
  {
    const auto*  asFeature = dynamic_cast<const Feature*>(machining);
    const double depth     = asFeature ? asFeature->GetFeatureDepth() : 0.0;
    if (std::fabs(depth) > 1e-6)
    {
      if (!machining->GetAxisZ(z))
        return false;
      for (int i = 0; i < 3; ++i)
        position[i] -= depth * z[i];
    }
  }
  double offset = 0.0;
  for (int i = 0; i < 3; ++i)
    offset += (position[i] - ownPosition[i]) * ownZ[i];
  // A point at or behind the own origin gives no offset. This also ends a repeated call, because
  // once the origin has been moved to the point the distance is zero.
  if (offset <= 1e-6)
    return false;
  if (IAttribute* attribute = own->GetAttributeByName("ControlPointOffset"))
    SetDoubleAttributeValue(attribute, offset);
  else if (auto* asFeature = dynamic_cast<Feature*>(own))
    asFeature->AddAttributeDoubleValue("ControlPointOffset", false, offset);
  moveFeatureOrigin(own, position);
  return true;
}

bool VolumeCalculatorBase::isDirectionChanged(IInProcessFeature* feature) const
{
  auto* own       = dynamic_cast<IFeature*>(feature);
  auto* machining = feature ? dynamic_cast<IFeature*>(feature->GetFeature()) : nullptr;
  if (!own || !machining)
    return false;
  // A reversal counts only when the machining feature can be flipped; the expected axes are then
  // turned before they are compared.
  const bool    turn = machining->CanFlipDirection() && feature->IsReversed();
  Math::Vector3 ownZ(0.0, 0.0, 1.0), ownX(1.0, 0.0, 0.0), z(0.0, 0.0, 1.0), x(1.0, 0.0, 0.0);
  own->GetAxisZ(ownZ);
  // This type is compared in X as well as Z, with the expected frame taken from the groove
  // adapter. If no adapter is created, the starting values X = (1, 0, 0) and Z = (0, 0, 1) stand.
  // Negating X and Z together is a half turn about Y, so the frame stays right-handed.
  if (own->GetType() == UString("ZQGROOVE"))
  {
    std::unique_ptr<GrooveAdapter> groove = GrooveAdapter::CreateAdapter(machining);
    Math::Point3                   origin;
    Math::Vector3                  y;
    if (groove)
      groove->GetLocation(origin, x, y, z);
    own->GetAxisX(ownX);
    if (turn)
    {
      x = negated(x);
      z = negated(z);
    }
    return differs(ownX, x) || differs(ownZ, z);
  }
  machining->GetAxisZ(z);
  return differs(ownZ, turn ? negated(z) : z);
}

// Distance from the point, along direction, to a plane set off from the machining feature by the
// operation's offset. An offset of practically zero, or a direction that does not run along Z as
// the sense status demands, gives false and leaves distance untouched.
bool VolumeCalculatorBase::getDistanceToOffsetPlane(IInProcessFeature*   feature,
                                                    const Math::Point3&  point,
                                                    const Math::Vector3& direction,
                                                    double&              distance) const
{
  auto* machining = feature ? dynamic_cast<IFeature*>(feature->GetFeature()) : nullptr;
  if (!machining)
    return false;
  const double offset = getOperationOffset(feature->GetOperation());
  if (offset <= 1e-10)
    return false;
  Math::Point3  p;
  Math::Vector3 z;
  if (!machining->GetPosition(p) || !machining->GetAxisZ(z))
    return false;
  const double along = z[0] * direction[0] + z[1] * direction[1] + z[2] * direction[2];
  double       reach = 0.0;
  if (feature->GetSenseStatus() == IInProcessFeature::SENSE_ALIGNED &&
      std::fabs(along - 1.0) <= 1e-10)
    reach = offset;
  else if (feature->GetSenseStatus() == IInProcessFeature::SENSE_REVERSED &&
           std::fabs(along + 1.0) <= 1e-10)
  {
    // In the reversed sense the plane lies depth plus offset back along Z. With the feature at z =
    // 0, Z up, depth 10, offset 2 and direction straight down, a point at z = -3 gets (-12 + 3) *
    // -1 = 9.
    double depth = 0.0;
    GetAttributeValue(machining->GetAttributeByName("Depth"), depth);
    reach = -(depth + offset);
  }
  else
    return false;
  distance = 0.0;
  for (int i = 0; i < 3; ++i)
    distance += (p[i] + reach * z[i] - point[i]) * direction[i];
  return true;
}

void VolumeCalculatorBase::transformBodies(const std::vector<tag_t>& bodies, tag_t transform)
{
  for (const tag_t body : bodies)
    transformBody(body, transform);
}

// Runs one transform calculator for each body, where the overload above calls transformBody
// directly. A null transform leaves the bodies as they are.
void VolumeCalculatorBase::transformBodies(const std::vector<int>& bodies, tag_t transform,
                                           bool logProgress)
{
  if (transform == NULL_TAG)
    return;
  for (const int body : bodies)
  {
    auto calculator = VolumeCalculatorFactory::CreateTransformBodyCalculator(body, transform);
    calculator->SetLogProgress(logProgress);
    calculator->CreateFeatureBodies();
  }
}

double VolumeCalculatorBase::getLengthScale()
{
  return vksfac();
}

bool VolumeCalculatorBase::getDistanceToBody(const Math::Point3&  point,
                                             const Math::Vector3& direction, tag_t body,
                                             double& distance)
{
  if (body == NULL_TAG)
    return false;
  // Positions are scaled into kernel units and the distance back again. If the factor were 0.001,
  // a coordinate of 50 would go in as 0.05 and a distance of 0.02 come back as 20. The direction
  // is passed unscaled.
  const double            s = vksfac();
  QB_BODY_pick_topols_o_t options;
  for (int i = 0; i < 3; ++i)
  {
    options.ray.location.coord[i] = point[i] * s;
    options.ray.axis.coord[i]     = direction[i];
  }
  QB_BODY_pick_topols_r_t picks{};
  const QB_BODY_t         bodies[] = {body};
  if (QB_BODY_pick_topols(1, bodies, nullptr, &options, &picks) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return false;
  }
  // The hit is noted before the picks are freed, and they are freed even when nothing was hit.
  // distance is written only on a hit.
  const bool hit = picks.n_topols > 0;
  if (hit)
    distance = picks.distances[0] / s;
  QB_BODY_pick_topols_r_f(&picks);
  return hit;
}
} // namespace Vorn::Cam
