#pragma once
// The knowledge engine's object model as the manufacturing core presents it: the classes that
// engine objects are instances of (feature types, operation types, group and tool types). Typed
// feature objects ask it for the engine class of their type to answer type-hierarchy questions.
//
// Only the look-ups that feature objects and feature records make are declared here; the engine
// library implements them over its own store when the knowledge engine is built, and registers
// the model of the running engine. Until a model is registered GetRegistered answers null, and
// callers take their path for "no engine" (a type is then of no engine type).

#include "sys/UString.h"

class QivFbmFeatureType;

namespace Vorn::Mfg::Core
{
class FbmObjectModel
{
public:
  // The engine feature type of that name; null when the model defines no such type. The type
  // belongs to the model.
  virtual QivFbmFeatureType* getFeatureType(const UString& name) const = 0;
  virtual ~FbmObjectModel()                                            = default;

  // The object model of the running engine, or null. Registering null (or another model)
  // replaces the registered one; the model stays owned by its engine, which must register null
  // before it destroys the model.
  static void            Register(FbmObjectModel* model);
  static FbmObjectModel* GetRegistered();

protected:
  FbmObjectModel()                                 = default;
  FbmObjectModel(const FbmObjectModel&)            = default;
  FbmObjectModel& operator=(const FbmObjectModel&) = default;
};
} // namespace Vorn::Mfg::Core
