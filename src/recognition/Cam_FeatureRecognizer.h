#pragma once
// Vorn::Cam::FeatureRecognizer: the part's feature recogniser, owned by the part's CAM module root
// and made on demand through the factory this subsystem registers with the host when the library
// is loaded. The owner initialises it (Initialize) before each recognition; it is kept between
// runs, so its settings survive until Reset.
//
// It owns the knowledge engine driver: the first Initialize starts it (tolerance defaults, this
// recogniser as its progress listener) and reads the feature-definition file of the feature data
// directory (TELV_CAM_FEATURE_DATA_DIR, ending in a path separator) for the names of the older
// recogniser's definitions; every later Initialize only reloads the knowledge library and the part
// units. Failures of the first start are reported through the host's error system, not thrown:
// without definitions the next Initialize tries again, and a driver that failed half-way is
// replaced then.
//
// Recognition (RecognizeFeatures): the bodies or faces the user points at are searched by the
// engine, body by body; of each feature found the engine offers one record per reading (a through
// hole from either end), and the recogniser keeps the one reading a tool can reach: allowed by the
// access direction (SetDirectionVector) and, unless accessibility is ignored, with a ray from the
// feature's origin along its direction that leaves the part's visible bodies unobstructed, else the
// one that is blocked farthest away. Over the kept features of a body the choice then prefers the
// directions already forced on other features, the favourite direction and a thread's direction,
// so that one run needs as few directions as possible. The new records are coloured (attribute
// "COLOR": the colour of their faces, minus the first when they differ) or lose that value, named,
// added to the recogniser's list and counted in the status text "Features found - total: %d, new:
// %d". Faces that already belong to a feature record of the part are not searched again.
//
// Re-finding (FindFbmFeatureWithDirections and its kin) asks the engine again on the faces of an
// existing feature and returns the engine feature whose frame matches given directions: the
// record's Z is minus the engine feature's Z, its X the engine's X.

#include "engine/Cam_LightWeightFtrRecognizer.h"
#include "fbm/FbmEngine.h"
#include "fbm/QivList.h"
#include "foundation/Cam_IFeatureRecognizer.h"
#include "sys/Point3.h"
#include "sys/Vector3.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QivClassMember;
class QivFbmFeature;
class QivFbmFeatureType;

class MT_component;

namespace Vorn::OM
{
class Object;
}

namespace Vorn
{
class NCFEAT;
class NCFEAT_ftr;
class FTR_DEF_set;
} // namespace Vorn

// Where an identified feature comes from in the modelling history: an advanced hole, a member of
// a user-defined feature, a standard modelling feature (any other value counts as the last).
enum MFM_source_type_e : int
{
  MFM_SOURCE_ADVANCED_HOLE = 0,
  MFM_SOURCE_UDF_MEMBER    = 1,
  MFM_SOURCE_MODEL_FEATURE = 2,
};

namespace Vorn::Cam
{
class FbmEngine;
class MachAccessDirection;
class ProgressMeter;

class IFbmEngineProgressListener : public Vorn::Mfg::Core::IFbmEngineProgressListener
{
};

class FeatureRecognizer : public IFeatureRecognizer, public IFbmEngineProgressListener
{
public:
  using IFeatureRecognizer::RecognizeFeatures;
  FeatureRecognizer();
  // A fresh recogniser with the defaults that keeps only the source's modelling-feature setting
  // and feature-number counter; not initialised, without an engine.
  FeatureRecognizer(const FeatureRecognizer& source);
  FeatureRecognizer& operator=(const FeatureRecognizer&) = delete;
  ~FeatureRecognizer() override;

  // ---- set-up ----
  void       Initialize();
  void       Reset() override;
  FbmEngine* GetFbmEngine() const { return m_fbmEngine.get(); }
  bool       HasEngine() const override { return m_fbmEngine != nullptr; }
  bool       IsInitialized() const { return m_initialized; }
  void       GetBodies(std::vector<tag_t>& bodies) const { bodies = m_bodies; }

