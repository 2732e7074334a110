#pragma once
// "ZQ4TZO.Get/SetOperationParameters" and "ZQ4TZO.Get/SetObjectParameters": the parameter values
// of an operation or object of the work part, by name, as the engine's object exchanger carries
// them. The request's "parameters" object is the command's own copy: get fills it from the object
// (an empty one with every carried parameter), set writes it into the object, all or nothing. The
// response is those values as JSON, empty text while the command holds none.

#include "editor/Cam_FbmEngineCommand.h"

namespace Vorn::Cam
{
class GetSetObjectParametersCommand : public FbmEngineCommand
{
public:
  enum Mode : int
  {
    Get = 0,
    Set = 1
  };
  explicit GetSetObjectParametersCommand(Mode mode) : m_mode(mode) {}

  // True when the request names an object of the work part; false (logged) without an engine.
  bool CanExecute(const UString& request) override;
  // The exchanger's answer; false without an object or parameter values from the request, or
  // when the object refuses a value (nothing is written then).
  bool    Execute() override;
  UString GetResponse() override;

private:
  const Mode   m_mode;
  tag_t        m_zqObject = NULL_TAG;
  ObjectMapPtr m_parameterValues;
};
} // namespace Vorn::Cam
