#pragma once
// The editor commands that ask the work part's knowledge engine: the engine of the feature
// recogniser that the work part's CAM module root keeps. Requests are JSON objects of the engine
// library's reader; what object of the work part they mean is found here for both commands:
//   "operation": the name of an operation of the work part;
//   else, where the command takes it, "class": an engine class name;
//   else "type" (a host object type other than 0), "subtype" (0 when absent) and "object" (the
//   object's name): the first object of the work part of that type, subtype and name.
// A request text that is no JSON object finds nothing (the reader's fault goes to the developer
// log); the parsed request is never kept.

#include "editor/Cam_ITzoCommand.h"
#include "sys/Types.h"

#include <memory>
#include <string>

class QivObjectMap;

namespace Vorn::Cam
{
class FbmEngine;

// Gives an engine value map back to the engine (its last link goes, so it is deleted).
struct PurgeObjectMap
{
  void operator()(QivObjectMap* map) const;
};
using ObjectMapPtr = std::unique_ptr<QivObjectMap, PurgeObjectMap>;

class FbmEngineCommand : public ITzoCommand
{
public:
  // The engine of the work part's feature recogniser; null without a CAM module root, a
  // recogniser or an engine started.
  static FbmEngine* GetFbmEngine();

protected:
  struct RequestTarget
  {
    tag_t   object = NULL_TAG;
    UString className; // only with acceptClass, when the request names a class
    // The request's "parameters" object, a copy the caller owns; only with wantParameters and an
    // object found.
    ObjectMapPtr parameters;
  };
  // commandName names the command in the developer log line of an unreadable request.
  static RequestTarget FindRequestTarget(const UString& request, bool acceptClass,
                                         bool wantParameters, const char* commandName);
};
} // namespace Vorn::Cam