  // Settings the host sets before a run; each only stores its argument.
  void SetIgnoreAccessibility(bool ignore) override { m_ignoreAccessibility = ignore; }
  bool GetIgnoreAccessibility() const { return m_ignoreAccessibility; }
  void SetIgnoreExistingFeatures(bool ignore) override { m_ignoreExistingFeatures = ignore; }
  bool GetIgnoreExistingFeatures() const { return m_ignoreExistingFeatures; }
  void SetIgnoreWarnings(bool ignore) override { m_ignoreWarnings = ignore; }
  void SetIncludeModelingFeatures(bool include) { m_includeModelingFeatures = include; }
  void SetMaxUsedFeatureID(int lastNumberUsed) override { m_maxUsedFeatureID = lastNumberUsed; }
  void SetUseAnyStartFace(bool any) { m_useAnyStartFace = any; }
  void SetFavoriteFeatureDirection(const Math::Vector3& direction) override
  {
    m_favoriteDirection = direction;
  }
  const Math::Vector3& GetFavoriteFeatureDirection() const { return m_favoriteDirection; }

  // The allowed access directions: every direction (the default), those along an axis through a
  // point, those from a point, or those within the tolerance (degrees) of one of the directions.
  void SetDirectionVector();
  void SetDirectionVector(const Math::Point3& point, const Math::Vector3& axis, bool flag);
  void SetDirectionVector(const Math::Point3& point, bool flag);
  void SetDirectionVector(const std::vector<Math::Vector3>& directions, double tolerance) override;
  const MachAccessDirection* GetMachAccessDirection() const { return m_machAccessDirection.get(); }

  // ---- engine progress ----
  void fbmEngineProgressStart(std::uint64_t steps, bool percentage) override;
  void fbmEngineProgressFinish() override;
  void fbmEngineProgressUpdate(std::uint64_t value, bool percentage) override;
  void fbmEngineProgressStatus(const std::string& text) override;

  // ---- recognition ----
  // The main entry: count objects (solid bodies, or faces whose bodies are then searched on those
  // faces only), the feature types, an optional face subset (edges stand for their faces), the
  // engine's mapping rules, colouring, engine property 5 and whether options are set. The new
  // records are appended to features.
  void RecognizeFeatures(int count, const tag_t* objects, const std::vector<UString>& types,
                         const std::vector<tag_t>& faces, bool map, bool color,
                         bool attachModelFeatures, const UString& options,
                         std::vector<tag_t>& features) override;
  // Recognition on the body of the first face, on those faces only; the recogniser is reset after.
  std::vector<IMachiningFeature*> RecognizeFeatures(const std::vector<UString>& types,
                                                    const std::vector<tag_t>&   faces) override;
  std::vector<IMachiningFeature*> RecognizeFeatures(const std::vector<UString>& types,
                                                    const std::vector<tag_t>&   faces,
                                                    const Math::Vector3&        favourite);
  // Visible, fully loaded solid bodies of the work part, blanks and machine-tool bodies left out.
  void CollectBodies(std::vector<tag_t>& bodies) override;
  // The solid bodies showing the machine component and those below it, each once; components that
  // are none of the machine's solid geometry are skipped with everything below them.
  static void CollectMachineModelBodies(const MT_component* component, std::vector<tag_t>& bodies);
  // The faces of the entities: a face itself, an edge its adjacent faces.
  static std::vector<tag_t> CollectFacesOfEntities(const std::vector<tag_t>& entities);
  // Whether the part that owns the object is (now) fully loaded; with the linked-body check, a
  // linked body whose defining parts are not loaded raises 3935016.
  static bool               EnsureIsFullyLoaded(tag_t object, bool wantLinkedBodyCheck);
  static bool               IsVisible(tag_t object);
  const std::vector<tag_t>& GetRecognizedFeatures() const { return m_recognizedFeatures; }

  // ---- directions ----
  // The normal of a planar face (false for any other face), and whether it equals the vector
  // within the length tolerance in each component.
  static bool AskFloorNormal(tag_t face, Math::Vector3& normal);
  // Points just inside the boundary of a planar face of one loop (0.075 mm, 0.03 inch in), at the
  // height of its centroid, in part units, appended; none for other faces.
  static void AskRayPoints(tag_t face, std::vector<Math::Point3>& points);
  static bool IsPlanarFaceParallel(tag_t face, const Math::Vector3& vector);
  // The tool axis of the first machine coordinate system group of the work part that gives one.
  bool AskMcsToolAxis(Math::Vector3& axis) const;
  // The direction a tap comes from to cut a symbolic thread: against the thread's run from its
  // start arc. True when the thread's parameters mark it as one to pass over.
  static bool   AskThreadDirection(FEATURE_RECORD* thread, Math::Vector3& direction);
  static double MinDistanceToDirections(const Math::Vector3&              direction,
                                        const std::vector<Math::Vector3>& directions);

