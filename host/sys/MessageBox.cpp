/*
 * Records message boxes instead of displaying them and skips those whose key is suppressed.
 * UC_show_user_controlled_message checks the key, stores the box and logs it under one lock, so
 * the record and these log lines keep the same order.
 */
#include "sys/MessageBox.h"

#include "sys/Log.h"

#include <mutex>
#include <set>

namespace
{
struct State
{
  std::mutex                    lock;
  std::vector<UC_message_box_t> shown;
  std::set<std::string>         suppressed;
};

State& state()
{
  static State s;
  return s;
}
} // namespace

void UC_show_user_controlled_message(int type, const char* key, const Vorn::UString& title,
                                     const Vorn::UString& text)
{
  State&                      s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  const std::string           k = key ? key : "";
  if (s.suppressed.count(k))
    return;
  s.shown.push_back({type, k, title, text});
  // Takes the log's lock while this one is held; the log does not call back here, so the two
  // cannot wait on each other.
  ERROR_lprintf("Message box %s: %s: %s\n", k.c_str(), title.utf8(), text.utf8());
}

// Affects later boxes; those already recorded stay. A null key means the empty key.
void UC_suppress_message(const char* key, bool suppressed)
{
  State&                      s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (suppressed)
    s.suppressed.insert(key ? key : "");
  else
    s.suppressed.erase(key ? key : "");
}

namespace Vorn::System::MessageBox
{
std::vector<UC_message_box_t> Shown()
{
  State&                      s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.shown;
}

void ClearShown()
{
  State&                      s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.shown.clear();
}
} // namespace Vorn::System::MessageBox
