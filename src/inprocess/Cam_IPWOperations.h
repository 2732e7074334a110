#pragma once
// Keeping each operation's volume records in the part's modelling history in step with the
// operation and in program order: the operation's "Tool Path Volume" record from its swept tool
// (or, for a cylinder milling, copies of its in-process features' cut volumes), the cut-volume
// records of its in-process features filed into its groups, its groups moved behind those of the
// operation before it, and its record made the part's current feature.
//
// GetOperations and CreateOrUpdateToolPathVolume are answered through the feature object model's
// registry (foundation/Cam_IPWServices.h), which this subsystem fills when it is loaded.

#include "foundation/Cam_IPWServices.h"
#include "sys/Types.h"

#include <optional>
#include <vector>

class OPR;
class SETUP;

namespace Vorn::Cam
{
class IFeature;

namespace IPW
{
// A 4 x 4 matrix (row-major, part units) applied to every new body.
using Transform = std::optional<std::vector<double>>;

// Moves the operation's groups with their members behind the groups of after. Nothing happens
// unless both operations have exactly one record referring to them.
void MoveOperation(OPR* operation, OPR* after);
// Makes the operation's record the part's current feature: for none, the latest record; for an
// operation without record, the closest earlier operation's in program order, else the work
// part's in-process workpiece record.
void SetActiveOperation(OPR* operation);

void               CreateCutVolumeRecord(OPR* operation, IFeature* feature);
void               GroupToolPathVolume(OPR* operation, FEATURE_RECORD* record);
void               UpdateOperationVolume(OPR* operation, const Transform& transform);
void               UpdateOperations(SETUP* setup, const Transform& transform);
std::vector<tag_t> CreateSweptBodies(const OPR* operation, const Transform& transform);
std::vector<tag_t> CopyFeatureBodies(IFeature* feature, const Transform& transform);
FEATURE_RECORD*    FindOperationRecord(const OPR* operation);
OPR*               FindPreviousOperation(const OPR* operation);
FEATURE_RECORD*    FindLatestFeatureRecord();

// Fills the registry's entries this subsystem answers (done at load).
void RegisterServices();
} // namespace IPW
} // namespace Vorn::Cam
