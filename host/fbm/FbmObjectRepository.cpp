#include "fbm/FbmObjectRepository.h"

#include "fbm/FbmObjectModel.h"
#include "fbm/QivException.h"
#include "fbm/QivKnowledge.h"

#include <algorithm>

namespace Vorn::Mfg::Core
{
namespace
{
void addOnce(std::vector<std::string>& list, const std::string& item)
{
  if (std::find(list.begin(), list.end(), item) == list.end())
    list.push_back(item);
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
  return std::find(list.begin(), list.end(), item) != list.end();
}
} // namespace

FbmObjectRepository::FbmObjectRepository(FbmEngine* engine, FbmObjectModel* model)
    : FbmObjectStore(engine), _model(model)
{
}

FbmObjectRepository::~FbmObjectRepository() = default;

void FbmObjectRepository::loadFromFile(const std::string& path, bool merge)
{
  if (merge)
    throw std::string(path + ": knowledge libraries are read whole, not merged");
  try
  {
    _model->getDynModel().loadKnowledgeLibrary(path);
  }
  catch (const QivException& e)
  {
    throw e.getMessage();
  }
}

void FbmObjectRepository::loadFromStr(const std::string& text, const std::string& source)
{
  try
  {
    _model->getDynModel().loadKnowledgeLibraryFromStr(text, source);
  }
  catch (const QivException& e)
  {
    throw e.getMessage();
  }
}

void FbmObjectRepository::saveToFile(const std::string& path) const
{
  try
  {
    _model->getDynModel().saveKnowledgeLibrary(path);
  }
  catch (const QivException& e)
  {
    throw e.getMessage();
  }
}

std::string FbmObjectRepository::saveToStr() const
{
  return _model->getDynModel().saveKnowledgeLibraryToStr();
}

std::vector<const QivFbmFeatureType*> FbmObjectRepository::getRecRuleFeatureTypes() const
{
  std::vector<std::string> names;
  for (const QivFbmRecRuleLibrary& library :
       _model->getDynModel().getKnowledgeLibrary().recognitionRules)
    for (const QivFbmRecognitionRule& rule : library.rules)
      addOnce(names, rule.featureType);
  std::vector<const QivFbmFeatureType*> types;
  for (const std::string& name : names)
    if (const QivFbmFeatureType* type = _model->getDynModel().getFeatureType(name))
      types.push_back(type);
  return types;
}

std::vector<const QivFbmRecognitionRule*>
FbmObjectRepository::getRecRules(const std::string& featureType) const
{
  std::vector<const QivFbmRecognitionRule*> result;
  for (const QivFbmRecRuleLibrary& library :
       _model->getDynModel().getKnowledgeLibrary().recognitionRules)
    for (const QivFbmRecognitionRule& rule : library.rules)
      if (rule.featureType == featureType)
        result.push_back(&rule);
  return result;
}

std::vector<std::string>
FbmObjectRepository::getMappingRuleFeatureTypes(const std::vector<std::string>& types,
                                                bool                            sources) const
{
  std::vector<std::string> result;
  for (const QivFbmRuleLibrary& library : _model->getDynModel().getKnowledgeLibrary().mappingRules)
    for (const QivFbmMappingRule& rule : library.rules)
    {
      if (sources && contains(types, rule.toType))
        addOnce(result, rule.fromType);
      else if (!sources && contains(types, rule.fromType))
        addOnce(result, rule.toType);
    }
  return result;
}

std::vector<const QivFbmMappingRule*>
FbmObjectRepository::getMappingRules(const std::string& fromType) const
{
  std::vector<const QivFbmMappingRule*> result;
  for (const QivFbmRuleLibrary& library : _model->getDynModel().getKnowledgeLibrary().mappingRules)
    for (const QivFbmMappingRule& rule : library.rules)
      if (rule.fromType == fromType)
        result.push_back(&rule);
  return result;
}

std::vector<QivFbmInferRuleLibrary*> FbmObjectRepository::getOperationSetsLibraries() const
{
  // The knowledge layer is the model's own object; teaching adds rules to it.
  auto& knowledge = const_cast<QivKnowledgeLibrary&>(_model->getDynModel().getKnowledgeLibrary());
  std::vector<QivFbmInferRuleLibrary*> result;
  for (QivFbmInferRuleLibrary& library : knowledge.operationSets)
    result.push_back(&library);
  return result;
}

QivFbmInferRuleLibrary* FbmObjectRepository::getOperationSetsLibrary(const std::string& name) const
{
  for (QivFbmInferRuleLibrary* library : getOperationSetsLibraries())
    if (library->name == name)
      return library;
  return nullptr;
}

std::vector<const QivFbmInferenceRule*>
FbmObjectRepository::getInferRules(const std::vector<std::string>& featureTypes) const
{
  std::vector<const QivFbmInferenceRule*> result;
  for (const QivFbmInferRuleLibrary* library : getOperationSetsLibraries())
    for (const QivFbmInferenceRule& rule : library->rules)
      if (featureTypes.empty() || contains(featureTypes, rule.featureType))
        result.push_back(&rule);
  return result;
}
} // namespace Vorn::Mfg::Core
