#pragma once
// Vorn::Cam::IFeatureRecognizer: everything the feature object model and the NC feature records
// ask of the part's feature recogniser and, through it, of the knowledge engine's object model.
//
// The recogniser belongs to the recognition subsystem, which is built after the object model. It
// implements this interface, and the CAM module root of a part owns one, made on demand by the
// factory that the recognition subsystem registers with the host
// (CAM_module_root::SetRecognizerFactory). Until a factory is registered there is no recogniser:
// every feature-type query then answers false or the empty string, and callers take their
// documented path for "no recogniser" (see Cam_FeatureRecognizerAccess.h).
//
// Feature types are the engine's names ("STEP1HOLE"); a name without "." stands for the engine
// class "feature.<name>". Attributes that GetCustomizationAttributes creates belong to the given
// root object; the other answers hold pointers and tags of objects of the part, not owned by the
// caller.

#include "cam/CamModuleRoot.h"
#include "sys/Types.h"
#include "sys/UString.h"
#include "sys/Vector3.h"

#include <set>
#include <vector>

namespace Vorn
{
class FEATURE_RECORD; // host modelling record (modl/FeatureRecord.h)
}

namespace Vorn::OM
{
class Object;
class TaggedObject;
} // namespace Vorn::OM

namespace Vorn
{
class NCFEAT;
}

namespace Vorn::Cam
{
class IAttribute;
class IFeature;
class IMachiningFeature;
class ITypedObject;

class IFeatureRecognizer : public CAM_module_recognizer
{
public:
  ~IFeatureRecognizer() override = default;

  // Whether a knowledge-engine driver is running behind the recogniser.
  virtual bool HasEngine() const = 0;

  // Feature-type tree of the engine's object model.
  // The object's type (GetObjectType) is a feature type of the engine.
  virtual bool IsCustomizationObject(const ITypedObject* object) const = 0;
  // The feature's type is a customisation feature type of the engine.
  virtual bool IsCustomizationFeature(IFeature* feature) = 0;
  // Both are feature types of the engine and type equals base or inherits from it; false without
  // an engine.
  virtual bool IsFbmFeatureTypeDerived(const UString& type, const UString& base) const = 0;
  // Simple name of the engine class that type's class derives from (the next type up); empty
  // without an engine, for an unknown type or for a class without parent.
  virtual UString GetFbmClassSimpleName(const UString& type) const = 0;

  // Customisation attributes: one new attribute in root for each member of the engine class of
  // featureType, appended to attributes; false when the engine has no such feature type.
  virtual bool GetCustomizationAttributes(const UString& featureType, OM::TaggedObject* root,
                                          std::vector<IAttribute*>& attributes) = 0;
  // The feature's engine type has a class member of that flat name.
  virtual bool IsCustomizationAttribute(const IFeature* feature, const UString& name) const = 0;
  // The named attribute of the feature's engine type is an enumeration; false by default.
  virtual bool IsEnumAttribute(const IFeature* /*feature*/, const UString& /*name*/) const
  {
    return false;
  }
  // The number the enumeration of the feature's named attribute gives literal; false when the
  // attribute is no enumeration or has no such literal (the default).
  virtual bool GetEnumValue(const IFeature* /*feature*/, const UString& /*name*/,
                            const UString& /*literal*/, int& /*value*/) const
  {
    return false;
  }
  // The feature's engine type has sub-geometry names (roles).
  virtual bool IsFeatureTypeWithRoles(const IFeature* feature) const = 0;
  // The named attribute of the feature's engine type is a length (scaled with the part units).
  virtual bool IsLengthAttribute(IFeature* feature, const UString& name) = 0;
  // The engine offers another access direction for the feature; name receives its name.
  virtual bool HasAlternativeDirection(IFeature* feature, UString& name) = 0;
  // Finds the feature's engine feature again among engineTypes on its own faces and, when exactly
  // one is found, gives its sub-geometry to the feature as roles.
  virtual void ExportFeatureSubGeometry(IFeature*                   feature,
                                        const std::vector<UString>& engineTypes) = 0;

