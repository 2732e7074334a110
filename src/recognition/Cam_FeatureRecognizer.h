#pragma once
// Vorn::Cam::FeatureRecognizer: the part's feature recogniser, owned by the part's CAM module root
// and made on demand through the factory this subsystem registers with the host when the library
// is loaded.
//
// What it holds today: the settings the host and the records set before a run (ignore existing
// features, favourite direction), the list of features found since the last Reset, and the
// feature-number counter behind the default feature names ("<type>_<n>", numbering going on after
// the largest number used in the session's root part). No knowledge-engine driver is attached
// yet, so it answers as an engine that found nothing: recognition and identification find no
// features, a feature is never found again, and the feature-type tree is empty.

#include "foundation/Cam_IFeatureRecognizer.h"

namespace Vorn::Cam
{
class FeatureRecognizer : public IFeatureRecognizer
{
public:
  using IFeatureRecognizer::RecognizeFeatures;
  FeatureRecognizer()           = default;
  ~FeatureRecognizer() override = default;

  bool    HasEngine() const override { return false; }
  bool    IsCustomizationObject(const ITypedObject*) const override { return false; }
  bool    IsCustomizationFeature(IFeature*) override { return false; }
  bool    IsFbmFeatureTypeDerived(const UString&, const UString&) const override { return false; }
  UString GetFbmClassSimpleName(const UString&) const override { return UString(); }
  bool    GetCustomizationAttributes(const UString&, OM::TaggedObject*,
                                     std::vector<IAttribute*>&) override
  {
    return false;
  }
  bool IsCustomizationAttribute(const IFeature*, const UString&) const override { return false; }
  bool IsFeatureTypeWithRoles(const IFeature*) const override { return false; }
  bool IsLengthAttribute(IFeature*, const UString&) override { return false; }
  bool HasAlternativeDirection(IFeature*, UString&) override { return false; }
  void ExportFeatureSubGeometry(IFeature*, const std::vector<UString>&) override {}

  void                  CollectBodies(std::vector<tag_t>&) override {}
  std::set<OM::Object*> GetThreads(const std::vector<tag_t>&) override { return {}; }
  UString               GetFeatureType(FEATURE_RECORD*, bool) const override { return UString(); }

  // The next feature number; see Cam_FeatureNumbering.h.
  int  GetMaxUsedFeatureID() override;
  void SetMaxUsedFeatureID(int lastNumberUsed) override { m_maxUsedFeatureID = lastNumberUsed; }

  std::vector<IMachiningFeature*> RecognizeFeatures(const std::vector<UString>& featureTypes,
                                                    const std::vector<tag_t>&   faces) override;
  void                            IdentifyZqFeatures(int count, const tag_t* entities,
                                                     const std::vector<UString>& featureTypes,
                                                     const std::vector<tag_t>& furtherEntities, bool first, bool colour,
                                                     bool third, std::vector<tag_t>& records) override;
  // Without an engine nothing is recognised and no type can be produced.
  void RecognizeFeatures(int, const tag_t*, const std::vector<UString>&, const std::vector<tag_t>&,
                         bool, bool, bool, const UString&, std::vector<tag_t>&) override
  {
  }
  void RecognizeZqFeatures(int, const tag_t*, const std::vector<UString>&,
                           const std::vector<tag_t>&, bool, bool, std::vector<tag_t>&) override
  {
  }
  void GetParametricFeatureTypes(std::vector<UString>&) override {}
  void GetMappingFeatureTypes(std::vector<UString>&) override {}
  bool RefindFeature(NCFEAT*, int) override { return false; }
  void SetIgnoreExistingFeatures(bool ignore) override { m_ignoreExistingFeatures = ignore; }
  void SetFavoriteFeatureDirection(const Math::Vector3& direction) override
  {
    m_favoriteDirection = direction;
  }
  void SetIgnoreWarnings(bool ignore) override { m_ignoreWarnings = ignore; }
  void SetIgnoreAccessibility(bool ignore) override { m_ignoreAccessibility = ignore; }
  void SetDirectionVector(const std::vector<Math::Vector3>& directions, double tolerance) override
  {
    m_directions         = directions;
    m_directionTolerance = tolerance;
  }
  // Forgets the features found, the settings, the favourite direction and the counter (the next
  // number is found again from the session's names).
  void Reset() override;

  bool                      GetIgnoreExistingFeatures() const { return m_ignoreExistingFeatures; }
  const Math::Vector3&      GetFavoriteFeatureDirection() const { return m_favoriteDirection; }
  const std::vector<tag_t>& GetRecognizedFeatures() const { return m_recognizedFeatures; }

private:
  bool                       m_ignoreExistingFeatures = false;
  bool                       m_ignoreWarnings         = false;
  bool                       m_ignoreAccessibility    = false;
  std::vector<Math::Vector3> m_directions;
  double                     m_directionTolerance = 0.0;
  Math::Vector3              m_favoriteDirection{0.0, 0.0, 0.0};
  std::vector<tag_t>         m_recognizedFeatures;
  int                        m_maxUsedFeatureID = -1;
};

// Registers the recogniser's factory with the host's CAM module roots (done when the library is
// loaded; tests may call it again).
void RegisterFeatureRecognizerFactory();
} // namespace Vorn::Cam
