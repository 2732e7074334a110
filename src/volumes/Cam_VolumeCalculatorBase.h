#pragma once
// Vorn::Cam::VolumeCalculatorBase: what every cut-volume calculator shares. It keeps the
// configuration the setters give, runs a calculation through CreateFeatureBodies (input check,
// construction, checks of the results) inside one kernel undo scope so that a failed run leaves no
// half-built bodies, writes the progress log and attaches findings to the feature. A calculator
// supplies CheckInput, doCreateFeatureBodies and GetName.
//
// Errors of the library's own block (3935000-3939999) raised during a run are handled: the run's
// kernel work is rolled back and the result as it stood comes back (normally empty). Anything
// else is rolled back and rethrown to the caller, unless the kernel holds a pending error: then
// the failure is a refused kernel call, which is logged, cleared and handled like the library's
// own (the shape cannot be made).

#include "foundation/Cam_IFaceAnalysis.h"
#include "foundation/Cam_IVolumeCalculator.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/qb.h"
#include "sys/Csys.h"
#include "sys/Point3.h"
#include "sys/Types.h"
#include "sys/UString.h"
#include "sys/Vector3.h"

#include <map>
#include <memory>
#include <vector>

class CUTTER;
class IMotionPath;
class OPR;
class PARAM;
class QivCSys;
class QivFbmFeature;

namespace Vorn::Cam
{
class HoleAdapter;
class IAttribute;
class IFeature;
class IFeatureThread;
class IMachiningFeature;
class OvUndoScope;
class ThreadTable;
class ITypedObject;

// First and last code that the calculators raise as their own.
inline constexpr int kVolumeErrorFirst = 3935000;
inline constexpr int kVolumeErrorLast  = 3939999;
// The longest line the progress log writes; longer text is cut.
inline constexpr int kVolumeLogLineMax = 4095;

// The kernel body of a part's body, face or edge (of its prototype for an occurrence); 0 when
// there is none or it fails the kernel's check. The list form takes the first tag.
tag_t GetKernelBodyOfSolid(tag_t entity);
tag_t GetKernelBodyOfSolid(const std::vector<tag_t>& entities);

// Whether the tag is a live kernel entity of that class that passes the kernel's check. Leaves
// no kernel error behind.
bool isEntityOfClass(tag_t entity, int entityClass);

// The operation settings of an in-process feature that change its volume (integer parameter 7478
// of its operation): hole segments at 2 and 3, interrupted holes at 1 and 3. False for a feature
// that is no in-process feature or has no operation.
bool UsesHoleSegments(IFeature* feature);
bool IsInterruptedHoleOperation(IFeature* feature);
// A feature that offers no thread; false for none.
bool IsNonThreadFeature(IInProcessFeature* feature);

class VolumeCalculatorBase : public IVolumeCalculator
{
public:
  ~VolumeCalculatorBase() override;

  std::vector<int>     CreateFeatureBodies() final;
  void                 SetLogProgress(bool on) override { m_logProgress = on; }
  void                 AddBody(tag_t body) override { m_bodies.push_back(body); }
  void                 SetBodies(const std::vector<tag_t>& bodies) override;
  void                 SetPartBody(tag_t body) override;
  void                 SetTransform(tag_t transform) override { m_transform = transform; }
  void                 SetFeature(IFeature* feature) override { m_feature = feature; }
  void                 SetResultLabel(const UString& label) override { m_resultLabel = label; }
  void                 SetBlankBody(tag_t body) override { m_blankBody = body; }
  std::vector<UString> GetKnowledgeClassNames(IInProcessFeature* feature) override;
  void                 SplitIntoHoleSegments(std::vector<IFeature*>&   features,
                                             const std::vector<tag_t>& bodies) override;
  bool                 checkEntity(tag_t) override { return true; }
  void                 DeleteTemporaryEntities() override;
  bool                 HandleException(int code, const char* message, bool& rollback) final;
  void GetInterferingPredecessors(std::vector<IInProcessFeature*>& predecessors) override;
  bool AllowReverse() const override { return false; }

  // The kernel's own check of an entity: bodies, faces, edges and transforms are checked, other
  // classes pass. Faults go to the system log, and with report to the listing window as well.
  static bool checkEntity(tag_t entity, bool report);

