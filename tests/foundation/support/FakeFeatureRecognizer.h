#pragma once
// A feature recogniser for the object model's tests, configured per test: a small engine
// feature-type tree ("STEP" <- "STEP1HOLE" <- "STEP3HOLE1" by default) with the class members of
// each type, the bodies and threads of the work part, and the session's feature names behind the
// feature-number counter.
//
// Install() registers with the host the recogniser factory of the library's CAM module roots: the
// root of the work part then owns a small recogniser that answers every call from this fake, so
// the object model reaches it the way it reaches the real one. The destructor unregisters the
// factory and drops the work part's recogniser again. MakeWorkPart() gives a test a work part.
//
// The counter is the real one (Cam_FeatureNumbering); everything else answers from the
// configuration and records the calls that change state.

#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_IFeatureRecognizer.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Vorn::CamTest
{
class FakeFeatureRecognizer : public Cam::IFeatureRecognizer
{
public:
  using Cam::IFeatureRecognizer::RecognizeFeatures;
  struct Member
  {
    std::string name;
    int         valueType = 1; // IValue::ValueType: 0 integer, 1 double, 2 string, 3 boolean ...
    bool        isLength  = false;
    // The literals of an enumeration member with their numbers; empty for any other member.
    std::map<std::string, int> enumeration = {};
  };
  struct Type
  {
    std::string         parent; // "" for a root
    std::vector<Member> members;
    bool                hasRoles = false;
    std::string         alternativeDirection; // "" when none
  };

  FakeFeatureRecognizer();
  ~FakeFeatureRecognizer() override;

  void Install();
  // The fake that answers for a recogniser the object model got; null for any other.
  static FakeFeatureRecognizer* Behind(const Cam::IFeatureRecognizer* recognizer);
  // Registers the part and CAM classes, creates a part and makes it the work part.
  static tag_t MakeWorkPart();

  // Configuration.
  bool                                engine = true;
  std::map<std::string, Type>         types;
  std::vector<tag_t>                  bodies;
  std::map<tag_t, Vorn::OM::Object*>  threads;
  std::optional<std::vector<UString>> sessionFeatureNames; // nullopt: no CAM session
  int                                 maxUsedFeatureID = -1;
  // Makes one attribute in root for a member; null leaves it out.
  std::function<Cam::IAttribute*(OM::TaggedObject* root, const Member& member)> makeAttribute;
  std::map<Vorn::NCFEAT*, bool>                                                 refindAnswers;
  // Answers IdentifyZqFeatures (entities, feature types, colour option) with the records it makes;
  // unset, nothing is identified.
  std::function<void(const std::vector<tag_t>& entities, const std::vector<UString>& types,
                     bool colour, std::vector<tag_t>& records)>
      identify;
  // Answers RecognizeFeatures; unset, nothing is recognised.
  std::function<std::vector<Cam::IMachiningFeature*>(const std::vector<UString>& types,
                                                     const std::vector<tag_t>&   faces)>
      recognize;
  // One call of the engine's recognition on bodies, with the direction filter in force.
  struct Search
  {
    std::vector<tag_t>         bodies;
    std::vector<UString>       types;
    std::vector<tag_t>         faceSubset;
    bool                       map = false, colour = false, udas = false;
    UString                    settings;
    std::vector<Math::Vector3> directions;
    double                     tolerance = 0.0;
    bool                       older     = false; // the older recognition from feature definitions
  };
  std::vector<Search> searches;
  // Answers the engine's recognition on bodies with the records it makes; unset, nothing is found.
  std::function<void(const Search& search, std::vector<tag_t>& found)> recognizeOnBodies;
  // What GetParametricFeatureTypes and GetMappingFeatureTypes answer.
  std::vector<std::string> parametricTypes, mappingTypes;
  // The machining type of a modelling record (GetFeatureType); unset: none.
  std::function<UString(FEATURE_RECORD* record, bool legacy)> featureTypeOf;
  // What GetIdentificationFeatureTypes answers.
  std::vector<std::string> identificationTypes;
  // The user-defined feature of a modelling record (GetUdfOfFeature); unset: none.
  std::function<FEATURE_RECORD*(FEATURE_RECORD* record, bool& isFirstMember)> udfOf;
  // What changed state: "ignoreExisting 1", "favorite x y z", "reset", "export TYPE".
  std::vector<std::string> calls;

  void DefineType(const std::string& name, const std::string& parent,
                  std::vector<Member> members = {});

  bool    HasEngine() const override { return engine; }
  bool    IsCustomizationObject(const Cam::ITypedObject* object) const override;
  bool    IsCustomizationFeature(Cam::IFeature* feature) override;
  bool    IsFbmFeatureTypeDerived(const UString& type, const UString& base) const override;
  UString GetFbmClassSimpleName(const UString& type) const override;
  bool    GetCustomizationAttributes(const UString& featureType, OM::TaggedObject* root,
                                     std::vector<Cam::IAttribute*>& attributes) override;
  bool IsCustomizationAttribute(const Cam::IFeature* feature, const UString& name) const override;
  bool IsEnumAttribute(const Cam::IFeature* feature, const UString& name) const override;
  bool GetEnumValue(const Cam::IFeature* feature, const UString& name, const UString& literal,
                    int& value) const override;
  bool IsFeatureTypeWithRoles(const Cam::IFeature* feature) const override;
  bool IsLengthAttribute(Cam::IFeature* feature, const UString& name) override;
  bool HasAlternativeDirection(Cam::IFeature* feature, UString& name) override;
  void ExportFeatureSubGeometry(Cam::IFeature*              feature,
                                const std::vector<UString>& engineTypes) override;
  void CollectBodies(std::vector<tag_t>& out) override;
  std::set<OM::Object*> GetThreads(const std::vector<tag_t>& faces) override;
  UString               GetFeatureType(FEATURE_RECORD* record, bool legacy) const override;
  int                   GetMaxUsedFeatureID() override;
  void                  SetMaxUsedFeatureID(int lastNumberUsed) override;
  std::vector<Cam::IMachiningFeature*> RecognizeFeatures(const std::vector<UString>& featureTypes,
                                                         const std::vector<tag_t>& faces) override;
  void                                 IdentifyZqFeatures(int count, const tag_t* entities,
                                                          const std::vector<UString>& featureTypes,
                                                          const std::vector<tag_t>& furtherEntities, bool first, bool colour,
                                                          bool third, std::vector<tag_t>& records) override;
  void RecognizeFeatures(int count, const tag_t* bodies, const std::vector<UString>& featureTypes,
                         const std::vector<tag_t>& faceSubset, bool map, bool colour, bool udas,
                         const UString& settings, std::vector<tag_t>& found) override;
  void RecognizeZqFeatures(int count, const tag_t* entities,
                           const std::vector<UString>& featureTypes,
                           const std::vector<tag_t>& faceSubset, bool map, bool colour,
                           std::vector<tag_t>& found) override;
  void GetIdentificationFeatureTypes(bool useDisplayNames, std::vector<UString>& types,
                                     bool& limitedByFile) override;
  FEATURE_RECORD* GetUdfOfFeature(FEATURE_RECORD* record, bool& isFirstMember) const override;
  void            GetParametricFeatureTypes(std::vector<UString>& types) override;
  void            GetMappingFeatureTypes(std::vector<UString>& types) override;
  void            SetIgnoreWarnings(bool ignore) override;
  void            SetIgnoreAccessibility(bool ignore) override;
  void SetDirectionVector(const std::vector<Math::Vector3>& directions, double tolerance) override;
  bool RefindFeature(Vorn::NCFEAT* record, int properties) override;
  void SetIgnoreExistingFeatures(bool ignore) override;
  void SetFavoriteFeatureDirection(const Math::Vector3& direction) override;
  void Reset() override;

private:
  // The engine's entry of a type name ("feature.STEP" and "STEP" are the same); null when none.
  const Type* find(const UString& type) const;
  std::string key(const UString& type) const;

  bool                       m_installed = false;
  std::vector<Math::Vector3> m_directions;
  double                     m_directionTolerance = 0.0;
};
} // namespace Vorn::CamTest
