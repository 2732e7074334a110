#pragma once
// Vorn::NCFEAT_ftr: abstract base of the records that stand on a modelling feature record of the
// part's history (a hole, boss, slot, sweep, a feature set or user-defined feature set, a thread,
// or a pattern instance of one of these).
//
// The record stores only which modelling record it stands for (entry 0 of its feature record
// list), the body that defines it and, for a feature that reached its body through mirroring, the
// mirror records on the way (entry 1 the first of them, entries 2 on the whole path in the order
// given at creation). Faces, type, suppression, equality and the corresponding entities of another
// record are derived from the modelling history each time they are asked; the faces found are then
// kept as the record's links, so later questions answer from the links until they are cleared.
//
// Unloaded or missing records give empty answers (no faces, no match, null tags) rather than
// errors; a record whose modelling feature no longer has its type becomes not valid on update.

#include "ncfeat/NCFEAT.h"

#include <optional>
#include <vector>

namespace Vorn
{
class NCFEAT_ftr : public Cam::Schema::Generated<NCFEAT_ftr, NCFEAT>
{
  MF_SCHEMA_CLASS(NCFEAT_ftr);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_ftr";
  static int                   ThisClassId;
  static OM::AttributeId       defining_body_tagAttId, colorAttId;

  // How the feature reached its body.
  enum MirrorType : int
  {
    kNotMirrored        = 0,
    kMirroredSet        = 1, // a member of a mirror pattern
    kMirroredBody       = 2, // on a mirror image of the body
    kUnitedMirroredBody = 3, // on a mirror image whose record is united into another record
  };

  // The body that defines the record (0 clears).
  void SetDefiningBody(tag_t body);

  // The colour that files of older versions stored on the record; none once converted.
  std::optional<int> GetColorAttribute() const;
  void               SetColorAttribute(int color); // creates the value when missing

  // ---- own virtual operations ----
  // 0 without a mirrored-feature record; else by the defining body's copy record and the mirror
  // records' parameter classes.
  virtual MirrorType GetMirrorType() const;
  // Entry 1 of the feature record list (0 when there is none) and writing it.
  virtual tag_t ask_mirrored_feature_tag() const;
  virtual void  set_mirrored_feature_tag(tag_t mirror);
  // Writes the path from entry 2 on (the list then ends with it); an empty path changes nothing.
  virtual void SetMirrorPath(const std::vector<tag_t>& path);
  virtual void GetMirrorPath(std::vector<tag_t>& path) const; // appended
  // The defining body, else the feature body.
  virtual tag_t GetDefiningBody() const;
  // Attributes the record takes at creation from the records its modelling feature was built from.
  virtual void AddDependentFeatureAttributes();
  // Faces (and thread curves) of a modelling record as the record sees them: live, awake
  // entities, in the record's body occurrence when the body is an occurrence. *faces from SM_alloc
  // (caller SM_free), not allocated when *count is 0.
  virtual void GetFacesOfFeature(tag_t body, tag_t frec, int* count, tag_t** faces);
  // The faces of frec carried through the mirror path (from its last entry to its first), or
  // through mirror when the path is empty.
  virtual void GetFacesOfMirroredBody(tag_t body, tag_t frec, tag_t mirror, int* count,
                                      tag_t** faces);
  // The faces of a mirrored body whose copy record is united into another record.
  virtual void GetFacesOfUnitedMirroredBody(int* count, tag_t** faces);
  // The faces of a member of a mirror pattern: its own faces (the standard kind does not use the
  // mirror record).
  virtual void GetFacesOfMirroredSet(tag_t body, tag_t frec, tag_t mirror, int* count,
                                     tag_t** faces);
  // The type the part's recogniser gives the naming record ("" without a recogniser); without a
  // naming record the record's user name.
  virtual UString FindType(bool legacy) const;
  // The loaded feature record, or the master of a design instance; null when unloaded.
  virtual FEATURE_RECORD* GetNamingFrec() const;
  // Whether the feature record belongs to a pattern (an instance set).
  virtual bool IsPartOfPattern() const;

  // ---- NCFEAT ----
  OM::UpdateResult update() override;
  // Null for a loaded record that is no valid entity any more; an unloaded one as stored.
  tag_t ask_feature_tag() const override;
  // The initial master of a pattern instance, the outermost instanced user-defined set of an
  // instanced group, else the feature record.
  tag_t ask_master_feature_tag() const override;
  bool  ask_matching_entity(tag_t otherFeature, tag_t entity, tag_t* match) override;
  bool  is_entity_member(tag_t entity) override;
  // From the links when there are some; otherwise derived by the mirror type and kept as links.
  void ask_list_of_faces(int* count, tag_t** faces) override;
  bool IsModelingFeature(FEATURE_RECORD* record) override;
  // The feature body, else the defining body.
  tag_t ask_feature_body_tag() const override;
  // Faces come from the modelling history: when the history builds them anew the record derives
  // them again on its next update.
  bool DerivesLinks() const override { return true; }
  void CollectUdaFeatures(std::vector<tag_t>& features) const override;
  bool IsSuppressed() const override;
  // The feature type, else FindType(true).
  UString GetName() const override;
  // A null record is suppressed, an unloaded one is not; a dead or asleep one is.
  static bool IsFrecSuppressed(tag_t frec);
  // Converts what older files stored: the base conversion, then the placement from the access
  // vectors when the record has none, and the obsolete colour into the integer attribute "COLOR"
  // (-1, no colour, is dropped).
  void ZQ8ConvertAttributes() override;

  // ---- IFeature / IGeometry / IMachiningFeature ----
  using NCFEAT::IsEqual;
  // Same feature record, bodies, mirrored-feature record and mirror path.
  bool                    IsEqual(const Cam::IFeature* other) override;
  void                    GetFaces(std::vector<tag_t>& faces) const override;
  Cam::IMachiningFeature* CreateInstance(Cam::CopyContext* context) override;

protected:
  NCFEAT_ftr() = default;

  // Creation by the kinds' factories: the record, its body and mirror path; no links, no
  // coordinate system yet.
  void init_object(tag_t owner, const UString& type, tag_t featureRecord, tag_t body,
                   const std::vector<tag_t>& mirrorPath);
  // Replaces faces in place through a copy record (others change nothing): a design instance
  // through the map to its master, else through the copy's face and edge maps.
  static void MapFacesThroughCopy(tag_t copyRecord, std::vector<tag_t>& faces);
  // Each face taken to its occurrence in the body's part occurrence; those without one dropped.
  static void MapFacesIntoOccurrence(tag_t body, std::vector<tag_t>& faces);
  // The last instance going up the instance sets from record (to the master of the outermost
  // set); 0 when record is no instance.
  static tag_t LastInstanceOf(tag_t record);
  // Hands faces out as an SM_alloc array.
  static void HandOut(const std::vector<tag_t>& faces, int* count, tag_t** out);
  // The faces of an SM_alloc array, which is freed.
  static std::vector<tag_t> TakeFaces(int count, tag_t* faces);
  // Faces of body carried through the copy records in the order given: on the prototypes when
  // body is an occurrence, then taken back into its part occurrence.
  static void CarryFacesThroughCopies(tag_t body, const std::vector<tag_t>& copies,
                                      std::vector<tag_t>& faces);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  void implement_notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                  OM::MethodicObject* referenced, const OM::ChangedFlags& flags,
                                  bool* mustUpdate);
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);

  tag_t defining_body_tag = NULL_TAG;
};
} // namespace Vorn
