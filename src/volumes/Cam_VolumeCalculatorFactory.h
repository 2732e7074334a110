#pragma once
// The calculator factory: the only place calculators are made. Each function hands its
// calculator, configured with what it was given, to the caller, who owns it.

#include "foundation/Cam_IVolumeCalculator.h"
#include "sys/Point3.h"
#include "sys/Types.h"
#include "sys/UString.h"
#include "sys/Vector3.h"

#include <map>
#include <memory>
#include <vector>

class OPR;
class IMotionPath; // the host's tool-path motions (cam/ToolPath.h)
namespace Vorn
{
class NCFEAT;
}
namespace Vorn::OM
{
class Object;
}
namespace Vorn::Cam
{
class IInProcessFeature;
class IFeatureHole;
} // namespace Vorn::Cam

namespace Vorn::Cam::VolumeCalculatorFactory
{
using Calculator = std::unique_ptr<IVolumeCalculator>;

// Each target minus all tools (copies of the tools are used).
Calculator CreateSubtractBodyCalculator(const std::vector<int>& targets,
                                        const std::vector<int>& tools);
Calculator CreateSubtractBodyCalculator(int target, int tool);
// The subtract with the kernel's face-matching option token given by the caller.
Calculator CreateSheetSubtractBodyCalculator(int target, int tool, int option);
// The target united with the tool itself.
Calculator CreateUniteBodyCalculator(int target, int tool);
// Each target intersected with all tools (copies of the tools are used).
Calculator CreateIntersectBodyCalculator(const std::vector<int>& targets,
                                         const std::vector<int>& tools);
// A copy of the body.
Calculator CreateCopyBodyCalculator(int body);
// The body moved in place by the kernel transform.
Calculator CreateTransformBodyCalculator(int body, int transform);

// The bodies an operation's tool path sweeps (along the motion path when one is given).
Calculator CreateToolPathCalculator(const OPR* operation, IMotionPath* motionPath);
// A sheet of one face (via its outer loop with viaEdges).
Calculator CreateSheetFromFaceCalculator(int face, bool viaEdges);
// Faces swept along a vector in kernel units; faces offset along their normals by a distance in
// part units; bodies trimmed at planar faces; sheets from edges or a wire.
Calculator CreateSweepFacesCalculator(const std::vector<tag_t>& faces, const Math::Vector3& sweep);
Calculator CreateOffsetFacesCalculator(const std::vector<tag_t>& faces, double distance);
Calculator CreateTrimFacesCalculator(const std::vector<int>&   bodies,
                                     const std::vector<tag_t>& faces);
Calculator CreateSheetFromEdgesCalculator(const std::vector<tag_t>& edges);
Calculator CreateSheetFromWireCalculator(int wire);
// The floor faces extruded to their walls (part and blank body as given, sheet option).
Calculator CreateFloorFeatureCalculator(const std::vector<tag_t>& floors, unsigned partBody,
                                        unsigned blankBody, bool option);
// The floor-wall volume of the floor and wall faces, and of an NC feature record's floors and
// walls along its direction with its part body (blank body, sheet option); an unconfigured
// calculator for none.
Calculator CreateFloorWallFeatureCalculator(const std::vector<tag_t>& floors,
                                            const std::vector<tag_t>& walls, unsigned partBody,
                                            unsigned blankBody, bool option);
// The wall faces' outline extruded over their height (part body as given).
Calculator CreateWallFeatureCalculator(const std::vector<tag_t>& walls, unsigned partBody);
// Wires cut from wall faces across the floor direction, and those wires (wire -> the edge that
// fixes its direction) closed.
Calculator CreateWiresFromWallsCalculator(const std::vector<int>& walls,
                                          const Math::Vector3&    direction);
Calculator CreateClosedWireFromWiresCalculator(const std::map<int, int>& wires,
                                               const Math::Vector3&      direction);
Calculator CreateFloorWallFeatureCalculator(NCFEAT* record, unsigned blankBody, bool floor);
// A solid swept from a profile sheet along the vector (kernel units), or spun about the axis
// through the point (part units) by the angle (radians).
Calculator CreateExtrudeSheetCalculator(int profile, const Math::Vector3& extrusion);
Calculator CreateSpinSheetCalculator(int profile, double angle, const Math::Point3& axisPoint,
                                     const Math::Vector3& axisDirection);
// The nominal shape of a feature from its attributes. The base form chooses by type alone and
// never subtracts what earlier in-process features removed; the other forms choose the
// composite hole and the cutter at depth as the feature asks and take the two switches (option:
// subtract only interfering predecessors; subtract: subtract them at all). None for a type no
// shape is known for.
Calculator CreateParametricFeatureBaseCalculator(IFeature* feature, const UString& type);
Calculator CreateParametricFeatureBaseWithOptions(IFeature* feature, const UString& type,
                                                  bool option, bool subtract);
Calculator CreateParametricFeatureTypeCalculator(IFeature* feature, const UString& type,
                                                 bool option, bool subtract);
Calculator CreateParametricFeatureCalculator(IFeature* feature, bool option, bool subtract);
// The operation's tool at the in-process feature's depth.
Calculator CreateCutterAtDepthCalculator(IFeature* feature, bool option, bool subtract);
// The bodies given to it minus what earlier setups and in-process features removed.
Calculator CreateSubtractPreviousInprocessFeaturesCalculator(IFeature* feature,
                                                             bool      interferingOnly);
// A sheet on the face's oriented surface or on the plane, sized to the body's extent in it,
// lifted by offset (part units) and enlarged by the percentage on each side. An entity that is
// neither a face nor a plane is a contract failure; its calculator then builds nothing.
Calculator CreateBoundingRectangleCalculator(int faceOrPlane, int body, double offset,
                                             double enlargement);
// What the operations of a feature (its in-process features) have already removed (copies of
// their cut volumes, with the record's in-process workpiece bodies unless withoutWorkpieceBodies),
// what is still to remove of its blank volume, and where they cut into the part.
Calculator CreateAlreadyMachinedCalculator(IFeature* feature, bool withoutWorkpieceBodies);
Calculator CreateNotYetMachinedCalculator(IFeature* feature);
Calculator CreateMachinedTooMuchCalculator(IFeature* feature);
// The in-process feature's nominal bodies (given to it) fitted to its operation's solid
// in-process workpiece; none for a null feature. The operation's in-process workpiece type (351)
// and the cut-volume preview decide when this calculator is the one (CreateAdjustToIPWCalculator).
Calculator CreateAdjustToSolidIPWCalculator(IInProcessFeature* feature);
// Registers the machined-state entries with the feature object model, keeping the others.
void RegisterMachinedEntries();
// The calculator that fits an in-process feature's volume to its operation's in-process
// workpiece, and the one among them for the 3D-grid workpiece, chosen by the feature's type and
// the operation's settings; none for a type no inferring calculator is known for.
Calculator CreateAdjustToIPWCalculator(IInProcessFeature* feature);
Calculator CreateAdjustTo3DGridIPWCalculator(IInProcessFeature* feature);
// The plain inferring calculator of a drilled hole; none for null.
Calculator CreateHoleInferCalculator(IFeatureHole* hole);
// Registers the fitting entry with the feature object model, keeping the entries others
// registered.
void RegisterAdjustToIPWEntries();
// A block around entities of one body (their prototypes), aligned with the absolute axes.
Calculator CreateBoundingBoxCalculator(const std::vector<tag_t>& entities);
// The material of the faces' box outside the part, touching the faces, its faces marked open or
// closed; the direction is kept, not used.
Calculator CreateBoundingBoxFeatureCalculator(const std::vector<tag_t>& faces, unsigned partBody,
                                              const Math::Vector3& direction);
// Colours the faces of the referenced bodies by their open and floor marks.
Calculator CreateColorFeatureBodyCalculator(const Math::Vector3&            direction,
                                            const std::vector<OM::Object*>& objects);
// Registers the parametric entries (parametric feature, parametric base, cutter at depth) with the
// feature object model, keeping the entries others registered.
void RegisterParametricEntries();
} // namespace Vorn::Cam::VolumeCalculatorFactory
