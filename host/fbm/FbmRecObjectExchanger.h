#pragma once
// Carries engine objects to the rule engine and back, and keeps the two-way map between an
// engine object and the rule engine's object id. An object handed over is added to the rule
// engine under a new id ("F1", "O2", ...) with its class name and its number, integer and text
// members as parameters; the map links the object, so it lives as long as the rule engine may
// name it. clear() forgets every pair (and drops the links) when the rule engine is reset.
//
// A rule engine status other than 0 ends the hand-over of that object: it is logged, the object
// is not mapped, and the caller gets no id for it.

#include "fbm/FbmExchanger.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class IRecAPI;
class QivFbmFeature;
template <class T> class QivObjList;

namespace Vorn::Mfg::Core
{
class FbmRecObjectExchanger : public FbmExchanger
{
public:
  // Kinds of rule-engine objects.
  static constexpr int FeatureKind   = 2;
  static constexpr int OperationKind = 4;
  static constexpr int ToolKind      = 5;
  static constexpr int GeometryKind  = 9;

  FbmRecObjectExchanger(FbmEngine* engine, IRecAPI* recEngine);
  ~FbmRecObjectExchanger() override;
  FbmRecObjectExchanger(const FbmRecObjectExchanger&)            = delete;
  FbmRecObjectExchanger& operator=(const FbmRecObjectExchanger&) = delete;

  IRecAPI* getRecEngine() const { return _recEngine; }

  // Hands the features (kind 2) or objects of a kind over; answers their ids in input order,
  // leaving out those the rule engine refused. An object handed over before keeps its id.
  std::vector<std::string> importFeatures(const QivObjList<QivFbmFeature*>& features);
  std::vector<std::string> importObjects(const std::vector<QivObject*>& objects, int kind);
  // A new engine object of the class the rule engine gives for the id, with the parameters that
  // the rule engine holds for it on members of the same name; null (logged) when the rule engine
  // knows no such object or the model no such class. The caller owns the result.
  QivObject* exportObject(const std::string& id, int kind) const;
  // Fills an existing engine object with the parameters that the rule engine holds for the id,
  // on members of the same name, the objects its parameters refer to included (made anew); false
  // (logged, object unchanged) when the rule engine knows no such object.
  bool exportObject(const std::string& id, int kind, QivObject* object) const;
  // The engine object handed over under the id; null when none.
  QivObject* selectObject(const std::string& id) const { return _getFbmObjectByRecObjectId(id); }
  // The id of an object handed over; empty when it was not.
  std::string getRecObjectId(const QivObject* object) const;
  // Forgets every object handed over.
  void        clear();
  std::size_t size() const { return _byId.size(); }

protected:
  // The rule engine's id of an object about to be handed over: the kind's letter and the running
  // number ("F1", "O2"). A derived exchanger may name objects its own way (tools by their library
  // reference); an id already given names the same rule-engine object, so the object is not
  // added again.
  virtual std::string _mapFbmObject2RecObjectId(int kind, const QivObject* object) const;
  // The rule engine's description of an object: its name, or the kind's word and the running
  // number when it has none ("Feature 3").
  virtual std::string _mapFbmObject2RecObjectName(int kind, const QivObject* object,
                                                  int seqNo) const;
  QivObject*          _getFbmObjectByRecObjectId(const std::string& id) const;
  // The features handed over that are the same feature as the one given: same class, values
  // within the tolerance defaults (FbmEngine::differ); names do not count. Itself excluded; in id
  // order. Only features of the same identity key are compared, so a search costs what its key
  // holds, not what was handed over.
  std::vector<QivFbmFeature*> _getIdenticalFeatures(const QivFbmFeature* feature) const;

private:
  // The rule engine's value type of a parameter that refers to other objects.
  static constexpr int ReferenceValueType = 6;
  // How deep add-ons of add-ons are followed (a move set's moves are one level below it).
  static constexpr int MaxAddOnDepth = 4;

  std::string addObject(QivObject* object, int kind);
  void        fillObject(const std::string& id, int kind, QivObject* object, int depth) const;
  // The objects a parameter of the rule-engine object refers to (its non-cutting moves, cut
  // levels, step-overs), made as engine objects of their classes with their own parameters and
  // set on the member of the same name: the list, or the first one for a member of one object.
  void fillReferences(const std::string& id, int kind, const std::string& parameter,
                      QivObject* object, int depth) const;

  IRecAPI*                                _recEngine;
  std::map<std::string, QivObject*>       _byId;
  std::map<const QivObject*, std::string> _byObject;
  // The features handed over by their identity key (FbmEngine::identityKey), each list in id
  // order; made on the first search after a hand-over.
  mutable std::unordered_map<std::size_t, std::vector<QivFbmFeature*>> _featuresByKey;
  int                                                                  _nextId = 1;
};
} // namespace Vorn::Mfg::Core
