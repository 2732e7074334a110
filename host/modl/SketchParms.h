#pragma once
// Parameters of a sketch record: a closed profile of lines and arcs in a plane.
//
// The plane is given by its origin, x direction and normal (the sketch's y is normal cross x).
// The members follow the frame as segments of six values each: a line {0, x1, y1, x2, y2, 0} or an
// arc {1, cx, cy, radius, start, end} running counter-clockwise about the normal from start to end
// (degrees), all in sketch coordinates. The segments must join end to end. The sketch builds a
// wire body whose edges are its members, labelled by segment number; sweeps make their profiles
// from it.

#include "modl/FeatureParms.h"

#include <vector>

class SKETCH_PARMS : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "SKETCH_PARMS";
  static int                   ThisClassId;
  enum : int
  {
    kOriginX,
    kOriginY,
    kOriginZ,
    kXDirX,
    kXDirY,
    kXDirZ,
    kNormalX,
    kNormalY,
    kNormalZ,
    kFrameCount
  };
  static constexpr int kSegmentSize = 6;
  static constexpr int kLine        = 0;
  static constexpr int kArc         = 1;

  int         ParameterCount() const override { return static_cast<int>(m_values.size()); }
  const char* ParameterName(int index) const override;
  const char* KindName() const override { return "SKETCH"; }
  bool        MakesBody() const override { return true; }
  int         SegmentCount() const;
  // Unit normal of the sketch plane.
  void AskNormal(double normal[3]) const;
  int  Build(MODL_build_context_t& context) override;
};

// The curves of a sketch record: the edges of its wire body in segment order (as they are now; a
// segment whose edge is gone is left out). None for a record of another kind.
std::vector<tag_t> FREC_collect_all_dcurve(tag_t frec);

// Wireframe curves of the sketch's part (arcs and ellipses) drawn in the sketch beside its profile:
// a wire-EDM contour's start holes are arcs of its sketch. The membership is kept in the part file.
// Raises Modl::kErrorBadParameter for a record that is no sketch or an entity that is no such
// curve, Modl::kErrorWrongPart for a curve of another part; a curve already a member is kept once.
void SKETCH_add_member_curves(tag_t sketch, const std::vector<tag_t>& curves);
// The sketch records the entity is a member of: the sketch whose wire holds an edge, or those a
// curve was drawn in, in history order; empty for anything else.
std::vector<tag_t> SKETCH_ask_sketches_of_member(tag_t entity);
