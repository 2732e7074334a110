#pragma once
// Vorn::Cam::FeatureUtils: free functions that the feature classes, the later subsystems and the
// host call to find machining features and the objects around them, and to change what goes
// with them: preview bodies (the bodies that show cut volumes), coordinate-system copies, default
// names, ordering for short travel, the suppress-update switch and the dependent-objects report.
//
// Queries keep no state and collect afresh on every call. Lengths are in part units; axes and
// positions are compared within 1e-6. Contract checks report at the host's checking level and the
// functions go on with their documented empty answer; a host failure inside a query passes to the
// caller.
//
// Preview bodies: blanked and hidden bodies are parked on layer 257, shown ones go to the work
// layer. Between SetBulkBlankOn and SetBulkBlankOff blank changes are only recorded and the last
// state of each body is applied once, with one call for the bodies to blank and one for those to
// show.

#include "sys/Point3.h"
#include "sys/Types.h"
#include "sys/UString.h"
#include "sys/Vector3.h"

#include <set>
#include <vector>

class OPR;
class PARAM;
class SETUP;
class MILL_geom;
class PART_part;
struct RING_header_s;
struct CMEM_pool_s;
namespace Vorn
{
class CSYSTEM;
class NCFEAT;
} // namespace Vorn

namespace Vorn::Cam
{
class IFeature;
class IMachiningFeature;

namespace FeatureUtils
{
// ---- queries ----

// The machining features (entity type 111, subtype 14, answering IMachiningFeature) of the work
// part / of a part, in the part's order, appended.
void CollectFeatures(std::vector<IMachiningFeature*>& out);
void CollectFeatures(std::vector<IMachiningFeature*>& out, tag_t part);
// Those of the part whose Z axis lies within 1e-6 (distance of the two vectors) of direction.
void CollectFeatures(const Math::Vector3& direction, std::vector<IMachiningFeature*>& out,
                     tag_t part);
// The first feature of the part whose user name equals the name exactly, else null.
IMachiningFeature* GetFeatureByName(const UString& name, tag_t part);

// The part's CAM setup, or null.
SETUP* GetSetup(PART_part* part);
// The workpieces (geometry groups of exactly class MILL_geom) under the setup's geometry root;
// with checkGeometry, only those with solid part geometry.
std::vector<MILL_geom*> GetWorkpieces(PART_part* part, bool checkGeometry);
std::vector<MILL_geom*> GetWorkpieces(IMachiningFeature* feature);
bool                    IsWorkpiece(PARAM* object, bool checkGeometry);
// Members of root (recursively) of the given classes or their subclasses; with preferDescendants a
// member whose subtree holds matches contributes those instead of itself. Whether any was added.
bool GetObjectsOfType(PARAM* root, const std::set<int>& classIds, bool preferDescendants,
                      bool recursive, bool visibleOnly, std::vector<PARAM*>& out);

bool IsSame(IMachiningFeature* lhs, IMachiningFeature* rhs);
bool IsSimilar(IFeature* first, IFeature* second, const std::vector<UString>& ignore);
bool HasIdenticalAttributes(IFeature* first, IFeature* second, const std::vector<UString>& ignore);
// "FACES_CYLINDER_1" when any feature has it, else the first role name of the first feature with
// roles; empty when none has.
std::vector<UString> GetFavoriteRoles(const std::vector<IFeature*>& features);

// Whether a ray from point along direction misses the bodies (hits closer than 1e-6 are
// ignored); on a hit the distance of the first one (part units) is stored and false answered.
bool IsDirectionAccessible(const std::vector<tag_t>& bodies, const Math::Point3& point,
                           const Math::Vector3& direction, double& distance);
// Distance from the feature's position to the extreme point of its faces against its Z axis.
bool CalculateHeight(IFeature* feature, double& height);

// The machining features that reference the entity (the NC feature records whose links or roles
// hold it, records not valid left out); for an edge, then those of each of its faces, duplicates
// kept. Empty while no record class is registered.
void GetFeaturesWithTag(tag_t entity, std::vector<IMachiningFeature*>& out);
void GetFeaturesWithTags(const std::vector<tag_t>& entities, std::vector<IMachiningFeature*>& out);
// Of those, the ones whose geometry contains every entity.
void GetFeaturesWithAllTags(const std::vector<tag_t>&        entities,
                            std::vector<IMachiningFeature*>& out);
// The machining feature the tag is, else the first that references it; null for 0.
IMachiningFeature* GetMachiningFeature(tag_t entity);
// The features of the workpiece's part that lie on the workpiece's geometry.
std::vector<IMachiningFeature*> GetMachiningFeatures(MILL_geom* workpiece);
// The part's records with status 2 (changed and out of date), in collection order.
std::vector<IMachiningFeature*> GetOutdatedFeatures(PART_part* part);
bool                            ContainsOutdatedFeatures(PART_part* part);
// The work part's features that share an edge with one of the faces, once per face.
void CollectFeaturesFromTopFace(const std::vector<tag_t>&        faces,
                                std::vector<IMachiningFeature*>& out);
// Whether this operation, among those sharing its machining features, owns them.
bool IsPrimaryFeatureOwner(OPR* operation);

bool IsLoaded(tag_t object);
// Whether the part that owns the object (its prototype's, for an occurrence) is or can be made
// fully loaded. Tag 0 counts as loaded.
bool EnsureIsFullyLoaded(tag_t object);
// Whether the record's part can be fully loaded and, its geometry read, the record itself is;
// false for null. Defined with the NC feature records.
bool EnsureFullyLoaded(NCFEAT* record);
// A CAM geometry list (from the pool when one is given, else a private list the caller deletes
// with CAMGEOM_delete_list) with an item per usable entity, each with the tolerance (part units);
// null for no entities. Defined with the NC feature records.
RING_header_s* GetGeomItems(const std::vector<tag_t>& entities, CMEM_pool_s* pool,
                            double tolerance);
// Whether the entity's solid body belongs to an in-process feature.
bool IsInprocessGeometry(tag_t entity);

// ---- actions ----

void BlankZqBodies(const std::vector<tag_t>& bodies, bool blank);
bool SetBulkBlankOn();
bool SetBulkBlankOff();
bool IsBulkBlankOn();
// A preview body for the kernel body (moved to a partition of its own when it shares one), with
// colour and translucency, blanked when asked. 0 for kernel body 0 or when none is made.
tag_t CreateZqBody(tag_t kernelBody, int colour, int translucency, bool blank);
void  HideZqBody(tag_t body);
// Blanks the body; answers whether it was blanked before.
bool RemoveZqBody(tag_t body);

// Copies origin and X/Y directions of the source's transform to the target's.
bool CopyCSystem(CSYSTEM* source, CSYSTEM* target);

void SetDefaultFeatureName(IFeature* feature);
// Names an NC feature record after the feature identifier ("UFI") that the manufacturing
// information on its faces carries: the first display instance of the identifier kind with a
// non-empty identifier gives the name. False, nothing changed, for anything else. Defined with the
// NC feature records.
bool SetCustomFeatureName(IMachiningFeature* feature);
// Names every unnamed feature "<type>_<n>" with the recogniser's running number.
void SetDefaultFeatureNames(const std::vector<tag_t>& features);

// Orders the features for short travel between their positions (the host's point-to-point
// optimiser; keepFirst keeps the first one first). Never loses a feature: on failure out gets the
// input order and false is answered.
bool OptimizeSequence(const std::vector<IFeature*>& features, bool option, bool keepFirst,
                      std::vector<IFeature*>& out);

// Sets the operation's machining area to the feature's role whose first entity is the entity; false
// when the operation has an area already or no role starts with the entity.
bool SetRoleByEntity(OPR* operation, IMachiningFeature* feature, tag_t entity);

bool GetSuppressUpdateFeature();
void SetSuppressUpdateFeature(bool suppress);

// Registers the dependent-objects reporter with the modelling service, only while the variable
// ZQ_CAM_ENABLE_REPLACEMENT_ASSISTANT_MATCH_OBJECTS_WITH_DEPENDENTS_ONLY is enabled.
void RegisterCallbacks();
} // namespace FeatureUtils
} // namespace Vorn::Cam