  // The kernel transform of a part body's occurrence into the work part; 0 for a body that is no
  // occurrence.
  static tag_t getOccurrenceTransform(tag_t partBody);
  // A kernel copy of a body; 0 for anything that is no body.
  static tag_t              copyBody(tag_t body);
  static std::vector<tag_t> copyBodies(const std::vector<tag_t>& bodies);

  // The tag alone, or nothing for 0.
  static std::vector<tag_t> makeResultList(tag_t body);
  // Appends a tag that is not 0 and not in the list yet.
  static void addUnique(std::vector<tag_t>& list, tag_t body);
  static void addUnique(std::vector<int>& list, tag_t body);

  // Origin and axes of a coordinate-system object (part units); false for anything else.
  static bool getMcs(tag_t object, Math::Point3& origin, Math::Vector3& x, Math::Vector3& y,
                     Math::Vector3& z);
  // The kernel transform that places a coordinate-system object; 0 when it is none.
  static tag_t getMcsTransform(tag_t object);

  tag_t                     getTransform() const { return m_transform; }
  tag_t                     getPartBody() const { return m_partBody; }
  tag_t                     getBlankBody() const { return m_blankBody; }
  const std::vector<tag_t>& getBodies() const { return m_bodies; }
  const UString&            getResultLabel() const { return m_resultLabel; }
  bool                      getLogProgress() const { return m_logProgress; }

protected:
  VolumeCalculatorBase();

  IFeature*      getFeature() const { return m_feature; }
  IFaceAnalysis* getFaceAnalysis() const { return m_faceAnalysis.get(); }

  // printf-style line to the system log and the listing window while logging is on; never
  // throws.
  void log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  // Decodes the code and hands it to the feature's diagnostics; nothing for a null feature.
  void addDiagnostic(IFeature* feature, int severity, int code) const;

  using Comparison = bool (*)(double value, double limit, double tol);
  static bool isGreaterTol(double value, double limit, double tol) { return value > limit + tol; }
  static bool isGreaterOrNearTol(double value, double limit, double tol)
  {
    return value > limit - tol;
  }
  static bool isLessTol(double value, double limit, double tol) { return value < limit - tol; }
  static bool isLessOrNearTol(double value, double limit, double tol)
  {
    return value < limit + tol;
  }
  // The comparison at 1e-6; a diagnostic of severity 2 with the code when it fails.
  bool checkValue(IFeature* feature, Comparison comparison, double value, double limit,
                  int code) const;
  // An angle in degrees strictly inside (0, 180); 3935057 on the feature when reported.
  bool checkAngle(IFeature* feature, double angle, bool report) const;

  // Raises 3935035 when there are no input bodies.
  bool checkBodies() const;
  // The one body of a list (the first, with a log line when there are more); 0 for none.
  tag_t getSingleBody(const std::vector<int>& bodies) const;

  // Solid primitives in part units, moved by the transform when it is not 0; 0 on failure.
  // A cylinder hangs below the origin along -z; a cone of the given base diameter stands on
  // z = -depth and widens upwards by its half angle (radians) to the origin's plane.
  tag_t createCylinder(double diameter, double depth, tag_t transform);
  tag_t createHollowCylinder(double diameter, double depth, double startDiameter, tag_t transform);
  tag_t createCone(double diameter, double depth, double halfAngle, tag_t transform);

  // Bounded curves in part units, appended with their parameter intervals. A line of two equal
  // points raises 3935054. A circle runs about its axis from start to end, the other way round
  // with reverse set. False, with nothing appended, when the bounded curve has no length.
  bool createLine(const double start[3], const double end[3], std::vector<tag_t>& curves,
                  std::vector<QB_INTERVAL_t>& intervals) const;
  bool createCircle(double radius, const double centre[3], const double axis[3],
                    const double start[3], const double end[3], bool reverse,
                    std::vector<tag_t>& curves, std::vector<QB_INTERVAL_t>& intervals) const;
  // The curve's interval between the two points (part units); the curve is deleted and the
  // answer false when that piece has no length.
  static bool checkCurveInterval(const double start[3], const double end[3], tag_t curve,
                                 QB_INTERVAL_t& interval);

