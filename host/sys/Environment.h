#pragma once
// Environment variables of the host process.
//
// System::EnvironmentVariable reads its variable once per process: the first object (or call) that
// asks for a name reads the environment, and every later question about that name, from any
// object, answers from that first reading, even when the process has changed the variable since.
// This is what switches read at start-up look like to the library; ResetForTests forgets all
// readings so that the next question reads the environment again.
//
// Enabled: the variable is set, its value is not empty, and it is none of "0", "false", "no",
// "off" (compared without case). So "1", "yes", "on", "true" and also "2" are enabled; an unset
// variable and "0" are not.
//
// ENV_translate_variable is the host's direct look-up: it reads the environment on every call and
// answers null for an unset variable.

#include "sys/UString.h"

const char* ENV_translate_variable(const char* name);

namespace Vorn::System
{
class EnvironmentVariable
{
public:
  explicit EnvironmentVariable(const char* name);

  const UString& GetName() const { return m_name; }
  // True when the variable was set (possibly to the empty text) at the first reading.
  bool IsSet() const;
  bool IsEnabled() const;
  // Exact comparison of the value with text; false for an unset variable.
  bool HasValue(const char* text) const;
  // The value at the first reading; empty when unset.
  UString GetValue() const;

  // Forgets every reading of every variable.
  static void ResetForTests();

private:
  UString m_name;
};
} // namespace Vorn::System
