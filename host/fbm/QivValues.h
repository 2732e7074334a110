#pragma once
// The engine's value classes and their objects: numbers, flags, texts, enumerations, vectors and
// frames, and the class templates made once per argument ("Qiv.List<%s>", "Qiv.ObjList<%s:%s>",
// "Qiv.Tolerance<%s>"). The scalar classes are singletons of the engine library; lengths, angles
// and areas are doubles whose class says the quantity (lengths in the part's unit, angles in
// degrees). Template classes over a class of the library are the library's; over a class made
// from data they belong to the object model of that class (QivDynObjectModel).

#include "fbm/QivClass.h"
#include "fbm/QivList.h"
#include "fbm/QivObject.h"
#include "fbm/QivUcString.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The root of every engine class ("Qiv.Object").
class QivObjectClass : public QivClass
{
public:
  static const QivObjectClass* getInstance();

private:
  QivObjectClass();
};

class QivIntegerClass : public QivClass
{
public:
  static const QivIntegerClass* getInstance();

private:
  QivIntegerClass();
};

class QivDoubleClass : public QivClass
{
public:
  static const QivDoubleClass* getInstance();
  // "Qiv.List<Qiv.Double>".
  static const QivClass* getListInstance();

protected:
  QivDoubleClass(std::string simpleName, const QivClass* super);

private:
  QivDoubleClass();
};

class QivLengthClass : public QivDoubleClass
{
public:
  static const QivLengthClass* getInstance();

private:
  QivLengthClass();
};

class QivAngleClass : public QivDoubleClass
{
public:
  static const QivAngleClass* getInstance();

private:
  QivAngleClass();
};

class QivAreaClass : public QivDoubleClass
{
public:
  static const QivAreaClass* getInstance();

private:
  QivAreaClass();
};

class QivBooleanClass : public QivClass
{
public:
  static const QivBooleanClass* getInstance();

private:
  QivBooleanClass();
};

class QivStringClass : public QivClass
{
public:
  static const QivStringClass* getInstance();

private:
  QivStringClass();
};

// A thread designation ("M8x1.25"), carried as QivString text.
class QivThreadClass : public QivClass
{
public:
  static const QivThreadClass* getInstance();

private:
  QivThreadClass();
};

// Expressions of the rule language; their values are carried as QivString text.
class QivExpressionClass : public QivClass
{
public:
  static const QivExpressionClass* getInstance();

private:
  QivExpressionClass();
};

// "Qiv.Vector", "Qiv.Point", "Qiv.UVector" (unit vector) and "Qiv.CSys" (origin, X and Z axes).
class QivVectorClass : public QivClass
{
public:
  static const QivVectorClass* getInstance();

private:
  QivVectorClass();
};
class QivPointClass : public QivClass
{
public:
  static const QivPointClass* getInstance();

private:
  QivPointClass();
};
class QivUVectorClass : public QivClass
{
public:
  static const QivUVectorClass* getInstance();

private:
  QivUVectorClass();
};
class QivCSysClass : public QivClass
{
public:
  static const QivCSysClass* getInstance();

private:
  QivCSysClass();
};

// "Qiv.ObjectMap": engine objects by text key.
class QivObjectMapClass : public QivClass
{
public:
  static const QivObjectMapClass* getInstance();

private:
  QivObjectMapClass();
};

// "Qiv.List<item>" for Qiv.Integer, Qiv.Double or Qiv.String items (any other item class raises
// QivException).
class QivListClass : public QivClass
{
public:
  explicit QivListClass(const QivClass* itemClass);
  const QivClass* getItemClass() const { return m_item; }
  // The library's list class of a library item class.
  static const QivListClass* getInstance(const QivClass* itemClass);

private:
  const QivClass* m_item;
};

// "Qiv.ObjList<item:element>": a list of objects of the item class; new items the rules add are
// made of the element class, which derives from the item class (the same by default).
class QivObjListClass : public QivClass
{
public:
  QivObjListClass(const QivClass* itemClass, const QivClass* elementClass);
  const QivClass*               getItemClass() const { return m_item; }
  const QivClass*               getElementClass() const { return m_element; }
  static const QivObjListClass* getInstance(const QivClass* itemClass,
                                            const QivClass* elementClass = nullptr);

private:
  const QivClass* m_item;
  const QivClass* m_element;
};

// "Qiv.Tolerance<arg>": a tolerance on a quantity; derives from the quantity's class, so a length
// tolerance is a length.
class QivToleranceClass : public QivClass
{
public:
  explicit QivToleranceClass(const QivClass* argument);
  const QivClass*                 getArgument() const { return getSuper(); }
  static const QivToleranceClass* getInstance(const QivClass* argument);
};

// The template classes made so far over classes of the library, by qualified name.
namespace QivTemplateClasses
{
const QivClass* find(std::string_view name);
}

class QivInteger : public QivObject
{
public:
  explicit QivInteger(long value = 0, const QivClass* cls = QivIntegerClass::getInstance())
      : QivObject(cls), m_value(value)
  {
  }
  long getValue() const { return m_value; }
  void setValue(long value) { m_value = value; }

protected:
  void copyData(const QivObject& source) override;
  bool equalData(const QivObject& other) const override;

private:
  long m_value;
};

class QivDouble : public QivObject
{
public:
  explicit QivDouble(double value = 0.0, const QivClass* cls = QivDoubleClass::getInstance())
      : QivObject(cls), m_value(value)
  {
  }
  double getValue() const { return m_value; }
  void   setValue(double value) { m_value = value; }

protected:
  void copyData(const QivObject& source) override;
  bool equalData(const QivObject& other) const override;

private:
  double m_value;
};

