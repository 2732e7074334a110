#pragma once
// The engine core's class exchanger: defines the application's classes (machines, materials, tool
// classes, operation and geometry-group templates, events) in the engine's object model, below the
// base classes of the customisation base. The engine calls importClasses right after it has read
// the customisation base, so the knowledge library loaded next can name those classes; the core's
// form imports nothing, the program's exchanger does the work.
//
// A class or member that exists already is not defined again: importClass and importEnumType log
// the core's E_AlreadyDefinedClass as a warning; importClass answers null, importEnumType the
// enumeration that exists (null when the name is a class of another kind), importClassMember null.

#include "fbm/FbmExchanger.h"

#include <string>
#include <utility>
#include <vector>

class QivFbmClass;
class QivEnumType;

namespace Vorn::Mfg::Core
{
class FbmClassExchanger : public FbmExchanger
{
public:
  using FbmExchanger::FbmExchanger;

  virtual void importClasses() {}
  // After a knowledge load, which takes the session's classes with the old knowledge: the classes
  // made so far, made again over the new knowledge. importClasses unless the program's exchanger
  // made more.
  virtual void reimportClasses() { importClasses(); }

  // The class of that simple name in the package; null when none.
  const QivClass* getClass(const std::string& package, const std::string& name) const;
  // A new class of the package below super, of super's kind (a class below a feature type is a
  // feature type, and so on for operation and tool types). The model owns it.
  QivFbmClass* importClass(const std::string& name, const std::string& package,
                           const QivClass* super) const;
  // A new member of a class of the model; null for a name the class has already.
  const QivClassMember* importClassMember(const QivClass* cls, const std::string& name,
                                          const std::string& niceName, const QivClass* type) const;
  // A new enumeration of the package with its values (name, number); for a name the package has
  // already, the enumeration of that name as it stands.
  const QivEnumType* importEnumType(const std::string& name, const std::string& package,
                                    const std::vector<std::pair<std::string, int>>& values) const;
};
} // namespace Vorn::Mfg::Core