  // ---- re-finding ----
  // At most one engine feature, linked for the caller, who purges it.
  std::vector<QivFbmFeature*>
  FindFbmFeatureWithDirections(const std::vector<tag_t>& faces, const std::vector<UString>& types,
                               const Math::Vector3* z, const Math::Vector3* x, bool alsoReversed);
  std::vector<QivFbmFeature*>
                        FindFbmFeatureWithDirectionsOnEntities(const std::vector<tag_t>&   entities,
                                                               const std::vector<UString>& types, const Math::Vector3* z,
                                                               const Math::Vector3* x, bool alsoReversed);
  static QivFbmFeature* SelectFbmFeatureByDirections(QivFbmFeature* feature, const Math::Vector3* z,
                                                     const Math::Vector3* x, bool alsoReversed);
  static bool MatchesFbmFeatureDirections(const QivFbmFeature* feature, const Math::Vector3* z,
                                          const Math::Vector3* x);
  static FbmEngine* GetRootFbmEngine();
  void ExportFeatureSubGeometry(IFeature* feature, const std::vector<UString>& types) override;
  bool CanMapFeatures() const;
  // The customer's rule-language exit before mapping, on the setup, when it is defined.
  void RunPreMappingCustomFunction(const std::vector<tag_t>& features);

  // ---- feature types ----
  void    GetParametricFeatureTypes(std::vector<UString>& types) override;
  void    GetLegacyFeatureTypes(std::vector<UString>& types) const;
  void    GetMappingFeatureTypes(std::vector<UString>& types) override;
  void    GetFeatureTypes(std::vector<UString>& types);
  bool    IsCustomizationAttribute(const IFeature* feature, const UString& name) const override;
  bool    IsEnumAttribute(const IFeature* feature, const UString& name) const override;
  bool    IsLengthAttribute(IFeature* feature, const UString& name) override;
  bool    IsAngleAttribute(const IFeature* feature, const UString& name) const;
  bool    IsAreaAttribute(const IFeature* feature, const UString& name) const;
  bool    GetTolerance(const IFeature* feature, const UString& name, double& tolerance) const;
  bool    GetEnumValue(const IFeature* feature, const UString& name, const UString& literal,
                       int& value) const override;
  bool    IsCustomizationFeature(IFeature* feature) override;
  bool    IsCustomizationObject(const ITypedObject* object) const override;
  bool    IsCustomerFeature(const IFeature* feature) const;
  bool    IsHoleFeature(const IFeature* feature) const;
  bool    IsSurfaceFeature(const IFeature* feature) const;
  bool    IsTurningFeature(const IFeature* feature) const;
  bool    HasRoleAttributes(const IFeature* feature) const;
  bool    IsFeatureTypeWithRoles(const IFeature* feature) const override;
  bool    HasAlternativeDirection(IFeature* feature, UString& name) override;
  bool    GetCustomizationAttributes(const UString& type, OM::TaggedObject* root,
                                     std::vector<IAttribute*>& attributes) override;
  bool    GetCustomizationAttributes(IFeature* feature, std::vector<IAttribute*>& attributes);
  UString GetFbmClassSimpleName(const UString& type) const override;
  bool    IsFbmFeatureTypeDerived(const UString& type, const UString& base) const override;