  static bool isFace(tag_t entity);
  static bool isEdge(tag_t entity);
  static bool contains(tag_t tag, const std::vector<tag_t>& list);
  // Each tag, its prototype for an occurrence.
  static std::vector<tag_t> getPrototypes(const std::vector<tag_t>& tags);
  // The kernel's mass-property amount of a topological entity (kernel units); -1 otherwise. The
  // body form answers -1 for anything but a body.
  static double getVolume(tag_t entity);
  static double getBodyVolume(tag_t body);
  // The inverse of the occurrence transform as a new kernel transform; 0 when there is none.
  static tag_t getInverseOccurrenceTransform(tag_t partBody);
  // The kernel transform that places the coordinate system (origin in part units, unit axes as
  // columns); 0 when the kernel refuses it.
  static tag_t createTransform(const double origin[3], const double x[3], const double y[3],
                               const double z[3]);
  // The vector turned by the transform's rotation (no translation): for directions and normals.
  static QB_VECTOR_t transformPoint(const QB_VECTOR_t& vector, tag_t transform);

  // The body moved along the direction by distance (part units), or turned by angle (radians)
  // about the axis through the point (part units); nothing for body 0, a distance up to 1e-6 or
  // an axis of no length.
  void translateBody(const double direction[3], double distance, tag_t body);
  void rotateBody(const double point[3], const double axis[3], double angle, tag_t body);

  // The given faces that are not closed against the body's faces; adjacent gets those that are.
  // Nothing without a face analysis.
  std::vector<tag_t> getFacesOffPart(const std::vector<tag_t>& faces, tag_t body,
                                     std::vector<tag_t>& adjacent);
  // The bodies that some part face closes against; the others are deleted. Lists of fewer than
  // two bodies, and every list while no face analysis can judge, come back as they are.
  std::vector<tag_t> removeDisconnectedBodies(const std::vector<tag_t>& partFaces,
                                              const std::vector<tag_t>& bodies);

  // One wire body of the bounded curves at the session's precision; the intervals are emptied.
  static tag_t createWireBody(const std::vector<tag_t>&   curves,
                              std::vector<QB_INTERVAL_t>& intervals);
  // Wire bodies of copies of the edges, one per connected set.
  static std::vector<tag_t> createWireBodies(const std::vector<tag_t>& edges);
  // The wire's loop through its first edge made a face; its body (the wire's own tag) or 0.
  static tag_t createSheetFromWire(tag_t wire);
  // A sheet from the first connected set of the edges; the other wires are deleted.
  static tag_t createSheetFromEdges(const std::vector<tag_t>& edges);

  // Moves the body in place by a nested transform calculator; nothing for 0.
  void transformBody(tag_t body, tag_t transform);
  // Unites overlapping solids of the list pairwise until no pair unites.
  void uniteBodies(std::vector<tag_t>& bodies);
  // Each body minus the tool (a copy of the tool is used); the pieces in order.
  std::vector<tag_t> subtractFromBodies(tag_t tool, const std::vector<tag_t>& bodies);

  // The kernel face of a part face (a solid entity of the face subtype); 0 for anything else.
  // The list form drops what is no face.
  static tag_t              getKernelFace(tag_t entity);
  static std::vector<tag_t> getKernelFaces(const std::vector<tag_t>& entities);
  // The block around the body, moved by the transform; 0 for body 0 or when no block was made.
  tag_t createBoundingBoxBody(tag_t body, tag_t transform);
  // The host's interrogator of the entity (kind 11) against the coordinate system; none when the
  // entity's geometry has no type or the host refuses it (its error is discarded).
  static std::unique_ptr<IEntityInterrogator> createEntityInterrogator(tag_t entity, tag_t csys);
  // Made on the first call and kept by the calculator; later calls answer the kept one.
  IEntityInterrogator* getEntityInterrogator(tag_t entity, tag_t csys);
  // A tool path from a straight out to b and straight back to a (part units), for sweeping a
  // tool along a line; the caller owns it.
  static std::unique_ptr<IMotionPath> createLinearPath(const Math::Point3& a,
                                                       const Math::Point3& b);

  // Raises 3935030 unless every entity lies on the first one's body; false for none.
  static bool checkSameBody(const std::vector<tag_t>& entities);
  // Whether two faces meet along at least one edge and every common edge is smooth.
  static bool isSmoothConnected(tag_t first, tag_t second);
  // The faces grouped by smooth connection: each group keyed by its first face in list order and
  // holding its faces in list order; a face without smooth neighbours is a group of its own.
  // Every face is in exactly one group.
  static bool groupSmoothFaces(const std::vector<tag_t>&            faces,
                               std::map<tag_t, std::vector<tag_t>>& groups);

