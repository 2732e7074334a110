/*
 * Makes a hole or boss again at another place by building a moved copy of its parameters. Build
 * walks from the instance up its chain of masters, composing one 4 x 4 motion on the way, applies
 * it to the point and direction of the first record that is no instance, and runs that class's own
 * Build in the instance's context. Subclasses supply the motion of a single link. The moved copy
 * is dropped after each build, so the next one starts from the master's present values.
 */
#include "modl/InstanceParms.h"

#include "modl/BossParms.h"
#include "modl/FeatureRecord.h"
#include "modl/HoleParms.h"
#include "modl/ToolBodies.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

#include <cmath>
#include <memory>

using namespace Vorn;
using namespace Vorn::OM;

int         INSTANCE_FEATURE_parms::ThisClassId = 0;
AttributeId INSTANCE_FEATURE_parms::m_masterAttId;

namespace
{
constexpr double kPi = 3.14159265358979323846;

void registerInstance()
{
  using P                                   = INSTANCE_FEATURE_parms;
  static const AttributeDescription kRows[] = {
      {&P::ThisClassId, &P::m_masterAttId, "m_master", nullptr, FEATURE_RECORD::kClassName, 3001,
       Member<&P::m_master>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
  };
  static const auto registrant = std::make_unique<ClassRegistrant>(
      P::kClassName, 0, nullptr, &P::ThisClassId, 300, kClassAbstract, nullptr,
      static_cast<int>(std::size(kRows)), kRows, FEATURE_PARMS::kClassName, "Vorn::Modl", 0,
      nullptr, 1, nullptr, nullptr, nullptr, 0);
}

// Runs the registration during static initialisation; the function's own statics keep the rows and
// the registrant alive afterwards.
[[maybe_unused]] const bool kRegistered = (registerInstance(), true);

const INSTANCE_FEATURE_parms* instanceParms(tag_t frec)
{
  return dynamic_cast<const INSTANCE_FEATURE_parms*>(FREC_ask_parms_of_frec(frec));
}

// Walks to the initial master, composing the motions on the way. NULL_TAG for a broken chain.
tag_t initialMaster(tag_t frec, Modl::Motion* motion)
{
  Modl::Motion m = Modl::IdentityMotion();
  tag_t        t = frec;
  // The limit ends the walk when the links form a loop; the answer is then NULL_TAG and motion
  // stays unwritten.
  for (int guard = 0; guard < 1000; ++guard)
  {
    const INSTANCE_FEATURE_parms* p = instanceParms(t);
    if (!p)
    {
      if (motion)
        *motion = m;
      return FREC_ask_frec(t) ? t : NULL_TAG;
    }
    // The link nearest the instance stands leftmost and so acts last: for C copied from B, itself
    // copied from A, m is C's motion times B's.
    m = Modl::Compose(m, p->MotionFromMaster());
    t = p->m_master;
  }
  return NULL_TAG;
}
} // namespace

namespace Vorn::Modl
{
Motion IdentityMotion()
{
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Motion Compose(const Motion& a, const Motion& b)
{
  Motion r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
  return r;
}

Motion Translation(const double offset[3])
{
  Motion m = IdentityMotion();
  for (int i = 0; i < 3; ++i)
    m[i * 4 + 3] = offset[i];
  return m;
}

// Axis-angle rotation; the translation, point - r * point, keeps the axis fixed. About z through
// (1, 0, 0) by 90 degrees it is (1, -1, 0), which is where the origin lands.
Motion Rotation(const double point[3], const double dir[3], double angleDegrees)
{
  double u[3] = {dir[0], dir[1], dir[2]};
  Normalise(u);
  const double a = angleDegrees * kPi / 180.0, c = std::cos(a), s = std::sin(a), t = 1.0 - c;
  const double r[3][3] = {
      {t * u[0] * u[0] + c, t * u[0] * u[1] - s * u[2], t * u[0] * u[2] + s * u[1]},
      {t * u[0] * u[1] + s * u[2], t * u[1] * u[1] + c, t * u[1] * u[2] - s * u[0]},
      {t * u[0] * u[2] - s * u[1], t * u[1] * u[2] + s * u[0], t * u[2] * u[2] + c}};
  Motion m = IdentityMotion();
  for (int i = 0; i < 3; ++i)
  {
    double moved = 0.0;
    for (int j = 0; j < 3; ++j)
    {
      m[i * 4 + j] = r[i][j];
      moved += r[i][j] * point[j];
    }
    m[i * 4 + 3] = point[i] - moved;
  }
  return m;
}

// Mirrors by I - 2nn' plus the offset 2dn, d being the plane's distance from the origin along n.
// For the plane x = 5, x becomes 10 - x, so 2 goes to 8.
Motion Reflection(const double point[3], const double normal[3])
{
  double n[3] = {normal[0], normal[1], normal[2]};
  Normalise(n);
  const double d = n[0] * point[0] + n[1] * point[1] + n[2] * point[2];
  Motion       m = IdentityMotion();
  for (int i = 0; i < 3; ++i)
  {
    for (int j = 0; j < 3; ++j)
      m[i * 4 + j] -= 2.0 * n[i] * n[j];
    m[i * 4 + 3] = 2.0 * d * n[i];
  }
  return m;
}

// The transpose inverts the 3 x 3 part only while that part is orthogonal; a matrix with scale or
// shear would give a wrong result.
Motion InvertRigid(const Motion& m)
{
  Motion r = IdentityMotion();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i * 4 + j] = m[j * 4 + i];
  for (int i = 0; i < 3; ++i)
  {
    double t = 0.0;
    for (int j = 0; j < 3; ++j)
      t -= r[i * 4 + j] * m[j * 4 + 3];
    r[i * 4 + 3] = t;
  }
  return r;
}

void ApplyToPoint(const Motion& m, double p[3])
{
  // The sums go to r first, since each row needs all three old coordinates.
  double r[3];
  for (int i = 0; i < 3; ++i)
    r[i] = m[i * 4] * p[0] + m[i * 4 + 1] * p[1] + m[i * 4 + 2] * p[2] + m[i * 4 + 3];
  for (int i = 0; i < 3; ++i)
    p[i] = r[i];
}

// Leaves out the translation column: shifting a hole must not turn its axis.
void ApplyToDirection(const Motion& m, double d[3])
{
  double r[3];
  for (int i = 0; i < 3; ++i)
    r[i] = m[i * 4] * d[0] + m[i * 4 + 1] * d[1] + m[i * 4 + 2] * d[2];
  for (int i = 0; i < 3; ++i)
    d[i] = r[i];
}

// An instance is not placeable itself, so callers pass the initial master of a chain.
bool IsPlaceable(const FEATURE_PARMS* parms)
{
  return parms &&
         (parms->IsKindOf(HOLE_PARMS::ThisClassId) || parms->IsKindOf(BOSS_PARMS::ThisClassId));
}
} // namespace Vorn::Modl

int INSTANCE_FEATURE_parms::Build(MODL_build_context_t& context)
{
  Modl::Motion motion;
  // A non-null answer also proves that the chain ends, which the unguarded walks below rely on.
  const tag_t  initial = initialMaster(context.record, &motion);
  if (initial == NULL_TAG || initial == context.record)
  {
    context.message = "the instance has no master";
    return Modl::kErrorNoTarget;
  }
  // An instance rests with a suppressed master: there is nothing to make again.
  for (tag_t t = m_master; t != NULL_TAG; t = FEAT_ask_master_of_instance(t))
    if (SUP_is_feature_suppressed(t))
    {
      // Passes the body on unchanged and reports success, so a suppressed master does not count as
      // a failure even if another master in the chain failed.
      context.resultBody = context.targetBody;
      return 0;
    }
  // Nor can it make again what its master could not make.
  for (tag_t t = m_master; t != NULL_TAG; t = FEAT_ask_master_of_instance(t))
    if (FEAT_ask_object_status(t) == FEAT_status_failed)
    {
      context.message = "its master " + FREC_ask_displayed_legacy_name(t).str() + " failed";
      return Modl::kErrorBuildFailed;
    }
  const FEATURE_PARMS* master = FREC_ask_parms_of_frec(initial);
  if (!Modl::IsPlaceable(master))
  {
    context.message = FREC_ask_displayed_legacy_name(initial).str() + " cannot be instanced";
    return Modl::kErrorBuildFailed;
  }
  // A scratch copy of the master's parameters, moved; it lives only for this build.
  std::vector<double> values = master->Values();
  // Relies on the IsPlaceable test: values 0 to 2 are the point and 3 to 5 the direction. Sizes
  // such as the diameter stay as they are, since a rigid motion or mirror keeps lengths.
  Modl::ApplyToPoint(motion, values.data());
  Modl::ApplyToDirection(motion, values.data() + 3);
  FEATURE_PARMS* moved = Modl::CreateParms(master->ClassId(), values);
  const int      code  = moved->Build(context);
  OM_delete_object(moved);
  return code;
}

tag_t FEAT_ask_master_of_instance(tag_t frec)
{
  const INSTANCE_FEATURE_parms* p = instanceParms(frec);
  return p ? p->m_master : NULL_TAG;
}

tag_t FEAT_ask_initial_master(tag_t frec)
{
  return initialMaster(frec, nullptr);
}

int get_composite_motion(tag_t frec, double motion[16])
{
  if (!FREC_ask_frec(frec))
    return Modl::kErrorNotARecord;
  Modl::Motion m = Modl::IdentityMotion();
  // The walk may have written a partial motion before it found the chain broken, so m is reset to
  // identity.
  if (initialMaster(frec, &m) == NULL_TAG)
    m = Modl::IdentityMotion();
  for (int i = 0; i < 16; ++i)
    motion[i] = m[i];
  return 0;
}
