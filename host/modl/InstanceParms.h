#pragma once
// Instances: records that make the geometry of another record (their master) again, moved by a
// rigid motion or mirrored, on the master's body.
//
// An instance does not copy its master's parameters: every build reads the master's values as
// they are now, so a hole patterned from a master follows when the master's diameter changes and
// the part updates. The master may itself be an instance (a pattern of a mirrored hole); the
// instance then rebuilds the initial master, the first record of that chain that is no instance,
// with the composite motion of the whole chain. Only records placed by a point and a direction
// (holes and bosses) can be instanced; any other master fails the instance's build with a message.
// An instance of a suppressed master (at any level) makes nothing; one of a master that failed its
// build fails too.
//
// Motions are 4 x 4 matrices on column vectors, row-major (m[row * 4 + col]), translations in the
// part's units; a mirror has determinant -1.

#include "modl/FeatureParms.h"

#include <array>

namespace Vorn::Modl
{
using Motion = std::array<double, 16>;

Motion IdentityMotion();
// a after b: (a * b) p = a (b p).
Motion Compose(const Motion& a, const Motion& b);
Motion Translation(const double offset[3]);
// Rotation by angle (degrees) about the axis through point along dir (need not be unit).
Motion Rotation(const double point[3], const double dir[3], double angleDegrees);
// Reflection in the plane through point with normal (need not be unit).
Motion Reflection(const double point[3], const double normal[3]);
// Inverse of a rigid motion or reflection.
Motion InvertRigid(const Motion& m);
void   ApplyToPoint(const Motion& m, double point[3]);
void   ApplyToDirection(const Motion& m, double dir[3]);

// True when records of the parameter class are placed by a point (parameters 0 .. 2) and a
// direction (3 .. 5) and so can be instanced.
bool IsPlaceable(const FEATURE_PARMS* parms);
} // namespace Vorn::Modl

namespace Vorn
{
class INSTANCE_FEATURE_parms : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "Vorn::INSTANCE_FEATURE_parms";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_masterAttId;

  tag_t m_master = NULL_TAG; // the record this one makes again

  const char* KindName() const override { return "INSTANCE"; }
  bool        MakesBody() const override { return false; }
  // The motion from the master's placement to this instance's (part units).
  virtual Vorn::Modl::Motion MotionFromMaster() const = 0;
  // Builds the initial master's geometry, moved by the composite motion, on the target body.
  int Build(MODL_build_context_t& context) override;
};
} // namespace Vorn
using Vorn::INSTANCE_FEATURE_parms;

// The record an instance makes again (one level), NULL_TAG for a record that is no instance.
tag_t FEAT_ask_master_of_instance(tag_t frec);
// The first record of the master chain that is no instance (the record itself when it is none).
tag_t FEAT_ask_initial_master(tag_t frec);
// The motion from the initial master to the record (identity for a record that is no instance),
// row-major 4 x 4. Answers 0, or Modl::kErrorNotARecord.
int get_composite_motion(tag_t frec, double motion[16]);
