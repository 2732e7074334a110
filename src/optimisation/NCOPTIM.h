#pragma once
// Vorn::NCOPTIM: the program-order group. A program group whose member operations are generated,
// displayed, listed and output as one combined tool path (its path entity, `toolpath`) instead of
// one path per operation. The class is abstract: the groups users make are optimize-traverse
// groups (NCOPTIM_trav), which fill in the three steps of the generate cycle.
//
// What every program-order group does: keep the combined path and its relationship to the group,
// run the generate cycle (prepare, generate, restore; the restore runs also when generation
// raises, and the error then reaches the caller), take over the update status of its members
// (status 2: the combined path must be regenerated; statuses 5 and 6 keep what they are), answer
// the settings of its first non-suppressed member (MCS, in/out tolerance, contact output), hold
// the six non-cutting-move cases of the group, and find the last tool position before it in its
// program. The postprocessor output and the listing of the path belong to the group's output
// module; this class reaches it through NcoptimOutputServices.
#include "cam/Ncgrp.h"
#include "foundation/schema/Schema.h"

#include <vector>

class OPR;
class PATH_entity;
class MOM;
struct RING_header_s;

namespace Vorn::Cam
{
class Ncm;
class NcoptimToolPathDisplay;
} // namespace Vorn::Cam

namespace Vorn
{
class NCOPTIM : public Cam::Schema::Generated<NCOPTIM, NCTASK>
{
  MF_SCHEMA_CLASS(NCOPTIM);

public:
  static constexpr const char* kClassName = "Vorn::NCOPTIM";
  static int                   ThisClassId;
  static OM::AttributeId       toolpathAttId, mf_listAttId, m_pathDisplayAttId;

  // Parameters of the group and its members.
  static constexpr int kSuppressed       = 116;
  static constexpr int kInOutTolerance   = 109;
  static constexpr int kContactOutput    = 2401;
  static constexpr int kNcmCases         = 7024;
  static constexpr int kMomDouble        = 142;
  static constexpr int kInheritOnDelete  = 9950;
  static constexpr int kTransitionStatus = 9653;
  static constexpr int kSnapshotMembers  = 5560;
  static constexpr int kSnapshotNames    = 5561;
  static constexpr int kNcmCaseCount     = 6;

  // ---- path entity ----
  virtual PATH_entity* ask_path() const;
  virtual bool         has_path() const;
  // Stores the path and keeps the one relationship group -> path (null drops it).
  virtual void set_path(PATH_entity* path);
  // True when there is no path. Otherwise the path is deleted, the group must be regenerated
  // (status 2) and the answer is false, also when deleting failed (the error is reported).
  virtual bool         delete_path();
  virtual PATH_entity* ask_3D_ipw() const;
  // Tool-axis type 3 (fixed) along +Z.
  virtual void ask_tool_axis(int* type, double axis[3]) const;
  // Adds the group's display filter to a motion-filter ring (nothing without a member).
  virtual void set_display_filter(RING_header_s* ring);
  // The listing of the group's postprocessed path (the output module's).
  virtual int  list_path(const char* instruction, const char* file);
  virtual int  display_path();
  virtual void load_path();
  virtual void unload_path();
  // The tool the combined path is made with; none for a plain program-order group.
  virtual PARAM* ask_tool_used() const;
  // The tool's position and axis where the program leaves it before this group; false when
  // nothing before the group has a path.
  virtual bool ask_last_tool_position(double point[3], double axis[3]) const;

  // ---- generate cycle ----
  virtual void pre_generate();
  virtual void post_generate();
  // The combined path; 1.
  virtual int generate_path();

  // ---- non-cutting moves ----
  // Entry `index` (0 to 5) of the group's six cases; null outside or for an empty entry.
  virtual Cam::Ncm* GetNcmCase(int index) const;
  virtual void      GetNcmList(Cam::Ncm* list[kNcmCaseCount]) const;
  virtual void      SetNcmList(Cam::Ncm* const list[kNcmCaseCount]);

  // ---- settings of the members ----
  // 1 when any member (suppressed ones too) outputs contact data, else 0.
  virtual int  is_output_contact() const;
  virtual OPR* GetFirstOperation() const;
  // The first non-suppressed member's MCS (coordinate-system tag); nothing written without one.
  virtual void GetMcs(tag_t* csys) const;
  virtual void GetInOutTolerance(double tolerance[2]) const;
  // Whether all objects (by tag) may join; the message list is not filled.
  virtual bool CanAcceptObjects(int count, const tag_t* tags, std::vector<UString>* messages) const;
  // Every member operation, suppressed ones included, in member order.
  virtual void GetOperations(std::vector<OPR*>& operations) const;

  // ---- the host's operations on groups ----
  const char* ask_ui_class_name() const override;
  void        ask_help_context(char* buffer, int size) const override;
  // The first member's postprocessor variables, then the group's own.
  virtual void add_vars(MOM* mom);
  // The group's data and then its path (the host's load of a CSO).
  bool load();
  void delete_object() override;
  bool append(PARAM* after, PARAM* object, UString* reason = nullptr) override;
  bool insert(PARAM* before, PARAM* object, UString* reason = nullptr) override;
  int  generate() override;
  bool remove_from_member_list(PARAM* object) override;
  bool remove_from_list(PARAM* object) override;
  int  display(int mode) override;
  // Update kinds: 2 regenerate, 1 at least accepted, 3 the kind the parameter's row carries.
  using NCTASK::insert_to_update_list;
  void insert_to_update_list(int kind, int index);
  // Kind 2 lowers status 2 to 1; kind 1 makes the status 0.
  void reset_update_list(int kind);
  void set_update_record(PARAM_gen_index_t status) override;
  bool notify_on_obj_updated(PARAM* member, int kind) override;
  int  has_suppressed_geom() const override;
  void remove_suppressed_geom() override;

  Cam::NcoptimToolPathDisplay* GetPathDisplay() const;
  void                         SetPathDisplay(Cam::NcoptimToolPathDisplay* display);

  tag_t toolpath      = NULL_TAG;
  void* mf_list       = nullptr; // a motion-filter ring the group holds (RING_header_s)
  tag_t m_pathDisplay = NULL_TAG;

protected:
  NCOPTIM() = default;
  // The member, or the group itself when it is not one of the group's members.
  bool isSuppressed(const PARAM* member) const;

private:
  void ImplementCopyFrom(RM_entity* source);
};

// Registers the schema "Vorn::NCOPTIM" (the program-order and optimize-traverse groups) and the
// answers of the ordering subsystem to the NC feature records; once per process.
void RegisterNcoptimSchema();
} // namespace Vorn
