#pragma once
// Engine values as JSON text and back, for the rule engine's views and the editors. The two are
// exact inverses for every value class: numbers keep their kind (a double stays a double, 12.0
// writes as 12.0, -0.0 keeps its sign), texts are UTF-8, enumeration values are written as
// printed ("Option.Yes"). A value whose class is not the expected one is written as
// {"$class": name, "$value": ...} so it reads back as that class. Where no class is expected (the
// entries of a map) an untyped value reads as the class of its JSON kind: true and false as
// Qiv.Boolean, whole numbers as Qiv.Integer, other numbers as Qiv.Double, texts as Qiv.String,
// objects as Qiv.ObjectMap.
//
// JSON text is outside input: a damaged text, a value of the wrong kind or a class name the model
// does not know raises QivException with the character position.

#include <string>

class QivClass;
class QivObject;
class QivDynObjectModel;

class QivJSONWriter
{
public:
  // Raises QivException for a value that has no JSON form (a machining object with links).
  static std::string toJSON(const QivObject& value);
};

class QivJSONReader
{
public:
  // A new, unlinked value of class `expected` (or a class derived from it that the text names;
  // class names are looked up in `model` when given, else among the library's classes).
  static QivObject* fromJSON(const std::string& text, const QivClass* expected,
                             const QivDynObjectModel* model = nullptr);
};
