#pragma once
// The program's exchanger base and the attribute exchanger.
//
// Every exchanger of the program is bound to its engine for life (FbmExchanger) and classifies
// host objects the way the engine's classes name them: a tool by its tool type and subtype, an
// operation of type 0 with its subtype (-261 for an operation of subtype 261 that carries
// parameter 7384), a geometry group of type 0; anything else as the engine core classifies it.
//
// FbmAttrExchanger carries single values between host attributes and engine values. A value
// crosses only where the attribute's kind fits the engine class:
//   engine class   attribute kind  export writes                 import reads
//   integer        integer         the integer                   a new integer
//   double         double          the double                    a new double
//   boolean        boolean         the boolean                   a new boolean
//   string         string          the text, unless it is empty  a new string
//   enumeration    boolean         true for the value 1 only     value 1 for true, 0 for false
//   enumeration    integer         the value                     the value of the own level only
//   enumeration    string          the value's name              the value of that name
// Texts are UTF-8 both ways. Import reads the override value when set, else the own value, else
// the default; an attribute without a value, or a kind that does not fit, gives null. Export
// answers true for every class it handles, whether or not the kind let it write.

#include "sys/Types.h"
#include "sys/UString.h"

#include "fbm/FbmExchanger.h"
#include "part/AttributeValue.h"

#include <functional>
#include <vector>

class QivClass;
class QivObject;
class NCGRP;
class PARAM;

namespace Vorn::Cam
{
class FbmEngine;
class IAttribute;

class FbmExchanger
{
public:
  explicit FbmExchanger(FbmEngine* engine);
  virtual ~FbmExchanger();
  FbmExchanger(const FbmExchanger&)            = default;
  FbmExchanger& operator=(const FbmExchanger&) = default;

  FbmEngine* getCamEngine() const { return _engine; }

  static int getZqEntityType(const tag_t& omObject);
  static int getZqEntitySubtype(const tag_t& omObject);

  // The members of the group whose object-model class is omClass (or derives from it), in member
  // order, each followed by its own matching descendants when recursive; those filter accepts.
  static std::vector<tag_t> getZqGroupMembers(const NCGRP* zqGroup, const int& omClass,
                                              const std::function<bool(PARAM*)>& filter,
                                              bool                               recursive);
  static std::vector<tag_t> getZqGroupMembers(const NCGRP* zqGroup, const int& omClass,
                                              bool recursive);

private:
  FbmEngine* _engine;
};

class FbmAttrExchanger : public FbmExchanger, public Vorn::Mfg::Core::FbmExchanger
{
public:
  explicit FbmAttrExchanger(FbmEngine* engine);

  bool exportAttributeValue(const QivObject* value, const QivClass* type, IAttribute* attr) const;
  QivObject* importAttributeValue(const IAttribute* attr, const QivClass* type) const;

protected:
  friend class FbmObjectExchanger;
  static IAttribute* _findAttribute(const UString& name, const std::vector<IAttribute*>& attrs);
  // The attribute kind that carries values of the class; false, kind unchanged, for a class no
  // attribute kind carries.
  bool _mapAttributeType(const QivClass* type, IValue::ValueType& kind) const;
};
} // namespace Vorn::Cam
