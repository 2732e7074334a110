#pragma once
// A class of the knowledge engine's object model (feature types, operation types, tools): what
// the library asks of an engine class that it got from the engine's object model. The engine
// library implements it; the object model owns its classes, callers only refer to them, and a
// class lives as long as the object model that answered it.

#include "sys/UString.h"

class QivClass
{
public:
  // The qualified name ("<package>.<name>").
  virtual Vorn::UString getName() const = 0;
  // True when this class is other or derives from it, directly or through its ancestors.
  virtual bool inherits(const QivClass* other) const = 0;
  virtual ~QivClass()                                = default;

protected:
  QivClass() = default;
};
