#pragma once
// SETUP: the CAM setup of a part, the owner of the four views.
//
// A setup has one root group per view (SETUP_view_t): the program root "NC_PROGRAM" (NCTASK),
// whose first member is the null program group "NONE" (NCGRP_null) that holds the operations of
// no program; the method root "METHOD" (NCMTHD); the geometry root "GEOMETRY" (NCGEOM); and the
// machine root "GENERIC_MACHINE" (NCMCT). A part has at most one setup.
//
// Orders. The program order is the order in which the operations are output: the program root's
// operations depth first in member order, leaving out those of the null program group. The setup
// order (GetAllOperations) lists every operation of the setup once, walking the views in their
// order (program, method, geometry, machine) and each root depth first; it starts with the program
// order, followed by the null program group's operations and then any operation found only in a
// later view.

#include "cam/Ncgrp.h"

#include <array>
#include <vector>

class CUTTER;
class OPR;

class SETUP : public PARAM
{
public:
  static constexpr const char* kClassName = "SETUP";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_rootsAttId, m_taskNullAttId, m_machineModelAttId,
      m_featureManagerConfigAttId;

  // Raises kErrorBadView for a view outside 0 .. 3.
  NCGRP* ask_root(int view) const;
  NCGRP* ask_task_null() const;
  // Setup order and program order (see above); out is cleared first.
  void GetAllOperations(std::vector<OPR*>& out) const;
  void GetProgramOrder(std::vector<OPR*>& out) const;
  // The parent of an object in a view (for operations their view parent, for groups and tools
  // their parent when they live in the view); null when none.
  PARAM* ask_parent_in_view(const PARAM* object, int view) const;

  // Files a new operation: into the program group (the null program group for none), the method,
  // geometry and tool given (the view roots for none; no tool for none). A tool's attribute set
  // (a tap's thread) becomes the operation's (7455) when it has none. On a refusal nothing is
  // kept and the reason is answered.
  bool AddOperation(OPR* operation, NCGRP* program, NCGRP* method, NCGRP* geometry, CUTTER* tool,
                    Vorn::UString* reason = nullptr);

  int ask_entity_type() const override { return 122; }

  std::array<tag_t, SETUP_view_count> m_roots{};
  tag_t                               m_taskNull = NULL_TAG;
  // The top components of the initial machine model (cam/MachineModel.h), owned; empty: the setup
  // carries no machine tool model.
  std::vector<tag_t> m_machineModel;
  // The feature manager's configuration of the setup (a library object); none until attached.
  tag_t m_featureManagerConfig = NULL_TAG;
};

// The configuration the feature manager attached to the setup (saved with it); NULL_TAG for none
// or no setup. Attaching replaces the one before (which stays, its owner deletes it).
tag_t SETUP_ask_feature_manager_config(const SETUP* setup);
void  SETUP_set_feature_manager_config(SETUP* setup, tag_t config);

// A new setup in the work part, with its roots and null program group; raises kErrorRefused when
// the work part already has one.
SETUP* SETUP_create();
// The setup of the part; null when it has none (or for no part).
SETUP* SETUP_ask_setup_in_part(tag_t part);
// The setup made current (SETUP_set_current_setup) while it lives, else the work part's setup.
SETUP* SETUP_ask_current_setup();
void   SETUP_set_current_setup(SETUP* setup);
// Roots of the current setup; null when there is no current setup.
NCGRP* SETUP_ask_task_root();
NCGRP* SETUP_ask_mthd_root();
NCGRP* SETUP_ask_geom_root();
NCGRP* SETUP_ask_mct_root();
NCGRP* SETUP_ask_task_null();
