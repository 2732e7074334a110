#pragma once
// The turning and wire-EDM classes that feature process groups are judged against, and the
// queries on operations that judge them.
//
// Groups: the turning boundary TURN_bnd (a geometry group), the wire-EDM machine coordinate system
// WEDM_orient (an NCGEOM_orient) and the wire-EDM groups WEDM_open (an open contour) and
// WEDM_feature (the features of a wire-EDM process), both WEDM_geom. Every WEDM_geom keeps its
// feature geometry data in tag parameter 5200 (the feature set of its start holes).
// Operations: LMCOP (milling on a lathe) and WEMCOP (a wire-EDM machine-control operation).
//
// Operation type codes (OPR_ask_type), decided once for this host:
//     5    a turning operation (TROPR and its kinds)
//   700    a wire-EDM operation (WEOP)
//   210, 211  a surface-contouring operation (SCOPR): its contouring kind, parameter 8610
//   600    point-to-point hole making (HMOP and PMOP_fb exactly)
//  3000    hole drilling (Cam::HoleDrilling and its kinds)
//   100    every other operation
//     0    no operation
//
// Wire-EDM passes: a WEOP cuts its contour with rough passes (integer parameter 2290, 1 by default)
// and finish passes (2291, 0 by default); its integer list 275 holds one entry per pass it can
// offset.
//
// Trim boundaries of contact type: a geometry group whose trim boundary type (integer parameter
// 286) is 2 trims the tool path where the tool touches the part. Only operations that follow the
// part's contact can be trimmed that way: surface contouring (SCOPR) and Z-level milling (PMOP_zl).

#include "cam/GeometryGroups.h"

class TURN_bnd : public NCGEOM
{
public:
  static constexpr const char* kClassName = "TURN_bnd";
  static int                   ThisClassId;
};

class WEDM_orient : public NCGEOM_orient
{
public:
  static constexpr const char* kClassName = "WEDM_orient";
  static int                   ThisClassId;
};

class WEDM_open : public WEDM_geom
{
public:
  static constexpr const char* kClassName = "WEDM_open";
  static int                   ThisClassId;
};

class WEDM_feature : public WEDM_geom
{
public:
  static constexpr const char* kClassName = "WEDM_feature";
  static int                   ThisClassId;
};

class LMCOP : public OPR
{
public:
  static int ThisClassId;
  int        ask_entity_subtype() const override { return 63; }
};

class WEMCOP : public OPR
{
public:
  static int ThisClassId;
  int        ask_entity_subtype() const override { return 71; }
};

namespace Vorn::CamHost
{
inline constexpr int kParamFeatureGeometryData = 5200; // on WEDM_geom: the start holes' feature set
inline constexpr int kParamTrimBoundaryType    = 286;  // on NCGEOM
inline constexpr int kTrimBoundaryContact      = 2;
inline constexpr int kParamRoughPasses         = 2290; // on WEOP
inline constexpr int kParamFinishPasses        = 2291; // on WEOP

// Registers the classes and their parameter rows (the CAM schema does this at load).
void RegisterLatheWedmClasses();
void DefineLatheWedmParameters();
} // namespace Vorn::CamHost

// The operation's type code (see above); 0 for none.
int OPR_ask_type(const OPR* operation);

// The passes of a wire-EDM operation; 0 for none or another operation.
int WEOP_ask_rough_passes(const OPR* operation);
int WEOP_ask_finish_passes(const OPR* operation);

namespace NCGeometryValidationUtils
{
// The group trims with boundaries of contact type (parameter 286 is 2); false for none.
bool IsTrimBoundaryContact(const NCGEOM* group);
} // namespace NCGeometryValidationUtils

namespace OperationValidationUtils
{
// The operation can be trimmed by a contact boundary (SCOPR, PMOP_zl and their kinds).
bool DoesOprSupportContactTrim(const OPR* operation);
} // namespace OperationValidationUtils