  // ---- modelling feature records ----
  // The type an identified feature takes from its modelling record: a custom name when display
  // names are used, an advanced hole's type from its hole package, else the type part of the
  // record's name; "THREADED_" in front when a thread sits on its faces.
  UString        GetFeatureType(FEATURE_RECORD* record, bool useDisplayNames) const override;
  static UString TypeFromFeatureName(const UString& name);
  UString        GetAhfType(FEATURE_RECORD* record) const;
  UString        GetAhfName(FEATURE_RECORD* record) const;
  static FEATURE_RECORD* AskHolePackageMaster(FEATURE_RECORD* record);
  static bool            IsThreadedHolePackage(FEATURE_RECORD* record);
  // A record whose parameters are a helix's.
  static bool IsHelixRecord(FEATURE_RECORD* record);
  bool        IsAdvancedHoleFeature(FEATURE_RECORD* record) const
  {
    return AskHolePackageMaster(record) != nullptr;
  }
  // A feature set that stands for a user-defined feature: made from a definition, or carrying
  // attributes of its own; never a mirror set.
  bool IsValidUdf(FEATURE_RECORD* group) const;
  // A record that stands for geometry of its own in the history: not suppressed, and no pattern,
  // mirror, sketch, group or hole package, nor an offset, taper, sew, extracted geometry, curve,
  // direct edit or datum plane.
  bool IsModelFeature(FEATURE_RECORD* record) const;
  // The user-defined feature the record belongs to (itself when it is one), null when none;
  // isFirstMember tells whether the record is the member that stands first for it.
  FEATURE_RECORD* GetUdfOfFeature(FEATURE_RECORD* record, bool& isFirstMember) const override;
  // The outermost user-defined feature the record is nested in (the record itself when none).
  FEATURE_RECORD* GetTopGroupUDF(FEATURE_RECORD* record) const;
  // The body a uniting record brings in: a Boolean's first tool body (null without tools).
  tag_t GetUnitedBody(FEATURE_RECORD* record) const;
  // Whether mirror, later in the history, mirrors the body feature is on rather than feature
  // itself: any later record outside a group, or a mirrored copy whose first master comes after
  // feature.
  bool IsMirroredInBody(FEATURE_RECORD* feature, FEATURE_RECORD* mirror) const;
  // Whether a tagging file tagged the entity; with remove the mark goes (the record made from the
  // entity then keeps it).
  static bool IsTaggedByFile(tag_t entity, bool remove);
  // The type of wire-EDM start holes: the site's option, upper-cased, else "VTL_WIRE".
  UString GetWedmStartHoleTypeName() const;
  // Whether the record's type is one of the searched types (every type when none is searched).
  bool IsFeatureTypeRequested(tag_t record) const;
  // The thread records, not suppressed, on the faces (or on the record's awake faces).
  std::set<OM::Object*>        GetThreads(const std::vector<tag_t>& faces) override;
  std::set<OM::Object*>        GetThreads(FEATURE_RECORD* record) const;
  static std::set<OM::Object*> ThreadsOnFaces(const std::vector<tag_t>& faces);

  // ---- identified features ----
  // Creates the record of an identified feature on body and keeps it when it passes the
  // validation: a requested type, a selected face when faces were selected, not equal to nor
  // inside another feature and not just the union of existing ones; smaller features it contains
  // are deleted. An equal record already in features is kept in place of the new one, which is
  // deleted. True when features holds the feature after the call.
  virtual bool ValidateAndAddFeature(tag_t definingBody, FEATURE_RECORD* record,
                                     MFM_source_type_e source, const std::vector<tag_t>& entities,
                                     tag_t instanceRecord, tag_t body,
                                     std::vector<tag_t>& features);
  // 0 none, 1 a inside b, 2 b inside a, 3 equal, by their geometry entities.
  static int  CompareFeatureGeometry(NCFEAT* a, NCFEAT* b);
  static bool DiffersFromUnionOfFeatures(NCFEAT* record, const std::vector<tag_t>& features);
  void        GetRecognizedFeatures(std::vector<tag_t>& features) const
  {
    features = m_recognizedFeatures;
  }
  bool RemoveRecognizedFeature(tag_t feature);

  // ---- parts made from another CAD product's file ----
  // Whether the object lies in an interoperability part of that product (for an occurrence, its
  // prototype's part when that is one).
  static bool IsFerrowinBody(tag_t object);
  // The hole types the product's data file describes for the body's part, each once; a kind the
  // table does not know is listed as written.
  void GetFwModelFeatureTypes(tag_t body, std::vector<UString>& types) const;
  // One record per described hole of a searched type that passes the validation, appended to
  // found. The work part and the kernel are as before afterwards, also after an error.
  void IdentifyFwFeatures(tag_t body, std::vector<tag_t>& found);

