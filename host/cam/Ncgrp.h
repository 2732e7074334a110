#pragma once
// NCGRP: a CAM group, a parent with an ordered list of members, and its kinds.
//
// A setup shows its objects in four views (SETUP_view_t): program order (NCTASK program groups,
// with the null program group NCGRP_null holding the operations that are in no program), methods
// (NCMTHD), geometry (NCGEOM with the workpiece MILL_geom, the machine coordinate system
// NCGEOM_orient and feature geometry NCGEOM_featr) and the machine (NCMCT tool groups, whose
// members are tools, CUTTER, whose members are the operations that use them). Every group and tool
// lives in one view and has one parent; an operation lives in all four and has one parent in each.
//
// The member list and the members' parent slots are kept together: inserting an object into a
// group takes it out of its former parent in the same view. Before any change the group asks
// can_accept_object; a refused object leaves everything as it was and the caller gets the
// refusal text. What a group accepts is a table of class pairs (parent class, member class, the
// refusal text or none to accept), first matching row wins; library groups override
// can_accept_object for their own rules.
//
// Placement: insert(before, object) puts the object in front of `before`, at the end for none;
// append(after, object) puts it directly after `after`, at the front for none.

#include "cam/Param.h"

#include <vector>

class OPR;

inline constexpr int NCGRP_reason_length = 256; // bytes of a refusal text buffer, with the 0

// Member kinds of ask_next_obj_in_list.
enum NCGRP_member_kind_t : int
{
  NCGRP_member_any       = 0,
  NCGRP_member_group     = 1, // groups and tools
  NCGRP_member_operation = 2,
};

class NCGRP : public PARAM
{
public:
  static constexpr const char* kClassName = "NCGRP";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_membersAttId;

  std::vector<PARAM*> ask_member_list() const override;
  // Members whose suppression (logical 116) is not set.
  std::vector<PARAM*> ask_active_member_list() const;
  int                 GetNumMembers() const { return static_cast<int>(m_members.size()); }
  int                 ask_opr_count() const;
  // The next member of the kind after prev (null: the first); null at the end.
  PARAM* ask_next_obj_in_list(int kind, const PARAM* prev) const;
  PARAM* ask_next_object(int kind, const PARAM* prev) const
  {
    return ask_next_obj_in_list(kind, prev);
  }
  OPR* ask_next_opr(const OPR* prev) const;
  bool is_in_list(const PARAM* object) const;          // a direct member
  bool is_in_extended_list(const PARAM* object) const; // a member at any depth
  // Operations at any depth, in member order (a subgroup's operations at the subgroup's place).
  void GetAllOperations(std::vector<OPR*>& out) const;
  // The first object below the group (depth first, member order) with exactly that name.
  PARAM* ask_object_of_name(const char* name) const;
  // The top of the group's view (the group itself when it has no parent).
  NCGRP* ask_root() const;

  // Whether the object may become a member; on refusal the reason (at most NCGRP_reason_length
  // bytes with the 0) is written when a buffer is given, else it is cleared.
  virtual bool can_accept_object(const PARAM* object, char* reason) const;
  bool         CanAccept(const PARAM* object, Vorn::UString* reason) const;

  // False with the refusal text when refused (nothing changes). Group kinds of the library
  // override these moves to keep what they hand their members in step; they end in the base's.
  virtual bool insert(PARAM* before, PARAM* object, Vorn::UString* reason = nullptr);
  virtual bool append(PARAM* after, PARAM* object, Vorn::UString* reason = nullptr);
  // Takes a direct member out; its parent slot in this view becomes empty. False when not there.
  virtual bool remove_from_member_list(PARAM* object);
  // The navigator's cut of a member (before it is pasted elsewhere): the member leaves this
  // group. other is the object the cut is made for (null for none); it changes nothing here.
  virtual bool cut(PARAM* member, PARAM* other);
  // The navigator's removal of a member from the group's list: remove_from_member_list here.
  virtual bool remove_from_list(PARAM* object) { return remove_from_member_list(object); }
  // The host's generate command on the group: each member operation at any depth whose class the
  // host generates (hole drilling) gets its path; 1.
  virtual int generate();
  // A member tells its program group that its update status changed (kind: the new status). The
  // answer is whether the group took the change over; a plain group does not.
  virtual bool notify_on_obj_updated(PARAM* member, int kind);

