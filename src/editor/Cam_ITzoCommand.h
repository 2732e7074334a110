#pragma once
// One command of the machining-knowledge editor: it takes a request text, runs, and gives a
// response text. The editor calls CanExecute with its request, then Execute, then GetResponse;
// CanExecute sets the command's state from the request and may be called again for another
// request on the same command. A command that cannot execute answers false and leaves an empty
// response.

#include "sys/UString.h"

namespace Vorn::Cam
{
class ITzoCommand
{
public:
  virtual bool    CanExecute(const UString& request) = 0;
  virtual bool    Execute()                          = 0;
  virtual UString GetResponse()                      = 0;
  virtual ~ITzoCommand()                             = default;

protected:
  ITzoCommand() = default;
};
} // namespace Vorn::Cam
