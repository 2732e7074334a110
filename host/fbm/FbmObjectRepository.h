#pragma once
// The engine's knowledge: the recognition rule libraries, the mapping rules and the operation-set
// (inference) libraries of the machining knowledge library, over the classes of the object model
// it is built on. Loading replaces the knowledge only when the whole file reads; a failure throws
// the reason (file, line, fault) as a text and the repository keeps what it held. Saving writes a
// temporary file beside the target and renames it over, so a failed save leaves the file whole.

#include "fbm/FbmObjectStore.h"
#include "fbm/QivList.h"

#include <string>
#include <vector>

class QivFbmClass;
class QivFbmFeature;
class QivFbmFeatureGroup;
class QivFbmFeatureType;
struct QivFbmMappingRule;
struct QivFbmRecRuleLibrary;
struct QivFbmExtFunctionLibrary;
class QivClass;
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

  // merge is refused: a knowledge library is always read whole. A load that succeeds has the
  // engine's class exchanger make the session's classes again over the new knowledge.
  void        loadFromFile(const std::string& path, bool merge);
  void        loadFromStr(const std::string& text, const std::string& source);
  void        saveToFile(const std::string& path) const;
  std::string saveToStr() const;
  // The classes of the CAM session as a knowledge library's text: they are not the knowledge's.
  std::string saveSessionClassesToStr() const;

  // The feature types that have recognition rules, each once, in rule order.
  std::vector<const QivFbmFeatureType*> getRecRuleFeatureTypes() const;
  // The recognition rules of a feature type (simple name).
  std::vector<const QivFbmRecognitionRule*> getRecRules(const std::string& featureType) const;
  // Mapping: with sources false, the types the rules make of features of the given types; with
  // sources true, the types whose features the rules map to the given types (what to search for
  // to find a mapped feature again). No types: those of every rule. Simple names, each once, in
  // rule order.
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

  // The recognition rule libraries, in file order.
  std::vector<const QivFbmRecRuleLibrary*> getRecRuleLibraries() const;
  // The rules of the libraries that recognise features of the type. With a class, only a type that
  // is that class or derives from it has rules here (the class the caller recognises for); without
  // a type, none.
  std::vector<const QivFbmRecognitionRule*>
  getRecRules(const std::vector<const QivFbmRecRuleLibrary*>& libraries,
              const QivFbmClass* featureClass, const QivFbmFeatureType* featureType) const;

  // The operation-set libraries; withEmpty false leaves out those without any rule.
  std::vector<QivFbmInferRuleLibrary*> getOperationSetsLibraries(bool withEmpty) const;
  // The libraries that hold a rule for the type of one of the features, in library order.
  std::vector<QivFbmInferRuleLibrary*>
  getOperationSetsLibraries(const QivObjList<QivFbmFeature*>& features) const;
  // The rules of the libraries for the types (by class), in library and rule order; with
  // fallback, the rules for the second list's types are added for every type of the first that
  // has none (the base types of features whose own type the libraries do not know).
  std::vector<const QivFbmInferenceRule*>
  getInferRules(const std::vector<QivFbmInferRuleLibrary*>&  libraries,
                const std::vector<const QivFbmFeatureType*>& types,
                const std::vector<const QivFbmFeatureType*>& fallbackTypes, bool fallback) const;
  // Teaches the group's operations (in group order, with their tools) into the library as the
  // operation set of each of its features' types (one rule per type, beside those the library
  // has). False, with the library unchanged, for a null group or library, a group without features
  // or operations, or an operation without a tool.
  bool appendOperationSetsLibrary(const QivFbmFeatureGroup* group,
                                  QivFbmInferRuleLibrary*   library) const;
  // Brings the group's operations into the order of the library's operation set for the type of
  // its first feature that has one (the first such rule): operations of the set's classes in the
  // set's order, each class's operations in their present order, the others after them as they
  // were. False, with the group unchanged, for a null library or group or when the library has no
  // rule for any of the group's feature types.
  bool updateOperationSetsLibrary(const QivFbmInferRuleLibrary* library,
                                  QivFbmFeatureGroup*           group) const;

  // Libraries made in code, after those of the file: a recognition rule library of that class
  // (its name in the library's type), a function library. Null for an empty name or no class. The
  // pointer is valid until the next library of its kind is appended or the knowledge reloaded.
  QivFbmRecRuleLibrary*     appendLibrary(const std::string& name, const QivClass* type);
  QivFbmExtFunctionLibrary* appendFunctionLibrary(const std::string& name);

private:
  void reimportSessionClasses() const;

  FbmObjectModel* _model;
};
} // namespace Vorn::Mfg::Core
