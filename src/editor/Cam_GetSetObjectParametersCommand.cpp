/*
 * Reads or writes the parameter values of one object, with the direction fixed at construction by
 * the mode. CanExecute takes the target and the parameter map from the request, Execute hands both
 * to the engine's object exchanger, and GetResponse serialises the same map.
 */
#include "editor/Cam_GetSetObjectParametersCommand.h"

#include "engine/Cam_FbmEngine.h"
#include "fbm/QivException.h"
#include "fbm/QivJSON.h"
#include "fbm/QivValues.h"
#include "sys/Assert.h"
#include "sys/Log.h"

namespace Vorn::Cam
{
bool GetSetObjectParametersCommand::CanExecute(const UString& request)
{
  // The values of an earlier request are not this request's.
  m_parameterValues.reset();
  m_zqObject = NULL_TAG;
  if (!GetFbmEngine())
  {
    devlog << "Vorn::Cam::GetSetObjectParametersCommand::CanExecute() - "
           << "FbmEngine not found" << std::endl;
    return false;
  }
  RequestTarget target = FindRequestTarget(request, false, true, "GetSetObjectParametersCommand");
  m_zqObject           = target.object;
  // Ownership of the copied map moves to the command. It may be null here, because CanExecute asks
  // for an object and not for parameters; Execute then answers false.
  m_parameterValues    = std::move(target.parameters);
  return m_zqObject != NULL_TAG;
}

bool GetSetObjectParametersCommand::Execute()
{
  // These reports depend on the checking level, so the same two conditions are tested again below
  // for when it is 0.
  if (MACH__checking_level != 0)
  {
    if (m_zqObject == NULL_TAG)
      ERROR_assertion_failed(__FILE__, __LINE__, "%s", "_zqObject != NULL_TAG");
    if (!m_parameterValues)
      ERROR_assertion_failed(__FILE__, __LINE__, "%s", "_parameterValues != NULL");
  }
  FbmEngine* engine = GetFbmEngine();
  if (!engine)
  {
    devlog << "Vorn::Cam::GetSetObjectParametersCommand::Execute() - "
           << "FbmEngine not found" << std::endl;
    return false;
  }
  // Neither an object nor values to carry: nothing may be read or written.
  if (m_zqObject == NULL_TAG || !m_parameterValues)
    return false;
  try
  {
    // Get passes the command's own map as the place for the results, which is how they reach
    // GetResponse.
    if (m_mode == Get)
      return engine->getObjectExchanger()->getObjectParameterValues(m_zqObject,
                                                                    m_parameterValues.get());
    return engine->getObjectExchanger()->setObjectParameterValues(m_zqObject,
                                                                  m_parameterValues.get());
  }
  catch (const QivException& e)
  {
    devlog << "Vorn::Cam::GetSetObjectParametersCommand::Execute() - "
           << (m_mode == Get ? "get" : "set") << " failed - " << e.getMessage() << std::endl;
  }
  return false;
}

UString GetSetObjectParametersCommand::GetResponse()
{
  // The map is not cleared when Execute fails, so the text can still hold the values that came
  // with the request.
  if (!m_parameterValues)
    return UString();
  return UString::FromUtf8(QivJSONWriter::toJSON(*m_parameterValues));
}
} // namespace Vorn::Cam
