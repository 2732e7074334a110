#pragma once
// Vorn::NCFEAT_mfgftr: a feature found by searching the geometry (the knowledge engine, the older
// recogniser, manual holes) rather than read from the CAD model. It remembers how it was found, so
// that it can be searched again the same way.

#include "ncfeat/NCFEAT_attr.h"

namespace Vorn::Cam
{
class IFeatureRecognizer;
}
namespace Vorn
{
class ILegacyManufacturingFeature;
class FTR_DEF_set;
class FTR_DEF_atom;
} // namespace Vorn
struct FTR_DEF_face_list_s;
struct QB_detail_def_s;

namespace Vorn
{
class NCFEAT_mfgftr : public Cam::Schema::Generated<NCFEAT_mfgftr, NCFEAT_attr>
{
  MF_SCHEMA_CLASS(NCFEAT_mfgftr);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_mfgftr";
  static int                   ThisClassId;
  static OM::AttributeId       m_searchMethodAttId;

  // Search methods: 0 identified from the CAD model, 1 recognised by the knowledge engine, 2 the
  // older recogniser, 3 searched again like 2, 4 never searched (manual holes).
  static constexpr SearchMethod kManual = 4;

  UString GetSourceType() const override;
  // The stored method; 1 (the knowledge engine) when none is stored.
  SearchMethod AskSearchMethod() const override;
  // The feature's type without a feature tag, else the name of the object of that tag (the
  // legacy recognised feature of older records).
  UString GetName() const;
  // A new recognised record in the work part with this one's type name, links in order, body,
  // search method and user-defined-attribute features. Kinds below (mapped features) duplicate
  // into this kind too.
  CSO* create_dup(const char* name) override;
  // Whether the modelling feature record made one of the record's faces; a member of a feature
  // set stands for its set, and a user-defined feature set for the set holding it when that set
  // carries attributes of its own.
  bool IsModelingFeature(FEATURE_RECORD* record) override;
  // Whether the record stands for what the mapping rules made of a recognised feature.
  virtual bool IsMapped() const { return false; }

  // Searches the record's own faces again the way it was found: the recogniser is asked for the
  // record's type on its faces; what it finds is compared and taken over (status 3), an equal find
  // gives back the previous status, nothing found makes the record not valid (4). Without a
  // recogniser the record stays changed and out of date (2); a type the recogniser cannot find
  // parametrically drops the coordinate system and leaves the record changed and updated (3).
  // The records the search made never stay in the part, also when the search fails.
  OM::UpdateResult update() override;
  // Built from the engine's direction and position attributes when the record has none yet and
  // is searched at all; none when an attribute is missing or not a finite number.
  CSYSTEM* GetCoordinateSystem() const override;
  // An engine-recognised record asks the recogniser for its type on its own faces seen from the
  // other side only, and takes what is found there; when nothing is found (or the find stands on
  // other faces) the record stays as it was and 3935108 is raised. Records found in other ways
  // reverse as every record does.
  void FlipDirection(bool keepReference) override;
  // Engine-recognised records (1, 5 and above) drop a null system so that it is built again from
  // the attributes; the others keep their own without a recogniser.
  void SetCsystem(unsigned csys) override;

protected:
  NCFEAT_mfgftr() = default;

  // Records of older files: the faces of the legacy feature object become the record's links; its
  // coordinate-system values become the record's coordinate system (Z against the stored
  // direction; a face or pocket without values takes it from its first face), its attribute values
  // the record's attributes, the values the user had overridden their overrides; then the legacy
  // object goes. Nothing for a record without a loaded legacy object.
  void                         ZQ8ConvertEntities() override;
  void                         ZQ8ConvertAttributes() override;
  ILegacyManufacturingFeature* legacyFeature() const;

  // Source attributes: the user attributes of the record's geometry (in the host's stable order)
  // and then of its user-defined-attribute features; the first entity that carries the name with
  // the asked kind answers. Names: those of the user-defined-attribute features, then of each
  // linked entity, sorted, each once.
  bool ask_uda_attribute_type(const UString& name, Cam::IValue::ValueType& type) override;
  bool ask_src_attribute_integer_value(const UString& name, int& value) override;
  bool ask_src_attribute_double_value(const UString& name, double& value) override;
  bool ask_src_attribute_string_value(const UString& name, UString& value) override;
  void ask_src_attribute_names(std::vector<UString>& names) override;
  // The entities whose user attributes the record takes up, in the order they are asked.
  std::vector<tag_t> SourceEntities() const;
  // Roles are made only for a record without roles whose type has sub-geometry in the engine.
  void InitDynamicRoles() override;

  friend struct NCFEAT_mfgftrFactory;
  // The record base's creation; the method is stored, and a manual hole gets no coordinate
  // system of its own.
  void init_object(tag_t owner, const UString& type, const std::vector<tag_t>& entities, tag_t body,
                   SearchMethod method);
  // Creation from a match of the older recogniser: the faces (one atom per face), the threads on
  // them, and the hole attributes read off the kernel's hole description.
  void InitCreateLegacyFeature(FTR_DEF_atom** atoms, tag_t owner, const UString& type, int numFaces,
                               const FTR_DEF_face_list_s* faces, const QB_detail_def_s* detail,
                               bool reversed);

  // One search of the recogniser on the record's body and faces for its type; found holds the new
  // records (they belong to the caller). A failing search deletes what it made before the error
  // is passed on.
  void Search(Cam::IFeatureRecognizer& recognizer, bool map, std::vector<tag_t>& found);
  // Logs the search's records for deletion.
  static void Discard(const std::vector<tag_t>& found);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
  void convertCoordinateSystem(const ILegacyManufacturingFeature& legacy);
};

struct NCFEAT_mfgftrFactory
{
  // A record of the older recogniser (search method 2). The atoms run parallel to the faces;
  // reversed says the hole description's segments run against the faces.
  static NCFEAT_mfgftr* CreateLegacyFeature(FTR_DEF_set* set, FTR_DEF_atom** atoms, tag_t owner,
                                            const UString& type, int numFaces,
                                            const FTR_DEF_face_list_s* faces,
                                            const QB_detail_def_s* detail, bool reversed);
  static NCFEAT_mfgftr* object(tag_t owner, const UString& type, const std::vector<tag_t>& entities,
                               tag_t body, NCFEAT::SearchMethod method);
};
} // namespace Vorn
