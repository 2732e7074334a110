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

constexpr const char* kPlacement[] = {"X_POSITION",      "Y_POSITION",      "Z_POSITION",
                                      "X_ORIENTATION_D", "Y_ORIENTATION_D", "Z_ORIENTATION_D",
                                      "X_ORIENTATION_L", "Y_ORIENTATION_L", "Z_ORIENTATION_L"};

// A number to the rules: a double or one of its quantities, tolerances on them included (a length
// tolerance is a length whose value is the nominal size).
bool isNumber(const QivClass* type)
{
  for (const QivClass* up = type; up; up = up->getSuper())
  {
    const std::string& name = up->getName();
    if (name == "Qiv.Double" || name == "Qiv.Length" || name == "Qiv.Angle" || name == "Qiv.Area")
      return true;
  }
  return false;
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
    else if (attribute == "Base" && cls->getSuper())
      value = cls->getSuper()->getSimpleName();
    else
      return false;
    return true;
  }

  // The members a rule can read and set: numbers, texts, integer and text lists, and object lists
  // as references to objects of the list's class; members of other values are not the rules'
  // business.
  std::vector<Parameter> getParameters(int kind, const std::string& className) const override
  {
    std::vector<Parameter> parameters;
    const QivClass*        cls = find(kind, className);
    if (!cls)
      return parameters;
    for (const auto& [name, member] : cls->getMembers(true))
    {
      Parameter          parameter;
      const QivClass*    type     = member->getType();
      const std::string& typeName = type->getName();
      parameter.name              = name;
      if (typeName == "Qiv.Integer" || typeName == "Qiv.Boolean")
        parameter.valueType = 1;
      else if (isNumber(type))
        parameter.valueType = 2;
      else if (typeName == "Qiv.String")
        parameter.valueType = 3;
      else if (const auto* list = dynamic_cast<const QivListClass*>(type))
        parameter.valueType = list->getItemClass()->getName() == "Qiv.String" ? 5 : 4;
      else if (const auto* objects = dynamic_cast<const QivObjListClass*>(type))
      {
        // What the references stand for is the class of the objects the member holds, by its
        // simple name: a move set ("Ncm") or a move ("EngRetData") is known by it.
        parameter.valueType     = 6;
        parameter.referenceType = objects->getItemClass()->getSimpleName();
      }
      else
        continue;
      parameters.push_back(parameter);
    }
    // A feature's placement (its position frame) reaches the rules as the origin and the two
    // directions, as numbers: where the tool comes from and how the feature lies.
    if (cls->inherits(QivFbmObjectModel::getBaseClass(QivFbmObjectModel::FeatureTypeName)))
      for (const char* name : kPlacement)
        if (std::none_of(parameters.begin(), parameters.end(),
                         [&](const Parameter& p) { return p.name == name; }))
        {
          Parameter placement;
          placement.name      = name;
          placement.valueType = 2;
          parameters.push_back(placement);
        }
    return parameters;
  }

  bool getParameterAttribute(int kind, const std::string& className, const std::string& parameter,
                             const std::string& attribute, std::string& value) const override
  {
    const QivClass*       cls    = find(kind, className);
    const QivClassMember* member = cls ? m_model.getClassMemberByFlatName(cls, parameter) : nullptr;
    if (!member)
      return false;
    if (attribute == "Role" || attribute == "UnitField")
    {
      value = attribute == "Role" ? member->getRole() : member->getUnitField();
      return !value.empty();
    }
    if (attribute != "Unit")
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
    // Geometry objects are also what an operation refers to: its step-over, cycle, cut levels,
    // non-cutting moves and knowledge-language objects, all add-ons of the operation.
    const QivClass* addOn =
        kind == 9 ? QivFbmObjectModel::getBaseClass(QivFbmObjectModel::OperationAddOnTypeName)
                  : nullptr;
    if (!root)
      return result;
    for (const QivClass* cls : m_model.getClasses())
      if (!cls->isAbstract() && (cls->inherits(root) || (addOn && cls->inherits(addOn))))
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
  RecRuleLibrary(std::vector<const QivFbmInferenceRule*> rules, std::vector<RuleText> texts)
      : m_rules(std::move(rules)), m_texts(std::move(texts))
  {
  }
  std::vector<RuleText>                   getRuleTexts() const override { return m_texts; }
  std::vector<const QivFbmInferenceRule*> getRules() const override { return m_rules; }

private:
  std::vector<const QivFbmInferenceRule*> m_rules;
  std::vector<RuleText>                   m_texts;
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
  // The rule engine's own libraries of the loaded knowledge, by name as rule selection asks.
  std::vector<IQivRecRuleLibrary::RuleText> texts;
  if (getObjectModel())
    for (const QivFbmRuleEngineLibrary& library :
         getObjectModel()->getDynModel().getKnowledgeLibrary().ruleLibraries)
      texts.push_back({library.name, library.text, library.file, library.firstLine});
  _recRuleLibrary = std::make_unique<RecRuleLibrary>(std::move(rules), std::move(texts));
  return _recRuleLibrary.get();
}

const IQivRecRuleLibrary* FbmEngine::getRecGenMachiningRuleLibrary()
{
  return getRecGenMachiningRuleLibrary(QivObjList<QivFbmFeature*>());
}
} // namespace Vorn::Mfg::Core
