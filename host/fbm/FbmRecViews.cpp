// The rule engine's views of the engine's knowledge.

#include "fbm/FbmEngine.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/FbmObjectRepository.h"
#include "fbm/IQivRecCustomization.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"

#include <algorithm>

namespace Vorn::Mfg::Core
{
namespace
{
// The library's base class of each rule-engine kind.
const char* baseOfKind(int kind)
{
  switch (kind)
  {
  case 2:
    return QivFbmObjectModel::FeatureTypeName;
  case 4:
    return QivFbmObjectModel::OperationTypeName;
  case 5:
    return QivFbmObjectModel::ToolTypeName;
  case 9:
    return QivFbmObjectModel::GeometryGroupTypeName;
  default:
    return nullptr;
  }
}

class RecCustomization : public IQivRecCustomization
{
public:
  explicit RecCustomization(const FbmObjectModel& model) : m_model(model) {}

  std::vector<std::string> getClassNames(int kind) const override
  {
    std::vector<std::string> names;
    for (const QivClass* cls : classesOf(kind))
      names.push_back(cls->getName());
    return names;
  }

  bool getClassAttribute(int kind, const std::string& className, const std::string& attribute,
                         std::string& value) const override
  {
    const QivClass* cls = find(kind, className);
    if (!cls)
      return false;
    if (attribute == "Package")
      value = cls->getPackageName();
    else if (attribute == "PackageRevision")
      value = cls->getPackageRevision();
    else
      return false;
    return true;
  }

  bool getParameterAttribute(int kind, const std::string& className, const std::string& parameter,
                             const std::string& attribute, std::string& value) const override
  {
    const QivClass*       cls    = find(kind, className);
    const QivClassMember* member = cls ? m_model.getClassMemberByFlatName(cls, parameter) : nullptr;
    if (!member || attribute != "Unit")
      return false;
    for (const QivClass* unit : {static_cast<const QivClass*>(QivLengthClass::getInstance()),
                                 static_cast<const QivClass*>(QivAngleClass::getInstance()),
                                 static_cast<const QivClass*>(QivAreaClass::getInstance())})
      if (member->getType()->inherits(unit))
      {
        value = unit->getName();
        return true;
      }
    return false;
  }

private:
  std::vector<const QivClass*> classesOf(int kind) const
  {
    std::vector<const QivClass*> result;
    const char*                  base = baseOfKind(kind);
    const QivClass*              root = base ? QivFbmObjectModel::getBaseClass(base) : nullptr;
    if (!root)
      return result;
    for (const QivClass* cls : m_model.getClasses())
      if (!cls->isAbstract() && cls->inherits(root))
        result.push_back(cls);
    return result;
  }

  const QivClass* find(int kind, const std::string& className) const
  {
    const std::vector<const QivClass*> classes = classesOf(kind);
    const auto                         it      = std::find_if(classes.begin(), classes.end(),
                                                              [&](const QivClass* c) { return c->getName() == className; });
    return it == classes.end() ? nullptr : *it;
  }

  const FbmObjectModel& m_model;
};

class RecRuleLibrary : public IQivRecRuleLibrary
{
public:
  explicit RecRuleLibrary(std::vector<const QivFbmInferenceRule*> rules) : m_rules(std::move(rules))
  {
  }
  std::vector<const QivFbmInferenceRule*> getRules() const override { return m_rules; }

private:
  std::vector<const QivFbmInferenceRule*> m_rules;
};
} // namespace

const IQivRecCustomization* FbmEngine::getRecGenObjectModel()
{
  if (!_recCustomization && getObjectModel())
    _recCustomization = std::make_unique<RecCustomization>(*getObjectModel());
  return _recCustomization.get();
}

const IQivRecRuleLibrary*
FbmEngine::getRecGenMachiningRuleLibrary(const QivObjList<QivFbmFeature*>& features)
{
  if (!getObjectRepository())
    return nullptr;
  std::vector<std::string> types;
  for (const QivFbmFeature* feature : features)
    if (feature && feature->getClass())
    {
      const std::string& name = feature->getClass()->getSimpleName();
      if (std::find(types.begin(), types.end(), name) == types.end())
        types.push_back(name);
    }
  // Features of no type of the rules get no rules; no features at all get every rule.
  std::vector<const QivFbmInferenceRule*> rules;
  if (features.empty() || !types.empty())
    rules = getObjectRepository()->getInferRules(types);
  _recRuleLibrary = std::make_unique<RecRuleLibrary>(std::move(rules));
  return _recRuleLibrary.get();
}

const IQivRecRuleLibrary* FbmEngine::getRecGenMachiningRuleLibrary()
{
  return getRecGenMachiningRuleLibrary(QivObjList<QivFbmFeature*>());
}
} // namespace Vorn::Mfg::Core
