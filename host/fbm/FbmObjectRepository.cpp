/*
 * Loads, saves and queries the knowledge held by the object model's dynamic model: recognition
 * rules, mapping rules and operation sets. The queries scan the libraries in their stored order
 * and return pointers into them rather than copies, so results must not be used after the
 * knowledge they came from is gone. After a load the session's classes are made again through the
 * engine, because the new rules may name them. The last two methods link feature groups and
 * operation sets in both directions: one teaches a library from a group, the other reorders a
 * group's operations by a library's rule.
 */
#include "fbm/FbmObjectRepository.h"

#include "fbm/FbmClassExchanger.h"
#include "fbm/FbmEngine.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"

#include <algorithm>

namespace Vorn::Mfg::Core
{
namespace
{
// Keeps the order in which items were first seen, which callers pass on as the order of their
// results.
void addOnce(std::vector<std::string>& list, std::string_view item)
{
  if (std::find(list.begin(), list.end(), item) == list.end())
    list.emplace_back(item);
}

bool contains(const std::vector<std::string>& list, std::string_view item)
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
  // Refused before the model is touched, so the present knowledge stays.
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
  // Reached only when the load succeeded; a failed one leaves by the throw above.
  reimportSessionClasses();
}

void FbmObjectRepository::reimportSessionClasses() const
{
  // The session's classes went with the old knowledge; rules of the new one name them too.
  if (FbmEngine* engine = getEngine())
    if (auto* classes = dynamic_cast<FbmClassExchanger*>(engine->getClassExchanger()))
      classes->reimportClasses();
}

void FbmObjectRepository::loadFromStr(const std::string& text, const std::string& source)
{
  try
  {
    // The text form of loadFromFile, with the same follow-up for the session's classes.
    _model->getDynModel().loadKnowledgeLibraryFromStr(text, source);
  }
  catch (const QivException& e)
  {
    throw e.getMessage();
  }
  reimportSessionClasses();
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

std::string FbmObjectRepository::saveSessionClassesToStr() const
{
  return _model->getDynModel().saveSessionClassesToStr();
}

std::vector<const QivFbmFeatureType*> FbmObjectRepository::getRecRuleFeatureTypes() const
{
  // Types come in the order the rules first name them, each once. Names are collected before the
  // lookup, so a type named by many rules is looked up once, and a name the model does not define
  // is dropped.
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
  // The flag picks the side returned, and the given types filter the other side. For a rule from A
  // to B, sources with types {B} gives A, and no sources with types {A} gives B.
  std::vector<std::string> result;
  for (const QivFbmRuleLibrary& library : _model->getDynModel().getKnowledgeLibrary().mappingRules)
    for (const QivFbmMappingRule& rule : library.rules)
    {
      // No types given: every rule.
      if (sources && (types.empty() || contains(types, rule.toType)))
        addOnce(result, rule.fromType);
      else if (!sources && (types.empty() || contains(types, rule.fromType)))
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
  // Pointers to the stored libraries, so a change through them changes the knowledge itself,
  // although this method is const.
  std::vector<QivFbmInferRuleLibrary*> result;
  for (QivFbmInferRuleLibrary& library : knowledge.operationSets)
    result.push_back(&library);
  return result;
}

QivFbmInferRuleLibrary* FbmObjectRepository::getOperationSetsLibrary(const std::string& name) const
{
  // The first library wins if several carry the name.
  for (QivFbmInferRuleLibrary* library : getOperationSetsLibraries())
    if (library->name == name)
      return library;
  return nullptr;
}

QivFbmRecRuleLibrary* FbmObjectRepository::appendLibrary(const std::string& name,
                                                         const QivClass*    type)
{
  if (name.empty() || type == nullptr)
    return nullptr;
  auto& knowledge = const_cast<QivKnowledgeLibrary&>(_model->getDynModel().getKnowledgeLibrary());
  // No check for an existing library of that name: two calls with one name make two libraries. The
  // type is stored by its qualified name, not as a pointer to the class.
  QivFbmRecRuleLibrary& library = knowledge.recognitionRules.emplace_back();
  library.name                  = name;
  library.type                  = type->getName();
  return &library;
}

QivFbmExtFunctionLibrary* FbmObjectRepository::appendFunctionLibrary(const std::string& name)
{
  if (name.empty())
    return nullptr;
  auto& knowledge = const_cast<QivKnowledgeLibrary&>(_model->getDynModel().getKnowledgeLibrary());
  // As with appendLibrary, the name is not compared with those already present; the caller fills
  // the new library through the pointer.
  QivFbmExtFunctionLibrary& library = knowledge.functions.emplace_back();
  library.name                      = name;
  return &library;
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

std::vector<const QivFbmRecRuleLibrary*> FbmObjectRepository::getRecRuleLibraries() const
{
  std::vector<const QivFbmRecRuleLibrary*> result;
  for (const QivFbmRecRuleLibrary& library :
       _model->getDynModel().getKnowledgeLibrary().recognitionRules)
    result.push_back(&library);
  return result;
}

std::vector<const QivFbmRecognitionRule*>
FbmObjectRepository::getRecRules(const std::vector<const QivFbmRecRuleLibrary*>& libraries,
                                 const QivFbmClass*                              featureClass,
                                 const QivFbmFeatureType*                        featureType) const
{
  std::vector<const QivFbmRecognitionRule*> result;
  // A null class sets no restriction. A type outside the given class ends with an empty result
  // before any rule is looked at.
  if (!featureType || (featureClass && !featureType->inherits(featureClass)))
    return result;
  for (const QivFbmRecRuleLibrary* library : libraries)
    if (library)
      for (const QivFbmRecognitionRule& rule : library->rules)
        if (rule.featureType == featureType->getSimpleName())
          result.push_back(&rule);
  return result;
}

std::vector<QivFbmInferRuleLibrary*>
FbmObjectRepository::getOperationSetsLibraries(bool withEmpty) const
{
  std::vector<QivFbmInferRuleLibrary*> result;
  // Without withEmpty, libraries that have no rules yet are left out.
  for (QivFbmInferRuleLibrary* library : getOperationSetsLibraries())
    if (withEmpty || !library->rules.empty())
      result.push_back(library);
  return result;
}

std::vector<QivFbmInferRuleLibrary*>
FbmObjectRepository::getOperationSetsLibraries(const QivObjList<QivFbmFeature*>& features) const
{
  std::vector<std::string> types;
  // Engine lists count from 1, so the loop runs up to and including size().
  for (std::size_t i = 1; i <= features.size(); ++i)
    if (const QivFbmFeature* feature = features.get(i); feature && feature->getClass())
      addOnce(types, feature->getClass()->getSimpleName());
  std::vector<QivFbmInferRuleLibrary*> result;
  // A library is listed once, however many of its rules match. An empty library, or a feature list
  // that yields no types, gives no match.
  for (QivFbmInferRuleLibrary* library : getOperationSetsLibraries())
    if (std::any_of(library->rules.begin(), library->rules.end(),
                    [&types](const QivFbmInferenceRule& rule)
                    { return contains(types, rule.featureType); }))
      result.push_back(library);
  return result;
}

std::vector<const QivFbmInferenceRule*>
FbmObjectRepository::getInferRules(const std::vector<QivFbmInferRuleLibrary*>&  libraries,
                                   const std::vector<const QivFbmFeatureType*>& types,
                                   const std::vector<const QivFbmFeatureType*>& fallbackTypes,
                                   bool                                         fallback) const
{
  // Searches only the libraries passed in and skips null ones. It serves both the test whether a
  // type has rules of its own and the final collection.
  auto rulesOf = [&libraries](const std::vector<std::string>& names)
  {
    std::vector<const QivFbmInferenceRule*> rules;
    for (const QivFbmInferRuleLibrary* library : libraries)
      if (library)
        for (const QivFbmInferenceRule& rule : library->rules)
          if (contains(names, rule.featureType))
            rules.push_back(&rule);
    return rules;
  };
  std::vector<std::string> names;
  for (std::size_t i = 0; i < types.size(); ++i)
  {
    if (!types[i])
      continue;
    // The fallback is decided type by type, pairing the lists by position. With types A and B,
    // fallbacks P and Q, and no rules for A but some for B, the names become P and B. A type
    // without a partner in the second list keeps its own name. Two types that share a fallback add
    // it once, so its rules are not returned twice.
    if (fallback && i < fallbackTypes.size() && fallbackTypes[i] &&
        rulesOf({types[i]->getSimpleName()}).empty())
      addOnce(names, fallbackTypes[i]->getSimpleName());
    else
      addOnce(names, types[i]->getSimpleName());
  }
  // The result follows the order of the libraries and their rules, not the order of the types.
  return rulesOf(names);
}

bool FbmObjectRepository::appendOperationSetsLibrary(const QivFbmFeatureGroup* group,
                                                     QivFbmInferRuleLibrary*   library) const
{
  // The engine does the teaching, so a repository without one cannot append.
  if (!group || !library || !getEngine())
    return false;
  // One feature per type: the operation set is the type's, not the feature's.
  std::vector<std::string>          types;
  // Runs parallel to types and holds the first feature of each type in group order.
  std::vector<const QivFbmFeature*> representatives;
  const QivObjList<QivFbmFeature*>& features = group->getFeatures();
  for (std::size_t i = 1; i <= features.size(); ++i)
  {
    const QivFbmFeature* feature = features.get(i);
    if (!feature || !feature->getClass() || contains(types, feature->getClass()->getSimpleName()))
      continue;
    types.push_back(feature->getClass()->getSimpleName());
    representatives.push_back(feature);
  }
  // Nothing to teach without at least one typed feature and one operation.
  if (representatives.empty() || group->getOperations().empty())
    return false;

  // Taught on a copy, so a failure leaves the library as it was.
  QivFbmInferRuleLibrary           taught = *library;
  std::vector<QivFbmInferenceRule> rules;
  // The calls build on the same copy one after another, so one type that cannot be taught discards
  // the rules of the types before it too. The final assignment fills the caller's object in place,
  // which keeps pointers to the library itself valid.
  for (const QivFbmFeature* feature : representatives)
    if (!getEngine()->teachOperations(feature, group->getOperations(), &taught, rules))
      return false;
  *library = std::move(taught);
  return true;
}

bool FbmObjectRepository::updateOperationSetsLibrary(const QivFbmInferRuleLibrary* library,
                                                     QivFbmFeatureGroup*           group) const
{
  if (!library || !group)
    return false;
  // The first feature in group order that has a rule in the library decides the order, using the
  // first such rule. The break ends the rule loop and the test of set ends the feature loop.
  const QivFbmInferenceRule*        set      = nullptr;
  const QivObjList<QivFbmFeature*>& features = group->getFeatures();
  for (std::size_t i = 1; i <= features.size() && !set; ++i)
    if (const QivFbmFeature* feature = features.get(i); feature && feature->getClass())
      for (const QivFbmInferenceRule& rule : library->rules)
        if (rule.featureType == feature->getClass()->getSimpleName())
        {
          set = &rule;
          break;
        }
  if (!set)
    return false;

  // The copy keeps every operation linked while the group's list is rebuilt.
  const QivObjList<QivFbmOperation*> present = group->getOperations();
  std::vector<QivFbmOperation*>      ordered, rest;
  // Counts from 0 while the engine list counts from 1, hence the i - 1. It keeps an operation from
  // being taken again when a later step names the same type.
  std::vector<bool>                  placed(present.size(), false);
  // Each step takes all operations of its type that are still free, in their present order. With
  // steps A, B and operations B1, X1, A1, A2 the order becomes A1, A2, B1 and then X1. The step's
  // type is compared in the "package.name" form of printClassName.
  for (const QivFbmOperationStep& step : set->operations)
    for (std::size_t i = 1; i <= present.size(); ++i)
      if (!placed[i - 1] && present.get(i) &&
          FbmObjectModel::printClassName(present.get(i)->getClass()) == step.operationType)
      {
        ordered.push_back(present.get(i));
        placed[i - 1] = true;
      }
  // Operations that no step names follow at the end in their former order, so reordering does not
  // drop them from the group.
  for (std::size_t i = 1; i <= present.size(); ++i)
    if (!placed[i - 1])
      ordered.push_back(present.get(i));
  // All operations are taken out before the first is appended, since appending to a list that
  // still held them could not change their order.
  group->removeOperations(present);
  for (QivFbmOperation* operation : ordered)
    group->appendOperation(operation);
  return true;
}
} // namespace Vorn::Mfg::Core
