#pragma once
// The manufacturing core's diagnostics service: what went wrong or is worth knowing about an
// object of a part (a cut volume that could not be made, a feature that a previous operation
// already removed, an operation whose predecessor failed), kept with the part.
//
// A diagnostic is a code (an error code of some decoder's range; its text comes from ERROR_decode
// when it is shown), a severity (0 information, 1 warning, 2 error) and the class of the element
// it is about. Each diagnostic is a persistent object of the object model
// (DiagnosticsObject.h) that refers to the object it is about: diagnostics are saved and loaded
// with the part, written to the undo journal like any object, and deleted with their object.
//
// The service is reached in two roles: the logger records diagnostics, the server answers which
// codes an object has and removes them. Both are the same host object and never null.
//
// Severity outside 0 .. 2 and codes below 1 raise kErrorBadSeverity and kErrorBadCode and record
// nothing. A null object is ignored (nothing recorded, nothing answered).

#include <vector>

namespace Vorn::OM
{
class Object;
}

namespace Vorn::Mfg::Core
{
class DiagnosticsObject;

// Error codes of the manufacturing core (range 3640001 .. 3640099, decoded here).
inline constexpr int kErrorBadSeverity = 3640001; // diagnostic severity outside 0 .. 2
inline constexpr int kErrorBadCode     = 3640002; // diagnostic code below 1
inline constexpr int kErrorLast        = 3640099;

inline constexpr int kSeverityInformation = 0;
inline constexpr int kSeverityWarning     = 1;
inline constexpr int kSeverityError       = 2;

class IDiagnosticsLogger
{
public:
  // Records a diagnostic on the object and answers it. With unique set, an existing diagnostic of
  // the same code on the object takes the new severity instead of a second one being added (so
  // logging the same finding again after a recomputation keeps one entry). Null object: null.
  virtual DiagnosticsObject* LogDiagnostic(OM::Object* object, int severity, int code,
                                           bool unique) = 0;
  virtual ~IDiagnosticsLogger()                         = default;

protected:
  IDiagnosticsLogger() = default;
};

class IDiagnosticsServer
{
public:
  virtual bool HasDiagnostics(const OM::Object* object) const = 0;
  // The distinct codes of the object's diagnostics, in the order they were first recorded.
  virtual std::vector<int> ListCodes(const OM::Object* object) const = 0;
  // Deletes every diagnostic of that code on the object at once; answers how many went.
  virtual int RemoveCode(OM::Object* object, int code) = 0;
  virtual ~IDiagnosticsServer()                        = default;

protected:
  IDiagnosticsServer() = default;
};

struct Diagnostics
{
  static IDiagnosticsServer* GetServer();
  static IDiagnosticsLogger* GetLogger();
  // Removes every diagnostic of the object through the server (null: the host's own), and with
  // includeSubObjects also those of the objects it owns, at any depth.
  static void ClearObject(OM::Object* object, IDiagnosticsServer* server, bool includeSubObjects);
};
} // namespace Vorn::Mfg::Core