  // ---- identification of the features the CAD model carries ----
  // The selected objects' modelling features (a face stands for its body, keeping only features
  // on selected faces) of the types, one NC feature record each, through the engine's mapping
  // rules when map is set; result gets the new records. An error of the host during the walk is
  // raised again after the final update: records made before it stay in the part, valid.
  void IdentifyZqFeatures(int count, const tag_t* objects, const std::vector<UString>& types,
                          const std::vector<tag_t>& faces, bool map, bool assignColour,
                          bool useDisplayNames, std::vector<tag_t>& result) override;
  // Walks one body's modelling history (a mirrored body through the body it mirrors) and
  // appends the records it keeps to found.
  void IdentifyZqFeatures(tag_t body, std::vector<tag_t>& found);
  void GetModelFeatures(tag_t object, std::vector<tag_t>& found);
  void GetFeaturesFromMirrorBody(tag_t sourceBody, FEATURE_RECORD* mirrorRecord, tag_t body,
                                 FEATURE_RECORD* topMirrorRecord, std::vector<tag_t> mirrorChain,
                                 tag_t owner, std::vector<tag_t>& found);
  // The copy-body record that comes first in the history of the body reference, null when none.
  static FEATURE_RECORD* AskRootCopyBodyRecord(tag_t bodyReference);
  // A hole that a hole package lists as one of its members.
  bool IsMemberOfAdvancedHoleFeature(FEATURE_RECORD* record) const;
  // The symbolic threads, not suppressed and in no group, whose faces lie on the body now.
  void GetThreadFeatureRecords(tag_t body, std::vector<FEATURE_RECORD*>& records) const;

  // ---- tagged entities ----
  // Records of the tagged points and curves (arcs, then curves of entity type 6) of the part that
  // stand in the selection, kept when they pass the validation (points also the access test).
  void IdentifyTaggedPoints(tag_t part, std::vector<tag_t>& found);
  void IdentifyTaggedCurves(tag_t part, std::vector<tag_t>& found);
  void IdentifyTaggedArcs(tag_t part, int entityType, std::vector<tag_t>& found);
  // Records of the wire-EDM start holes of the part: selected arcs of sketches carrying the
  // start-hole type's size, drilled toward the nearest visible body.
  void IdentifyWedmCurves(tag_t part, std::vector<tag_t>& found);
  // Records of a tagged edge or face, or of the tagged edges or faces of a body (in journal
  // identifier order), not validated here.
  void IdentifyTaggedEdges(tag_t object, std::vector<tag_t>& found);
  void IdentifyTaggedFaces(tag_t object, std::vector<tag_t>& found);
  // Both of the above: the object itself when it is an entity of the subtype, else the tagged
  // entities of a body, in journal identifier order, each made a record by makeRecord.
  void IdentifyTaggedEntities(tag_t object, int entitySubtype,
                              int (*entitiesOfBody)(tag_t, std::vector<tag_t>&),
                              const std::function<NCFEAT*(tag_t, const UString&)>& makeRecord,
                              std::vector<tag_t>&                                  found);
  // Without access directions every tagged feature is allowed, else its main direction must be.
  bool IsAllowedTaggedFeature(tag_t entity, NCFEAT* feature) const;
  // The types entities of the type offer by the attribute (kind as the legacy read numbers it):
  // its text, or with useTitleAsType the title itself once (for sketch members only when asked).
  void GetTaggedEntityTypes(tag_t part, int entityType, const UString& title, int attributeKind,
                            bool useTitleAsType, bool requireSketchMember,
                            std::vector<UString>& types) const;
  void GetNonSolidsFeatureTypes(tag_t part, std::vector<UString>& types) const;
  // Each light-weight occurrence among the entities is replaced by its promoted occurrence.
  static void PromoteLightweightOccurrences(tag_t* entities, int count);

