/*
 * Looks up translated texts by context and key and hands out pointers that stay valid. Each
 * request starts from the default text, lets a catalogue entry replace it, then stores the result
 * in a set that is never emptied and answers the stored copy. Catalogues, stored texts and the
 * request counters share one mutex.
 */
#include "sys/L10N.h"

#include <mutex>
#include <set>

namespace
{
struct Catalogues
{
  std::mutex                                                lock;
  std::map<std::string, std::map<std::string, std::string>> byContext;
  // Every text ever answered, so that answered pointers outlive catalogue changes.
  std::set<std::string> answered;
  int                   calls = 0;
  std::string           lastNote;
};

Catalogues& catalogues()
{
  static Catalogues c;
  return c;
}
} // namespace

namespace Vorn::System::L10N
{
const char* Localize(const char* context, const char* key, const char* defaultText,
                     const char* note, Callback callback)
{
  const char* result = nullptr;
  {
    Catalogues&                 c = catalogues();
    std::lock_guard<std::mutex> guard(c.lock);
    ++c.calls;
    c.lastNote       = note ? note : "";
    std::string text = defaultText ? defaultText : "";
    if (context && key)
    {
      auto ctx = c.byContext.find(context);
      if (ctx != c.byContext.end())
      {
        auto entry = ctx->second.find(key);
        if (entry != ctx->second.end())
          text = entry->second;
      }
    }
    // Set nodes do not move when others are added, so the pointer holds as long as nothing is
    // erased. A text answered before is found again rather than stored twice, so equal texts share
    // one pointer.
    result = c.answered.insert(std::move(text)).first->c_str();
  }
  // Called after the lock is released, so the callback may itself call Localize; the mutex is not
  // recursive.
  if (callback)
    callback(result);
  return result;
}

void RegisterCatalogue(const char* context, const std::map<std::string, std::string>& entries)
{
  if (!context)
    return;
  Catalogues&                 c = catalogues();
  std::lock_guard<std::mutex> guard(c.lock);
  // Replaces the context's whole map: keys absent from the new entries fall back to their
  // defaults.
  c.byContext[context] = entries;
}

void UnregisterCatalogue(const char* context)
{
  if (!context)
    return;
  Catalogues&                 c = catalogues();
  std::lock_guard<std::mutex> guard(c.lock);
  c.byContext.erase(context);
}

int LocalizeCallCount()
{
  Catalogues&                 c = catalogues();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.calls;
}

std::string LastNote()
{
  Catalogues&                 c = catalogues();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.lastNote;
}

void ResetCounters()
{
  Catalogues&                 c = catalogues();
  std::lock_guard<std::mutex> guard(c.lock);
  // Catalogues and answered texts stay; clearing the latter would break pointers that callers
  // hold.
  c.calls = 0;
  c.lastNote.clear();
}
} // namespace Vorn::System::L10N

const char* nat110(const char* text)
{
  if (!text)
    return "";
  auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
  // The tests run left to right and stop at the terminator, so short texts are not read past their
  // end. "##06Subtract" answers "Subtract", while "##6x" comes back whole.
  if (text[0] == '#' && text[1] == '#' && isDigit(text[2]) && isDigit(text[3]))
    return text + 4;
  return text;
}
