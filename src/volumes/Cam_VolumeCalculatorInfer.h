#pragma once
// Vorn::Cam::VolumeCalculatorInfer: the common frame of the calculators that work out what an
// operation really removes. The in-process feature's parameters are inferred from its machining
// feature, the tool and the operation, and measured by rays against the operation's in-process
// workpiece; the nominal shape of the inferred parameters is then built and reduced by what earlier
// operations took away.
//
// The rays: a ray cast against the faceted workpiece meets its facets in order of distance, each
// crossing an entry (the facet faces against the ray) or an exit. Several facets met at one
// crossing (the shared edges and corners of the triangulation) count once; a list that does not
// alternate entry and exit (a facet body that is not closed) answers no hit; air gaps narrower
// than the tool are closed, since the tool cannot drop into them.

#include "volumes/Cam_VolumeCalculatorBase.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <functional>
#include <optional>
#include <vector>

class OPR;

namespace Vorn::Cam
{
// One ray against the faceted workpiece. The direction must be of unit length; gaps of air along
// the ray narrower than the tool fit (less 1e-6) do not count as gaps, 0 lets every gap count.
struct FacetRay
{
  tag_t         faceted_body = NULL_TAG;
  Math::Point3  origin;
  Math::Vector3 ray_vector;
  bool          facetFlag = false;
  double        toolFit   = 0.0;
};

// One crossing of a ray with a facet: its distance from the ray's origin, the facet's index in
// the faceted body and the crossing point.
struct FacetHit
{
  double       distance = 0.0;
  int          facet    = 0;
  Math::Point3 point;
};

// Collects the measurements of the rays of one cast: each ray's workpiece distance, clamped to
// its part distance, and the nearest part distance of all rays. In exit mode the cast answers the
// farthest distance (the material reaches that far at some point), in entry mode the nearest.
class RayCast
{
public:
  explicit RayCast(bool exitMode) : m_exitMode(exitMode) {}

  // One ray: whether it met the workpiece and at what distance, and whether it met the part.
  // Answers the ray's own distance (clamped by the part) when it counts, none otherwise.
  std::optional<double> Add(bool hit, double distance, bool partHit, double partDistance);
  // The distance of the cast after the last ray: never beyond the nearest part distance that any
  // ray met (less the tolerance); limited tells whether the part cut it short.
  double Distance(double tolerance, bool& limited) const;
  bool   AnyHit() const { return m_anyHit; }

private:
  bool   m_exitMode;
  bool   m_anyHit       = false;
  bool   m_partHit      = false;
  double m_distance     = 0.0;
  double m_bestPartDist = 1e19;
};

class VolumeCalculatorInfer : public VolumeCalculatorBase
{
public:
  // The normal of the hit facet dotted with the ray's direction.
  using Facing = std::function<double(int facet)>;

  ~VolumeCalculatorInfer() override;

  void SetFeature(IFeature* feature) override;
  bool CheckInput() override;
  // The faceted workpiece is the operation's: it is forgotten, never deleted, after a run; the
  // local blank is deleted.
  void DeleteTemporaryEntities() override;

  // ---- The run ----
  // Writes the inferred parameters into the in-process feature; bodies it made, if any.
  virtual std::vector<int> InferParameters() = 0;
  // The inferred parameters, the values of the machining feature the inference left open, the
  // nominal shape of them and its reduction by earlier features.
  virtual std::vector<int> CreateInferredBodies(IFeature* feature);
  // The nominal-shape calculator of the feature; with use inferred values it reads the own
  // values (the inferred ones) and passes over the user's overrides.
  virtual VolumeCalculatorFactory::Calculator CreateParametricCalculator(IFeature* feature,
                                                                         bool useInferredValues);
  // The old bodies deleted and replaced by the nominal shape's; a copy of them is answered.
  virtual std::vector<int> CreateParametricBodies(IFeature* feature, std::vector<int>& oldBodies,
                                                  bool useInferredValues);
  virtual bool             UseInferredValues() const { return true; }
  // The bodies of the feature's front kind that a back hole infers before its own; none here.
  virtual std::vector<int> CreatePrimaryBodies(IFeature* /*feature*/) { return {}; }
  virtual bool             ApplyModelDepth(IFeature* feature);
  // Every attribute of the feature without own value takes the machining feature's value.
  void CopyMachiningFeatureParameters(IFeature* machiningFeature, IFeature* feature) const;

