#pragma once
// The engine core's exchangers: the classes that carry objects between the host's CAM world and
// the engine's object model. Each is bound to its engine for life and carries settings of its
// own. The program's exchangers derive from these (and from its own exchanger base, constructed
// on the same engine).
//
// Names. A member of an engine class is carried as the record attribute of the same name
// (_mapName2AttributeName, the rule of FbmObjectModel::mapName2DbName); roles and repeated
// attributes carry an index ("FACES_CYLINDER_1"), which _mapAttributeName2Index splits off again
// when no member has the whole name.
//
// Member values by path never throw: a path through a member that the class lacks, or a value the
// member cannot hold, is logged as an error through the engine and answers null (or false).

#include "sys/Types.h"

#include <memory>
#include <string>
#include <vector>

class QivClass;
class QivClassMember;
class QivObject;
class QivFbmObject;
class QivFbmFeature;
template <class T> class QivObjList;
class QivProperties;
class QivObjectMap;

namespace Vorn::Mfg::Core
{
class FbmEngine;
class FbmObjectModel;
class FbmObjectRepository;

class FbmExchanger
{
public:
  explicit FbmExchanger(FbmEngine* engine);
  virtual ~FbmExchanger();
  FbmExchanger(const FbmExchanger& other);
  FbmExchanger& operator=(const FbmExchanger& other);

  FbmEngine*           getEngine() const { return _engine; }
  FbmObjectModel*      getModel() const;
  FbmObjectRepository* getRepository() const;
  QivProperties&       getSettings() { return *_settings; }
  const QivProperties& getSettings() const { return *_settings; }

  // The host object an engine object stands for (its external tag); NULL_TAG for null or none.
  static tag_t TAG(const QivFbmObject* object);
  static tag_t getZqEntity(const QivFbmObject* object) { return TAG(object); }
  // The first entity of the part, in host order, of that type and subtype whose name is name
  // (compared exactly); NULL_TAG when none.
  static tag_t getZqEntity(tag_t part, int type, int subtype, const std::string& name);
  // The host's classification of an entity: solid bodies, faces and edges as type 70 with the
  // kernel's subtype, object-model entities by their own type and subtype; 0 and 0 for an entity
  // that does not exist.
  static int getZqEntityType(const tag_t& entity);
  // The host entities a feature lies on, in the order the host lists them (the faces of each
  // body in the body's face order, bodies in the order the feature first names them; entities
  // that are no face of a body after them, as the feature lists them), each once. Entities that
  // no longer exist are left out.
  static std::vector<tag_t> getZqEntities(const QivFbmFeature* feature);
  static int                getZqEntitySubtype(const tag_t& entity);
  // The host's units code of the part of the object (the work part for NULL_TAG): 0 millimetre,
  // 1 inch; -1 when there is no such part.
  static int getZqPartUnits(tag_t object);

  // A new object of the class with the members' defaults; null (logged) for an abstract class or
  // one that makes no objects.
  QivObject*       createObject(const QivClass* cls) const;
  const QivObject* getObjectMemberValue(const QivObject* object, const std::string& path) const;
  // Sets (null: clears) the value; false when the path or the value does not fit. A structured
  // value on the path (FbmObjectModel::isStructuredValue) that the object does not hold yet is
  // made with its defaults first.
  bool setObjectMemberValue(QivObject* object, const std::string& path, QivObject* value) const;

  // Positions of a feature in an assembly: toAbsolute takes origin and the X and Z directions
  // from the occurrence's component into the assembly, false takes them back.
  static void transformPos(tag_t occurrence, bool toAbsolute, double origin[3], double x[3],
                           double z[3]);

  bool log(int level) const;
  void logMessage(const std::string& text) const;

protected:
  // The record attribute name of a member name; a derived exchanger may carry members under
  // names of its own.
  virtual std::string _mapName2AttributeName(const std::string& memberName) const;
  // The member of the class that carries a record attribute, with the attribute's index (0 when
  // the attribute carries none); null when no member carries it.
  const QivClassMember* _mapAttributeName2Index(const QivClass*    cls,
                                                const std::string& attributeName, int& index) const;

private:
  FbmEngine*                     _engine;
  std::unique_ptr<QivProperties> _settings;
};

// Carries engine objects as a whole (features, operations, tools, groups). The core's form only
// binds to the engine; the program's derived exchanger does the carrying.
class FbmObjectExchanger : public FbmExchanger
{
public:
  using FbmExchanger::FbmExchanger;

  // Engine features for the features the CAD model carries on the body the engine works on,
  // appended to out; the core knows none of its own.
  virtual void importCadFeatures(QivObjList<QivFbmFeature*>& /*out*/) {}

  // Parameter values of a host CAM object (operation, group, tool) by the engine's database form
  // of their names (mapName2DbName: "Depth Increment" is "Depth_Increment"): logical parameters
  // as Qiv.Boolean, integers as Qiv.Integer, doubles (with or without unit) as Qiv.Double, texts
  // as Qiv.String; parameters of other kinds and unset ones are not carried.
  //
  // get: an empty map receives every carried parameter that has a value; a map with names
  // receives the values of exactly those names. False, the map unchanged, for no CAM object or a
  // name that is not a carried parameter with a value.
  virtual bool getObjectParameterValues(const tag_t& object, QivObjectMap* values) const;
  // set: writes every value of the map (an integer also into a double parameter). Every name and
  // value is checked before the first write: one that is not a carried parameter or whose value
  // does not fit its kind gives false and the object stays as it was.
  virtual bool setObjectParameterValues(const tag_t& object, const QivObjectMap* values) const;
};

// Puts the engine's own base objects (rule libraries, function libraries) into the repository in
// code. The directory string goes in front of the folders of the source files the loaders read
// (joined without a separator: it ends with one, or is empty for the working folder).
class FbmBaseObjectExchanger : public FbmObjectExchanger
{
public:
  using FbmObjectExchanger::FbmObjectExchanger;

  const std::string& getDirectory() const { return _directory; }
  void               setDirectory(std::string directory) { _directory = std::move(directory); }

private:
  std::string _directory;
};
} // namespace Vorn::Mfg::Core