  void createUndoScope();
  void rollback();
  void deleteUndoScope();

  void        addTemporaryEntity(tag_t entity) { m_temporaryEntities.push_back(entity); }
  void        addTemporaryEntities(const std::vector<tag_t>& entities);
  static void clearTag(void* /*object*/, tag_t& tag) { tag = NULL_TAG; }

  // The debug object "VolumeCalculatorDebugger", when one is registered: a copy of the body (a
  // temporary entity of the run) with its label, each body of a list (0 for tags that are no
  // bodies), or a text. Nothing without one.
  void showBodyInDebugger(const char* label, tag_t body);
  void showBodiesInDebugger(const std::vector<tag_t>& bodies, const char* label);
  void showTextInDebugger(const char* text) const;

  // The progress display of the debug facility; nothing unless its flag is set.
  void showProgress(const std::vector<int>& bodies, const UString& label);

  // ---- The in-process situation of the calculation ----
  // The machining feature behind the calculator's feature when that is an in-process feature;
  // null otherwise or for a null feature.
  IMachiningFeature* getMachiningFeature(IFeature* feature) const;
  // The numeric attribute of the in-process feature's machining feature.
  static bool getMachiningFeatureValue(IInProcessFeature* feature, const UString& name,
                                       double& value);
  // Operation parameters: 351 in-process workpiece type (0 when unset), 7477 control-point mode
  // of the feature's operation (0 when unset), 7495 offset beyond the feature end.
  static int    getIpwType(const OPR* operation);
  static int    getControlPointOption(IInProcessFeature* feature);
  static double getOperationOffset(const OPR* operation);
  // The feature's operation is a drilling operation that takes its depth from the model.
  static bool usesModelDepth(IInProcessFeature* feature);
  // The feature geometry role the feature's drilling operation machines; false when it names none.
  static bool getOperationGeometryRole(IInProcessFeature* feature, UString& name);
  // A hole view of the in-process feature restricted to its operation's role; null without a
  // feature or role, or when the operation takes the depth from the model.
  static std::unique_ptr<HoleAdapter> createHoleAdapter(IInProcessFeature* feature);
  // Diagnostic 3935040 on every interfering predecessor whose cut volume was never made.
  bool checkInterferingPredecessors(IInProcessFeature* feature);
  // An NC feature record of status 0 or 3 passes; status 2 and 4 add 3935064 and 3935063.
  bool checkMachiningFeatureStatus(IMachiningFeature* feature) const;
  // Diagnostic 3935065 when the feature's operation sits in no setup task; always true.
  bool checkSetup(IFeature* feature) const;
  // The one solid of the operation's blank geometry; 0 with diagnostic 3935037 when there is
  // none; raises 3935038 naming the operation when there are several.
  tag_t getOperationBlank(OPR* operation) const;
  // The kernel body of the blank of an NC feature record's first operation; 0, with a log line,
  // when there is none.
  tag_t getBlankBody(IFeature* feature) const;
  // The frame the in-process feature is machined in, with its hole's diameter and depth (a
  // boss's height): turned round onto the far end when the feature is machined from the other
  // side (a back hole the other way round).
  bool getFeatureCsys(IInProcessFeature* feature, double& diameter, double& depth, CSYS_s& csys);
  // Whether the in-process feature's axes (Z, and X for a groove) differ by more than 1e-6 from
  // its machining feature's, taken reversed when the feature can flip and is reversed.
  bool isDirectionChanged(IInProcessFeature* feature) const;
  // The feature's origin moved to the point, its X and Y axes kept; false without a coordinate
  // system.
  static bool moveFeatureOrigin(IFeature* feature, const Math::Point3& point);
  // The feature takes the origin and X and Y axes of the coordinate-system object; false without
  // a feature or when the object is no coordinate system.
  static bool copyCsysToFeature(tag_t csysObject, IFeature* feature);
  // The feature keeps its origin and takes the axes; false without a feature or a coordinate
  // system.
  static bool setFeatureAxes(const Math::Vector3& x, const Math::Vector3& y, IFeature* feature);
  // The feature placed at an engine frame (origin in kernel units): its X axis the engine's, its Z
  // axis against the engine's (the engine's frame looks into the material).
  static bool setFeatureCsysFromEngine(const QivCSys& csys, IFeature* feature);
  // A machining feature machined by the operation faces the operation's machine coordinate
  // system (parameter 59): it is flipped when its Z axis runs against the system's and it can
  // flip. The frame then takes the feature's position, keeping its own X and Y axes.
  void alignFeatureToMcs(OPR* operation, CSYS_s& csys) const;
  // A drilling operation that measures depths from the tool's control point (7477 = 1) starts the
  // in-process feature where its machining feature starts: the distance between them along the
  // feature's axis becomes "ControlPointOffset" and the origin moves to the machining feature's.
  // False when nothing is to be moved.
  bool inferControlPointOffset(IInProcessFeature* feature) const;
  // Distance (part units) from the point along the unit direction to the plane the operation's
  // offset (7495) puts beyond the machining feature's top (sense 1, direction along Z) or its
  // bottom (sense 2, direction against Z); false for any other case or no offset.
  bool getDistanceToOffsetPlane(IInProcessFeature* feature, const Math::Point3& point,
                                const Math::Vector3& direction, double& distance) const;
  // Every body moved in place by the transform; nothing for 0.
  void        transformBodies(const std::vector<tag_t>& bodies, tag_t transform);
  static void transformBodies(const std::vector<int>& bodies, tag_t transform, bool logProgress);
  // Part-to-kernel length factor.
  static double getLengthScale();
  // Distance (part units) from the point along the unit direction to the nearest face of the body
  // that the ray meets ahead of it; false when it meets none.
  static bool getDistanceToBody(const Math::Point3& point, const Math::Vector3& direction,
                                tag_t body, double& distance);

