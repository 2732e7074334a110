#pragma once
// "ZQ4TZO.GetOperationDescr" and "ZQ4TZO.GetObjectDescr": which engine classes describe an
// operation, an object or a named engine class. An abstract class is described by all its
// concrete subclasses at any depth, in the order the engine lists them; any other class by itself.
// The response is the JSON list of their full names ("tool.DRILL"), empty text while the command
// holds no object or class from its request.

#include "editor/Cam_FbmEngineCommand.h"

#include <vector>

class QivClass;

namespace Vorn::Cam
{
class GetObjectDescrCommand : public FbmEngineCommand
{
public:
  GetObjectDescrCommand() = default;

  // True when the request names an object of the work part or an engine class; false (logged)
  // without an engine.
  bool CanExecute(const UString& request) override;
  // True when at least one class describes the object or class; an unknown class gives false.
  bool    Execute() override;
  UString GetResponse() override;

private:
  tag_t                        m_zqObject = NULL_TAG;
  UString                      m_fbmClassName;
  std::vector<const QivClass*> m_classes;
};
} // namespace Vorn::Cam
