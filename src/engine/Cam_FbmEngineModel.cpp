/*
 * Resolves engine classes by name for the program and puts the host's types in front of the core
 * repository's operation-set and rule look-ups. Class look-ups take one of two routes: names from
 * the customisation base go through getFbmClass, which scans the classes of the loaded model,
 * while group and setup types come from the engine library's own table through libraryClass.
 * Nothing is cached here, so each call looks again and its answer follows the model's present
 * state. The repository methods check their arguments or turn host tags into engine features, then
 * hand over to the core class.
 */
#include "engine/Cam_FbmEngineModel.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/DBC.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"
#include "fbm/QivValues.h"

namespace Vorn::Cam
{
namespace
{
// Works without a model instance, so the group and setup look-ups do not depend on which classes
// were read. The cast turns a class of another kind into null, and a null from the table stays
// null.
const QivFbmClass* libraryClass(const char* name)
{
  return dynamic_cast<const QivFbmClass*>(QivFbmObjectModel::getBaseClass(name));
}
} // namespace

FbmObjectModel::FbmObjectModel(FbmEngine* engine) : Vorn::Mfg::Core::FbmObjectModel(engine) {}

const QivFbmClass* FbmObjectModel::getFbmClass(const std::string& simpleName) const
{
  // A class that has the name but is not a QivFbmClass does not end the search: the loop goes on
  // to later classes of the same simple name.
  for (const QivClass* cls : getClasses())
    if (cls->getSimpleName() == simpleName)
      if (const auto* fbmClass = dynamic_cast<const QivFbmClass*>(cls))
        return fbmClass;
  return nullptr;
}

const QivFbmClass* FbmObjectModel::getOperationAddOnType(const std::string& name) const
{
  const QivClass* addOn =
      QivFbmObjectModel::getBaseClass(QivFbmObjectModel::OperationAddOnTypeName);
  const QivClass* cls = getClass(name);
  // Only a name without a dot gets the second look-up. "Coolant_On" can thus find the class
  // "ude.Coolant_On", while a qualified name that is missing stays null instead of matching a
  // class of another package.
  if (!cls && name.find('.') == std::string::npos)
    cls = getFbmClass(name);
  // The ancestry test covers both look-ups, since a simple name may hit a class that is no add-on.
  // Such a hit gives null, and no further class of that name is tried.
  return cls && cls->inherits(addOn) ? dynamic_cast<const QivFbmClass*>(cls) : nullptr;
}

bool FbmObjectModel::isComposite(const QivClass* addOnType)
{
  // A null class, a missing class value and a value that is not a boolean all end as a null flag,
  // which reads as not composite.
  const auto* flag = addOnType
                         ? dynamic_cast<const QivBoolean*>(addOnType->getClassValue("IsComposite"))
                         : nullptr;
  return flag && flag->getValue();
}

const QivEnumType* FbmObjectModel::enumDataSource() const
{
  return getEnumType("Enum_Data_Source_Type");
}
const QivEnumType* FbmObjectModel::enumBoolean() const
{
  return getEnumType("Option");
}
const QivFbmClass* FbmObjectModel::getCutLevelType() const
{
  return getFbmClass("CutLevel");
}
const QivFbmClass* FbmObjectModel::getCycleType() const
{
  return getFbmClass("Cycle");
}
const QivFbmClass* FbmObjectModel::getHoleDrillingCycleType() const
{
  return getFbmClass("HoleDrillingCycle");
}
const QivFbmClass* FbmObjectModel::getHoleMakingCycleType() const
{
  return getFbmClass("HoleMakingCycle");
}
const QivFbmClass* FbmObjectModel::getDqType() const
{
  return getFbmClass("DQ_CuttingOperationPrototype");
}
bool FbmObjectModel::isOperationDqEnabled(const QivClass* operationType) const
{
  // The null test must stay first because the later terms dereference the class. The companion is
  // sought by simple name alone, so operation classes of the same simple name in different
  // packages share one companion.
  return operationType != nullptr && operationType->inherits(getOperationType()) &&
         getFbmClass("DQ_" + operationType->getSimpleName()) != nullptr;
}
const QivFbmClass* FbmObjectModel::getNcGeomType() const
{
  return getFbmClass("NCGEOM");
}
const QivFbmClass* FbmObjectModel::getNcmType() const
{
  return getFbmClass("NCMBase");
}
const QivFbmClass* FbmObjectModel::getStepoverType() const
{
  return getFbmClass("Stepover");
}
const QivFbmClass* FbmObjectModel::getSubOpType() const
{
  return getFbmClass("SubOp");
}
const QivFbmClass* FbmObjectModel::getUdeType() const
{
  return getFbmClass("UDEBase");
}
const QivFbmClass* FbmObjectModel::getFeatureGroupType() const
{
  return libraryClass(QivFbmObjectModel::FeatureGroupTypeName);
}
const QivFbmClass* FbmObjectModel::getGeometryGroupType() const
{
  return libraryClass(QivFbmObjectModel::GeometryGroupTypeName);
}
const QivFbmClass* FbmObjectModel::getGroupType() const
{
  return libraryClass(QivFbmObjectModel::GroupTypeName);
}
const QivFbmClass* FbmObjectModel::getMethodGroupType() const
{
  return libraryClass(QivFbmObjectModel::MethodGroupTypeName);
}
const QivFbmClass* FbmObjectModel::getProgramGroupType() const
{
  return libraryClass(QivFbmObjectModel::ProgramGroupTypeName);
}
const QivFbmClass* FbmObjectModel::getSetupType() const
{
  return libraryClass(QivFbmObjectModel::SetupTypeName);
}
const QivFbmClass* FbmObjectModel::getToolGroupType() const
{
  return libraryClass(QivFbmObjectModel::ToolGroupTypeName);
}

FbmObjectRepository::FbmObjectRepository(FbmEngine* engine, FbmObjectModel* model)
    : Vorn::Mfg::Core::FbmObjectRepository(engine, model)
{
}

bool FbmObjectRepository::appendOperationSetsLibrary(const QivFbmFeatureGroup* featureGroup,
                                                     QivFbmInferRuleLibrary*   library)
{
  DBC_REQUIRE(featureGroup != nullptr);
  // The qualified name is needed: an unqualified call would pick this method again and recurse
  // without end.
  return Vorn::Mfg::Core::FbmObjectRepository::appendOperationSetsLibrary(featureGroup, library);
}

bool FbmObjectRepository::updateOperationSetsLibrary(const QivFbmInferRuleLibrary* library,
                                                     QivFbmFeatureGroup*           featureGroup)
{
  DBC_REQUIRE(featureGroup != nullptr);
  return Vorn::Mfg::Core::FbmObjectRepository::updateOperationSetsLibrary(library, featureGroup);
}

std::vector<QivFbmInferRuleLibrary*>
FbmObjectRepository::getOperationSetsLibraries(const std::vector<tag_t>& features)
{
  // The list stays empty when there are no tags, the engine is of another type or it has no object
  // exchanger. The look-up below still runs then, with no features.
  QivObjList<QivFbmFeature*> imported;
  if (auto* engine = dynamic_cast<FbmEngine*>(getEngine()); engine && !features.empty())
    if (FbmObjectExchanger* exchanger = engine->getObjectExchanger())
      exchanger->importFeatures(features, imported);
  return getOperationSetsLibraries(imported);
}

std::vector<const QivFbmRecognitionRule*>
FbmObjectRepository::getRecRules(const QivFbmFeatureType* featureType,
                                 const QivFbmClass*       featureClass) const
{
  DBC_REQUIRE(featureType != nullptr);
  // The engine library takes the class before the type.
  return getRecRules(getRecRuleLibraries(), featureClass, featureType);
}
} // namespace Vorn::Cam
