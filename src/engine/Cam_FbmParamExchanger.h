#pragma once
// The parameter exchanger: carries one CAM parameter value between a host parameter object
// (PARAM, an attribute addressed by its index) and a typed member of an engine object.
//
// Which conversion applies depends on the member's engine class and the attribute's type code
// together; a pair without a conversion is no error: import gives null and export writes
// nothing, so the caller leaves the member or the attribute as it was. Import makes a new engine
// value that the caller owns. Three-double values snap components within 1e-10 of zero to zero
// when read; two- and three-double writers write only a list of exactly that many items. Lengths
// (type codes 16 to 19) are read as plain doubles and written as lengths of the part. Texts are
// read whole. Failures are contract reports of the host's assertion facility (checking level 1
// and above); nothing is raised.
//
// Type-9 references: a direction object reads as a vector (its direction) or a point (its
// anchor), a coordinate system on a transform as a frame, and an integer list member as the
// engine entity numbers of the attribute's solid entities; none of these is written back.
//
// Data sources are the data-source enumeration's values both ways (not over composites); an
// expression member reads the attribute's expression only while its data source is the
// expression, and writing a new text makes the attribute the object's own, given by that
// expression.
//
// A string member of a rule-language companion reads the rule's formula of an attribute the rule
// language sees (empty without one; null for an attribute it does not see).
//
// Composites (type 22): an integer or double list member reads the items' integers or doubles, a
// list of data-source values their data sources; writing one keeps the others, entries the
// attribute lacks given as 0.
//
// Whole objects. importParam carries every member of an engine object that an attribute of the
// same database name carries (with its "__Expr" and "__Unit" companions, and the rule-language
// companion object with the formulas once an attribute carried is one the rule language sees),
// exportParam the other way; a member without such an attribute is skipped both ways. createParam
// makes a new parameter object from the object it came from or from the CAM session's template of
// the engine class (package = template type, simple name = template name); placing it is the
// caller's business (reparentParam). Engine classes come from templates through importOmClass.

#include "engine/Cam_FbmEngineXchr.h"
#include "fbm/FbmExchanger.h"
#include "fbm/QivList.h"
#include "sys/UString.h"

#include <map>
#include <string>
#include <unordered_map>

class NCGRP;
class PARAM;
class QivClass;
class QivClassMember;
class QivFbmClass;
class QivFbmObject;
class QivListValue;
class QivObject;
class SETUP;

namespace Vorn::Cam
{
class FbmEngine;

class FbmParamExchanger : public FbmExchanger, public Vorn::Mfg::Core::FbmExchanger
{
public:
  explicit FbmParamExchanger(FbmEngine* engine);
  ~FbmParamExchanger() override;
  FbmParamExchanger(const FbmParamExchanger&)            = default;
  FbmParamExchanger& operator=(const FbmParamExchanger&) = default;

  // Type code and name of an attribute of the object's class; -1 and empty when it has none.
  static int     getParamTypeByIndex(const PARAM* zqObject, int zqAttrIndex);
  static UString getParamNameByIndex(const PARAM* zqObject, int zqAttrIndex);
  // The name of an attribute of a host class (its run-time id); empty when it has none.
  static UString getParamNameByIndex(int zqClassId, int zqAttrIndex);

  // A new value of the member class holding the attribute's value; null when the pair has no
  // conversion or the attribute holds nothing convertible. dq asks string members for the
  // attribute's rule-language formula.
  QivObject* importParamValue(const PARAM* zqObject, int zqAttrIndex, bool dq,
                              const QivClass* fbmType) const;
  // Writes the value where the pair has a conversion; false only for a class no conversion
  // handles.
  bool exportParamValue(const QivObject* fbmValue, const QivClass* fbmType, PARAM* zqObject,
                        int zqAttrIndex) const;
  // The engine class of a member defined from an attribute of that type code; null for others.
  const QivClass* _mapAttributeType(int zqType) const;

