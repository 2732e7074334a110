/*
 * Records diagnostics as objects that refer to the object they concern, and answers queries by
 * searching for those objects anew each time. One stateless service implements both the logging
 * and the server interface, so what is logged through one is found through the other. ClearObject
 * works on top of the server interface: it gathers the objects concerned, then lists and removes
 * their codes one by one.
 */
#include "fbm/Diagnostics.h"

#include "fbm/DiagnosticsObject.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <algorithm>

namespace Vorn::Mfg::Core
{
namespace
{
const ERROR_table_entry_s kMessages[] = {
    {kErrorBadSeverity,
     "The diagnostic severity is not 0 (information), 1 (warning) or 2 (error)."},
    {kErrorBadCode, "A diagnostic needs an error code above 0."},
    {0, nullptr},
};

const char* decode(int code, void*)
{
  return ERROR_decode_in_table(code, kMessages);
}

// Registers the decoder during static initialisation; the comma expression only gives the constant
// a value. The + 1 makes the count include kErrorLast itself.
const bool kDecoderRegistered =
    (ERROR_register_decoder_fn(kErrorBadSeverity, kErrorLast - kErrorBadSeverity + 1, &decode,
                               nullptr),
     true);
} // namespace

// The host's diagnostics service: it keeps nothing of its own, every answer is read from the
// diagnostics objects, so deletions by other means (undo, the update log) are seen at once.
class HostDiagnostics final : public IDiagnosticsLogger, public IDiagnosticsServer
{
public:
  DiagnosticsObject* LogDiagnostic(OM::Object* object, int severity, int code, bool unique) override
  {
    // Both argument checks come before the null test, so a bad severity or code raises even when
    // there is no object to log against.
    if (severity < kSeverityInformation || severity > kSeverityError)
      ERROR_RAISE(kErrorBadSeverity, "diagnostic severity %d outside 0 .. 2", severity);
    if (code < 1)
      ERROR_RAISE(kErrorBadCode, "diagnostic code %d is not above 0", code);
    if (!object)
      return nullptr;
    if (unique)
    {
      const auto set = DiagnosticsObject::GetDiagnostics(object, false);
      // Uniqueness goes by code alone. If code 7 is present with severity 1 and is logged again
      // with severity 2, the existing diagnostic is raised to 2 and returned; a lower severity
      // replaces a higher one just the same.
      for (DiagnosticsObject* existing : *set)
        if (existing->m_code == code)
        {
          if (existing->m_severity != severity)
          {
            // Logged before the change so that undo can bring back the old severity; an equal
            // severity leaves the object untouched.
            OM__log(existing);
            existing->m_severity = severity;
          }
          return existing;
        }
    }
    RegisterDiagnosticsClasses();
    auto* diagnostic = static_cast<DiagnosticsObject*>(
        OM::ObjectFactory::CreateObject(DiagnosticsObject::ThisClassId, 0, nullptr));
    // The diagnostic joins its object's part, so it is saved with it; an object in no part (a
    // part itself takes it in) leaves it in the work part.
    if (PART_ask_part_of_object_p(object) != NULL_TAG || dynamic_cast<PART_part*>(object))
      diagnostic->init_object(object->Tag());
    OM::SetReferencedObject(diagnostic, DiagnosticsObject::m_objectAttId, object);
    OM__log(diagnostic);
    diagnostic->m_code         = code;
    diagnostic->m_severity     = severity;
    diagnostic->m_elementClass = object->ClassName();
    return diagnostic;
  }

  bool HasDiagnostics(const OM::Object* object) const override
  {
    const auto set = DiagnosticsObject::GetDiagnostics(object, false);
    return set && !set->empty();
  }

  std::vector<int> ListCodes(const OM::Object* object) const override
  {
    std::vector<int> codes;
    if (const auto set = DiagnosticsObject::GetDiagnostics(object, false))
      for (const DiagnosticsObject* diagnostic : *set)
        if (std::find(codes.begin(), codes.end(), diagnostic->GetCode()) == codes.end())
          codes.push_back(diagnostic->GetCode());
    return codes;
  }

  // Deletes every diagnostic of the object that has the code, not just the first, and answers how
  // many went; 0 means none matched.
  int RemoveCode(OM::Object* object, int code) override
  {
    int removed = 0;
    if (const auto set = DiagnosticsObject::GetDiagnostics(object, false))
      for (DiagnosticsObject* diagnostic : *set)
        if (diagnostic->GetCode() == code)
        {
          OM_delete_object(diagnostic);
          ++removed;
        }
    return removed;
  }
};

namespace
{
HostDiagnostics& service()
{
  // Never deleted, so the pointers handed out stay usable even while other statics are destroyed
  // at exit.
  static HostDiagnostics* instance = new HostDiagnostics();
  return *instance;
}
} // namespace

IDiagnosticsServer* Diagnostics::GetServer()
{
  return &service();
}

IDiagnosticsLogger* Diagnostics::GetLogger()
{
  return &service();
}

void Diagnostics::ClearObject(OM::Object* object, IDiagnosticsServer* server,
                              bool includeSubObjects)
{
  if (!object)
    return;
  if (!server)
    server = GetServer();
  // The owners are collected before anything is removed, because they are found through the
  // diagnostics themselves. The object comes first, and an owner with several diagnostics is
  // entered once.
  std::vector<OM::Object*> objects{object};
  if (includeSubObjects)
    if (const auto set = DiagnosticsObject::GetDiagnostics(object, true))
      for (const DiagnosticsObject* diagnostic : *set)
        if (OM::Object* owner = diagnostic->GetObject();
            owner && std::find(objects.begin(), objects.end(), owner) == objects.end())
          objects.push_back(owner);
  for (OM::Object* o : objects)
    for (int code : server->ListCodes(o))
      server->RemoveCode(o, code);
}
} // namespace Vorn::Mfg::Core
