#pragma once
// Feature sets: records that group other records of the same part (their members), user-defined
// feature sets, and mirror patterns, a set whose members are mirrored copies of masters.
//
// A set is a record that builds nothing; a member is owned by its set (FREC_ask_owner), so
// suppressing the set suppresses its members. A set groups records made before it or after it.
// A record is the member of one set at most: grouping it again moves it.
//
// A mirror pattern (DM_mirror_pattern) mirrors its masters in its plane: each mirrored record is
// a design instance (DM_is_a_instance_frec) that rebuilds its master reflected, on the master's
// body, and is a member of the pattern. The pattern's record map takes each instance to its master.

#include "modl/InstanceParms.h"
#include "modl/PromMethodParms.h"
#include "sys/UString.h"

#include <map>
#include <vector>

namespace Vorn
{
class FSET_parms : public PROM_method_parms
{
public:
  static constexpr const char* kClassName = "Vorn::FSET_parms";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_hiddenAttId;

  bool        m_hidden = false; // hidden from the user's view of the history
  const char* KindName() const override { return "FEATURE_SET"; }
  bool        MakesNoGeometry() const override { return true; }
};
} // namespace Vorn
using Vorn::FSET_parms;

namespace Vorn
{
class UDFS_parms : public FSET_parms
{
public:
  static constexpr const char* kClassName = "Vorn::UDFS_parms";
  static int                   ThisClassId;
  const char*                  KindName() const override { return "UDF_SET"; }
};
} // namespace Vorn
using Vorn::UDFS_parms;

// Parameters: X, Y, Z (a point of the mirror plane), NORMAL_X, NORMAL_Y, NORMAL_Z.
namespace Vorn
{
class DM_mirror_pattern : public FSET_parms
{
public:
  static constexpr const char* kClassName = "Vorn::DM_mirror_pattern";
  static int                   ThisClassId;
  int                          ParameterCount() const override { return 6; }
  const char*                  ParameterName(int index) const override;
  const char*                  KindName() const override { return "MIRROR_PATTERN"; }
};
} // namespace Vorn
using Vorn::DM_mirror_pattern;

// A mirrored copy made by a mirror pattern. No parameters of its own.
namespace Vorn
{
class DM_instance_parms : public INSTANCE_FEATURE_parms
{
public:
  static constexpr const char* kClassName = "Vorn::DM_instance_parms";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_patternAttId;

  tag_t m_pattern = NULL_TAG; // the mirror pattern that made it

  const char*        KindName() const override { return "MIRROR_INSTANCE"; }
  Vorn::Modl::Motion MotionFromMaster() const override;
};
} // namespace Vorn
using Vorn::DM_instance_parms;

// Makes a set of members (class FSET_parms or UDFS_parms). Raises Modl::kErrorBadParameter for
// another class or a member that is not a record of the part.
tag_t FSET_create_fset(tag_t part, const std::vector<tag_t>& members,
                       int setClassId = FSET_parms::ThisClassId);
void  FSET_append_members(tag_t set, const std::vector<tag_t>& members);
// The set then groups exactly these records; the others it grouped are released.
void FSET_replace_members(tag_t set, const std::vector<tag_t>& members);

// The forms other subsystems call: members as an array, flag 1 makes a hidden group, a non-empty
// name becomes the set's name. The three options of FSET_append_members are accepted as given:
// the members are appended whatever they say.
tag_t FSET_create_fset(tag_t part, const tag_t* members, int count, int flag,
                       const Vorn::UString& name);
void  FSET_append_members(tag_t set, const std::vector<tag_t>& members, bool, bool, bool);
void  FSET_set_hidden_flag(tag_t set, int hidden);
bool  FSET_ask_hidden_flag(tag_t set);

bool FSET_frec_is_a_group(tag_t frec);
bool FSET_FrecIsFeatureGroup(tag_t frec);
bool FSET_frec_is_a_member(tag_t frec);
// Members in history order.
std::vector<tag_t> FSET_ask_group_members(tag_t set);
std::vector<tag_t> FSET_GetMembersOfFeatureSet(tag_t set);
// The first member in history order, NULL_TAG for an empty set.
tag_t FSET_AskFirstFeatureOfGroup(tag_t set);
// The members of all the sets, each once, in history order.
std::vector<tag_t> FSET_get_frecs_of_fsets(const std::vector<tag_t>& sets);
tag_t              FSET_frec_ask_group_of_member(tag_t frec); // NULL_TAG: in no set
// The motion the set applies to its members: a mirror pattern's reflection, else the identity.
// Answers 0 or Modl::kErrorNotARecord.
int FSET_ask_motion_of_set(tag_t set, double motion[16]);

bool               UDFS_is_a_udfs(tag_t frec);
bool               UDFS_frec_is_a_group(tag_t frec);
std::vector<tag_t> UDFS_ask_udf_features(tag_t set);
// The user-defined set the record is a member of, NULL_TAG when none.
tag_t UDFS_frec_ask_group(tag_t frec);

// Makes a mirror pattern of the masters in the plane through point with normal, and one mirrored
// instance per master (instances gets them, in the order of the masters).
tag_t DM_create_mirror_pattern(tag_t part, const std::vector<tag_t>& masters, const double point[3],
                               const double normal[3], std::vector<tag_t>* instances = nullptr);
bool  DM_is_a_instance_frec(tag_t frec);
// The record a copy finally copies: through mirrored copies and pattern instances to the first
// record that is neither; the record itself when it is no copy.
tag_t DM_ask_initial_master(tag_t frec);
// 0 and the master, or Modl::kErrorNotARecord for a record that is no design instance.
int DM_ask_master_of_instance(tag_t instance, tag_t* master);
// The pattern's map from each instance to its master; 0 or Modl::kErrorNotARecord.
int DM_ask_frec_map(tag_t set, std::map<tag_t, tag_t>* map);
// The datum plane record the pattern mirrors in. Patterns here are given their plane by
// parameters, so the answer is NULL_TAG and the plane comes from DM_ask_mirror_plane_on_fly.
int DM_ask_mirror_plane(tag_t set, tag_t* plane);
// The matrix of a datum plane record; Modl::kErrorBadParameter for anything else.
int DM_ask_mirror_matrix(tag_t plane, double matrix[16]);
// The plane of the pattern's parameters; 0 or Modl::kErrorNotARecord.
int DM_ask_mirror_plane_on_fly(tag_t set, double point[3], double normal[3]);
// The reflection in that plane.
void DM_ask_mirror_matrix_plane(const double point[3], const double normal[3], double matrix[16]);