  // The views a parameter object may be re-parented in.
  enum ParentViews : int
  {
    PV_Program     = 0,
    PV_Method      = 1,
    PV_Geometry    = 2,
    PV_MachineTool = 3
  };
  using AttrNames = std::unordered_map<std::string, int>;

  // Database name of each attribute of the object's class to its index (a later index wins).
  virtual void getParamAttrNames(const PARAM* zqObject, AttrNames& names) const;
  // "package.NAME" of the object's template (type text 105, subtype text 106).
  UString getFbmParamClassName(const PARAM* zqObject) const;
  // Package and revision of a template type text; the caller sets package to the whole text and
  // revision to empty first ("hole_making_metric/2" gives "hole_making" and "2").
  static void _parsePackageName(const UString& text, UString& package, UString& revision);

  // A new engine object of the object's engine class with its members; null (logged) when the
  // model has no such class. The caller owns it.
  QivFbmObject* importParam(const PARAM* zqObject) const;
  void          importParam(const PARAM* zqObject, QivObject* fbmObject) const;
  void          importParam(const PARAM* zqObject, QivObject* fbmObject,
                            const std::map<std::string, const QivClassMember*>& members) const;
  void          importParam(const PARAM* zqObject, int zqAttrIndex, QivObject* fbmObject,
                            const std::string& fbmMemberName) const;

  // The rows of the object's array attributes as objects of the class, appended to rows; the
  // table ends at its first row whose first integer entry is 0.
  void importParams(const PARAM* zqObject, const QivClass* fbmClass,
                    QivObjList<QivObject*>& rows) const;
  // Writes the objects as the rows of the array attributes; a longer table there is padded with
  // zero rows to its length, so it ends where the new rows end.
  void exportParams(const QivClass* fbmClass, const QivObjList<QivObject*>& rows,
                    PARAM* zqObject) const;

  // A new parameter object of the class made from the engine object, with its members.
  PARAM* exportParam(QivFbmObject* fbmObject, int omClass) const;
  void   exportParam(QivObject* fbmObject, PARAM* zqObject) const;
  void   exportParam(QivObject*                                          fbmObject,
                     const std::map<std::string, const QivClassMember*>& members,
                     PARAM*                                              zqObject) const;
  void   exportParam(const QivObject* fbmObject, const std::string& fbmMemberName, PARAM* zqObject,
                     int zqAttrIndex) const;

  PARAM*        createParam(int omClass, const QivObject* fbmObject) const;
  static PARAM* getTemplate(int omClass, const UString& type, const UString& subtype);

  // Engine classes for the CAM session's templates of the host class, below the engine class of
  // each template's host type; an existing class is kept (warning logged).
  void importOmClasses(int omClass, const QivClass* fbmBase) const;
  void importOmClass(const UString& zqClassName, const UString& zqPackage,
                     const QivClass* fbmBase) const;

  // The name itself or the first of name_1, name_2, ... that no CAM object of the work part has;
  // empty when even name_9999 is taken.
  static UString _makeNameUnique(const PARAM* zqObject, const UString& name);
  // Moves the object in the view under the new parent (the view's root for none).
  void reparentParam(SETUP* zqSetup, PARAM* zqObject, ParentViews view, PARAM* zqCurrentParent,
                     NCGRP* zqNewParent) const;

protected:
  // The engine entity numbers of a reference attribute's solid entities (faces, edges, bodies,
  // inherited from the geometry parents when the object has none), through the engine's geometry
  // exchanger; an empty list without one. The way back finds the entities and writes nothing.
  QivObject* _getGeometryValues(const PARAM* zqObject, int zqAttrIndex,
                                const QivClass* fbmType) const;
  void _setGeometryValues(PARAM* zqObject, int zqAttrIndex, const QivListValue& fbmValue) const;

private:
  // The attributes a member is carried in, each with the member path it carries: the attribute
  // of the member's own name, else those of its flat names (the members of a structured value).
  std::vector<std::pair<std::string, int>> attributeIndices(const QivClassMember* member,
                                                            const AttrNames&      names) const;
};
} // namespace Vorn::Cam
