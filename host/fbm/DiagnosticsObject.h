#pragma once
// One diagnostic of the manufacturing core (Diagnostics.h) as a persistent object of the object
// model: the object it is about (a reference; the diagnostic is deleted with that object), the
// code, the severity and the class name of the object when the diagnostic was recorded.
//
// Diagnostics are made by the diagnostics logger only. Deleting one (OM_delete_object, the update
// log, the server's RemoveCode) removes it from its object; undo to an earlier mark brings it
// back.
//
// Registered as "Vorn::Mfg::Core::DiagnosticsObject", class number 1 of schema "Vorn::Mfg::Core",
// version 1, below "Vorn::OM::TaggedObject"; the class registers itself when the library loads.

#include "om/Object.h"
#include "sys/UString.h"

#include <memory>
#include <string>
#include <vector>

namespace Vorn::Mfg::Core
{
class DiagnosticsObject;
// The diagnostics of an object, oldest first; the caller owns the set, not its elements.
using DiagnosticsSet = std::vector<DiagnosticsObject*>;

class DiagnosticsObject : public OM::TaggedObject
{
public:
  static constexpr const char* kClassName     = "Vorn::Mfg::Core::DiagnosticsObject";
  static constexpr const char* kSchemaName    = "Vorn::Mfg::Core";
  static constexpr int         kSchemaVersion = 1;
  static constexpr int         kClassNumber   = 1;

  static int             ThisClassId;
  static OM::AttributeId m_objectAttId, m_codeAttId, m_severityAttId, m_elementClassAttId;

  // The diagnostics of the object (null object: null), and with includeSubObjects also those of
  // the objects it owns, at any depth, after its own.
  static std::unique_ptr<DiagnosticsSet> GetDiagnostics(const OM::Object* object,
                                                        bool              includeSubObjects);

  OM::Object*        GetObject() const;
  int                GetCode() const { return m_code; }
  int                GetSeverity() const { return m_severity; }
  const std::string& GetElementClass() const { return m_elementClass; }
  // The decoder's text of the code; "Diagnostic <code>" when no decoder has one.
  UString GetErrorText() const;

  // The object it is about is being deleted: the diagnostic goes with it.
  void on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                            OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) override;
  // A diagnostic whose object was deleted while no update ran after it may have been saved
  // alone; it is dropped when the part is loaded.
  void cascade_post_load() override;

  DiagnosticsObject() = default;

private:
  friend class HostDiagnostics;
  friend void RegisterDiagnosticsClasses();

  tag_t       m_object   = NULL_TAG;
  int         m_code     = 0;
  int         m_severity = 0;
  std::string m_elementClass;
};

// Registers the class (idempotent); the library's load runs it, tests may call it again.
void RegisterDiagnosticsClasses();
} // namespace Vorn::Mfg::Core
