// Load-time entry of the machining-features library. The subsystems register their classes and
// services from static initialisers of their own; this file gives the host program the symbols by
// which it recognises the library and asks what was registered.
#include "foundation/schema/Schema.h"
#include "om/ClassRegistrant.h"

#include <string>

extern "C" const char* MF_library_name()
{
  return "machining_features";
}

// A summary of what the library registered while it was loaded, one "what: value" line each, for
// the host program's report: the library, then each schema with its version and classes in
// registration order. The text lives until the next call.
extern "C" const char* MF_library_registrations()
{
  using Vorn::Cam::Schema::SchemaRegistration;
  static std::string summary;
  summary                  = "library: machining_features\n";
  const auto registrations = SchemaRegistration::All();
  int        classCount    = 0;
  for (const SchemaRegistration* registration : registrations)
    classCount += registration->RegisteredCount();
  summary += "schemas: " + std::to_string(registrations.size()) + "\n";
  summary += "classes: " + std::to_string(classCount) + "\n";
  for (const SchemaRegistration* registration : registrations)
  {
    summary += "schema: " + std::string(registration->SchemaName()) + " version " +
               std::to_string(registration->SchemaVersion()) + "\n";
    for (int classId : registration->ClassIds())
      summary += "  class: " + std::string(OM_ask_class_name(classId)) + "\n";
  }
  return summary.c_str();
}
