/*
 * Builds the cut volume of a round stepped hole or pocket from kernel cylinders and cones set
 * along one axis and united as they come. CreateVolume reads the frame and the attributes into a
 * map of named values, then walks the steps from the top down, and the piece builders look up
 * their sizes by name and step number. m_dLastDepth carries the depth reached from one builder to
 * the next, so the order of calls in CreateVolume decides where pieces land. m_qbBody and m_pieces
 * hold what has been built so far.
 */
#include "volumes/Cam_SteppedFeatureVolume.h"

#include "cam/UndoScope.h"
#include "foundation/Cam_IFeature.h"
#include "kernel/QBPlus.h"
#include "part/Curves.h"
#include "part/Display.h"
#include "part/Toler.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/StatusArea.h"
#include "sys/Tolerance.h"
#include "volumes/Cam_FeatureVolumes.h"
#include "volumes/Cam_VolumeCalculatorBase.h"

#include <cmath>
#include <cstdio>

namespace Vorn::Cam
{
int             SteppedFeatureVolume::ThisClassId = 0;
OM::AttributeId SteppedFeatureVolume::m_nStepsAttId, SteppedFeatureVolume::m_eTypeAttId,
    SteppedFeatureVolume::m_dLastDepthAttId, SteppedFeatureVolume::m_valueMapAttId,
    SteppedFeatureVolume::m_qbBodyAttId, SteppedFeatureVolume::m_qbBasisAttId;

namespace
{
// Degrees in one radian: angles are divided by it on the way to the kernel and multiplied by it
// after an arctangent, so 45 degrees goes out as about 0.785.
constexpr double kDegrees = 57.29577951308235;
const double     kPi      = 4.0 * std::atan(1.0);

// DIAMETER has to stay first: GetParameters reads it on its own to decide whether a step exists,
// then loops over the others from index 1.
constexpr const char* kStepNames[]     = {"DIAMETER",           "DEPTH",
                                          "DEPTH_TOP_CHAMFER",  "DEPTH_BOTTOM_CHAMFER",
                                          "RADIUS_TOP_CHAMFER", "RADIUS_BOTTOM_CHAMFER",
                                          "ANGLE_TOP_CHAMFER",  "ANGLE_BOTTOM_CHAMFER",
                                          "ANGLE_BOTTOM"};
constexpr const char* kEntranceNames[] = {"DEPTH", "DEPTH_TOP_CHAMFER", "ANGLE_TOP_CHAMFER",
                                          "RADIUS_TOP_CHAMFER"};

double tol()
{
  return EQ_ask_number_tolerance();
}

double tanDegrees(double angle)
{
  return std::tan(angle * kPi / 180.0);
}

// A check that only reports, with the computation going on with the value.
void reportAngle(bool holds, const char* text, const char* message, int line)
{
  if (!holds && System::Assert::IsChecking())
    System::Assert::FailedWithMessage(__FILE__, line, text, message);
}

bool inDegreeRange(double angle)
{
  // 90 is shut out because its tangent has no finite value; a NaN fails both comparisons and is
  // reported too.
  return angle < 90.0 && angle >= 0.0;
}

// The radial width a chamfer of that depth takes: from its radius when it has one, else from its
// angle.
double chamferOffset(double radius, double angle, double depth)
{
  // A radius of 5 with a depth of 3 gives 5 - sqrt(25 - 9) = 1. When the depth exceeds the radius
  // the root is held at zero, so the width is the full radius and not a NaN.
  if (radius > 0.0)
    return radius - std::sqrt(std::max(0.0, radius * radius - depth * depth));
  return tanDegrees(angle) * depth;
}

// A kernel failure inside a piece: the piece is given up and its kernel work rolled back.
void giveUp(OvUndoScope& scope, int line)
{
  // The current exception exists only inside a handler, so giveUp has to be called from a catch
  // block.
  Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, line);
  error.Stamp("Cam_SteppedFeatureVolume", line);
  try
  {
    // A rollback that throws is swallowed, as an exception leaving here would end the whole build
    // instead of one piece.
    scope.rollback();
  }
  catch (...)
  {
  }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Creation and state

SteppedFeatureVolume* SteppedFeatureVolumeFactory::Create(const IFeature*            feature,
                                                          SteppedFeatureVolume::Type type)
{
  auto* creator = Schema::NewObject<SteppedFeatureVolume>();
  creator->InitCreate(feature, type);
  return creator;
}

// The frame read at the end may fail without notice, because CreateVolume reads it again and
// checks the answer.
void SteppedFeatureVolume::InitCreate(const IFeature* feature, Type type)
{
  FeatureVolumeCreator::InitCreate(feature);
  Schema::SetMember(this, m_eType, static_cast<int>(type));
  m_values = std::make_unique<ValueMap>();
  Schema::SetMember(this, m_valueMap, static_cast<void*>(m_values.get()));
  Schema::SetMember(this, m_nSteps, 1);
  Schema::SetMember(this, m_qbBody, 0);
  ReadBasis(feature);
}

void SteppedFeatureVolume::implement_destroy()
{
  // The owners are emptied and the plain pointers nulled with them, so neither is left pointing at
  // freed storage.
  m_values.reset();
  m_basis.reset();
  m_valueMap = nullptr;
  m_qbBasis  = nullptr;
}

// Turns the feature's frame into the placement from which all pieces are measured. On failure
// nothing has been changed, so an earlier placement stays; CreateVolume therefore goes by the
// return value and not by m_basis.
bool SteppedFeatureVolume::ReadBasis(const IFeature* feature)
{
  double origin[3], x[3], z[3];
  if (!FeatureVolumes::ReadFrame(feature, origin, x, z))
    return false;
  if (!m_basis)
  {
    m_basis = std::make_unique<QB_AXIS2_sf_t>();
    Schema::SetMember(this, m_qbBasis, static_cast<void*>(m_basis.get()));
  }
  auto&        placement = *m_basis;
  const double s         = vksfac();
  for (int i = 0; i < 3; ++i)
  {
    // Only the location is a length and takes the unit factor. The axis is the reversed z, so a
    // growing depth moves along +axis.
    placement.location.coord[i]      = origin[i] * s;
    placement.axis.coord[i]          = -z[i];
    placement.ref_direction.coord[i] = x[i];
  }
  return true;
}

void SteppedFeatureVolume::SetBody(int body)
{
  Schema::SetMember(this, m_qbBody, body);
  if (!showsProgress() || body == 0)
    return;
  // A copy shown as a preview while the dialog is open; the body itself goes on being built.
  const tag_t copy = VolumeCalculatorBase::copyBody(static_cast<tag_t>(body));
  if (copy == NULL_TAG)
    return;
  const tag_t preview = ASSO_reassign_preview_body(copy);
  ES_write_color(preview, COLOR_ask_closest_color_in_displayed_part(146));
  char text[64];
  std::snprintf(text, sizeof text, "Set body %d", body);
  mtInformationDialog(ClassName(), text);
  QBPlus::DeleteBrevikEntity(copy);
}

void SteppedFeatureVolume::SetLastDepth(double depth)
{
  Schema::SetMember(this, m_dLastDepth, depth);
  if (!showsProgress() || !m_basis)
    return;
  const double       s = vksfac();
  // The placement is in kernel units and the depth is not, so the depth is multiplied by s for the
  // sum and the sum divided by s for the display.
  const Math::Point3 at((m_basis->location.coord[0] + m_basis->axis.coord[0] * depth * s) / s,
                        (m_basis->location.coord[1] + m_basis->axis.coord[1] * depth * s) / s,
                        (m_basis->location.coord[2] + m_basis->axis.coord[2] * depth * s) / s);
  const int          label = DSS_TEMP_new_label();
  DSS_TEMP_display_entity(PT_create(NULL_TAG, at), COLOR_ask_closest_color_in_displayed_part(151),
                          0);
  DSS_TEMP_end_label();
  char text[64];
  std::snprintf(text, sizeof text, "Set last depth %f", depth);
  mtInformationDialog(ClassName(), text);
  DSS_TEMP_delete_by_label(label, nullptr, 0);
}

bool SteppedFeatureVolume::showsProgress()
{
  return RDEBUG__enabled && RDEBUG_ask_flag("CamCutVolume_ShowProgress", 1) == 1;
}

void SteppedFeatureVolume::SetStepCount(int count)
{
  Schema::SetMember(this, m_nSteps, count);
}

std::string SteppedFeatureVolume::GetAttributeName(const char* name, int index)
{
  char text[128];
  std::snprintf(text, sizeof text, "%s_%d", name, index);
  return text;
}

// A missing feature, a missing attribute and an unreadable value all answer 0.0, so callers take
// zero as "not given".
double SteppedFeatureVolume::GetAttributeValue(const char* name)
{
  const IFeature* feature = GetFeature();
  IAttribute*     found   = feature ? feature->GetAttributeByName(UString(name)) : nullptr;
  if (!found)
    return 0.0;
  RegisterAttribute(found);
  double read = 0.0;
  return FeatureVolumes::ReadValue(found, read) ? read : 0.0;
}

// Looking up an unknown name adds it with 0.0. The builders count on that zero when they ask for
// DIAMETER_0 or for the step after the last one.
double SteppedFeatureVolume::value(const std::string& name)
{
  ValueMap* map = GetValueMap();
  return map ? (*map)[name] : 0.0;
}

void SteppedFeatureVolume::store(const std::string& name, double value)
{
  if (ValueMap* map = GetValueMap())
    (*map)[name] = value;
}

double SteppedFeatureVolume::GetValueFromMap(const char* name, int index)
{
  // An index below -1 asks for the plain name, as AddBottomPocket does with -2 to get the
  // feature's DEPTH instead of a step's.
  return value(index < -1 ? std::string(name) : GetAttributeName(name, index));
}

// Every step is read afresh: a creator kept between requests would otherwise keep the values of
// steps it read before and miss steps the feature lost.
bool SteppedFeatureVolume::GetParameters(const IFeature*)
{
  if (!m_values)
  {
    m_values = std::make_unique<ValueMap>();
    Schema::SetMember(this, m_valueMap, static_cast<void*>(m_values.get()));
  }
  m_values->clear();
  int n = 1;
  for (;; ++n)
  {
    const std::string diameterName = GetAttributeName("DIAMETER", n);
    const double      diameter     = GetAttributeValue(diameterName.c_str());
    // The first step without a positive diameter ends the reading, so with DIAMETER_1 and
    // DIAMETER_3 but no DIAMETER_2 only step 1 counts. The negated test also stops at a NaN.
    if (!(diameter > 0.0))
      break;
    store(diameterName, diameter);
    for (std::size_t i = 1; i < std::size(kStepNames); ++i)
    {
      const std::string name = GetAttributeName(kStepNames[i], n);
      store(name, GetAttributeValue(name.c_str()));
    }
  }
  SetStepCount(n - 1);
  for (const char* name : kEntranceNames)
    store(name, GetAttributeValue(name));
  // The entrance chamfer is filed as step 0, so AddTopChamfer(0) finds it through the same
  // numbered lookup as the others.
  store("DEPTH_0", 0.0);
  store("DEPTH_TOP_CHAMFER_0", value("DEPTH_TOP_CHAMFER"));
  store("ANGLE_TOP_CHAMFER_0", value("ANGLE_TOP_CHAMFER"));
  store("RADIUS_TOP_CHAMFER_0", value("RADIUS_TOP_CHAMFER"));
  // A hole's last step is carried to the feature's own depth: with DEPTH_2 at 30 and DEPTH at 32,
  // step 2 ends at 32. A pocket keeps its value, as AddBottomPocket fills the rest.
  if (GetType() == kHole && m_nSteps > 0)
    store(GetAttributeName("DEPTH", m_nSteps), value("DEPTH"));
  return true;
}

// ---------------------------------------------------------------------------------------------
// The build

std::vector<int> SteppedFeatureVolume::CreateVolume()
{
  // The result of an earlier build is dropped first; otherwise unite would join the new pieces to
  // it.
  SetBody(0);
  m_pieces.clear();
  const IFeature* feature = GetFeature();
  // The feature may have moved since the creator was made; without a frame nothing is placed.
  if (!ReadBasis(feature))
    return {0};
  GetParameters(feature);
  const int steps = m_nSteps;
  // The first cylinder starts at the last depth, so it has to be zero by now. The two chamfers
  // after it work out their own depth and do not read it.
  SetLastDepth(0.0);
  AddCylinder(1);
  AddTopChamfer(0);
  AddTopChamfer(1);
  // The order inside the loop is fixed: the bottom chamfer and the transition each push the last
  // depth down, the next top chamfer stands at that depth, and only then does the cylinder move it
  // on to the next step's bottom. With the last two swapped, the chamfer would stand at the bottom
  // of its step.
  for (int n = 1; n < steps; ++n)
  {
    AddBottomChamfer(n);
    AddBottom(n);
    AddTopChamfer(n + 1);
    AddCylinder(n + 1);
  }
  AddBottomChamfer(steps);
  if (GetType() == kPocket)
    AddBottomPocket(steps);
  // The united body comes first, 0 when nothing was built, followed by the pieces that could not
  // be joined to it.
  std::vector<int> volume{m_qbBody};
  volume.insert(volume.end(), m_pieces.begin(), m_pieces.end());
  m_pieces.clear();
  return volume;
}

// Joins a new piece to what is built so far. The first piece simply becomes the body; after that
// the first tag UniteBodies returns is the body and the rest wait in m_pieces, so the body's tag
// may change with each call.
void SteppedFeatureVolume::unite(int piece)
{
  if (m_qbBody == 0)
  {
    SetBody(piece);
    return;
  }
  // Every piece built so far takes part, so a new piece that joins two of them makes them one.
  std::vector<int> built{m_qbBody};
  built.insert(built.end(), m_pieces.begin(), m_pieces.end());
  const std::vector<int> united = UniteBodies(built, piece);
  m_pieces.assign(united.empty() ? united.end() : united.begin() + 1, united.end());
  SetBody(united.empty() ? 0 : united.front());
}

// Makes a cone that has the given diameter at one end and widens away from it at the half-angle.
// Unreversed, it starts at depth and widens downwards; reversed, it is placed at depth + height
// and widens back up. With depth 20 and height 5 both fill 20 to 25, but the given diameter lies
// at 20 or at 25. A failure answers 0, which callers take as no piece.
int SteppedFeatureVolume::CreateCone(double diameter, double height, double depth, double angle,
                                     bool reversed)
{
  // Declared outside the try so that the handler still has it to roll back.
  OvUndoScope scope;
  try
  {
    const double  s         = vksfac();
    QB_AXIS2_sf_t placement = basis();
    const double  along     = (depth + (reversed ? height : 0.0)) * s;
    for (int i = 0; i < 3; ++i)
    {
      placement.location.coord[i] += basis().axis.coord[i] * along;
      if (reversed)
        placement.axis.coord[i] = -placement.axis.coord[i];
    }
    QB_BODY_t             body = NULL_TAG;
    const QB_ERROR_code_t code = QB_BODY_create_solid_cone(diameter / 2.0 * s, height * s,
                                                           angle / kDegrees, &placement, &body);
    if (code != QB_ERROR_no_errors)
      ERROR_RAISE(code, "the kernel refused a cone of diameter %g, height %g, angle %g", diameter,
                  height, angle);
    return static_cast<int>(body);
  }
  catch (...)
  {
    giveUp(scope, __LINE__);
    return 0;
  }
}

bool SteppedFeatureVolume::AddCylinder(int n)
{
  double       start    = m_dLastDepth;
  const double depth    = GetValueFromMap("DEPTH", n);
  double       diameter = GetValueFromMap("DIAMETER", n);
  // A feature without the thread attribute reads 0 here, which matches no step because steps count
  // from 1.
  if (std::fabs(GetAttributeValue("THREAD_DIAMETER_NR") - n) <= tol())
  {
    const double major = GetAttributeValue("THREAD_MAJOR_DIAMETER");
    if (major > diameter + tol())
      diameter = major;
  }
  if (diameter < tol())
    return false;
  const double above = GetValueFromMap("DIAMETER", n - 1);
  // For step 1 above reads 0. In a step wider than the one above, the top chamfer is a cone still
  // narrower than the step, so the cylinder may start only below it: DEPTH_1 = 10 and a top
  // chamfer of 1 on step 2 give 11. A narrower step can start at the last depth, since its chamfer
  // flares out around the cylinder.
  if (diameter - tol() > above && above != 0.0)
    start = GetValueFromMap("DEPTH", n - 1) + GetValueFromMap("DEPTH_TOP_CHAMFER", n) +
            GetValueFromMap("DEPTH_BOTTOM_CHAMFER", n - 1);
  const double length = std::fabs(depth - start);
  if (length < tol())
    return false;
  // Set before the kernel is called, so that the steps below keep their place even if this
  // cylinder fails.
  SetLastDepth(depth);

  OvUndoScope scope;
  try
  {
    const double  s         = vksfac();
    QB_AXIS2_sf_t placement = basis();
    for (int i = 0; i < 3; ++i)
      placement.location.coord[i] += basis().axis.coord[i] * start * s;
    QB_BODY_t             body = NULL_TAG;
    const QB_ERROR_code_t code =
        QB_BODY_create_solid_cyl(diameter / 2.0 * s, length * s, &placement, &body);
    if (code == QB_ERROR_distance_le_0 && System::Assert::IsChecking())
      System::Assert::Failed(__FILE__, __LINE__, "qbError != QB_ERROR_distance_le_0");
    if (code != QB_ERROR_no_errors)
      ERROR_RAISE(code, "the kernel refused a cylinder of diameter %g, length %g", diameter,
                  length);
    // The union stands inside the try as well, so a failure there takes the new cylinder away too.
    unite(static_cast<int>(body));
    return true;
  }
  catch (...)
  {
    giveUp(scope, __LINE__);
    return false;
  }
}

bool SteppedFeatureVolume::AddTopChamfer(int n)
{
  if (!(GetValueFromMap("DEPTH_TOP_CHAMFER", n) > 0.0))
    return false;
  int piece = 0;
  if (GetValueFromMap("ANGLE_TOP_CHAMFER", n) > 0.0)
    piece = CreateConicalTopChamfer(n);
  // A chamfer given by its radius alone is a torus segment, which is not built.
  if (piece == 0)
    return false;
  unite(piece);
  return true;
}

// AddTopChamfer lets only positive depths through, which the division by depth at the end relies
// on.
int SteppedFeatureVolume::CreateConicalTopChamfer(int n)
{
  const double depth = GetValueFromMap("DEPTH_TOP_CHAMFER", n);
  const double angle = GetValueFromMap("ANGLE_TOP_CHAMFER", n);
  const double d     = GetValueFromMap("DIAMETER", n);
  const double width = tanDegrees(angle) * depth;
  reportAngle(inDegreeRange(angle), "dAngle_Top_Chamfer < 90.0 && dAngle_Top_Chamfer >= 0.0",
              "wrong angle for making an ConicalTopChamfer", __LINE__);
  double narrow = d, z = 0.0;
  bool   reversed = true;
  if (n == 0)
  {
    // The entrance chamfer sits on top of step 1's own chamfer, so its narrow end has to match
    // that chamfer's wide end: diameter 10 with a chamfer 1 deep at 45 degrees gives 10 + 2 * 1 =
    // 12.
    narrow = GetValueFromMap("DIAMETER", 1) +
             2.0 * chamferOffset(GetValueFromMap("RADIUS_TOP_CHAMFER", 1),
                                 GetValueFromMap("ANGLE_TOP_CHAMFER", 1),
                                 GetValueFromMap("DEPTH_TOP_CHAMFER", 1));
  }
  else if (n == 1)
  {
    z = GetValueFromMap("DEPTH_TOP_CHAMFER", 0);
  }
  else
  {
    // The chamfer stands where the step's own cylinder starts: below the bottom chamfer and the
    // transition of the step above.
    z = m_dLastDepth;
    if (d > GetValueFromMap("DIAMETER", n - 1))
    {
      // Going into a wider step the cone opens downwards and reaches the step's diameter at its
      // lower end: a step of 20 with a chamfer 2 deep at 45 degrees starts at 16.
      narrow   = d - 2.0 * width;
      reversed = false;
    }
  }
  return CreateCone(narrow, depth, z, std::atan(width / depth) * kDegrees, reversed);
}

bool SteppedFeatureVolume::AddBottomChamfer(int n)
{
  if (!(GetValueFromMap("DEPTH_BOTTOM_CHAMFER", n) > 0.0))
    return false;
  int piece = 0;
  if (GetValueFromMap("ANGLE_BOTTOM_CHAMFER", n) > 0.0)
    piece = CreateConicalBottomChamfer(n);
  if (piece != 0)
    unite(piece);
  return false;
}

// Picks one of three shapes by the diameter of the next step. The last depth moves down by the
// chamfer's height only when the cone was built.
int SteppedFeatureVolume::CreateConicalBottomChamfer(int n)
{
  const double d     = GetValueFromMap("DIAMETER", n);
  const double next  = GetValueFromMap("DIAMETER", n + 1);
  const double z     = GetValueFromMap("DEPTH", n);
  const double depth = GetValueFromMap("DEPTH_BOTTOM_CHAMFER", n);
  const double angle = GetValueFromMap("ANGLE_BOTTOM_CHAMFER", n);
  reportAngle(inDegreeRange(angle), "dAngle_Bottom_Chamfer < 90.0 && dAngle_Bottom_Chamfer >= 0.0",
              "wrong angle for making an ConicalBottomChamfer", __LINE__);
  // A wider next step gets a cone opening downwards from this step's bottom. The last step of a
  // hole, where next reads 0, keeps the chamfer within its own depth by starting at z - depth.
  // Otherwise the cone closes downwards: diameter 20 with 2 at 45 degrees goes from 20 at z to 16
  // at z + 2.
  int cone = 0;
  if (next - tol() > d && std::fabs(next) > tol())
    cone = CreateCone(d, depth, z, angle, false);
  else if (!(std::fabs(next) > tol()) && GetType() == kHole)
    cone = CreateCone(d, depth, z - depth, angle, false);
  else
    cone = CreateCone(d - 2.0 * tanDegrees(angle) * depth, depth, z, angle, true);
  if (cone != 0)
    SetLastDepth(m_dLastDepth + depth);
  return cone;
}

bool SteppedFeatureVolume::AddBottom(int n)
{
  const double angle = GetValueFromMap("ANGLE_BOTTOM", n);
  if (!(angle > 0.0 && angle < 90.0))
    return false;
  const int piece = CreateConicalBottom(n);
  if (piece == 0)
    return false;
  unite(piece);
  return true;
}

// Makes the cone that leads from step n to the next step's diameter, after both chamfers have
// taken their share of the radial width. With diameters 20 and 10, no chamfers and ANGLE_BOTTOM
// 45, the radii are 5 and 10, the height is 5, and the cone runs from 20 at z to 10 at z + 5.
int SteppedFeatureVolume::CreateConicalBottom(int n)
{
  const double cd = GetValueFromMap("DEPTH_BOTTOM_CHAMFER", n);
  const double ca = GetValueFromMap("ANGLE_BOTTOM_CHAMFER", n);
  const double cr = GetValueFromMap("RADIUS_BOTTOM_CHAMFER", n);
  const double td = GetValueFromMap("DEPTH_TOP_CHAMFER", n + 1);
  const double ta = GetValueFromMap("ANGLE_TOP_CHAMFER", n + 1);
  const double tr = GetValueFromMap("RADIUS_TOP_CHAMFER", n + 1);
  const double b  = GetValueFromMap("ANGLE_BOTTOM", n);
  const double z  = GetValueFromMap("DEPTH", n);
  const double d1 = GetValueFromMap("DIAMETER", n);
  const double d2 = GetValueFromMap("DIAMETER", n + 1);
  reportAngle(inDegreeRange(ca) && inDegreeRange(ta) && inDegreeRange(b), "!bBadAngle",
              "wrong angle for making an ConicalBottom", __LINE__);

  const double c     = chamferOffset(cr, ca, cd);
  const double t     = chamferOffset(tr, ta, td);
  const bool   wider = d2 - tol() > d1 && d2 != 0.0;
  double       ra = 0.0, rb = 0.0, x = 0.0;
  if (wider)
  {
    ra = d2 / 2.0 - t;
    rb = d1 / 2.0 + c;
    x  = d2 / 2.0 - d1 / 2.0;
  }
  else
  {
    ra = d2 / 2.0 + t;
    rb = d1 / 2.0 - c;
    x  = d1 / 2.0 - d2 / 2.0;
  }
  // The angle is measured from the axis, so the height is the remaining width times the tangent of
  // the complement: 5 wide at 60 degrees gives about 2.89.
  const double h = std::fabs(tanDegrees(90.0 - b) * std::fabs(x - c - t));
  SetLastDepth(m_dLastDepth + h);
  // CreateCone wants the narrow end, which for a wider next step is in rb.
  if (ra - tol() > rb)
    std::swap(ra, rb);
  const double a = std::atan(std::fabs(rb - ra) / h) * kDegrees;
  return CreateCone(2.0 * ra, h, z, a, d1 - tol() > d2 && d2 != 0.0);
}

// Closes a pocket with a cone whose tip lies at the feature's depth and whose wide end meets the
// last step below its bottom chamfer. A last step that already reaches that depth needs no tip and
// counts as success.
bool SteppedFeatureVolume::AddBottomPocket(int n)
{
  const double depth  = GetValueFromMap("DEPTH", -2);
  const double z      = GetValueFromMap("DEPTH", n);
  const double radius = GetValueFromMap("RADIUS_BOTTOM_CHAMFER", n);
  const double cd     = GetValueFromMap("DEPTH_BOTTOM_CHAMFER", n);
  double       angle  = GetValueFromMap("ANGLE_BOTTOM_CHAMFER", n);
  const double d      = GetValueFromMap("DIAMETER", n);
  const double top    = cd + z;
  const double h      = depth - top;
  if (!(std::fabs(h) > tol()))
    return true;
  if (!(std::fabs(angle) > tol()))
  {
    const double o =
        radius > 0.0 ? radius - std::sqrt(std::max(0.0, radius * radius - cd * cd)) : 0.0;
    // Without a given angle, one is chosen that makes the cone's rim meet the step's edge:
    // diameter 20, h 5 and no chamfer give atan(10 / 5), about 63.4 degrees.
    angle = std::atan((d / 2.0 - o) / h) * kDegrees;
  }
  reportAngle(inDegreeRange(angle), "dAngle_Bottom_Chamfer < 90.0 && dAngle_Bottom_Chamfer >= 0.0",
              "wrong angle for making an BottomPocket", __LINE__);
  const int tip = CreateCone(0.0, h, top, angle, true);
  if (tip == 0)
    return false;
  unite(tip);
  return true;
}
} // namespace Vorn::Cam
