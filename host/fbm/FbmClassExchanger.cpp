/*
 * Adds classes, members and enumerations to the engine's object model for an exchanger. The class
 * and enumeration imports look the name up first, build the type under a unique_ptr and move it
 * into the model, so callers receive plain pointers they must not delete. Exceptions caught on the
 * way are written to the engine's log and answered with null. A result should therefore be checked
 * before it serves as the super class or member type of the next import.
 */
#include "fbm/FbmClassExchanger.h"

#include "fbm/FbmEngine.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"

namespace Vorn::Mfg::Core
{
const QivClass* FbmClassExchanger::getClass(const std::string& package,
                                            const std::string& name) const
{
  return getModel() ? getModel()->getClass(package, name) : nullptr;
}

QivFbmClass* FbmClassExchanger::importClass(const std::string& name, const std::string& package,
                                            const QivClass* super) const
{
  FbmObjectModel* model = getModel();
  if (!model || name.empty())
    return nullptr;
  if (model->getClass(package, name))
  {
    getEngine()->logWarning(E_AlreadyDefinedClass, package.c_str(), name.c_str());
    return nullptr;
  }
  std::unique_ptr<QivFbmClass> cls;
  // The kind of super decides the C++ type of the new class: below a QivFbmOperationType another
  // QivFbmOperationType is made. A null super matches none of the casts and gives a plain
  // QivFbmClass.
  if (dynamic_cast<const QivFbmFeatureType*>(super))
    cls = std::make_unique<QivFbmFeatureType>(package, name, super);
  else if (dynamic_cast<const QivFbmOperationType*>(super))
    cls = std::make_unique<QivFbmOperationType>(package, name, super);
  else if (dynamic_cast<const QivFbmToolType*>(super))
    cls = std::make_unique<QivFbmToolType>(package, name, super);
  else
    cls = std::make_unique<QivFbmClass>(package, name, super);
  try
  {
    // The class is the model's; the exchanger hands it out for the caller to complete.
    return const_cast<QivFbmClass*>(
        static_cast<const QivFbmClass*>(model->appendClass(std::move(cls))));
  }
  catch (const std::string& reason)
  {
    getEngine()->logError("%s", reason.c_str());
    return nullptr;
  }
}

const QivClassMember* FbmClassExchanger::importClassMember(const QivClass*    cls,
                                                           const std::string& name,
                                                           const std::string& niceName,
                                                           const QivClass*    type) const
{
  // Unlike the other two imports, a name that is taken is refused here without a log line.
  if (!cls || !type || name.empty() || cls->getMember(name))
    return nullptr;
  try
  {
    QivClassMember* member = const_cast<QivClass*>(cls)->appendMember(name, type);
    if (!niceName.empty())
      member->setNiceName(niceName);
    // The member is noted after it is complete. Without a model this step is skipped and the
    // member is still answered.
    if (FbmObjectModel* model = getModel())
      model->getDynModel().noteSessionMember(member);
    return member;
  }
  catch (const QivException& e)
  {
    getEngine()->logError("%s", e.getMessage().c_str());
    return nullptr;
  }
}

const QivEnumType*
FbmClassExchanger::importEnumType(const std::string& name, const std::string& package,
                                  const std::vector<std::pair<std::string, int>>& values) const
{
  FbmObjectModel* model = getModel();
  if (!model || name.empty())
    return nullptr;
  if (const QivClass* known = model->getClass(package, name))
  {
    // Not defined again; an enumeration of that name still types the members asking for it.
    getEngine()->logWarning(E_AlreadyDefinedClass, package.c_str(), name.c_str());
    return dynamic_cast<const QivEnumType*>(known);
  }
  try
  {
    // The values go in before the model takes the type. If one of them raises an exception, the
    // unique_ptr frees the type and the model never holds an enumeration with only part of its
    // values.
    auto type = std::make_unique<QivEnumType>(package, name);
    for (const auto& [literal, number] : values)
      type->appendValue(literal, number);
    return static_cast<const QivEnumType*>(model->appendClass(std::move(type)));
  }
  catch (const QivException& e)
  {
    getEngine()->logError("%s", e.getMessage().c_str());
  }
  catch (const std::string& reason)
  {
    getEngine()->logError("%s", reason.c_str());
  }
  return nullptr;
}
} // namespace Vorn::Mfg::Core
