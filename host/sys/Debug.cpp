/*
 * Keeps flag values and registered token names in one process-wide object, whose mutex each access
 * to them takes first. The two sets are independent: setting a flag registers no token, and
 * registering a token gives no flag a value. The switch is a plain global that this mutex does not
 * cover.
 */
#include "sys/Debug.h"

#include <algorithm>
#include <map>
#include <mutex>

bool RDEBUG__enabled = false;

namespace
{
struct DebugState
{
  std::mutex                 lock;
  std::map<std::string, int> flags;
  std::vector<std::string>   tokens;
};

DebugState& state()
{
  static DebugState s;
  return s;
}
} // namespace

int RDEBUG_ask_flag(const char* name, int defaultValue)
{
  if (!name)
    return defaultValue;
  DebugState&                 s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto                        it = s.flags.find(name);
  // Only a missing entry falls back to the default: a flag set to 0 answers 0 even when asked with
  // default 1.
  return it == s.flags.end() ? defaultValue : it->second;
}

void RDEBUG_register_token(const char* name)
{
  if (!name || !*name)
    return;
  DebugState&                 s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // The search keeps each name once, in order of first registration.
  if (std::find(s.tokens.begin(), s.tokens.end(), name) == s.tokens.end())
    s.tokens.emplace_back(name);
}

namespace Vorn::System::Debug
{
void SetFlag(const char* name, int value)
{
  if (!name)
    return;
  DebugState&                 s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.flags[name] = value;
}

void UnsetFlag(const char* name)
{
  if (!name)
    return;
  DebugState&                 s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.flags.erase(name);
}

void ResetForTests()
{
  DebugState&                 s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.flags.clear();
  s.tokens.clear();
  RDEBUG__enabled = false;
}

std::vector<std::string> RegisteredTokens()
{
  DebugState&                 s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.tokens;
}
} // namespace Vorn::System::Debug
