#pragma once
// The engine's knowledge: the recognition rule libraries, the mapping rules and the operation-set
// (inference) libraries of the machining knowledge library, over the classes of the object model
// it is built on. Loading replaces the knowledge only when the whole file reads; a failure throws
// the reason (file, line, fault) as a text and the repository keeps what it held. Saving writes a
// temporary file beside the target and renames it over, so a failed save leaves the file whole.

#include "fbm/FbmObjectStore.h"

#include <string>
#include <vector>

class QivFbmFeatureType;
struct QivFbmMappingRule;
struct QivFbmRecognitionRule;
struct QivFbmInferRuleLibrary;
struct QivFbmInferenceRule;

namespace Vorn::Mfg::Core
{
class FbmObjectModel;

class FbmObjectRepository : public FbmObjectStore
{
public:
  FbmObjectRepository(FbmEngine* engine, FbmObjectModel* model);
  ~FbmObjectRepository() override;

  FbmObjectModel* getModel() const { return _model; }

  // merge is refused: a knowledge library is always read whole.
  void        loadFromFile(const std::string& path, bool merge);
  void        loadFromStr(const std::string& text, const std::string& source);
  void        saveToFile(const std::string& path) const;
  std::string saveToStr() const;

  // The feature types that have recognition rules, each once, in rule order.
  std::vector<const QivFbmFeatureType*> getRecRuleFeatureTypes() const;
  // The recognition rules of a feature type (simple name).
  std::vector<const QivFbmRecognitionRule*> getRecRules(const std::string& featureType) const;
  // Mapping: with sources false, the types the rules make of features of the given types; with
  // sources true, the types whose features the rules map to the given types (what to search for
  // to find a mapped feature again). Simple names, each once, in rule order.
  std::vector<std::string> getMappingRuleFeatureTypes(const std::vector<std::string>& types,
                                                      bool sources) const;
  // The mapping rules that take features of that type, in library and rule order.
  std::vector<const QivFbmMappingRule*> getMappingRules(const std::string& fromType) const;

  // The operation-set libraries, to read and to teach into.
  std::vector<QivFbmInferRuleLibrary*> getOperationSetsLibraries() const;
  // A library of that name; null when none.
  QivFbmInferRuleLibrary* getOperationSetsLibrary(const std::string& name) const;
  // The inference rules of the libraries for those feature types (empty: every type).
  std::vector<const QivFbmInferenceRule*>
  getInferRules(const std::vector<std::string>& featureTypes) const;

private:
  FbmObjectModel* _model;
};
} // namespace Vorn::Mfg::Core
