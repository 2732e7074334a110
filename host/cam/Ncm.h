#pragma once
// Non-cutting moves: how the tool gets to, from and between the cuts of an operation.
//
// An operation and a method group hold, under parameter 7024, six move sets (Vorn::Cam::Ncm) in
// this order: default, initial, final, check, local, reposition. A set holds its clearance
// (parameter 6113: the clearance geometry, one entry) and six move data objects in this order:
// engage, closed-area engage, retract (EngRetData), approach, departure (AppDepData) and traverse
// (TravData), each with its move type (parameter 6100, PARAM_move_type_t values: 0 none, 200
// linear, 400 arc, 500 helical, 2000 same as engage, ...).
//
// Inheritance. A parameter of a set or of a move that the object does not set (status 2, which
// inherit_value gives back) takes the value of its source: the initial, final, check, local and
// reposition sets inherit from the default set of the same holder; an operation's default set
// from the same set of its method group (parent 0); a method group's default set from the
// built-in values (move types: engage and retract 200, closed-area engage 500, the others 0; no
// clearance). A move inherits from the same move of its set's source.
//
// Clearance geometry: an automatic clearance plane (ClrgeomAutoPlane, kind 50) at a distance above
// the part, made by ClrgeomAutoPlaneFactory::Create. Sets, moves and planes are objects of the
// part, owned by their holder, saved and undone with it.

#include "cam/Param.h"

#include <array>

namespace Vorn::Cam
{
inline constexpr int kParamNcmSets     = 7024;
inline constexpr int kParamClearance   = 6113;
inline constexpr int kParamMoveType    = 6100;
inline constexpr int kNcmSetCount      = 6;
inline constexpr int kNcmMoveCount     = 6;
inline constexpr int kClrgeomAutoPlane = 50;

enum NcmSetKind : int
{
  kNcmDefault,
  kNcmInitial,
  kNcmFinal,
  kNcmCheck,
  kNcmLocal,
  kNcmReposition
};
enum NcmMove : int
{
  kNcmEngage,
  kNcmEngageClosed,
  kNcmRetract,
  kNcmApproach,
  kNcmDeparture,
  kNcmTraverse
};

class Ncm;
} // namespace Vorn::Cam

// Move types of parameter 6100.
enum PARAM_move_type_t : int
{
  PARAM_move_type_inherit                  = -1,
  PARAM_move_type_none                     = 0,
  PARAM_move_type_sc_linear                = 100,
  PARAM_move_type_linear_along_vector      = 110,
  PARAM_move_type_plunge                   = 111, // also lift
  PARAM_move_type_linear_relative_to_cut   = 120,
  PARAM_move_type_linear_normal_to_part    = 121,
  PARAM_move_type_vector_plane             = 132,
  PARAM_move_type_angle_angle_plane        = 133,
  PARAM_move_type_linear                   = 200,
  PARAM_move_type_arc                      = 400,
  PARAM_move_type_arc_normal_to_part       = 421,
  PARAM_move_type_arc_parallel_to_tool     = 430,
  PARAM_move_type_arc_normal_to_tool       = 440,
  PARAM_move_type_arc_tangent_to_approach  = 450,
  PARAM_move_type_helical                  = 500,
  PARAM_move_type_helical_clockwise        = 510,
  PARAM_move_type_helical_counterclockwise = 520,
  PARAM_move_type_ramp_on_shape            = 600,
  PARAM_move_type_use_engage               = 2000,
  PARAM_move_type_use_closed_engage        = 2010,
};

namespace Vorn::Cam
{

class NcmData : public ::PARAM
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::NcmData";
  static int                   ThisClassId;
  static OM::AttributeId       m_setAttId, m_moveAttId;

  Ncm* ask_set() const;
  int  ask_move() const { return m_move; }
  // The move type in effect (own or inherited).
  int  ask_move_type() const;
  bool is_inherited(int index) const { return !IsIndexDefined(index); }
  // Makes the parameter take its source's value again (false for an index the class lacks).
  bool inherit_value(int index);
  // The move data this one inherits from; null at the top.
  NcmData* ask_inherit_source() const;

  tag_t m_set  = NULL_TAG;
  int   m_move = 0;
};

class EngRetData : public NcmData
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::EngRetData";
  static int                   ThisClassId;
};
class AppDepData : public NcmData
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::AppDepData";
  static int                   ThisClassId;
};
class TravData : public NcmData
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::TravData";
  static int                   ThisClassId;
};

class Ncm : public ::PARAM
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::Ncm";
  static int                   ThisClassId;
  static OM::AttributeId       m_holderAttId, m_kindAttId, m_movesAttId;

  int      ask_kind() const { return m_kind; }
  PARAM*   ask_holder() const;
  NcmData* ask_move_data(int move) const; // null outside 0 .. 5
  // The set this one inherits from; null at the top.
  Ncm* ask_inherit_source() const;

  // Clearance geometry in effect (own or inherited); entries count from 1. NULL_TAG for none.
  tag_t ask_clearance(int index) const;
  // Sets the entry (NULL_TAG: no clearance geometry); false for an index other than 1.
  bool set_clearance(int index, tag_t geometry);
  bool is_inherited(int index) const { return !IsIndexDefined(index); }
  bool inherit_value(int index);

  tag_t          m_holder = NULL_TAG;
  int            m_kind   = 0;
  OM::Vla<tag_t> m_moves;
};

// The six sets of an operation or method group in kind order; all null when it has none.
std::array<Ncm*, kNcmSetCount> AskNcms(const PARAM* holder);
// Makes the holder's six sets (with their moves, everything inherited) unless it has them; raises
// kErrorNoIndex for an object whose class has no parameter 7024. Answers the sets.
std::array<Ncm*, kNcmSetCount> CreateNcms(PARAM* holder);

class ClrgeomAutoPlane : public CSO
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::ClrgeomAutoPlane";
  static int                   ThisClassId;
  static OM::AttributeId       m_distanceAttId;

  int    ask_kind() const { return kClrgeomAutoPlane; }
  double ask_distance() const { return m_distance; }

  double m_distance = 0.0;
};

class ClrgeomAutoPlaneFactory
{
public:
  // A plane at the distance (part units, finite) in the part (the work part for NULL_TAG);
  // raises kErrorParamType for a distance that is not a finite number.
  static ClrgeomAutoPlane* Create(tag_t part, double distance);
};

void RegisterNcmClasses();
void DefineNcmParameters();
} // namespace Vorn::Cam