  // ---- Hit lists of one ray ----
  // Crossings met by several facets at once count once: the first hit and every hit whose facing
  // differs from the last one kept. A single hit (a ray that only leaves the body) is not a
  // crossing of a closed body and gives none.
  static std::vector<FacetHit> RemoveRepeatedHits(const std::vector<FacetHit>& hits,
                                                  const Facing&                facing);
  // An even count of hits alternating entry, exit, entry, ...; true for none.
  static bool IsConsistent(const std::vector<FacetHit>& hits, const Facing& facing);
  // The first and last hit, and every exit-entry pair whose air gap the tool fits into; none for
  // a list that is not consistent.
  static std::vector<FacetHit> FilterHitsForToolFit(const std::vector<FacetHit>& hits,
                                                    double toolFit, const Facing& facing);
  // The first hit beyond twice the tolerance: a hit at the origin itself is skipped.
  static std::optional<FacetHit> ChooseFacetHit(const std::vector<FacetHit>& hits, double tol);

  // ---- Rays against the in-process workpiece (distances in part units) ----
  // The first crossing of the ray that counts: repeated crossings merged, narrow gaps closed, a
  // hit at the origin skipped. With "TELV_CAM_3DIPW_DISABLE_FIT_TOOL" enabled, the facet
  // library's first crossing as it is.
  std::optional<FacetHit> FirstFacetHit(const FacetRay& ray) const;
  // The distance to the first crossing, when it is an exit in exit mode or an entry otherwise.
  // Along the feature's axis the tool's length closes the air gaps it cannot drop into.
  std::optional<double> CastRayToFacetBody(tag_t facetedBody, const Math::Point3& point,
                                           const Math::Vector3& direction, bool exitMode);
  // One ray from each point; each point that meets the workpiece moves by its distance. With
  // check part the part body bounds the distance (limited then tells). False when no ray hits.
  bool CastRaysToIPW(IFeature* feature, std::vector<Math::Point3>& points,
                     const Math::Vector3& direction, bool checkPart, bool exitMode,
                     double& distance, bool& limited);
  // The material ahead of the points (0 when they lie on it), else minus the distance to the
  // material behind them.
  bool DistanceToIPW(IFeature* feature, const std::vector<Math::Point3>& points,
                     const Math::Vector3& direction, bool checkPart, double& distance,
                     bool& limited);
  // Extends the attribute to the workpiece: forward from the points (the feature's origin moves
  // by what is found), backward from the far end (a "Depth" cut short by the part loses the
  // tool's tip length and the hole is no longer through). False when nothing was set.
  bool MeasureParameterToIPW(IFeature* feature, IAttribute* attribute,
                             std::vector<Math::Point3>& points, const Math::Vector3& direction,
                             bool forward, bool backward);
  // "Depth" measured from the feature's origin and four points on the circle of the radius about
  // its axis; true without measuring when the operation has no in-process workpiece.
  virtual bool InferDepthFromIPW(IFeature* feature, double radius, bool forward, bool backward);
  // The measurement from one point, which comes back moved as the measurement moved it; the
  // second form also answers by how much the attribute's value changed.
  bool MeasureAtPoint(IFeature* feature, IAttribute* attribute, Math::Point3& point,
                      const Math::Vector3& direction, bool forward, bool backward);
  bool MeasureParameterChange(IFeature* feature, IAttribute* attribute, const Math::Point3& point,
                              const Math::Vector3& direction, bool forward, bool backward,
                              double& change);

