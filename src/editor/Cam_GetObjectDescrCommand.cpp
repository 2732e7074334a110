/*
 * Answers which concrete engine classes stand behind an object or a class name. CanExecute stores
 * the target of the request, Execute turns it into a list of classes through the engine's object
 * exchanger and object model, and GetResponse writes their names as JSON. The three share the
 * member state, so they must run in that order.
 */
#include "editor/Cam_GetObjectDescrCommand.h"

#include "engine/Cam_FbmEngine.h"
#include "fbm/QivClass.h"
#include "fbm/QivException.h"
#include "fbm/QivJSON.h"
#include "fbm/QivValues.h"
#include "sys/Assert.h"
#include "sys/Log.h"

namespace Vorn::Cam
{
bool GetObjectDescrCommand::CanExecute(const UString& request)
{
  // State of an earlier request goes first, so that a failure below cannot leave its classes to be
  // answered again.
  m_classes.clear();
  m_zqObject     = NULL_TAG;
  m_fbmClassName = UString();
  if (!GetFbmEngine())
  {
    devlog << "Vorn::Cam::GetObjectDescrCommand::CanExecute() - "
           << "FbmEngine not found" << std::endl;
    return false;
  }
  RequestTarget target = FindRequestTarget(request, true, false, "GetObjectDescrCommand");
  m_zqObject           = target.object;
  m_fbmClassName       = target.className;
  return m_zqObject != NULL_TAG || !m_fbmClassName.empty();
}

bool GetObjectDescrCommand::Execute()
{
  if (MACH__checking_level != 0 && m_zqObject == NULL_TAG && m_fbmClassName.empty())
    ERROR_assertion_failed(__FILE__, __LINE__, "%s",
                           "(_zqObject != NULL_TAG) || !_fbmClassName.empty()");
  FbmEngine* engine = GetFbmEngine();
  if (!engine)
  {
    devlog << "Vorn::Cam::GetObjectDescrCommand::Execute() - "
           << "FbmEngine not found" << std::endl;
    return !m_classes.empty();
  }
  m_classes.clear();
  try
  {
    // An object is reduced to its engine class name, after which both kinds of request share one
    // path.
    if (m_zqObject != NULL_TAG)
      m_fbmClassName = engine->getObjectExchanger()->getFbmClassName(m_zqObject);
    if (m_fbmClassName.empty())
      return false;
    const QivClass* cls = engine->getObjectModel()->getClass(m_fbmClassName.str());
    if (!cls)
      return false;
    // An abstract class with two concrete subclasses gives a list of two; a concrete class gives a
    // list of one, even if it has subclasses.
    if (cls->isAbstract())
      m_classes = cls->getSubClasses(QivClass::byIsAbstract(false), true);
    else
      m_classes.push_back(cls);
  }
  catch (const QivException& e)
  {
    devlog << "Vorn::Cam::GetObjectDescrCommand::Execute() failed - " << e.getMessage()
           << std::endl;
  }
  // After a caught engine exception the list is still empty from the clear above, so the answer is
  // false.
  return !m_classes.empty();
}

UString GetObjectDescrCommand::GetResponse()
{
  // Without an object or class from the request there is nothing to describe, not an empty list.
  if (m_zqObject == NULL_TAG && m_fbmClassName.empty())
    return UString();
  QivLinked list(new QivListValue(QivListClass::getInstance(QivStringClass::getInstance())));
  for (const QivClass* cls : m_classes)
    static_cast<QivListValue*>(list.get())->strings().append(QivUcString(cls->getName()));
  return UString::FromUtf8(QivJSONWriter::toJSON(*list.get()));
}
} // namespace Vorn::Cam
