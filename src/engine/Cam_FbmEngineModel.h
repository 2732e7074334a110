#pragma once
// The program's object stores of the engine: the object model with typed look-ups of the engine
// classes that the program's exchangers work with, and the repository. Each look-up answers null
// when the model lacks the class (a model read without the customisation base lacks the classes
// it defines; the group and setup types are the engine library's own and always there).

#include "fbm/FbmObjectModel.h"
#include "fbm/FbmObjectRepository.h"
#include "sys/Types.h"

#include <vector>

class QivEnumType;
class QivFbmClass;
class QivFbmFeatureGroup;
class QivFbmFeatureType;
struct QivFbmInferRuleLibrary;
struct QivFbmRecognitionRule;

namespace Vorn::Cam
{
class FbmEngine;

class FbmObjectModel : public Vorn::Mfg::Core::FbmObjectModel
{
public:
  explicit FbmObjectModel(FbmEngine* engine);

  const QivEnumType* enumDataSource() const;
  // The enumeration that stands for yes and no: "Option" (No 0, Yes 1) of the customisation
  // base; null when the model has none.
  const QivEnumType* enumBoolean() const;
  const QivFbmClass* getCutLevelType() const;
  const QivFbmClass* getCycleType() const;
  const QivFbmClass* getHoleDrillingCycleType() const;
  const QivFbmClass* getHoleMakingCycleType() const;
  const QivFbmClass* getDqType() const;
  // An operation class is open to the rule language when the model has its companion class
  // "DQ_<simple name>" (the customisation base brings the root's, "DQ_CuttingOperationPrototype").
  bool               isOperationDqEnabled(const QivClass* operationType) const;
  const QivFbmClass* getNcGeomType() const;
  const QivFbmClass* getNcmType() const;
  const QivFbmClass* getStepoverType() const;
  const QivFbmClass* getSubOpType() const;
  const QivFbmClass* getUdeType() const;
  const QivFbmClass* getFeatureGroupType() const;
  const QivFbmClass* getGeometryGroupType() const;
  const QivFbmClass* getGroupType() const;
  const QivFbmClass* getMethodGroupType() const;
  const QivFbmClass* getProgramGroupType() const;
  const QivFbmClass* getSetupType() const;
  const QivFbmClass* getToolGroupType() const;

  // The engine class of that simple name, of whatever package, first in tree order; null when
  // none.
  const QivFbmClass* getFbmClass(const std::string& simpleName) const;
  // The operation add-on class of a qualified name ("ude.Coolant_On"); a name without a package
  // is looked up by its simple name. Null when the model has no such class or it is no add-on.
  const QivFbmClass* getOperationAddOnType(const std::string& name) const;
  // An add-on class is composite (it holds further add-ons and ends with its "<name>End" marker)
  // when it or an ancestor carries the class value "IsComposite" true.
  static bool isComposite(const QivClass* addOnType);
};

// The repository adds operations on operation-set libraries for the host's other modules (no
// caller inside the library): teaching a feature group's operations into a library and ordering
// a group's operations by one, the libraries and rules that apply to features, and the
// recognition rules of a feature type. A null group or feature type breaks the operation's
// contract: it is reported and the engine library's answer (false, nothing) is passed on.
class FbmObjectRepository : public Vorn::Mfg::Core::FbmObjectRepository
{
public:
  FbmObjectRepository(FbmEngine* engine, FbmObjectModel* model);

  bool appendOperationSetsLibrary(const QivFbmFeatureGroup* featureGroup,
                                  QivFbmInferRuleLibrary*   library);
  bool updateOperationSetsLibrary(const QivFbmInferRuleLibrary* library,
                                  QivFbmFeatureGroup*           featureGroup);
  using Vorn::Mfg::Core::FbmObjectRepository::getOperationSetsLibraries;
  // The libraries for host features: imported through the engine's object exchanger first.
  std::vector<QivFbmInferRuleLibrary*>
  getOperationSetsLibraries(const std::vector<tag_t>& features);
  std::vector<const QivFbmRecognitionRule*> getRecRules(const QivFbmFeatureType* featureType,
                                                        const QivFbmClass* featureClass) const;
  using Vorn::Mfg::Core::FbmObjectRepository::getRecRules;
};
} // namespace Vorn::Cam