  // What the navigator asks of a group. display: 1 when the group's geometry was shown (this
  // host shows nothing), 0 when it could not be. has_suppressed_geom: 1 when some of the group's
  // geometry is suppressed (none here). remove_suppressed_geom takes such geometry out. The help
  // context is written into a buffer of the given
  // size (cut to fit, nothing for a null buffer); dump writes the group to the listing window.
  virtual int  display(int mode);
  virtual int  has_suppressed_geom() const { return 0; }
  virtual void remove_suppressed_geom() {}
  virtual void ask_help_context(char* buffer, int size) const;
  virtual void dump() const;

  // Entity types: 112 a group of no kind of its own (its root's kind is the one that counts), 121
  // program groups, 128 method groups, 105 geometry groups, 106 machine and tool groups.
  int ask_entity_type() const override { return 112; }

  Vorn::OM::Vla<tag_t> m_members;

protected:
  NCGRP() = default;
  void dropCopiedLinks() override;

private:
  bool place(PARAM* anchor, PARAM* object, bool after, Vorn::UString* reason);
};

// Program group.
class NCTASK : public NCGRP
{
public:
  static constexpr const char* kClassName = "NCTASK";
  static int                   ThisClassId;
  int                          ask_entity_type() const override { return 121; }
  int                          ask_view() const override { return SETUP_program_view; }
};

// The null program group: operations that are in no program.
class NCGRP_null : public NCGRP
{
public:
  static constexpr const char* kClassName = "NCGRP_null";
  static int                   ThisClassId;
  int                          ask_entity_type() const override { return 121; }
  int                          ask_view() const override { return SETUP_program_view; }
};

class NCMTHD : public NCGRP
{
public:
  static constexpr const char* kClassName = "NCMTHD";
  static int                   ThisClassId;
  int                          ask_entity_type() const override { return 128; }
  int                          ask_view() const override { return SETUP_method_view; }
};

class NCGEOM : public NCGRP
{
public:
  static constexpr const char* kClassName = "NCGEOM";
  static int                   ThisClassId;
  int                          ask_entity_type() const override { return 105; }
  int                          ask_view() const override { return SETUP_geometry_view; }
};

// Workpiece: part geometry 3000, blank 3001, check geometry 3002; the blank type 380 (1 blank
// geometry, the default; 5 the in-process body 7430 of a previous setup).
class MILL_geom : public NCGEOM
{
public:
  static constexpr const char* kClassName = "MILL_geom";
  static int                   ThisClassId;
};

// Machine coordinate system: 59 the coordinate system, 280 tool-axis type, 1202 fixed axis.
class NCGEOM_orient : public NCGEOM
{
public:
  static constexpr const char* kClassName = "NCGEOM_orient";
  static int                   ThisClassId;
};

// Feature geometry group: 7239 its feature set, 5200 its feature geometry data. Its geometry type
// (190 for hole and boss groups) is given at creation.
class NCGEOM_featr : public NCGEOM
{
public:
  static constexpr const char* kClassName = "NCGEOM_featr";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_geometryTypeAttId;

  // Owner: the part or an object of it (null: the work part).
  void init_object(tag_t owner, int geometryType);
  int  ask_geometry_type() const { return m_geometryType; }

  int m_geometryType = 0;
};

// Machine and tool groups.
class NCMCT : public NCGRP
{
public:
  static constexpr const char* kClassName = "NCMCT";
  static int                   ThisClassId;
  int                          ask_entity_type() const override { return 106; }
  int                          ask_view() const override { return SETUP_machine_view; }
};

// One row of the membership table: classes by name; refusal null accepts.
struct NCGRP_acceptance_row
{
  const char* parentClass;
  const char* memberClass;
  const char* refusal;
};
// Adds rows in front of the table (library groups use this for their pairs).
void NCGRP_add_acceptance_rows(const std::vector<NCGRP_acceptance_row>& rows);

// The group's compressed member list: every object below the group at any depth, each once, a
// subgroup before its own members, in member order; appended to out. Nothing for a null group.
void NCGRP_build_compressed_list(const NCGRP* group, std::vector<PARAM*>& out);
// The first object or entity of the geometry index of the object (its own value, else the one
// inherited from its geometry parents); NULL_TAG when none holds one.
tag_t NCGEOM_get_tag_of_geom_index(const PARAM* object, int index);