  // ---- Cut volumes of features ----
  // The feature's blank volume: the volume factory's one body for its machining feature (the
  // feature itself or the machining feature of an in-process feature), with what earlier
  // in-process features removed taken away for a centre hole or a thread. 0 with diagnostic
  // 3935051 when the factory gives other than one body (all of them are deleted).
  tag_t getFeatureBlankBody(IFeature* feature);
  // A machining feature's blank volume; the kernel bodies of an in-process feature's stored cut
  // volumes (of its sub-features in order, or of its own when it has none).
  std::vector<tag_t> getCutVolumeBodies(IFeature* feature);
  // The part body set on the calculator, else that of its feature (of the machining feature for
  // an in-process feature), the prototype's for an occurrence, as a kernel body; 0 for none.
  tag_t getPartBodyOfFeature() const;

  // ---- The operation's tool ----
  // The operation's tool; diagnostic 3935055 on the feature when the operation has none.
  CUTTER*     getTool(IFeature* feature, OPR* operation) const;
  bool        getToolParameter(IFeature* feature, OPR* operation, int index, double& value) const;
  static bool getDoubleParameter(const PARAM* object, int index, double& value);
  static bool getIntegerParameter(const PARAM* object, int index, int& value);
  static bool getStringParameter(const PARAM* object, int index, UString& value);
  // Lengths in part units, angles in degrees (full point angles).
  bool        getToolDiameter(IFeature* feature, OPR* operation, double& diameter) const;
  bool        getToolEffectiveDiameter(IFeature* feature, OPR* operation, double& diameter) const;
  bool        hasToolCornerRadius(IFeature* feature, OPR* operation, double& radius) const;
  bool        getToolLength(IFeature* feature, OPR* operation, double& length) const;
  bool        getToolTipAngle(IFeature* feature, OPR* operation, bool report, double& angle) const;
  bool        getToolTipDiameter(IFeature* feature, OPR* operation, double& diameter) const;
  bool        getToolTipLength(IFeature* feature, OPR* operation, double& length) const;
  bool        getToolTrackingPointOffset(IFeature* feature, OPR* operation, double& offset) const;
  static bool usesOtherTrackingPoint(const OPR* operation);
  // A new kernel body of the tool's solid (tip on the origin, axis along +X); 0 when the tool has
  // none.
  static tag_t getToolBody(const OPR* operation);

