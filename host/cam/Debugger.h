#pragma once
// Named debug objects of the CAM core: a developer registers an object under a name and code
// that knows the name hands it text or bodies to show. None is registered in a normal run, and
// callers do nothing then.

#include "sys/Types.h"

#include <string>

namespace Vorn::Cam
{
class IDebugObject
{
public:
  virtual ~IDebugObject()                 = default;
  virtual void ShowText(const char* text) = 0;
};

// A debug object that shows kernel bodies; the body handed over is the caller's to delete.
class IDebugBody : public IDebugObject
{
public:
  virtual void ShowBody(const char* label, tag_t body) = 0;
};

// The object registered under the name; null when there is none. Not owned.
IDebugObject* GetDebugger(const std::string& name);
// Registers (null: removes) the object under the name; the caller keeps it alive meanwhile.
void SetDebugger(const std::string& name, IDebugObject* debugger);
} // namespace Vorn::Cam
