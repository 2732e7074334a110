#pragma once
// Instance sets: a pattern of a master record, linear (a step offset) or circular (a step angle
// about an axis), as a set record and one instance record per copy.
//
// The set record builds nothing; it holds the master, the count (the master counts as the first
// copy) and the step. Instance n (1 .. count - 1) moves the master by n steps and is a record of
// its own after the set in history order, working on the master's body; its faces carry its own
// labels. The instances are made with the set; ISET_edit_count makes the ones a larger count
// needs, and the instances beyond a smaller count build nothing (they come back when it grows).
//
// A hole package as master: each copy is one instance of every hole of the package, in package
// order, copy after copy; the set's master stays the package.
//
// A user-defined feature set as master: each copy is one instance of every member of the set, in
// the set's history order, copy after copy; all copies are members of one feature set, the
// pattern's group. An instance's initial master is then the member it copies.

#include "modl/InstanceParms.h"

#include <vector>

namespace Vorn
{
class ISET_parms : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "Vorn::ISET_parms";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_masterAttId;

  tag_t m_master = NULL_TAG;

  bool MakesNoGeometry() const override { return true; }
  int  Count() const { return static_cast<int>(Value(0)); }
  // The motion of one step.
  virtual Vorn::Modl::Motion StepMotion() const = 0;
};
} // namespace Vorn
using Vorn::ISET_parms;

// Parameters: COUNT, DX, DY, DZ (the offset of one step, part units).
namespace Vorn
{
class ISET_linear_parms : public ISET_parms
{
public:
  static constexpr const char* kClassName = "Vorn::ISET_linear_parms";
  static int                   ThisClassId;
  int                          ParameterCount() const override { return 4; }
  const char*                  ParameterName(int index) const override;
  const char*                  KindName() const override { return "LINEAR_ISET"; }
  Vorn::Modl::Motion           StepMotion() const override;
};
} // namespace Vorn
using Vorn::ISET_linear_parms;

// Parameters: COUNT, X, Y, Z (a point of the axis), DIR_X, DIR_Y, DIR_Z, ANGLE (one step,
// degrees, counter-clockwise about the direction).
namespace Vorn
{
class ISET_circular_parms : public ISET_parms
{
public:
  static constexpr const char* kClassName = "Vorn::ISET_circular_parms";
  static int                   ThisClassId;
  int                          ParameterCount() const override { return 8; }
  const char*                  ParameterName(int index) const override;
  const char*                  KindName() const override { return "CIRCULAR_ISET"; }
  Vorn::Modl::Motion           StepMotion() const override;
};
} // namespace Vorn
using Vorn::ISET_circular_parms;

// An instance of a set. Parameter: INDEX (1 .. count - 1).
namespace Vorn
{
class ISET_instance_parms : public INSTANCE_FEATURE_parms
{
public:
  static constexpr const char* kClassName = "Vorn::ISET_instance_parms";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_isetAttId;

  tag_t m_iset = NULL_TAG;

  int                ParameterCount() const override { return 1; }
  const char*        ParameterName(int index) const override;
  const char*        KindName() const override { return "INSTANCE"; }
  Vorn::Modl::Motion MotionFromMaster() const override;
  int                Build(MODL_build_context_t& context) override;
};
} // namespace Vorn
using Vorn::ISET_instance_parms;

// Makes a set of the class (ISET_linear_parms or ISET_circular_parms) on master and its count - 1
// instances, all out of date until the next update. Raises Modl::kErrorBadParameter for a count
// below 2 or a master that cannot be instanced. instances gets the instance records.
tag_t ISET_create_iset(tag_t part, int isetClassId, const std::vector<double>& values, tag_t master,
                       std::vector<tag_t>* instances = nullptr);

// Sets the set's count (2 or more, else Modl::kErrorBadParameter) and answers the instances it
// made for it (at the end of the history), out of date until the next update.
std::vector<tag_t> ISET_edit_count(tag_t iset, int count);

bool ISET_is_an_iset_frec(tag_t frec);
// A set that moves its master by a motion (linear and circular sets).
bool  ISET_is_a_transform_iset_frec(tag_t frec);
bool  ISET_is_an_instance_frec(tag_t frec);
tag_t ISET_ask_iset_of_instance(tag_t instance); // NULL_TAG for a record that is no instance
tag_t ISET_ask_master_of_iset(tag_t iset);
// The instance records of the set, in history order (the master is not one of them).
std::vector<tag_t> ISET_ask_instance_frecs_of_iset(tag_t iset);
// The sets whose master the record is, in history order.
std::vector<tag_t> ISET_ask_isets_of_master(tag_t master);
// Up through the sets while the record reached is an instance: the first master that is none.
tag_t ISET_ask_initial_master_of_ins(tag_t instance);
// Up through the sets themselves while the record reached is an instance: the master of the first
// set whose master is no instance (a package or user-defined set when one was patterned).
tag_t ISET_ask_iset_initial_master(tag_t instance);

namespace ModlFeature
{
// The pattern a record belongs to: the set of an instance, or the first set whose master the
// record is; NULL_TAG when it is in none.
tag_t GetPatternOwner(tag_t frec);
// The master of the pattern that made the record (one level), NULL_TAG for a record that no
// pattern made.
tag_t GetMasterOfPatternDerivedFeature(tag_t frec);
} // namespace ModlFeature
