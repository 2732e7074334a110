#pragma once
// A feature type of the knowledge engine's object model ("ZQHOLE", a pocket, a customer's own
// type): the engine class of the machining features of that type, with the properties that the
// feature dialogs and the recogniser ask of it. Implemented by the engine library.

#include "fbm/QivClass.h"

#include <vector>

class QivFbmFeatureType : public QivClass
{
public:
  virtual bool isHole() const          = 0;
  virtual bool isSurface() const       = 0;
  virtual bool isTurning() const       = 0;
  virtual bool hasAltDirection() const = 0;
  // Names of the roles (sub-geometry) that a feature of the type has, in the type's order.
  virtual std::vector<Vorn::UString> getSubGeometryNames() const = 0;

protected:
  QivFbmFeatureType() = default;
};
