#pragma once
// The record-set exchanger: the bridge between the CAM libraries (tool, machine and material
// libraries, each a tree of library classes whose records are read through queries) and the
// engine's object model.
//
// It defines engine classes and members from library classes and their attributes, makes engine
// objects from library records and writes engine objects back into record sets, finds library
// classes by name or by library reference, reads attribute values, maps library class names to
// engine class names and writes query texts in the library's query language. It holds nothing
// of its own beyond its engine, so it is cheap to copy; the class, object and rule-engine object
// exchangers each embed one.
//
// Query texts. Attribute references and values are written as operands of the language, with
// every "]" of a name, a value or a library reference doubled, so no text a record or a rule
// holds can close its operand early and change which records a query selects.
//
// Failures. Contract checks report through the host's assertion facility at checking level 1 and
// above, after which the call goes on with what it has. A failure the library raises while it is
// queried or asked (openRSet, getDbClass by reference, getFbmClassNames) is reported as a severe
// error through the host's error system and gives a null or partial result; nothing is raised to
// the caller. Record sets written by exportRSet are copies: the library file is never changed.

#include "engine/Cam_FbmEngineXchr.h"
#include "fbm/FbmExchanger.h"
#include "fbm/QivList.h"
#include "sys/UString.h"

#include "cam/LibraryDatabase.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QivClass;
class QivFbmClass;
class QivFbmObject;
class QivObject;

namespace Vorn::Cam
{
class FbmEngine;

class FbmRSetExchanger : public FbmExchanger, public Vorn::Mfg::Core::FbmExchanger
{
public:
  // A library class: a handle that only its library reads.
  using DbClass = const Vorn::DBC::Class*;

  // Keys of getQuerySymbols.
  enum QuerySymbols : int
  {
    QS_AttrRef = 0, // attribute reference format: "[" prefix "%s" suffix "]"
    QS_Value   = 1, // value format "[%s]"
    QS_EQ      = 2,
    QS_NE      = 3,
    QS_LT      = 4,
    QS_GT      = 5,
    QS_GE      = 6,
    QS_LE      = 7,
    QS_AND     = 8,
    QS_OR      = 9
  };

  explicit FbmRSetExchanger(FbmEngine* engine);
  ~FbmRSetExchanger() override;
  FbmRSetExchanger(const FbmRSetExchanger&)            = default;
  FbmRSetExchanger& operator=(const FbmRSetExchanger&) = default;

  // Query texts and record sets.
  static std::map<int, UString> getQuerySymbols(const Vorn::DBC* library);
  // The class's query text, combined (both must hold) with the condition when there is one.
  UString createQueryText(const Vorn::DBC* library, DbClass dbClass,
                          const UString& condition) const;
  // "<reference> <operator> <value>": the attribute reference, the operator of the key (QS_EQ to
  // QS_LE) and the value, each operand with its "]" doubled.
  UString createQueryText(const Vorn::DBC* library, const UString& name, const UString& value,
                          int relOper) const;
  // Equality with the library reference; empty for an empty reference.
  UString createQueryText(const Vorn::DBC* library, const UString& libref) const;
  // One equality per reference, joined by the OR text; empty for no reference.
  UString createQueryText(const Vorn::DBC* library, const std::vector<UString>& librefs) const;
  // The records of the class (and its subclasses) that the condition selects; null when the
  // library refuses the query (reported as a severe error).
  std::unique_ptr<Vorn::RSET> openRSet(const Vorn::DBC* library, DbClass dbClass,
                                       const UString& condition) const;
  void                        closeRSet(std::unique_ptr<Vorn::RSET> rset) const;

