#pragma once
// The engine's object stores. The object model holds the classes that engine objects are
// instances of (feature, operation, tool and group types, enumerations): the library's own, the
// customisation base below every knowledge library, the classes made of the CAM session, and the
// machining knowledge library's, with
// the feature tolerance defaults of both unit systems. The repository (FbmObjectRepository.h)
// holds the knowledge built on those classes: recognition rules, mapping rules, operation sets.
//
// Names. Engine members are named as the feature records name their attributes: a name passes
// through mapName2DbName (every character that is not an ASCII letter or digit becomes "_", so
// "C-BORE DIAMETER" is "C_BORE_DIAMETER"; a name already mapped stays as it is). A member reached
// by a path ("TOP_CHAMFER.ANGLE") has the flat name of the mapped path ("TOP_CHAMFER_ANGLE"),
// which getClassMemberByFlatName resolves again.
//
// Flat names of a member (mapMember2MemberFlatNames): the record attribute names a member is
// carried under, each with the member path it stands for. A member is carried under its own
// flat name, unless its class is a structured value (isStructuredValue: a class of the knowledge
// outside the engine's object classes, whose objects are owned and which has members, such as a
// chamfer of an angle and a length): then every member below it is carried under the flat name
// of its path ("TOP_CHAMFER_ANGLE" for "TOP_CHAMFER.ANGLE"), structures within structures alike.
// Engine objects (features, tools, groups, add-ons) and lists are carried whole, under the
// member's own name.
//
// Typed feature objects also reach the running engine's model through Register/GetRegistered:
// until a model is registered GetRegistered answers null, and callers take their path for "no
// engine" (a type is then of no engine type).

#include "fbm/FbmObjectStore.h"
#include "sys/UString.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class QivClass;
class QivClassMember;
class QivEnumType;
class QivFbmFeatureType;
class QivDynObjectModel;
class QivFeatureTolerances;

namespace Vorn::Mfg::Core
{
enum class QivUnits;

class FbmObjectModel : public FbmObjectStore
{
public:
  explicit FbmObjectModel(FbmEngine* engine);
  ~FbmObjectModel() override;

  // The engine feature type of that simple name; null when the model defines no such type. The
  // type belongs to the model.
  virtual QivFbmFeatureType* getFeatureType(const UString& name) const;
  // A class by qualified name ("feature.HOLE_ROUND_STRAIGHT", "Qiv.Length"); null when none.
  const QivClass* getClass(const std::string& name) const;
  // A class by its package and simple name; null when none.
  const QivClass*    getClass(const std::string& package, const std::string& name) const;
  const QivClass*    getOperationType() const;
  const QivEnumType* getEnumType(const std::string& name) const;
  // The first class in tree order (a class before its subclasses, subclasses in the order they
  // were made, from the library's root down) that stands for that host type and subtype.
  const QivClass* getClassByZqType(int type, int subtype) const;
  // Every class of the model in tree order.
  std::vector<const QivClass*> getClasses() const;
  // The classes made of the CAM session (appendClass), in tree order.
  std::vector<const QivClass*> getSessionClasses() const;
  // Adds a class of the CAM session: below the machining knowledge, never saved with it, and
  // gone with the knowledge it was made over when another loads (the engine then makes the
  // session's classes again). A class of that name already in the model raises the reason as a
  // text. The model owns the class.
  const QivClass* appendClass(std::unique_ptr<QivClass> cls);
  // Adds a class to the customisation base below every knowledge library: it stays through
  // knowledge loads and is neither listed nor saved with the knowledge. Raises as appendClass.
  const QivClass* appendBaseClass(std::unique_ptr<QivClass> cls);

  // The member of the class that the flat name denotes (a nested member through the members on
  // its path); null when none.
  const QivClassMember* getClassMemberByFlatName(const QivClass*    cls,
                                                 const std::string& flatName) const;
  static std::string    getFlatName(const std::string& path) { return mapName2DbName(path); }
  // Flat name -> member path, in flat-name order (see above). With withStructures, a member of a
  // structured value also keeps the entry of its own name. Empty for null or a member without
  // class.
  std::map<std::string, std::string> mapMember2MemberFlatNames(const QivClassMember* member,
                                                               bool withStructures) const;
  static bool                        isStructuredValue(const QivClass* cls);
  // The member a path of member names ("TOP_CHAMFER.ANGLE") reaches from the class, through the
  // classes of the members on it; null when a name on the way is no member.
  static const QivClassMember* getClassMemberByPath(const QivClass* cls, const std::string& path);
  static std::string           mapName2DbName(const std::string& name);
  // The name as users read it: underscores become blanks.
  static std::string mapName2NiceName(const std::string& name);
  // "package.name" of a class; "" for null.
  static std::string printClassName(const QivClass* cls);

  // Reads the tolerance defaults of one unit system (metric in millimetres, English in inches)
  // from its file; throws the reason as a text and keeps the previous defaults.
  void                        loadToleranceDefaults(const std::string& path, QivUnits units);
  const QivFeatureTolerances& getToleranceDefaults(QivUnits units) const;

  QivDynObjectModel&       getDynModel() { return *_model; }
  const QivDynObjectModel& getDynModel() const { return *_model; }

  static void            Register(FbmObjectModel* model);
  static FbmObjectModel* GetRegistered();

protected:
  // A model of no engine, for stand-ins of the engine's model.
  FbmObjectModel();

private:
  std::unique_ptr<QivDynObjectModel>    _model;
  std::unique_ptr<QivFeatureTolerances> _metricTolerances;
  std::unique_ptr<QivFeatureTolerances> _englishTolerances;
};
} // namespace Vorn::Mfg::Core