  // ---- Routines the inferring calculators share ----
  // The diameter less twice the wall stock (more for a boss); 3935041 when it falls below zero.
  void ApplyWallStockToDiameter(IFeature* feature, OPR* operation, double& diameter) const;
  // ---- Recognition on the result bodies ----
  // The engine searches the bodies for features of the feature's knowledge classes along its Z
  // axis; one found feature corrects the feature's parameters and position.
  virtual bool RecognizeFeature(IInProcessFeature* feature, const std::vector<int>& bodies);
  virtual bool RecognizeFeaturesInBodies(IFeature* feature, const std::vector<int>& bodies,
                                         const std::vector<UString>& names,
                                         const Math::Vector3&        mainDirection,
                                         const Math::Vector3*        secondDirection);
  virtual std::vector<int> ApplyRecognizedFeatures(IFeature*                          feature,
                                                   const std::vector<QivFbmFeature*>& found,
                                                   const std::vector<int>&            bodies);
  bool                     ApplyRecognizedParameters(IFeature* feature, const QivFbmFeature* found);
  // The engine's number of that name as the feature's value; true when it changed the value.
  bool ApplyRecognizedParameter(IFeature* feature, const UString& name, const QivFbmFeature* found);
  // The engine's frame as the feature's (only its origin when found from the other side); true
  // when the whole frame was taken.
  bool ApplyRecognizedPosition(IFeature* feature, const QivFbmFeature* found);

  // The diameter a tool cuts, written into the named attribute: a cylinder or thread milling
  // operation mills the machining feature's own diameter less the wall stock; any other takes
  // its tool's diameter (3935042 when the tool is wider than the machining feature's
  // "DIAMETER"). False without a diameter to write.
  bool InferDiameterFromTool(OPR* operation, IFeature* feature, const UString& name,
                             double& diameter) const;
  // As above; a hole whose incoming diameter the tool exceeds (with no negative wall stock) also
  // gets 3935042.
  bool InferDiameterAndCheckTool(OPR* operation, IFeature* feature, const UString& name,
                                 double& diameter) const;
  // The tool's tip angle when the operation has a tool (3935083 or 3935084 when it differs from
  // the feature's), else the feature's; false without in-process feature.
  bool ResolveTipAngle(IInProcessFeature* feature, double toolAngle, double featureAngle,
                       double& angle) const;
  // The hole's segments (its sub-features) cut back to its total depth: the first segment that
  // reaches past it is clipped and takes the hole's through flag and point, those after it go;
  // every kept segment of some depth gets its cut volume. False without a total depth.
  bool AdjustSegmentDepths(IFeature* feature);
  // The depth of segment index when the segments reach the feature's total depth: the last
  // segment ends there, an earlier one that goes past it is cut back (never below 0). False when
  // the depth stays as it is or the total depth or a position cannot be read.
  bool ClipSegmentDepth(const std::vector<IFeature*>& segments, size_t index, double& depth,
                        bool& isLast) const;

  // The frame, depth and diameter of the feature as its axial face and the hole it machines give
  // them; false (with an assertion) for no feature or when nothing could be read.
  bool InferAxialParameters(IFeature* feature, CSYS_s& frame, double& depth, double& diameter);
  // The frame becomes the feature's; "Depth" is written when the depth is above the number
  // tolerance.
  bool SetDepthIfPositive(IFeature* feature, const CSYS_s& frame, double depth);
  // "Depth" ("Height" for a boss) less the operation's floor stock, for a feature that does not
  // go through; 3935062 when the stock is not less than the depth.
  void ApplyFloorStockToDepth(IFeature* feature, OPR* operation);
  // Whether the hole goes through, as its hole view says; a thread longer than the depth does
  // not. Written into "IS_THROUGH".
  bool UpdateIsThrough(IFeature* feature);
  // The local blank of in-process workpiece types 5 and 6: the volume of the feature's machining
  // feature (for a centre hole or a thread less what earlier features removed), made once a run;
  // a copy of the list is answered, the bodies stay the calculator's. 3935051 when there is none.
  std::vector<tag_t> GetLocalBlankBodies(IFeature* feature);
  // The feature's cylinder or cone nearest its origin, else the first entity of its geometry.
  static tag_t findAxialFaceOrGeometry(const IFeature* feature);