  // ---- The knowledge engine's search on computed volumes ----
  // Engine features of the types on the faces along the directions (a zero vector for none),
  // found reversed too when the calculator allows it; linked for the caller, who purges them.
  virtual std::vector<QivFbmFeature*> findFeaturesWithDirections(const std::vector<tag_t>&   faces,
                                                                 const std::vector<UString>& types,
                                                                 const Math::Vector3&        x,
                                                                 const Math::Vector3&        z);
  // Engine features of the type on the faces whose Z axis is the direction and X axis x; linked
  // for the caller.
  virtual std::vector<QivFbmFeature*> findFeaturesInDirection(const std::vector<tag_t>& faces,
                                                              const UString&            type,
                                                              const Math::Vector3&      direction,
                                                              const Math::Vector3&      x);
  // The hole's "IS_THROUGH" and "TIP_ANGLE" as the segment's own values (false and 0 for none).
  void copySegmentAttributes(IFeature* feature, IFeature* segment) const;
  // The engine features made sub-features of the feature by the engine's object exchanger.
  virtual std::vector<tag_t> exportSubFeatures(IFeature*                          feature,
                                               const std::vector<QivFbmFeature*>& features);

  // ---- Inferred feature parameters ----
  // Write an inferred value as the attribute's own value; an override that differs stays in force
  // and is logged. False when the feature has no such attribute.
  bool setInferredDouble(IFeature* feature, const UString& name, double value) const;
  bool setInferredInteger(IFeature* feature, const UString& name, int value) const;
  bool setInferredBool(IFeature* feature, const UString& name, bool value) const;
  bool setInferredString(IFeature* feature, const UString& name, const UString& value) const;
  // The source's effective value as the target's own value when the target has none yet.
  static bool copyAttributeValue(IAttribute* target, const IAttribute* source, bool asOverride);
  // Thread diameters from a nominal diameter: 5 % around it for a hole, from it up by 10 % for
  // a boss.
  void inferDiametersFromThread(IFeature* feature, double diameter) const;
  // The thread data of the machining feature's thread copied into the in-process feature's.
  bool inferThreadFromFeature(IInProcessFeature* feature, IFeature* machiningFeature,
                              double& tapDrillSize) const;
  // Whether the operation machines the step of a stepped thread that the feature names.
  bool isThreadedStep(IInProcessFeature* feature) const;
  // Through flag from "IS_THROUGH", else from the hole or the record; see the two forms.
  bool        isThrough(IFeature* feature, bool& through) const;
  bool        isThrough(IFeature* feature) const;
  static void setThrough(IFeature* feature, bool through);
  // The attribute's own value cleared, so that its override, else its default, is in force until
  // an inference writes it again; every attribute of a feature; the twelve thread attributes.
  static void clearOwnValue(IAttribute* attribute);
  static void clearAllOwnValues(IFeature* feature);
  static void clearThreadOwnValues(IFeatureThread* thread);
  // The thread table for the feature's kind; the thread form number of a form name.
  static const ThreadTable* getThreadTable(IFeature* feature);
  static bool               lookUpThread(IFeature* feature, const UString& text, int& number);
  // The object of the operation's tag parameter 7455, the attribute set of its tool, as a typed
  // object; null when it has none. Its thread data count when its "FeatureDefinitionMode" is 1.
  static ITypedObject* getToolAttributes(const OPR* operation);
  // The attribute of that name of the operation's 7455 object: a typed object's, or one of the
  // host's attribute set (a tap's thread as its library record states it); null when none.
  static const IAttribute* getToolAttribute(const OPR* operation, const UString& name);
  static bool              isThreadFromTool(const OPR* operation);
  // The source's effective value written as the target's inferred value (under the target's
  // name), unless the two already agree; false for attributes of different kinds.
  bool inferParameterFromAttribute(IFeature* feature, IAttribute* target,
                                   const IAttribute* source) const;
  // The tool's attribute of the name into the feature's attribute of that name.
  bool inferFromToolAttributes(IFeature* feature, OPR* operation, const UString& name) const;
  // The tool's thread definition into the feature's attributes that have no own value yet; false
  // without a thread or a tool attribute set.
  bool inferThreadFromTool(IFeature* feature, OPR* operation) const;
  // An operation that takes its depth from the model makes the diameters follow the model again:
  // the user's overrides of "Diameter_1" and "START_DIAMETER" are removed.
  void removeDiameterOverrides() const;
  // The attribute's override value removed, so that its own value is in force again.
  static void removeOverrideValue(IAttribute* attribute);
  // Whether any attribute of the feature passes the engine's feature-attribute filter.
  static bool hasFilteredAttributes(IFeature* feature);
  // The countersink a point of the angle (degrees) cuts into a cylinder face of the diameter down
  // to the depth: outer the countersink, inner the diameter. A drill cannot cut wider than
  // itself: the outer diameter then stops at the tool's, the depth at where its point reaches it,
  // and the inner one is the tool's tip (none for a chamfered hole). Always false: the outputs
  // carry the result.
  bool inferCylinderParameters(tag_t face, IFeature* feature, OPR* operation, double diameter,
                               double angle, double& depth, double& outer, double& inner) const;
  // Hole data of the entity the interrogator measures: depth along its axis, diameter (the thread's
  // when the entity carries one), position and axes (Y = Z x X). False unless every query answers.
  static bool getHoleDataFromInterrogator(const IEntityInterrogator* interrogator, tag_t entity,
                                          double& diameter, double& depth, Math::Point3& position,
                                          Math::Vector3& x, Math::Vector3& y, Math::Vector3& z);
  // The thread a face carries written into the feature's thread attributes; without one, for an
  // in-process feature the tool's thread definition and the diameters and length of the hole it
  // machines. True when a thread was found (or taken from the tool).
  bool inferThreadParameters(IFeature* feature, OPR* operation,
                             const IEntityInterrogator* interrogator) const;
  // The first step of the hole and thread inference: the frame, diameter and depth of the
  // calculator's feature from its hole (an in-process feature) or from the entity's geometry, its
  // thread data from the machining feature, the tool or the entity. False when the entity's
  // geometry was asked and could not answer.
  bool inferFeatureParameters(tag_t entity, OPR* operation, tag_t referenceCsys, double& diameter,
                              double& depth, CSYS_s& csys);
  // A cone face of the feature measured: depth its extent along the feature's Z axis, top the
  // largest diameter of its circular edges, bottom the diameter depth below at the cone's full
  // angle (degrees; for a chamfered hole that a drill machines, the tool's tip diameter, 0 without
  // one). flag tells that the cone's axis points along the feature's Z. False for no feature, a
  // face that is no cone or a cone without a circular edge.
  bool inferConeParameters(tag_t face, IFeature* feature, OPR* operation, double& depth,
                           double& top, double& bottom, double& angle, bool& flag) const;

public:
  // ---- cut-volume face attributes ----
  // Every face of a cut volume may carry its role (kRoleFloor, kRoleWall, kRoleTop) and whether
  // it is open (1) or closed against the part (0), as kernel attributes of the definitions
  // "Vorn/CutVolume_FaceRole" and "Vorn/CutVolume_FaceOpen" (faces only, one integer field), which
  // travel with the body through copies, transforms and part files. The definitions are found,
  // or made, on every call; 0 (with a contract report) when the kernel has neither.
  static constexpr int kRoleFloor = 1, kRoleWall = 2, kRoleTop = 3;
  static tag_t         getFaceRoleAttribute();
  static tag_t         getFaceOpenAttribute();
  // Writes the value into field 0 of each face's first attribute of the definition (made when the
  // face has none); a face the kernel refuses is skipped. Always true.
  static bool setFaceAttribute(const std::vector<tag_t>& faces, tag_t definition, int value);
  // The first integer of the entity's attributes of the definition; false when none has one.
  static bool getIntegerFaceAttribute(tag_t entity, tag_t definition, int& value);
  static bool getFaceRole(tag_t face, int& role);
  static bool getFaceOpen(tag_t face, bool& open);

protected:
  // Sorts the body's faces against the tool axis (floors face against it, tops along it, the rest
  // are walls) and against the part body (closed where they lie on it) and, with write, marks them.
  // False without a face analysis.
  bool classifyFaces(tag_t body, const Math::Vector3& direction, tag_t partBody, bool write,
                     std::vector<tag_t>& floors, std::vector<tag_t>& walls,
                     std::vector<tag_t>& tops, std::vector<tag_t>& open,
                     std::vector<tag_t>& closed);
  // Marks the faces of each body; nothing, with a warning, without a part body.
  void markFacesOpenClosed(const std::vector<tag_t>& bodies, tag_t partBody,
                           const Math::Vector3& direction);

public:
  // ---- face, edge and ray queries ----
  // Topology in kernel order; empty for 0 or what is no such entity.
  static std::vector<tag_t> getBodyFaces(tag_t body);
  static std::vector<tag_t> getFaceEdges(tag_t face);
  static std::vector<tag_t> getOuterLoopEdges(tag_t face);
  static std::vector<tag_t> getEdgeFaces(tag_t edge);
  // The first vertex position of the face (kernel units); point unchanged when it has none.
  static void getFaceVertexPoint(tag_t face, Math::Point3& point);
  // The part entity of a kernel tag; given a part occurrence (a light-weight one is made real
  // first), the entity's occurrence in it. 0 for a tag that names no entity.
  static tag_t getOccurrenceEntity(tag_t kernelTag, tag_t occurrence);
  // The host's face type of a part face; 500 for no live kernel face.
  static int getFaceType(tag_t face);
  // The axis direction of a cylinder or cone face; false for other faces.
  static bool getFaceAxis(tag_t face, Math::Vector3& axis);
  // Twice the radius of a circular edge, in part units; false for other edges.
  static bool getCircularEdgeDiameter(tag_t edge, double& diameter);
  // The edge convexity that joins a floor to its walls and a hole's wall to its bottom cone:
  // the part's material makes more than a half turn there.
  static constexpr int kWallEdgeConvexity = 23597;
  // The faces across the face's edges of the convexity (of its outer loop only when asked),
  // the face itself left out; duplicates kept.
  static void collectEdgesByConvexity(tag_t face, int convexity, bool outerLoopOnly,
                                      std::vector<tag_t>& faces);
  // A face bounded by straight edges only (true for 0). The engine's convexity of curved edges is
  // not asked here: a curved edge, and a cone closed by one edge, make the face not simple.
  static bool isSimpleFace(tag_t face);
  // A sheet body with at least one edge (its vertices are all plain ones in this kernel).
  static bool isSheetWithPlainVertices(tag_t body);
  // The feature's cylinder or cone face nearest its origin; 0 when none.
  static tag_t findAxialFace(const IFeature* feature);
  // The cone on the face's edges that shares its axis (either way) and meets it in a wall edge;
  // 0 when none.
  static tag_t findCoaxialFace(tag_t face);
  // The middle point and normal of a face (kernel units), the normal turned by the transform when
  // one is given; false without a face analysis or for a face it cannot measure.
  bool getFaceCentre(tag_t face, tag_t transform, Math::Point3& point, Math::Vector3& normal) const;
  static double       projectOntoAxis(const Math::Point3& origin, const Math::Vector3& direction,
                                      const Math::Point3& point, Math::Point3& projected);
  static Math::Point3 projectPointOnLine(const Math::Point3&  linePoint,
                                         const Math::Vector3& direction, const Math::Point3& point);
  // The lowest and highest points of the faces along the direction from the origin.
  static void getFacesExtent(const std::vector<tag_t>& faces, const Math::Point3& origin,
                             const Math::Vector3& direction, double range[2], Math::Point3& high,
                             Math::Point3& low);
  // The faces' extent along the direction (kernel units); a range of no length becomes 1 divided
  // by the kernel-to-part factor. False for no faces.
  bool getFacesRange(const std::vector<tag_t>& faces, const Math::Vector3& direction, double& range,
                     Math::Point3& low, Math::Point3& high) const;
  // The distance along the ray to the body's first face (kernel units); false, distance left
  // alone, when the ray meets nothing.
  static bool shootRay(const Math::Point3& point, const Math::Vector3& direction, tag_t body,
                       int option, double& distance);
  // The same from a point in part units, answered in part units (0 unless found).
  static bool getDistanceToBody(tag_t body, const Math::Point3& point,
                                const Math::Vector3& direction, int option, double& distance);
  // From the face's middle along its normal to the body, in part units.
  bool getDistanceFromFace(tag_t face, tag_t body, double& distance) const;

private:
  bool                                 m_logProgress = false;
  UString                              m_resultLabel;
  std::vector<tag_t>                   m_bodies;
  tag_t                                m_partBody  = NULL_TAG;
  tag_t                                m_blankBody = NULL_TAG;
  IFeature*                            m_feature   = nullptr;
  tag_t                                m_transform = NULL_TAG;
  std::unique_ptr<OvUndoScope>         m_undoScope;
  std::unique_ptr<IFaceAnalysis>       m_faceAnalysis;
  std::unique_ptr<IEntityInterrogator> m_entityInterrogator;
  std::vector<tag_t>                   m_temporaryEntities;
};
} // namespace Vorn::Cam
