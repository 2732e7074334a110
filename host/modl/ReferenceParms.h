#pragma once
// Parameters of records that are part of a model's history without being a machinable feature of
// their own: datum planes, face offsets, tapers, sewing, extracted geometry, curves and helixes,
// and direct edits of faces.
//
// A datum plane, a curve and a helix build no geometry; features and sweeps placed on them read
// their parameters. An offset, a taper, a sew and a direct edit work on their parent's body and
// reference the faces they act on through their face references: the stand-in keeps the body's
// shape as it is (the faces stay those of the records that made them). An extracted geometry is a
// copy of its source record's body, made on every build like any copy.

#include "modl/CopyBody.h"
#include "modl/FeatureParms.h"

// Parameters: X, Y, Z (a point of the plane), NORMAL_X, NORMAL_Y, NORMAL_Z.
class DATUM_PARMS : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "DATUM_PARMS";
  static int                   ThisClassId;
  int                          ParameterCount() const override { return 6; }
  const char*                  ParameterName(int index) const override;
  const char*                  KindName() const override { return "DATUM_PLANE"; }
  bool                         MakesNoGeometry() const override { return true; }
};

// A record that works on its parent's body and leaves its shape as it stands.
class MODL_face_modify_parms : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "MODL_face_modify_parms";
  static int                   ThisClassId;
  bool                         MakesBody() const override { return false; }
  int                          Build(MODL_build_context_t& context) override;
};

// Parameter: DISTANCE (part units).
class OFFSET_PARMS : public MODL_face_modify_parms
{
public:
  static constexpr const char* kClassName = "OFFSET_PARMS";
  static int                   ThisClassId;
  int                          ParameterCount() const override { return 1; }
  const char*                  ParameterName(int index) const override;
  const char*                  KindName() const override { return "OFFSET_FACE"; }
};

// Parameter: ANGLE (degrees).
class TAPER_PARMS : public MODL_face_modify_parms
{
public:
  static constexpr const char* kClassName = "TAPER_PARMS";
  static int                   ThisClassId;
  int                          ParameterCount() const override { return 1; }
  const char*                  ParameterName(int index) const override;
  const char*                  KindName() const override { return "TAPER"; }
};

// Parameter: TOLERANCE (part units).
class SEW_PARMS : public MODL_face_modify_parms
{
public:
  static constexpr const char* kClassName = "SEW_PARMS";
  static int                   ThisClassId;
  int                          ParameterCount() const override { return 1; }
  const char*                  ParameterName(int index) const override;
  const char*                  KindName() const override { return "SEW"; }
};

namespace ModlDirectDB
{
// A direct edit of faces (moving, resizing). Parameter: DISTANCE (part units).
class BaseParms : public MODL_face_modify_parms
{
public:
  static constexpr const char* kClassName = "ModlDirectDB::BaseParms";
  static int                   ThisClassId;
  int                          ParameterCount() const override { return 1; }
  const char*                  ParameterName(int index) const override;
  const char*                  KindName() const override { return "MOVE_FACE"; }
};
} // namespace ModlDirectDB

// An extracted copy of a record's body (GEXP_create_frec).
class GEXP_parms : public COPY_BODY_feature_parms
{
public:
  static constexpr const char* kClassName = "GEXP_parms";
  static int                   ThisClassId;
  const char*                  KindName() const override { return "EXTRACT_GEOMETRY"; }
};

// A curve of the model. It builds no solid geometry.
class FEATURE_CURVE_PARMS : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "FEATURE_CURVE_PARMS";
  static int                   ThisClassId;
  const char*                  KindName() const override { return "CURVE"; }
  bool                         MakesNoGeometry() const override { return true; }
};

// A helix, such as the guide of a thread's sweep (SWEEP_set_guide). Parameters: TURNS, PITCH,
// RADIUS (part units) and ROTATION (0 right-handed, 1 left-handed).
class HELIX_feature_parms : public FEATURE_CURVE_PARMS
{
public:
  static constexpr const char* kClassName = "HELIX_feature_parms";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_sweepAttId;

  tag_t m_sweep = NULL_TAG; // the sweep record the helix guides
  enum : int
  {
    kTurns,
    kPitch,
    kRadius,
    kRotation,
    kCount
  };
  int         ParameterCount() const override { return kCount; }
  const char* ParameterName(int index) const override;
  const char* KindName() const override { return "HELIX"; }
};

// An extracted copy of the body made by source (any record of that body), out of date until the
// next update. Raises Modl::kErrorWrongPart for a source of another part.
tag_t GEXP_create_frec(tag_t part, tag_t source);
// Makes the helix record the guide of the sweep record: the sweep then lists it among its parent
// features after its sketch. Raises Modl::kErrorBadParameter when sweep is no sweep or helix no
// helix, kErrorWrongPart when they are records of different parts.
void SWEEP_set_guide(tag_t sweep, tag_t helix);
// The helix records that guide the sweep, in history order.
std::vector<tag_t> SWEEP_ask_guides(tag_t sweep);
// True for a record whose parameters are datum-plane parameters.
bool DATUM_PLANE_is_datum_frec(tag_t frec);