  // Library classes. Not recursive: the direct subclasses of the parent (the roots for none).
  // Recursive: the leaves below the parent in depth-first order; a parent without subclasses
  // gives itself.
  std::list<DbClass> getDbClasses(const Vorn::DBC* library, DbClass parent, bool recursive) const;
  // An empty reference gives every leaf; else the class of the reference (by asking the library,
  // then, with useQuery, by a query), or none.
  std::list<DbClass> getDbClasses(const Vorn::DBC* library, const UString& libref,
                                  bool useQuery) const;
  // The first leaf below the parent whose library name is the name (bytes compared); null when
  // none.
  DbClass getDbClass(const Vorn::DBC* library, DbClass parent, const UString& className) const;
  // The class of the record of that library reference, as the library's "ask_class" answers it.
  DbClass getDbClass(const Vorn::DBC* library, const UString& libref) const;
  // The same found by a query of the first root class on the reference.
  DbClass qryDbClass(const Vorn::DBC* library, const UString& libref) const;
  bool    hasDbClassAttrName(const Vorn::DBC* library, DbClass dbClass, const UString& dbAttrName,
                             bool recursive) const;
  // Appends the distinct non-empty values of the attribute over the class's records, in record
  // order, leaving out those already in values.
  void getDbClassAttrValues(const Vorn::DBC* library, DbClass dbClass, const UString& dbAttrName,
                            std::vector<UString>& values) const;
  // The first non-empty value of the attribute among the records of that reference; value is
  // left alone when there is none.
  void    getDbObjectAttrValue(const Vorn::DBC* library, DbClass dbClass, const UString& dbAttrName,
                               const UString& libref, UString& value) const;
  UString getFbmClassName(const Vorn::DBC* library, DbClass dbClass) const;
  // Engine names of the classes whose tools are mounted as that type and subtype, as the
  // library's "map_class" lists them.
  std::vector<UString> getFbmClassNames(const Vorn::DBC* library, int type, int subtype) const;
  // Engine attribute name of each column (with "_<suffix>" appended when suffix is not 0) to the
  // column number.
  void getRSetAttrNames(const Vorn::RSET* rset, std::map<std::string, int>& names,
                        int suffix) const;

  // Engine classes from library classes.
  // The engine class of the library class in the package, defined below base with one member
  // per attribute and the library subclasses below it when the package has no such class yet.
  QivFbmClass* importDbClass(const Vorn::DBC* library, DbClass dbClass, const UString& package,
                             const QivFbmClass* base) const;
  // Members of one attribute: count 1 gives the plain name, more give "_1".."_<count>".
  void importDbClassAttribute(const Vorn::DBC* library, DbClass dbClass, const UString& dbAttrName,
                              const QivClass* fbmClass, int count) const;
  // Adds ten numbered members per attribute of the library class to its existing engine class;
  // null (warning logged) when the package has no such class.
  QivFbmClass* extendDbClass(const Vorn::DBC* library, DbClass dbClass,
                             const UString& package) const;

  // Engine objects from and to records.
  // One object of the class per record of its library class (of that reference; all for an
  // empty one); with a join library, the n-th record of the join class for the record's library
  // reference fills the members ending in "_<n>". The list holds the objects.
  QivObjList<QivFbmObject*> importObjects(const Vorn::DBC* library, const Vorn::DBC* join,
                                          const QivClass* fbmClass, const UString& libref) const;
  // Writing engine objects into a library as new records is not supported: checks only.
  void exportObjects(const QivObjList<QivFbmObject*>& objects, const QivClass* fbmClass,
                     const Vorn::DBC* library1, const Vorn::DBC* library2) const;
  void importRSet(const Vorn::RSET* rset, int recNo, QivObject* fbmObject, bool join) const;
  // Writes the object's values into the record where they differ from it: numbers by more than
  // 1e-10, texts at all.
  void exportRSet(const QivObject* fbmObject, Vorn::RSET* rset, int recNo, bool join) const;

protected:
  const QivClass* _mapDbClassAttributeType(char zqType) const;

private:
  bool _importRSetAttribute(const Vorn::RSET* rset, int recNo, int colNo, QivObject* fbmObject,
                            const std::string& fbmMemberName) const;
  bool _exportRSetAttribute(const QivObject* fbmObject, const std::string& fbmMemberName,
                            Vorn::RSET* rset, int recNo, int colNo) const;
  // Calls one step for every column that a member of the object's class is carried in.
  template <class Step>
  void forEachMemberColumn(const QivObject* fbmObject, const Vorn::RSET* rset, int recNo, bool join,
                           Step step) const;
};
} // namespace Vorn::Cam
