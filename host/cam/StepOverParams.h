#pragma once
// Step-over parameters of the operation classes, and the operation kinds that only differ from
// their parents by the step-over and cut-depth parameters they carry.
//
// Every class declares the rows the step-over settings write, with the type code the writer uses:
// a type attribute as an integer (270 radial, 7236 axial, 7462 depth increment, 2810 rough
// turning, 2931 finish turning, 3334 thread cut depth), a value as a double (6), a distance with
// its unit (16), a count as an integer (3), a pair as two doubles (11), per-pass lists as an
// integer list (14) with their composite values (22). Feature operations (cylinder and thread
// milling among them) carry the radial and axial rows, hole drilling the depth increments, face
// and cavity milling the radial rows and the axial percentage, wire EDM the radial rows, turning
// its rough, finish and thread rows, surface contouring (SCOPR) the radial rows and its own.

#include "cam/Opr.h"

#include <vector>

namespace Vorn::Cam
{
class CylinderMilling : public FeatureOperation
{
public:
  static int ThisClassId;
  int        ask_entity_subtype() const override { return 23; }
};
class ThreadMilling : public FeatureOperation
{
public:
  static int ThisClassId;
  int        ask_entity_subtype() const override { return 24; }
};
} // namespace Vorn::Cam

// A surface-contouring operation keeps its step-over in its drive method, a secondary parameter
// object it owns (270 type, 271 scallop, 272 distance with unit, 273 percent, 1706/1707 variable
// range, 1712 number of passes).
class SCOPR_drive_method : public PARAM
{
public:
  static constexpr const char* kClassName = "SCOPR_drive_method";
  static int                   ThisClassId;
};

class SCOPR : public OPR
{
public:
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_driveMethodAttId;
  int                          ask_entity_subtype() const override { return 90; }

  // The drive method; null when it has none and create is false.
  SCOPR_drive_method* ask_drive_method(bool create);

  tag_t m_driveMethod = NULL_TAG;
};
class TROPR_rough : public TROPR
{
public:
  static int ThisClassId;
  int        ask_entity_subtype() const override { return 81; }
};
class TROPR_finish : public TROPR
{
public:
  static int ThisClassId;
  int        ask_entity_subtype() const override { return 82; }
};
class TROPR_thread : public TROPR
{
public:
  static int ThisClassId;
  int        ask_entity_subtype() const override { return 83; }
};

namespace Vorn::CamHost
{
void RegisterStepOverClasses();
void DefineStepOverParameters();
} // namespace Vorn::CamHost

// The object's parameter indices, ascending: writes at most capacity of them and answers how many
// there are, so a caller with a fixed buffer reads no more than it holds and sees what it missed.
int PARAM_ask_param_indices(const PARAM* param, int capacity, int* indices);