  // ---- identifiable types ----
  // The types identification can make of the work part, sorted, restricted to the site's
  // identification list ("feature_identification.def" in the feature data directory) when it
  // lists any; limitedByFile is then set and the offered types are appended.
  void GetIdentificationFeatureTypes(bool useDisplayNames, std::vector<UString>& types,
                                     bool& limitedByFile) override;
  void GetModelFeatureTypes(tag_t body, std::vector<UString>& types);
  void GetZqModelFeatureTypes(tag_t body, std::vector<UString>& types);
  // The entries of the identification list in file order, duplicates kept; none without a file.
  void GetTypesFromIdentificationFile(std::vector<UString>& types) const;
  // Whether hole features of the work part must be replayed before identification is complete:
  // a pattern of a screw-clearance package that lacks instances, or an advanced hole of a part
  // written by release 46 or older.
  bool GetFeaturesNeedReplay() const;
  // The visible solid bodies of the part, in host order.
  std::vector<tag_t> GetSolidBodiesFromPart(tag_t part) const;

  bool RefindFeature(NCFEAT*, int) override { return false; }

  // ---- older recognition ----
  // The older recognition from the feature definitions, without the knowledge engine: count
  // objects (bodies, or faces whose bodies are searched), the types, further faces, the engine's
  // mapping rules (only when an engine exists) and colouring. The last type decides: "FACE" or
  // "POCKET" runs the face and pocket analysis, anything else the holes of the definitions. The
  // new records are appended to features and the status text is shown as for the main entry.
  void RecognizeZqFeatures(int count, const tag_t* objects, const std::vector<UString>& types,
                           const std::vector<tag_t>& faces, bool map, bool color,
                           std::vector<tag_t>& features) override;
  // A copy of the tags in a new array from the host's persistent allocator (none for an empty
  // list; the receiver frees it).
  static void TagVectorToSmArray(const std::vector<tag_t>& tags, int* count, tag_t** array);

  // The next feature number; see Cam_FeatureNumbering.h.
  int GetMaxUsedFeatureID() override;

  // The "COLOR" attribute of a record from its faces' colours, and its clearing.
  static void AssignZqColorAttribute(NCFEAT* record);
  static void ClearZqColorAttribute(NCFEAT* record);

protected:
  // The settings of one identification run: the lists are cleared, then the types asked for (also
  // the searched types), the selected faces and the colouring flag are kept until the next run.
  void BeginIdentification(const std::vector<UString>& types, const std::vector<tag_t>& faces,
                           bool assignColor);
  // The record of an identified feature through the factory of its source kind, of the type.
  NCFEAT_ftr* CreateFeatureRecord(tag_t body, FEATURE_RECORD* record, MFM_source_type_e source,
                                  const std::vector<tag_t>& entities, tag_t instanceRecord,
                                  const UString& type, bool noRefresh) const;
  // Logs a record for deletion and runs the hidden update that deletes it.
  static void DeleteRecord(tag_t record);
  // Deletes a record made from a tagged entity that is not kept; an entity a tagging file tagged
  // gets its mark back, so that a later identification makes its record as tagged by file again.
  void DropTaggedRecord(NCFEAT* record);
  // The entity's tagging file mark moves into the record made now (true when it had one); the
  // mark is remembered until the record is kept or dropped.
  bool TakeFileMark(tag_t entity);

private:
  NCFEAT_ftr* CreateFeature(tag_t body, FEATURE_RECORD* record, MFM_source_type_e source,
                            const std::vector<tag_t>& entities, tag_t instanceRecord);
  bool        IsValidFeature(NCFEAT* record, std::vector<tag_t>& features);
  bool        FilterSubsetFeature(NCFEAT* record, std::vector<tag_t>& features);
  bool        IsRecognizedFace(tag_t face) const;
  static bool IsRecognizedFeature(const NCFEAT* record);
  static bool IsIdentifiedFeature(const NCFEAT* record);

  void SetUnits();
  void Clear();
  // The feature data directory, as set (3935002 when unset).
  static std::string GetFeatureDataDirectory();
  // The linked-body check is wanted: TELV_CAM_FBM_PMI_FROM_RILO enabled and warnings not ignored.
  bool         WantRilo() const;
  FTR_DEF_set* CreateFeatureDefinitionSet() const;

