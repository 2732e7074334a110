#pragma once
// The geometry groups that take their geometry from feature geometry groups, and what they keep.
//
// Groups: the milling area MILL_area (cut area 3008 and wall faces 3017), the milling-boundary
// group MILL_bnd (part boundaries 3003, boundary type 285), the wire-EDM groups WEDM_int,
// WEDM_ext and WEDM_nocore (tool-axis type 280, their wire-EDM geometry, cam/Wedm.h) and the
// turning feature group TURN_featr.
//
// Every geometry group and operation may carry a plane (3007, a CAM_plane answering
// "ZQOpen.IPlane"); operations carry the tool-axis type 280 (0 fixed, 1 given by the direction
// object 1202, 2 from the geometry, 3 the feature's) and the boundary type 285, and report their
// axis as a kind (3: one fixed axis, the default; parameter 8612) and the direction of their tool
// axis.
//
// Geometry by type. The face lists 3008 and 3017 and the boundary lists 3003 are parameters, so
// part files keep them and undo marks take them back. An object has geometry of a type when it
// holds some of its own or inherits it from the geometry group above it (an operation from its
// parent in the geometry view, a group from its parent).

#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/StepOverParams.h"

#include <vector>

class MILL_area : public MILL_geom
{
public:
  static constexpr const char* kClassName = "MILL_area";
  static int                   ThisClassId;
};

class MILL_bnd : public MILL_geom
{
public:
  static constexpr const char* kClassName = "MILL_bnd";
  static int                   ThisClassId;
};

// Base of the wire-EDM groups; its material side and axis type are kept in its wire-EDM geometry.
class WEDM_geom : public NCGEOM
{
public:
  static constexpr const char* kClassName = "WEDM_geom";
  static int                   ThisClassId;
};

class WEDM_int : public WEDM_geom
{
public:
  static constexpr const char* kClassName = "WEDM_int";
  static int                   ThisClassId;
};
class WEDM_ext : public WEDM_geom
{
public:
  static constexpr const char* kClassName = "WEDM_ext";
  static int                   ThisClassId;
};
class WEDM_nocore : public WEDM_geom
{
public:
  static constexpr const char* kClassName = "WEDM_nocore";
  static int                   ThisClassId;
};

class TURN_featr : public NCGEOM
{
public:
  static constexpr const char* kClassName = "TURN_featr";
  static int                   ThisClassId;
};

// Surface contouring (cam/StepOverParams.h): the kind (210 area milling, 211 drive-method
// contouring; parameter 8610) and the drive method's type (its parameter 8611; none without a
// drive method).
enum DPM_type_t : int
{
  DPM_type_none = 0,
};
int SCOPR_ask_kind(const SCOPR* operation);
int SCOPR_ask_dpm_type(SCOPR* operation);

namespace ZQOpen
{
class IPlane
{
public:
  virtual void GetOrigin(double origin[3]) const = 0;
  virtual void GetNormal(double normal[3]) const = 0;

protected:
  ~IPlane() = default;
};
} // namespace ZQOpen

// A plane of the part: origin and unit normal (part units), answering "ZQOpen.IPlane".
class CAM_plane : public PARAM, public ZQOpen::IPlane
{
public:
  static constexpr const char* kClassName = "CAM_plane";
  static int                   ThisClassId;
  void*                        GetInterfaceByName(const char* name) override;
  void                         GetOrigin(double origin[3]) const override;
  void                         GetNormal(double normal[3]) const override;
};

// A new plane in the work part; the normal is made a unit vector (a zero one is refused: null).
CAM_plane* CAM_create_plane(const double origin[3], const double normal[3]);

namespace Vorn::CamHost
{
inline constexpr int kParamPlane           = 3007;
inline constexpr int kParamPartBoundaries  = 3003;
inline constexpr int kParamCutArea         = 3008;
inline constexpr int kParamWalls           = 3017;
inline constexpr int kParamToolAxisType    = 280;
inline constexpr int kParamToolAxisObject  = 1202;
inline constexpr int kParamBoundaryType    = 285;
inline constexpr int kParamAxisKind        = 8612;
inline constexpr int kParamContouringKind  = 8610; // on SCOPR
inline constexpr int kParamDriveMethodType = 8611; // on its drive method

// Registers the classes and their parameter rows (the CAM schema does this at load).
void RegisterGeometryGroupClasses();
void DefineGeometryGroupParameters();
} // namespace Vorn::CamHost

// The operation's axis: kind (3 one fixed axis) and unit direction. False for a null operation.
bool OPR_ask_axis(const OPR* operation, int* kind, double direction[3]);
bool OPR_set_axis_kind(OPR* operation, int kind);
// A planar-milling operation's tool axis (false for another operation or a zero vector).
bool PMOP_set_taxis(OPR* operation, const double axis[3]);

// The face geometry of a type (3008, 3017): own faces replace what the object held (an empty list
// clears it); false for another type, an object without that parameter, or a face that is not a
// kernel face.
bool NCGEOM_set_camgeom(PARAM* object, int type, const std::vector<tag_t>& faces);
// Own geometry of the type, else the inherited one; empty for none.
std::vector<tag_t> NCGEOM_ask_camgeom(const PARAM* object, int type);
// Geometry of the type, own or inherited.
bool NCGEOM_has_geom_of_type(const PARAM* object, int type);
// The object holds none of its own of the type but a group above it does.
bool NCGEOM_is_inherited_geom_type(const PARAM* object, int type);
// Removes the object's own geometry of the type (the inherited stays); false when it had none.
bool NCGEOM_delete_geom_of_type(PARAM* object, int type);