class QivBoolean : public QivObject
{
public:
  explicit QivBoolean(bool value = false, const QivClass* cls = QivBooleanClass::getInstance())
      : QivObject(cls), m_value(value)
  {
  }
  bool getValue() const { return m_value; }
  void setValue(bool value) { m_value = value; }

protected:
  void copyData(const QivObject& source) override;
  bool equalData(const QivObject& other) const override;

private:
  bool m_value;
};

class QivString : public QivObject
{
public:
  explicit QivString(QivUcString value = {}, const QivClass* cls = QivStringClass::getInstance())
      : QivObject(cls), m_value(std::move(value))
  {
  }
  const QivUcString& getValue() const { return m_value; }
  void               setValue(QivUcString value) { m_value = std::move(value); }

protected:
  void copyData(const QivObject& source) override;
  bool equalData(const QivObject& other) const override;

private:
  QivUcString m_value;
};

struct QivXYZ
{
  double x = 0.0, y = 0.0, z = 0.0;
  bool   operator==(const QivXYZ&) const = default;
};

// Vectors and points; a unit vector is normalised when set, and a zero one raises QivException.
class QivVector3 : public QivObject
{
public:
  explicit QivVector3(QivXYZ value = {}, const QivClass* cls = QivVectorClass::getInstance());
  const QivXYZ& getValue() const { return m_value; }
  void          setValue(QivXYZ value);

protected:
  void copyData(const QivObject& source) override;
  bool equalData(const QivObject& other) const override;

private:
  QivXYZ m_value;
};
class QivPoint3 : public QivVector3
{
public:
  explicit QivPoint3(QivXYZ value = {}) : QivVector3(value, QivPointClass::getInstance()) {}
  explicit QivPoint3(const QivClass* cls) : QivVector3({}, cls) {}
};
class QivUVector3 : public QivVector3
{
public:
  explicit QivUVector3(QivXYZ value = {0.0, 0.0, 1.0});
  explicit QivUVector3(const QivClass* cls) : QivVector3({0.0, 0.0, 1.0}, cls) {}
};

// A right-handed frame: origin, X and Z axes (unit, Z normal to X); Y is Z x X.
class QivCSys : public QivObject
{
public:
  QivCSys(QivXYZ origin = {}, QivXYZ xDirection = {1.0, 0.0, 0.0},
          QivXYZ zDirection = {0.0, 0.0, 1.0}, const QivClass* cls = QivCSysClass::getInstance());
  const QivXYZ& getOrigin() const { return m_origin; }
  const QivXYZ& getXDirection() const { return m_x; }
  const QivXYZ& getZDirection() const { return m_z; }
  QivXYZ        getYDirection() const;
  // Raises QivException for a zero axis or axes that are not normal to each other.
  void set(QivXYZ origin, QivXYZ xDirection, QivXYZ zDirection);

protected:
  void copyData(const QivObject& source) override;
  bool equalData(const QivObject& other) const override;

private:
  QivXYZ m_origin, m_x, m_z;
};

class QivEnumObject;

// An enumeration ("Option": values by name and number). Its objects are QivEnumObjects.
//
// Printed forms: the enumeration prints as "Option{No,Yes}" (print(false): numbers are the
// positions) or "Option{No=0,Yes=1}" (print(true)), and parse makes a new enumeration from either;
// "\" escapes ",", "=", "{", "}" and "\" in names. A value prints as "<type>.<name>" ("Option.Yes")
// and parseValue reads that or the bare name.
class QivEnumType : public QivClass
{
public:
  QivEnumType(std::string packageName, std::string simpleName);
  // Adds a value; a name or number given twice raises QivException.
  void                                            appendValue(std::string name, int value);
  std::optional<int>                              name2Value(std::string_view name) const;
  std::optional<std::string>                      value2Name(int value) const;
  const std::vector<std::pair<std::string, int>>& getValues() const { return m_values; }
  std::vector<std::string>                        getNames() const;
  // A new value object; a number the type does not define raises QivException.
  QivEnumObject* createEnumObject(int value) const;
  // The value of that name, or null when the type has none.
  QivEnumObject* createEnumObject(std::string_view name) const;

  std::string print(bool withNumbers) const;
  // A new enumeration from a printed form; a damaged text raises QivException.
  static std::unique_ptr<QivEnumType> parse(std::string_view text);
  // A new enumeration of that (possibly qualified) name with the names numbered from 0.
  static std::unique_ptr<QivEnumType> parse(std::string_view                name,
                                            const std::vector<std::string>& names);

  std::string printValue(const QivEnumObject& value) const;
  // The value of a printed value text, or null when the text names no value of this type.
  QivEnumObject* parseValue(std::string_view text) const;

private:
  std::vector<std::pair<std::string, int>> m_values;
};

class QivEnumObject : public QivObject
{
public:
  QivEnumObject(const QivEnumType* type, int value) : QivObject(type), m_value(value) {}
  explicit QivEnumObject(const QivClass* cls);
  int                getValue() const { return m_value; }
  std::string        getName() const;
  const QivEnumType* getEnumType() const;

protected:
  void copyData(const QivObject& source) override;
  bool equalData(const QivObject& other) const override;

private:
  int m_value = 0;
};

class QivObjectMap : public QivObject
{
public:
  explicit QivObjectMap(const QivClass* cls = QivObjectMapClass::getInstance()) : QivObject(cls) {}
  ~QivObjectMap() override;
  // The object under the key; null when none.
  QivObject* getValue(const std::string& key) const;
  // Sets (null: removes) the object under the key; the map keeps a link to it.
  void                                     setValue(const std::string& key, QivObject* value);
  const std::map<std::string, QivObject*>& getValues() const { return m_values; }

protected:
  void copyData(const QivObject& source) override;
  bool equalData(const QivObject& other) const override;

private:
  std::map<std::string, QivObject*> m_values;
};