  void DoRecognizeFeatures(tag_t body, const std::vector<tag_t>& faces, std::vector<tag_t>& found);
  void GetFaces(tag_t body, const std::vector<tag_t>& features, std::vector<tag_t>& faces) const;
  void ChooseCandidate(const std::vector<tag_t>& group, const std::vector<tag_t>& bodies,
                       std::vector<tag_t>& found);
  void FilterFeaturesAccordingToDirection(std::vector<tag_t>& features);
  void GetAllowedFeatureAlternatives(const std::vector<tag_t>&            features,
                                     std::multimap<tag_t, int>&           allowed,
                                     std::multimap<tag_t, Math::Vector3>& directions);
  void GetFavoriteFeatureAlternatives(const std::vector<tag_t>& features,
                                      std::map<tag_t, int>&     favourites);
  int  GetFavoriteFeatureDirection(tag_t feature, const std::multimap<tag_t, int>& allowed,
                                   const std::multimap<tag_t, Math::Vector3>& directions,
                                   const std::vector<Math::Vector3>&          chosen,
                                   const Math::Vector3&                       favourite) const;
  void MapFeatures(const std::vector<tag_t>& features, std::vector<tag_t>& mapped);
  // The bodies of the selected objects (a face stands for its body and joins the faces searched)
  // that can be fully loaded, each once, into m_bodies.
  void CollectSelectedBodies(int count, const tag_t* objects, bool linkedBodyCheck,
                             std::vector<tag_t>& faces);
  // The features found, appended, or their mapped features when mapping (a progress step of 10%).
  void AppendOrMapFeatures(const std::vector<tag_t>& found, bool mapping,
                           std::vector<tag_t>& features);
  void DoRecognizeZqFacesAndPockets(std::vector<tag_t>& found);
  void DoRecognizeZqHoles(std::vector<tag_t>& found);
  // The engine feature type of the feature's type; null without one.
  const QivFbmFeatureType* featureType(const IFeature* feature) const;
  const QivClassMember*    classMember(const IFeature* feature, const UString& name) const;

  bool                                 m_initialized = false;
  std::unique_ptr<FbmEngine>           m_fbmEngine;
  bool                                 m_useAnyStartFace = false;
  std::vector<UString>                 m_registeredTypes;
  std::vector<UString>                 m_legacyTypes;
  std::vector<tag_t>                   m_recognizedFeatures;
  std::vector<tag_t>                   m_existingFeatures;
  std::unique_ptr<MachAccessDirection> m_machAccessDirection;
  bool                                 m_includeModelingFeatures = true;
  std::vector<tag_t>                   m_bodies;
  std::vector<tag_t>                   m_faces;
  std::vector<UString>                 m_requestedTypes;
  std::vector<UString>                 m_searchTypes;
  bool                                 m_ignoreExistingFeatures = false;
  bool                                 m_ignoreWarnings         = false;
  Math::Vector3                        m_favoriteDirection{0.0, 0.0, 0.0};
  bool                                 m_useDisplayNames     = true;
  bool                                 m_assignColor         = false;
  bool                                 m_attachModelFeatures = false;
  bool                                 m_searchOptionsSet    = false;
  int                                  m_maxUsedFeatureID    = -1;
  bool                                 m_ignoreAccessibility = false;
  std::map<tag_t, tag_t>               m_alternatives;
  std::unique_ptr<ProgressMeter>       m_progressMeter;
  std::map<tag_t, UString>             m_fileMarks; // tagged entity: its tagging file mark
};

// The recogniser the engine's import of a part's modelling features uses: every feature it is
// handed becomes a record typed "IdentifiedFeature", kept unless an equal one is already listed.
class LightWeightFtrRecognizer : public FeatureRecognizer, public ILightWeightFtrRecognizer
{
public:
  LightWeightFtrRecognizer()           = default;
  ~LightWeightFtrRecognizer() override = default;
  bool ValidateAndAddFeature(tag_t definingBody, FEATURE_RECORD* record, MFM_source_type_e source,
                             const std::vector<tag_t>& entities, tag_t instanceRecord, tag_t body,
                             std::vector<tag_t>& features) override;
  using FeatureRecognizer::IdentifyZqFeatures;
  void IdentifyZqFeatures(tag_t body, std::vector<tag_t>& records) override
  {
    FeatureRecognizer::IdentifyZqFeatures(body, records);
  }
};

// Registers the recogniser's factory with the host's CAM module roots and the maker of light-weight
// recognisers with the engine (done when the library is loaded; tests may call it again).
void RegisterFeatureRecognizerFactory();
} // namespace Vorn::Cam