  // A status of 1 (made) becomes 3 when the operation's workpiece is a 3D grid but no faceted
  // workpiece was obtained, except for chamfered holes.
  virtual void SetGeometryStatus(IInProcessFeature* feature, int status);
  // Reduces the bodies by the earlier in-process features and records the geometry status: 0
  // when nothing is left (a status 2 is kept), 1 otherwise (a status 0 is kept).
  virtual void FinalizeBodies(IInProcessFeature* feature, std::vector<int>& bodies);

  // The depth the operation takes from the model; false while the operation gives none.
  virtual bool GetModelDepth(double& depth) const;
  bool         HasModelDepth() const;

  OPR*  getOperation() const { return m_pOperation; }
  tag_t getFacetedIpw() const { return m_facetedIpw; }

protected:
  VolumeCalculatorInfer() = default;
  // An up-to-date cut volume comes back as it is; otherwise it is made anew.
  std::vector<int> doCreateFeatureBodies() override;
  // The facet model of the operation's 3D-grid workpiece; 0 (with 3935037 on the feature when
  // the workpiece has none) otherwise.
  tag_t get3DGridIpw(OPR* operation);
  // The part body the rays must not pass: the one set, else the machining feature's.
  tag_t getPartBodyOfFeature(IFeature* feature) const;
  void  setFacetedIpw(tag_t ipw) { m_facetedIpw = ipw; }

  OPR*               m_pOperation = nullptr;
  tag_t              m_facetedIpw = NULL_TAG;
  std::vector<tag_t> m_localBlankBodies;
  bool               m_subtractPrevious = true;
  // What the last application of recognised features answered for the bodies it was given: a
  // calculator that moved the volume into sub-features answers fewer (or none).
  std::optional<std::vector<int>> m_recognizedBodies;
};

// The frame of the calculators of drilled holes: the depth a drill reaches, corrected for the
// points of the tool and of the hole.
class VolumeCalculatorInferHole : public VolumeCalculatorInfer
{
public:
  VolumeCalculatorInferHole() = default;
  const char* GetName() const override { return "InferHole"; }

  // Start diameter from the machining feature; frame, depth and diameter measured from the
  // hole; the tool's diameter and point; the through flag; the depth corrected for the points,
  // extended to the workpiece and reduced by the floor stock. No bodies.
  std::vector<int> InferParameters() override;
  // The model depth, less the control-point offset and moved to the drive tracking point.
  bool ApplyModelDepth(IFeature* feature) override;

  // The depth to drive the tool to for a hole of the measured depth: the tool's point where the
  // hole has none, the hole's point where the tool's tracking point is not at its tip, and the
  // cone between a tool and a hole of different diameters. The measured diameter is -1 when none
  // was measured. A result below zero gets 3935096 and is answered as it is.
  virtual double CompensateDepthWithTipAngle(IInProcessFeature* feature, OPR* operation,
                                             double measuredDiameter, double toolDiameter,
                                             double depth);

protected:
  // The full point angle (degrees) of the hole the operation machines and the length of its
  // cone; false when it has no point.
  bool   inferHoleTipLength(IInProcessFeature* feature, double& angle, double& length) const;
  double compensateForHoleDiameter(IInProcessFeature* feature, double toolDiameter,
                                   double holeAngle, double toolAngle, double depth) const;

private:
  double compensateForBoringBar(IInProcessFeature* feature, OPR* operation, bool holeTip,
                                double holeTipLength, double toolTipLength, double depth) const;
};

// Spot drilling of centre holes: the depth the spot drill's point reaches, the tool's angle, the
// spot kept within the cylinder or the cone it centres.
class VolumeCalculatorInferSpotdrill : public VolumeCalculatorInfer
{
public:
  const char*      GetName() const override { return "InferSpotdrill"; }
  std::vector<int> InferParameters() override;

  // A spot whose point would be wider than the diameter is cut back to a quarter of it; true
  // when a depth remains.
  static bool limitSpotDepthToCylinder(double diameter, double angle, double& depth);
  // A spot wider than the limiting diameter: half of it on a plain face, 3935053 on a cone.
  void checkSpotDepth(bool conical, double diameter, double angle, double& depth) const;
};
} // namespace Vorn::Cam