  // Bodies and threads of the work part.
  // Visible, fully loaded solid bodies of the work part, machine-tool bodies left out.
  virtual void CollectBodies(std::vector<tag_t>& bodies) = 0;
  // Symbolic-thread records of the faces.
  virtual std::set<OM::Object*> GetThreads(const std::vector<tag_t>& faces) = 0;
  // Machining feature type of a modelling feature record, upper case; empty when it has none.
  virtual UString GetFeatureType(FEATURE_RECORD* record, bool legacy) const = 0;

  // The feature-number counter: GetMaxUsedFeatureID hands out the next number (numbering goes on
  // after the largest "<name>_<n>" of the session's root part); SetMaxUsedFeatureID writes the
  // counter, the last number given out.
  virtual int  GetMaxUsedFeatureID()                   = 0;
  virtual void SetMaxUsedFeatureID(int lastNumberUsed) = 0;

  // Recognition and identification.
  virtual std::vector<IMachiningFeature*>
  RecognizeFeatures(const std::vector<UString>& featureTypes, const std::vector<tag_t>& faces) = 0;
  virtual void IdentifyZqFeatures(int count, const tag_t* entities,
                                  const std::vector<UString>& featureTypes,
                                  const std::vector<tag_t>& furtherEntities, bool first,
                                  bool colour, bool third, std::vector<tag_t>& records)        = 0;
  // Recognition through the knowledge engine on count bodies (or entities): only the given
  // feature types, only on faceSubset when it is not empty; map lets the mapping rules make mapped
  // records, colour and udas carry the colour and the user-defined-attribute features over, and
  // settings names the recognition settings. The new records are appended to found.
  virtual void RecognizeFeatures(int count, const tag_t* bodies,
                                 const std::vector<UString>& featureTypes,
                                 const std::vector<tag_t>& faceSubset, bool map, bool colour,
                                 bool udas, const UString& settings, std::vector<tag_t>& found) = 0;
  // The older recognition from the feature definitions, on count bodies or entities.
  virtual void RecognizeZqFeatures(int count, const tag_t* entities,
                                   const std::vector<UString>& featureTypes,
                                   const std::vector<tag_t>& faceSubset, bool map, bool colour,
                                   std::vector<tag_t>& found) = 0;
  // The type names the engine's parametric recognition, respectively its mapping rules, can
  // produce (appended).
  virtual void GetParametricFeatureTypes(std::vector<UString>& types) = 0;
  virtual void GetMappingFeatureTypes(std::vector<UString>& types)    = 0;
  // The feature types identification from the CAD model of the work part can make (modelling
  // features, the other CAD product's holes); useDisplayNames makes feature names the types. A
  // site's identification list may restrict the offer: limitedByFile is then set. Until the
  // recogniser answers it, none.
  virtual void GetIdentificationFeatureTypes(bool /*useDisplayNames*/,
                                             std::vector<UString>& /*types*/,
                                             bool& /*limitedByFile*/)
  {
  }
  // The user-defined feature the modelling record belongs to (null for none); isFirstMember says
  // whether the record is its first member in modelling order. Until the recogniser answers it,
  // none.
  virtual FEATURE_RECORD* GetUdfOfFeature(FEATURE_RECORD* /*record*/, bool& /*isFirstMember*/) const
  {
    return nullptr;
  }
  // Finds one feature again after a geometry change (property 1: its sub-geometry too); true when
  // it was found again.
  virtual bool RefindFeature(NCFEAT* record, int properties)               = 0;
  virtual void SetIgnoreExistingFeatures(bool ignore)                      = 0;
  virtual void SetFavoriteFeatureDirection(const Math::Vector3& direction) = 0;
  virtual void SetIgnoreWarnings(bool ignore)                              = 0;
  virtual void SetIgnoreAccessibility(bool ignore)                         = 0;
  // Only features along one of the directions (within tolerance, radians) are recognised.
  virtual void SetDirectionVector(const std::vector<Math::Vector3>& directions,
                                  double                            tolerance) = 0;
  // Forgets recognised features, flags, the favourite direction and state.
  virtual void Reset() = 0;

protected:
  IFeatureRecognizer() = default;
};
} // namespace Vorn::Cam
