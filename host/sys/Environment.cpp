/*
 * Answers questions about environment variables from a process-wide cache that is filled one name
 * at a time, on first use. The class's queries all go through readOnce, so they agree on one
 * value; the free look-up function bypasses the cache.
 */
#include "sys/Environment.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

namespace
{
struct Reading
{
  // No value means the variable was unset; an empty string means it was set to nothing.
  std::optional<std::string> value;
};

struct ReadingCache
{
  std::mutex                     lock;
  std::map<std::string, Reading> byName;
};

ReadingCache& cache()
{
  static ReadingCache c;
  return c;
}

Reading readOnce(const std::string& name)
{
  ReadingCache&               c = cache();
  // Held across getenv as well, so two threads asking first for the same name cannot store
  // different readings.
  std::lock_guard<std::mutex> guard(c.lock);
  auto                        it = c.byName.find(name);
  if (it != c.byName.end())
    return it->second;
  Reading r;
  if (const char* v = std::getenv(name.c_str()))
    r.value = std::string(v);
  c.byName.emplace(name, r);
  return r;
}
} // namespace

const char* ENV_translate_variable(const char* name)
{
  if (!name || !*name)
    return nullptr;
  // The answer points into the process environment; copy it before anything changes the variable.
  return std::getenv(name);
}

namespace Vorn::System
{
EnvironmentVariable::EnvironmentVariable(const char* name) : m_name(name) {}

bool EnvironmentVariable::IsSet() const
{
  return readOnce(m_name.str()).value.has_value();
}

bool EnvironmentVariable::IsEnabled() const
{
  const Reading r = readOnce(m_name.str());
  if (!r.value || r.value->empty())
    return false;
  const UString v(*r.value);
  for (const char* off : {"0", "false", "no", "off"})
    if (v.equal_i(UString(off)))
      return false;
  return true;
}

bool EnvironmentVariable::HasValue(const char* text) const
{
  const Reading r = readOnce(m_name.str());
  return r.value && text && *r.value == text;
}

UString EnvironmentVariable::GetValue() const
{
  const Reading r = readOnce(m_name.str());
  return r.value ? UString(*r.value) : UString();
}

void EnvironmentVariable::ResetForTests()
{
  ReadingCache&               c = cache();
  std::lock_guard<std::mutex> guard(c.lock);
  c.byName.clear();
}
} // namespace Vorn::System
